#include "bridge/command_context.h"
#include "shell/commands/commands.h"

namespace frond::commands {

Plugin app_plugin(AppInfo info) {
    Plugin plugin{"app", {}, {}};
    const auto text = [](std::string value) {
        return [value = std::move(value)](CommandContext&) { return Answer::success(Json(value)); };
    };
    plugin.commands.emplace("name", text(info.name));
    plugin.commands.emplace("version", text(info.version));
    plugin.commands.emplace("identifier", text(info.identifier));
    plugin.commands.emplace("frond_version", text(std::string(frond_version)));
    // The program runs from its build or an unpacked folder; no bundle format is detected here.
    plugin.commands.emplace("bundle_type",
                            [](CommandContext&) { return Answer::success(Json(nullptr)); });
    // The shell creates exactly one window (the main window) and offers no command to make more.
    plugin.commands.emplace("supports_multiple_windows",
                            [](CommandContext&) { return Answer::success(Json(false)); });
    // register_listener and remove_listener are not registered: they answer
    // "Command plugin:app|register_listener not found" (not offered on this platform).
    return plugin;
}

std::vector<Plugin> builtin_plugins(const AppInfo& info) {
    std::vector<Plugin> out;
    out.push_back(path_plugin(info.identifier));
    out.push_back(window_plugin());
    out.push_back(webview_plugin());
    out.push_back(app_plugin(info));
    out.push_back(resources_plugin());
    out.push_back(image_plugin());
    out.push_back(menu_plugin());
    return out;
}

} // namespace frond::commands
