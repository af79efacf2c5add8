/*
 * Computes the Linux answers for base_directory from the XDG Base Directory variables and the
 * xdg-user-dirs file. Every environment read goes through the given lookup, and only absolute
 * values count. Without an absolute HOME, every folder derived from HOME fails with "unknown
 * path". base_directory switches on the requested folder and combines xdg, user_dir, home and
 * app_dir. The App folders append the identifier, and AppLog also appends "logs".
 */
#include "shell/commands/directories.h"

#include <cstdlib>
#include <fstream>

namespace frond::commands {
namespace {

using Result = std::expected<std::string, std::string>;

Result unknown() {
    return std::unexpected(std::string("unknown path"));
}

std::optional<std::string> absolute_env(const EnvironmentLookup& env, std::string_view name) {
    auto value = env(name);
    // The XDG Base Directory specification ignores relative paths.
    if (!value || value->empty() || value->front() != '/') return std::nullopt;
    return value;
}

Result home(const EnvironmentLookup& env) {
    if (auto value = absolute_env(env, "HOME")) return *value;
    return unknown();
}

// $<variable>, or $HOME/<fallback>.
Result xdg(const EnvironmentLookup& env, std::string_view variable, std::string_view fallback) {
    if (auto value = absolute_env(env, variable)) return *value;
    // Example: with XDG_DATA_HOME unset or relative and HOME set to "/home/u", the fallback
    // ".local/share" gives "/home/u/.local/share".
    auto h = home(env);
    if (!h) return h;
    return *h + "/" + std::string(fallback);
}

// One line of user-dirs.dirs: XDG_<NAME>_DIR="$HOME/<path>" or XDG_<NAME>_DIR="/<path>".
Result user_dir(const EnvironmentLookup& env, std::string_view key) {
    auto config = xdg(env, "XDG_CONFIG_HOME", ".config");
    auto h = home(env);
    // Reading the file needs both the config folder and HOME. If either is missing, or the file
    // cannot be opened, getline fails at once and only the desktop fallback remains.
    if (config && h) {
        std::ifstream file(*config + "/user-dirs.dirs");
        std::string line;
        const std::string prefix = std::string(key) + "=\"";
        while (std::getline(file, line)) {
            if (!line.starts_with(prefix) || !line.ends_with('"')) continue;
            // The value lies between the prefix and the final quote. For example,
            // XDG_MUSIC_DIR="$HOME/Music" with HOME "/home/u" becomes "/home/u/Music". Lines that
            // do not match exactly, such as those with spaces around '=', are skipped.
            std::string value = line.substr(prefix.size(), line.size() - prefix.size() - 1);
            if (value.starts_with("$HOME")) value = *h + value.substr(5);
            // Values that are still relative after substitution are skipped, and the search
            // continues with later lines.
            if (value.empty() || value.front() != '/') continue;
            // "$HOME/" alone means the folder is switched off.
            if (value == *h || value == *h + "/") return unknown();
            return value;
        }
    }
    // Only the desktop has a fixed fallback (as xdg-user-dirs documents).
    if (key == "XDG_DESKTOP_DIR" && h) return *h + "/Desktop";
    return unknown();
}

Result app_dir(Result base, std::string_view identifier, std::string_view tail = {}) {
    return detail::app_folder(std::move(base), identifier, tail, '/');
}

} // namespace

Result base_directory(BaseDirectory directory, std::string_view identifier,
                      const EnvironmentLookup& env) {
    const auto data = [&] { return xdg(env, "XDG_DATA_HOME", ".local/share"); };
    const auto config = [&] { return xdg(env, "XDG_CONFIG_HOME", ".config"); };
    const auto cache = [&] { return xdg(env, "XDG_CACHE_HOME", ".cache"); };
    switch (directory) {
    case BaseDirectory::Audio:
        return user_dir(env, "XDG_MUSIC_DIR");
    case BaseDirectory::Cache:
        return cache();
    case BaseDirectory::Config:
        return config();
    case BaseDirectory::Data:
        return data();
    // Data and LocalData resolve to the same XDG folder, and AppData and AppLocalData likewise
    // resolve to the same folder.
    case BaseDirectory::LocalData:
        return data();
    case BaseDirectory::Document:
        return user_dir(env, "XDG_DOCUMENTS_DIR");
    case BaseDirectory::Download:
        return user_dir(env, "XDG_DOWNLOAD_DIR");
    case BaseDirectory::Picture:
        return user_dir(env, "XDG_PICTURES_DIR");
    case BaseDirectory::Public:
        return user_dir(env, "XDG_PUBLICSHARE_DIR");
    case BaseDirectory::Video:
        return user_dir(env, "XDG_VIDEOS_DIR");
    case BaseDirectory::Resource:
        return unknown(); // the application ships no resource folder
    case BaseDirectory::Temp: {
        // TMPDIR counts only when it is absolute; otherwise the answer is /tmp, so Temp never
        // fails.
        if (auto value = absolute_env(env, "TMPDIR")) return *value;
        return std::string("/tmp");
    }
    case BaseDirectory::AppConfig:
        return app_dir(config(), identifier);
    case BaseDirectory::AppData:
        return app_dir(data(), identifier);
    case BaseDirectory::AppLocalData:
        return app_dir(data(), identifier);
    case BaseDirectory::AppCache:
        return app_dir(cache(), identifier);
    case BaseDirectory::AppLog:
        return app_dir(data(), identifier, "logs");
    case BaseDirectory::Desktop:
        return user_dir(env, "XDG_DESKTOP_DIR");
    case BaseDirectory::Executable:
        // Executable follows the same rule as the other XDG variables, falling back to
        // $HOME/.local/bin.
        return xdg(env, "XDG_BIN_HOME", ".local/bin");
    case BaseDirectory::Font: {
        auto d = data();
        if (!d) return d;
        return *d + "/fonts";
    }
    case BaseDirectory::Home:
        return home(env);
    case BaseDirectory::Runtime: {
        // Runtime has no fallback: without an absolute XDG_RUNTIME_DIR the folder is unknown.
        if (auto value = absolute_env(env, "XDG_RUNTIME_DIR")) return *value;
        return unknown();
    }
    case BaseDirectory::Template:
        return user_dir(env, "XDG_TEMPLATES_DIR");
    }
    // Reached only for values outside the enumeration, such as an int outside 1 to 23 cast to
    // BaseDirectory.
    return unknown();
}

} // namespace frond::commands
