/*
 * Supplies the real process environment as an EnvironmentLookup, and the shared rule for joining
 * an application's own folder onto a base directory.
 */
#include "shell/commands/directories.h"

#include <cstdlib>

namespace frond::commands {

EnvironmentLookup process_environment() {
    return [](std::string_view name) -> std::optional<std::string> {
        const char* value = std::getenv(std::string(name).c_str());
        if (value == nullptr) return std::nullopt;
        return std::string(value);
    };
}

namespace detail {
std::expected<std::string, std::string> app_folder(std::expected<std::string, std::string> base,
                                                   std::string_view identifier,
                                                   std::string_view tail, char separator) {
    // A failed base passes through unchanged. For example, base "/home/u/.local/share" with
    // identifier "x.y", tail "logs" and separator '/' gives "/home/u/.local/share/x.y/logs".
    if (!base) return base;
    std::string out = *base + separator + std::string(identifier);
    if (!tail.empty()) out += separator + std::string(tail);
    return out;
}
} // namespace detail

} // namespace frond::commands
