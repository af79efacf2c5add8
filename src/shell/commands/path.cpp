/*
 * Registers the "path" plugin. Each command reads its arguments from the context and hands the
 * string work to path_text, or the folder lookup to base_directory. resolve_directory combines a
 * base folder with an optional relative path. resolve anchors its paths at the process's current
 * directory, and the other commands turn one path into text or a boolean. The identifier passed to
 * path_plugin is captured by value and forwarded for the app-specific folders.
 */
#include "bridge/command_context.h"
#include "shell/commands/commands.h"
#include "shell/commands/directories.h"
#include "shell/commands/path_text.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace frond::commands {
namespace {

using PathFn = std::string (*)(std::string_view);

// Commands of the shape {path} -> text.
CommandHandler path_to_text(PathFn fn) {
    // The function pointer is captured so that several commands can share this one handler shape.
    return [fn](CommandContext& ctx) {
        auto path = ctx.arg<std::string>("path");
        if (!path) return Answer::failure(path.error());
        return Answer::success(Json(fn(*path)));
    };
}

} // namespace

Plugin path_plugin(std::string identifier) {
    Plugin plugin{"path", {}, {}};
    plugin.commands.emplace("resolve_directory", [identifier](CommandContext& ctx) {
        auto directory = ctx.arg<int>("directory");
        if (!directory) return Answer::failure(directory.error());
        auto path = ctx.optional_arg<std::string>("path");
        if (!path) return Answer::failure(path.error());
        // Only values from Audio to Template inclusive are cast to BaseDirectory. Any other number
        // fails before the cast.
        if (*directory < static_cast<int>(BaseDirectory::Audio) ||
            *directory > static_cast<int>(BaseDirectory::Template))
            return Answer::failure(
                argument_error("directory", ctx.command(),
                               "unknown base directory " + std::to_string(*directory)));
        auto base = base_directory(static_cast<BaseDirectory>(*directory), identifier,
                                   process_environment());
        if (!base) return Answer::failure(base.error());
        // An absent or empty path answers the base exactly as base_directory gave it, without
        // going through join's normalization.
        if (!*path || (*path)->empty()) return Answer::success(Json(*base));
        const std::vector<std::string> parts{*base, **path};
        return Answer::success(Json(path_text::join(parts)));
    });
    plugin.commands.emplace("resolve", [](CommandContext& ctx) {
        auto paths = ctx.arg<std::vector<std::string>>("paths");
        if (!paths) return Answer::failure(paths.error());
        std::error_code ec;
        // The error_code overload turns a failure to read the current directory into a failed
        // answer instead of an exception.
        const auto cwd = std::filesystem::current_path(ec);
        if (ec) return Answer::failure("cannot read the current directory: " + ec.message());
        return Answer::success(Json(path_text::resolve(*paths, cwd.string())));
    });
    plugin.commands.emplace("join", [](CommandContext& ctx) {
        auto paths = ctx.arg<std::vector<std::string>>("paths");
        if (!paths) return Answer::failure(paths.error());
        return Answer::success(Json(path_text::join(*paths)));
    });
    plugin.commands.emplace("normalize", path_to_text(&path_text::normalize));
    plugin.commands.emplace("dirname", path_to_text(&path_text::dirname));
    plugin.commands.emplace("extname", path_to_text(&path_text::extname));
    plugin.commands.emplace("basename", [](CommandContext& ctx) {
        auto path = ctx.arg<std::string>("path");
        if (!path) return Answer::failure(path.error());
        auto ext = ctx.optional_arg<std::string>("ext");
        if (!ext) return Answer::failure(ext.error());
        // An absent ext becomes empty, which means no suffix is stripped.
        return Answer::success(Json(path_text::basename(*path, ext->value_or(""))));
    });
    plugin.commands.emplace("is_absolute", [](CommandContext& ctx) {
        auto path = ctx.arg<std::string>("path");
        if (!path) return Answer::failure(path.error());
        return Answer::success(Json(path_text::is_absolute(*path)));
    });
    return plugin;
}

} // namespace frond::commands
