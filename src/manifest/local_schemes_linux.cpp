#include "manifest/local_schemes.h"

namespace frond::acl {

// WebKitGTK serves a custom scheme only under its own name, so the shell's protocols appear to
// pages as frond://localhost, ipc://localhost and asset://localhost.
std::span<const std::string_view> local_custom_schemes() {
    static constexpr std::string_view schemes[] = {"frond", "ipc", "asset"};
    return schemes;
}

} // namespace frond::acl
