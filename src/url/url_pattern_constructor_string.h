#pragma once
// URL Pattern: the constructor string parser
// (https://urlpattern.spec.whatwg.org/#constructor-string-parsing), which splits a pattern such as
// "https://*.example.com/:id" into the components of a UrlPatternInit.

#include "url/url_pattern.h"

#include <expected>
#include <string_view>

namespace frond::url::pattern {

[[nodiscard]] std::expected<UrlPatternInit, PatternError>
parse_a_constructor_string(std::string_view input);

} // namespace frond::url::pattern
