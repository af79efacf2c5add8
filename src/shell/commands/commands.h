#pragma once
// The shell's built-in command groups that need no window of their own: app, path, image,
// resources, menu, and the window and webview queries written against AppHandle.
// Argument shapes, answers and error texts: docs/bridge.md.

#include "shell/plugin.h"

#include <string>
#include <string_view>
#include <vector>

namespace frond::commands {

// The framework's own version, answered by plugin:app|frond_version.
inline constexpr std::string_view frond_version = "0.1.0";

struct AppInfo {
    std::string name;       // "Vorlan"
    std::string version;    // "0.1.2"
    std::string identifier; // "com.brackenfold.desktop"
};

[[nodiscard]] Plugin app_plugin(AppInfo info);
[[nodiscard]] Plugin path_plugin(std::string identifier);
[[nodiscard]] Plugin image_plugin();
[[nodiscard]] Plugin resources_plugin();
[[nodiscard]] Plugin menu_plugin();
[[nodiscard]] Plugin window_plugin();
[[nodiscard]] Plugin webview_plugin();

// path, window, webview, app, resources, image and menu. (The event plug-in comes from the events
// module, the opener from its own module; there is no tray plug-in.)
[[nodiscard]] std::vector<Plugin> builtin_plugins(const AppInfo& info);

} // namespace frond::commands
