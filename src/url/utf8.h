#pragma once
// UTF-8 well-formedness (RFC 3629, Unicode table 3-7) and the lossy decoding that the WHATWG
// Encoding Standard's UTF-8 decoder performs. Shared by the URL parser, the site address and the
// script bridge.

#include <cstddef>
#include <string>
#include <string_view>

namespace frond::url {

// Length of the well-formed UTF-8 sequence at `p` (1 to 4), or 0 when there is none.
[[nodiscard]] std::size_t utf8_sequence_length(const unsigned char* p, const unsigned char* end);

// No overlong forms, no surrogates, nothing above U+10FFFF, no truncated sequence.
[[nodiscard]] bool is_valid_utf8(std::string_view text);

// Replaces every ill-formed sequence with U+FFFD, one per maximal subpart.
[[nodiscard]] std::string utf8_lossy(std::string_view input);

} // namespace frond::url
