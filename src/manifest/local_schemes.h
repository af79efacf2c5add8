#pragma once
// Custom schemes under which the shell serves its own pages on this platform, as
// "<scheme>://localhost" (platform files: local_schemes_linux.cpp, local_schemes_windows.cpp).

#include <span>
#include <string_view>

namespace frond::acl {

[[nodiscard]] std::span<const std::string_view> local_custom_schemes();

} // namespace frond::acl
