#pragma once
// WHATWG URL Pattern Standard (https://urlpattern.spec.whatwg.org/).
// (Contract header: the implementation may add members, but keep these names.)
//
// A UrlPattern is immutable once created; copies share the compiled components, and test/exec may
// be called from several threads at once.

#include "url/url.h"

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace frond::url {

enum class PatternError { InvalidPattern, InvalidRegex, InvalidInput };

struct UrlPatternInit {
    std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash,
        base_url;
};

struct UrlPatternOptions {
    bool ignore_case = false;
};

// One component of an exec() result: the component's input and its groups in pattern order
// (a group that took no part in the match holds nullopt).
struct UrlPatternComponentResult {
    std::string input;
    std::vector<std::pair<std::string, std::optional<std::string>>> groups;
};

struct UrlPatternResult {
    UrlPatternComponentResult protocol, username, password, hostname, port, pathname, search, hash;
};

namespace pattern {
class Component;
}

class UrlPattern {
public:
    [[nodiscard]] static std::expected<UrlPattern, PatternError>
    create(std::string_view constructor_string, std::optional<std::string_view> base_url = {});
    [[nodiscard]] static std::expected<UrlPattern, PatternError> create(const UrlPatternInit& init);

    [[nodiscard]] static std::expected<UrlPattern, PatternError>
    create(std::string_view constructor_string, std::optional<std::string_view> base_url,
           UrlPatternOptions options);
    [[nodiscard]] static std::expected<UrlPattern, PatternError> create(const UrlPatternInit& init,
                                                                        UrlPatternOptions options);

    // test(input) for a URL text; an input that does not parse answers false (never an error).
    [[nodiscard]] std::expected<bool, PatternError> test(std::string_view input) const;
    [[nodiscard]] bool test(const Url& input) const;
    // A URL text resolved against base_url; false when either does not parse.
    [[nodiscard]] bool test(std::string_view input, std::string_view base_url) const;
    // Components of a URL given one by one; false when they do not canonicalise.
    [[nodiscard]] bool test(const UrlPatternInit& input) const;

    // exec: nullopt when the input does not match (or does not parse).
    [[nodiscard]] std::optional<UrlPatternResult>
    exec(std::string_view input, std::optional<std::string_view> base_url = {}) const;
    [[nodiscard]] std::optional<UrlPatternResult> exec(const UrlPatternInit& input) const;

    // The components' normalised pattern strings.
    [[nodiscard]] const std::string& protocol() const;
    [[nodiscard]] const std::string& username() const;
    [[nodiscard]] const std::string& password() const;
    [[nodiscard]] const std::string& hostname() const;
    [[nodiscard]] const std::string& port() const;
    [[nodiscard]] const std::string& pathname() const;
    [[nodiscard]] const std::string& search() const;
    [[nodiscard]] const std::string& hash() const;
    [[nodiscard]] bool has_regexp_groups() const;

    struct Components;

private:
    UrlPattern() = default; // only create() makes one, so every UrlPattern holds its components
    std::shared_ptr<const Components> components_;
};

// The compile rule of the access table: the text is a constructor string; then a missing or empty
// search or hash becomes "*", and a missing, empty or "/" pathname becomes "*". A text without a
// protocol is refused (InvalidPattern) rather than matching every scheme.
[[nodiscard]] std::expected<UrlPattern, PatternError> compile_remote_pattern(std::string_view text);

} // namespace frond::url
