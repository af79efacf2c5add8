/*
 * Maps each BaseDirectory value to a Windows folder path built from environment variables read
 * through the supplied lookup. It returns an error text when a variable is unset or empty, or when
 * a case has no environment source. env_dir reads one variable and may append a backslash-joined
 * tail. app_dir passes that result, success or error, with the identifier to detail::app_folder
 * using '\\' as the separator. base_directory is the single exported entry point and is one switch
 * over these helpers.
 */
#include "shell/commands/directories.h"

#include <cstdlib>

namespace frond::commands {
namespace {

using Result = std::expected<std::string, std::string>;

Result unknown() {
    return std::unexpected(std::string("unknown path"));
}

Result env_dir(const EnvironmentLookup& env, std::string_view name, std::string_view tail = {}) {
    auto value = env(name);
    // An unset or empty variable fails as "unknown path" instead of producing a bare tail with no
    // folder in front of it.
    if (!value || value->empty()) return unknown();
    if (!tail.empty()) *value += "\\" + std::string(tail);
    return *value;
}

// base is taken as a Result, so an error from env_dir is handed on to detail::app_folder as it is.
Result app_dir(Result base, std::string_view identifier, std::string_view tail = {}) {
    return detail::app_folder(std::move(base), identifier, tail, '\\');
}

} // namespace

// The known folders through the variables Windows sets for every user session. (The program's
// own data folder uses SHGetKnownFolderPath; these commands are answered from the environment.)
Result base_directory(BaseDirectory directory, std::string_view identifier,
                      const EnvironmentLookup& env) {
    switch (directory) {
    case BaseDirectory::Audio:
        return env_dir(env, "USERPROFILE", "Music");
    case BaseDirectory::Cache:
        return env_dir(env, "LOCALAPPDATA");
    case BaseDirectory::Config:
        return env_dir(env, "APPDATA");
    case BaseDirectory::Data:
        return env_dir(env, "APPDATA");
    case BaseDirectory::LocalData:
        return env_dir(env, "LOCALAPPDATA");
    case BaseDirectory::Document:
        return env_dir(env, "USERPROFILE", "Documents");
    case BaseDirectory::Download:
        return env_dir(env, "USERPROFILE", "Downloads");
    case BaseDirectory::Picture:
        return env_dir(env, "USERPROFILE", "Pictures");
    case BaseDirectory::Public:
        return env_dir(env, "PUBLIC");
    case BaseDirectory::Video:
        return env_dir(env, "USERPROFILE", "Videos");
    case BaseDirectory::Resource:
        // Resource, Executable and Runtime have no environment source in this switch and always
        // answer the "unknown path" error.
        return unknown();
    case BaseDirectory::Temp:
        return env_dir(env, "TEMP");
    case BaseDirectory::AppConfig:
        return app_dir(env_dir(env, "APPDATA"), identifier);
    case BaseDirectory::AppData:
        return app_dir(env_dir(env, "APPDATA"), identifier);
    case BaseDirectory::AppLocalData:
        return app_dir(env_dir(env, "LOCALAPPDATA"), identifier);
    case BaseDirectory::AppCache:
        return app_dir(env_dir(env, "LOCALAPPDATA"), identifier);
    case BaseDirectory::AppLog:
        return app_dir(env_dir(env, "LOCALAPPDATA"), identifier, "logs");
    case BaseDirectory::Desktop:
        return env_dir(env, "USERPROFILE", "Desktop");
    case BaseDirectory::Executable:
        return unknown();
    case BaseDirectory::Font:
        return env_dir(env, "WINDIR", "Fonts");
    case BaseDirectory::Home:
        return env_dir(env, "USERPROFILE");
    case BaseDirectory::Runtime:
        return unknown();
    case BaseDirectory::Template:
        return env_dir(env, "APPDATA", "Microsoft\\Windows\\Templates");
    }
    // Reached only when directory holds a value that none of the cases above match.
    return unknown();
}

} // namespace frond::commands
