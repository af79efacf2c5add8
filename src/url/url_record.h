#pragma once
// The URL record the basic URL parser works on (https://url.spec.whatwg.org/#concept-url), and
// the parser's entry point. Internal to frond_url: a Url is this record serialised.

#include "url/url.h"

#include <atomic>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace frond::url::detail {

// The special schemes, and "not special". Ordered as in the table of special schemes.
enum class SchemeType : std::uint8_t { NotSpecial, Ftp, File, Http, Https, Ws, Wss };

[[nodiscard]] SchemeType scheme_type(std::string_view scheme);
// The default port of a special scheme, or -1 (file, and schemes that are not special).
[[nodiscard]] std::int32_t default_port(SchemeType type);

// The record, with every component held in its serialised form:
// - host: the serialised host ("" is the empty host) when has_host;
// - path: an opaque path as it is; a list of segments as "/" + segment for each segment, so an
//   empty list is "" and the list « "" » is "/".
struct UrlRecord {
    std::string scheme;
    SchemeType type = SchemeType::NotSpecial;
    std::string username;
    std::string password;
    bool has_host = false;
    std::string host;
    std::int32_t port = -1;
    bool opaque_path = false;
    std::string path;
    bool has_query = false;
    std::string query;
    bool has_fragment = false;
    std::string fragment;

    [[nodiscard]] bool is_special() const { return type != SchemeType::NotSpecial; }
    // https://url.spec.whatwg.org/#include-credentials
    [[nodiscard]] bool includes_credentials() const {
        return !username.empty() || !password.empty();
    }
    // https://url.spec.whatwg.org/#cannot-have-a-username-password-port
    [[nodiscard]] bool cannot_have_username_password_port() const {
        return !has_host || host.empty() || type == SchemeType::File;
    }
    // Number of path segments (not for an opaque path).
    [[nodiscard]] std::size_t path_size() const;
    [[nodiscard]] std::string_view first_path_segment() const;
    // https://url.spec.whatwg.org/#shorten-a-urls-path
    void shorten_path();
    // Empties every component, keeping the strings' storage for reuse.
    void clear();
};

// The states of the basic URL parser (https://url.spec.whatwg.org/#url-parsing).
enum class State : std::uint8_t {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Hostname,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
};

// https://url.spec.whatwg.org/#concept-basic-url-parser. Without a state override, `url` must be
// cleared and the input is the API input (leading/trailing C0 control or space are stripped here).
// With a state override, `url` is modified in place; a failure may leave it partly modified, as
// the setters expect.
[[nodiscard]] std::expected<void, ParseError>
basic_url_parser(std::string_view input, const Url* base, UrlRecord& url,
                 std::optional<State> state_override = std::nullopt);

// Reports a validation error to the debug hook, if one is set.
extern std::atomic<ValidationErrorHook> validation_error_hook;
inline void validation_error(const char* name) {
    if (auto hook = validation_error_hook.load(std::memory_order_relaxed)) hook(name);
}

// Conversions between a Url and its record, and the record-level view of a Url.
struct UrlAccess {
    static void to_record(const Url& url, UrlRecord& record);
    [[nodiscard]] static std::expected<void, ParseError> from_record(const UrlRecord& record,
                                                                     Url& url);
    [[nodiscard]] static std::optional<std::string_view> query(const Url& url);
    [[nodiscard]] static SchemeType type(const Url& url) {
        return static_cast<SchemeType>(url.scheme_type_);
    }
};

} // namespace frond::url::detail
