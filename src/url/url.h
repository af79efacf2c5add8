#pragma once
// WHATWG URL Standard (https://url.spec.whatwg.org/): the URL record, the basic URL parser and the
// URL API's getters and setters.
//
// Contract: a Url value always holds a successfully parsed URL; an invalid URL never yields a Url.
// Getters return views into the Url's own buffer; they stay valid until the Url is modified
// (any setter) or destroyed.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace frond::url {

namespace detail {
struct UrlRecord;
struct UrlAccess;
} // namespace detail

// Why a parse failed: the first fatal condition met. The names are part of this program's
// observable output (fatal start-up messages), so keep them stable.
enum class ParseError {
    EmptyHost,
    IdnaError,
    InvalidPort,
    InvalidIpv4Address,
    InvalidIpv6Address,
    InvalidDomainCharacter,
    RelativeUrlWithoutBase,
    RelativeUrlWithCannotBeABaseBase,
    SetHostOnCannotBeABaseUrl,
    Overflow,
};

[[nodiscard]] std::string_view error_name(ParseError error);

class Url {
public:
    // URL API getters (https://url.spec.whatwg.org/#api).
    [[nodiscard]] std::string_view href() const;
    [[nodiscard]] std::string origin() const;        // ASCII serialisation of the origin
    [[nodiscard]] std::string_view protocol() const; // scheme followed by ':'
    [[nodiscard]] std::string_view username() const;
    [[nodiscard]] std::string_view password() const;
    [[nodiscard]] std::string_view host() const;     // host and ":port" when a port is present
    [[nodiscard]] std::string_view hostname() const; // serialised host; "" when null
    [[nodiscard]] std::string_view port() const;     // "" when null
    [[nodiscard]] std::string_view pathname() const;
    [[nodiscard]] std::string_view search() const; // "?" + query, or "" when null or empty
    [[nodiscard]] std::string_view hash() const;   // "#" + fragment, or "" when null or empty

    // Record-level accessors.
    [[nodiscard]] std::string_view scheme() const; // without ':'
    [[nodiscard]] bool has_host() const;           // host is not null (it may be the empty host)
    [[nodiscard]] std::optional<std::uint16_t> port_number() const;
    [[nodiscard]] bool has_opaque_path() const;
    [[nodiscard]] bool is_special() const;

    // URL API setters. They follow the standard: a value that does not apply leaves the URL as it
    // was. set_href answers the parse error instead (the API throws there).
    std::expected<void, ParseError> set_href(std::string_view value);
    void set_protocol(std::string_view value);
    void set_username(std::string_view value);
    void set_password(std::string_view value);
    void set_host(std::string_view value);
    void set_hostname(std::string_view value);
    void set_port(std::string_view value);
    void set_pathname(std::string_view value);
    void set_search(std::string_view value);
    void set_hash(std::string_view value);

    friend bool operator==(const Url& a, const Url& b) { return a.href() == b.href(); }

    // Implementation-defined storage follows (private).
    //
    // The URL is kept as its serialisation (href) plus the offsets of its components, so every
    // getter is a view into one buffer. Offsets are 32-bit: a URL whose serialisation would reach
    // 4 GiB fails to parse with ParseError::Overflow.
private:
    friend struct detail::UrlAccess;

    static constexpr std::uint32_t npos = UINT32_MAX;

    std::string href_;
    std::uint32_t scheme_end_ = 0;   // index of the ':' after the scheme
    std::uint32_t username_end_ = 0; // username is [scheme_end_ + 3, username_end_) with a host
    std::uint32_t host_start_ = 0;
    std::uint32_t host_end_ = 0;
    std::uint32_t path_start_ = 0;        // pathname starts here (after any "/." marker)
    std::uint32_t query_start_ = npos;    // index of '?', or npos when the query is null
    std::uint32_t fragment_start_ = npos; // index of '#', or npos when the fragment is null
    std::int32_t port_ = -1;              // -1 when the port is null
    std::uint8_t scheme_type_ = 0;
    bool has_host_ = false;
    bool opaque_path_ = false;
};

// Validation errors never make a parse fail. A program may observe them for debugging: the hook
// receives the standard's name of each validation error met (e.g. "invalid-credentials"). The
// hook is process-wide; pass nullptr to remove it.
using ValidationErrorHook = void (*)(std::string_view name);
void set_validation_error_hook(ValidationErrorHook hook);

// The API URL parser: input parsed against an optional base. Leading and trailing C0 control or
// space are stripped, tab and newline removed, as the basic URL parser does.
[[nodiscard]] std::expected<Url, ParseError> parse(std::string_view input,
                                                   const Url* base = nullptr);

} // namespace frond::url
