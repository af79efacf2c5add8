#pragma once
// Shell-style wildcard matching: "*" matches any run of characters ("/" included), "?" one
// character, "[...]" a character class ("[!...]" negated, ranges "a-z"); every other character
// matches itself. The whole text must match; the comparison is case-sensitive and byte-wise.
#include <string_view>

namespace frond::url {
[[nodiscard]] bool wildcard_match(std::string_view pattern, std::string_view text);
}
