#pragma once
// The base directories of plugin:path|resolve_directory. The numbers are what the page sends;
// they are part of the bridge's interface (docs/bridge.md) and never change.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace frond::commands {

enum class BaseDirectory : int {
    Audio = 1,
    Cache = 2,
    Config = 3,
    Data = 4,
    LocalData = 5,
    Document = 6,
    Download = 7,
    Picture = 8,
    Public = 9,
    Video = 10,
    Resource = 11,
    Temp = 12,
    AppConfig = 13,
    AppData = 14,
    AppLocalData = 15,
    AppCache = 16,
    AppLog = 17,
    Desktop = 18,
    Executable = 19,
    Font = 20,
    Home = 21,
    Runtime = 22,
    Template = 23,
};

// Reads an environment variable; nothing when unset.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

[[nodiscard]] EnvironmentLookup process_environment();

// The folder for `directory`, for the application `identifier`, from the environment given.
// Fails with "unknown path" when the platform has no such folder for this user.
// Linux: XDG Base Directory variables with their defaults, and the user folders of
// $XDG_CONFIG_HOME/user-dirs.dirs (xdg-user-dirs). Windows: %APPDATA%, %LOCALAPPDATA%,
// %USERPROFILE% and %TEMP%.
[[nodiscard]] std::expected<std::string, std::string>
base_directory(BaseDirectory directory, std::string_view identifier, const EnvironmentLookup& env);

namespace detail {
// `base` followed by the identifier's folder and, when given, one more element.
[[nodiscard]] std::expected<std::string, std::string>
app_folder(std::expected<std::string, std::string> base, std::string_view identifier,
           std::string_view tail, char separator);
} // namespace detail

} // namespace frond::commands
