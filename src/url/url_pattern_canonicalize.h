#pragma once
// URL Pattern: component canonicalisation through the URL parser
// (https://urlpattern.spec.whatwg.org/#canon). Each function answers the canonical text, or
// PatternError::InvalidPattern where the URL parser rejects the value.

#include "url/url_pattern.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace frond::url::pattern {

using Canonical = std::expected<std::string, PatternError>;

[[nodiscard]] Canonical canonicalize_a_protocol(std::string_view value);
[[nodiscard]] Canonical canonicalize_a_username(std::string_view value);
[[nodiscard]] Canonical canonicalize_a_password(std::string_view value);
[[nodiscard]] Canonical canonicalize_a_hostname(std::string_view value);
[[nodiscard]] Canonical canonicalize_an_ipv6_hostname(std::string_view value);
[[nodiscard]] Canonical canonicalize_a_port(std::string_view value,
                                            std::optional<std::string_view> protocol_value);
// canonicalize_a_port without a protocol, as an encoding callback.
[[nodiscard]] Canonical canonicalize_a_port_without_protocol(std::string_view value);
[[nodiscard]] Canonical canonicalize_a_pathname(std::string_view value);
[[nodiscard]] Canonical canonicalize_an_opaque_pathname(std::string_view value);
[[nodiscard]] Canonical canonicalize_a_search(std::string_view value);
[[nodiscard]] Canonical canonicalize_a_hash(std::string_view value);

// The URL Standard's special schemes.
[[nodiscard]] bool is_a_special_scheme(std::string_view scheme);
inline constexpr std::string_view special_scheme_list[] = {"ftp",   "file", "http",
                                                           "https", "ws",   "wss"};
[[nodiscard]] std::optional<std::string_view> default_port(std::string_view scheme);

} // namespace frond::url::pattern
