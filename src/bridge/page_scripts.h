#pragma once
// The bridge's page scripts, ready for injection at document start into every document and frame,
// in this order, before the page's own scripts.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace frond::bridge {

enum class ScriptWorld {
    Page,  // the page's own world
    Relay, // the named world (relay_world in names.h) that owns the script message handler
};

enum class Platform { Linux, Windows };

struct PageScript {
    std::string_view name; // file name under src/bridge/scripts/, for diagnostics
    ScriptWorld world;
    std::string source;
};

struct PageScriptSettings {
    std::string invoke_key; // written into the bridge script; never log the result
    std::string window_label = "main";
    std::string webview_label = "main";
#ifdef _WIN32
    Platform platform = Platform::Windows;
#else
    Platform platform = Platform::Linux;
#endif
};

// bridge.js (shell flag and bridge object), ipc_page.js (window.ipc), drag_region.js in the page
// world; ipc_relay.js in the relay world.
[[nodiscard]] std::vector<PageScript> bridge_page_scripts(const PageScriptSettings& settings);

} // namespace frond::bridge
