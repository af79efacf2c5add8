#include "manifest/local_schemes.h"

namespace frond::acl {

// WebView2 serves the shell's protocols as http(s)://<protocol>.localhost; no custom scheme of
// the shell's is ever a page's origin.
std::span<const std::string_view> local_custom_schemes() {
    return {};
}

} // namespace frond::acl
