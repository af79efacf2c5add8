#pragma once
// WHATWG URL Pattern Standard (https://urlpattern.spec.whatwg.org/).
// (Contract header: the implementation may add members, but keep these names.)

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace frond::url {

enum class PatternError { InvalidPattern, InvalidRegex, InvalidInput };

struct UrlPatternInit {
    std::optional<std::string> protocol, username, password, hostname, port, pathname, search, hash,
        base_url;
};

class UrlPattern {
public:
    [[nodiscard]] static std::expected<UrlPattern, PatternError>
    create(std::string_view constructor_string, std::optional<std::string_view> base_url = {});
    [[nodiscard]] static std::expected<UrlPattern, PatternError> create(const UrlPatternInit& init);

    // test(input) for a URL text; an input that does not parse answers false.
    [[nodiscard]] std::expected<bool, PatternError> test(std::string_view input) const;
    [[nodiscard]] bool test(const Url& input) const;
};

// The compile rule of the access table: the text is a constructor string; then a missing or empty
// search or hash becomes "*", and a missing, empty or "/" pathname becomes "*".
[[nodiscard]] std::expected<UrlPattern, PatternError> compile_remote_pattern(std::string_view text);

} // namespace frond::url
