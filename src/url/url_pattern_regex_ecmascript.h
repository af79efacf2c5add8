#pragma once
// Checks a regular expression against ECMAScript's grammar with the 'v' flag (which URL Pattern
// uses) and rewrites it for ICU's regex syntax, so that the ICU engine accepts exactly what
// ECMAScript accepts and gives the same meaning to the constructs URL Pattern relies on:
//   - "[]" matches nothing and "[^]" any code point (ICU reads ']' there as a member);
//   - '.' excludes only the ECMAScript line terminators; '$' is the end of input;
//   - \d, \w are ASCII; \v, \0, \xhh, \u{...} and surrogate pairs become \x{...};
//   - '[', '{', '}', '&' inside a class follow the 'v' flag: nested classes, "&&" and "--";
//   - escapes ECMAScript rejects under 'u' ("\m", "\H") and unknown group forms ("(?i)") fail.

#include "url/url_pattern.h"

#include <expected>
#include <string>
#include <string_view>

namespace frond::url::pattern {

[[nodiscard]] std::expected<std::string, PatternError>
translate_ecmascript_regexp_for_icu(std::string_view source);

} // namespace frond::url::pattern
