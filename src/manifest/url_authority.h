#pragma once
// A fast, exact reading of the scheme, host and port of URL texts in their plain form, used on the
// access decision's hot path before falling back to the full WHATWG URL parser.

#include <cstdint>
#include <optional>
#include <string_view>

namespace frond::acl {

inline constexpr std::int32_t no_port = -1;

struct PlainAuthority {
    std::string_view scheme; // lower case, without ':'
    std::string_view host;   // exactly as the URL parser would serialise it
    std::int32_t port;       // effective port: the scheme's default when none is written; no_port
                             // for a non-special scheme without one
};

// Reads "scheme://host[:port]" at the start of text when text is in a plain form whose parse is
// known without running the parser: a lower-case scheme (http, https, or one of the given
// non-special schemes) followed by "://", no credentials, a host of lower-case ASCII letters,
// digits, '-' and '.' that is neither an IPv4 address nor punycode, and an optional decimal port
// below 65536; the authority ends at '/', '?', '#' ('\' too for http and https) or at the end.
// For such a text, WHATWG URL parsing yields exactly this scheme, host and port (any path, query
// and fragment parse). For every other text it answers nothing and the caller must parse.
[[nodiscard]] std::optional<PlainAuthority> read_plain_authority(std::string_view text);

} // namespace frond::acl
