#pragma once
// Parts of a full command name: "plugin:" + plug-in name + "|" + command. A name without the
// "plugin:" prefix is a command of the application itself.

#include <string_view>

namespace frond::bridge {

struct CommandName {
    bool is_plugin = false;
    std::string_view plugin;  // between "plugin:" and the first "|" (empty for own commands)
    std::string_view command; // after that "|" up to the next "|"; the whole name for own commands
};

[[nodiscard]] constexpr CommandName split_command_name(std::string_view name) {
    constexpr std::string_view prefix = "plugin:";
    if (!name.starts_with(prefix)) return {false, {}, name};
    name.remove_prefix(prefix.size());
    const auto bar = name.find('|');
    if (bar == std::string_view::npos) return {true, name, {}};
    std::string_view command = name.substr(bar + 1);
    command = command.substr(0, command.find('|'));
    return {true, name.substr(0, bar), command};
}

} // namespace frond::bridge
