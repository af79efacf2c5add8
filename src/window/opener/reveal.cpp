#include "window/opener/reveal.h"

#include <system_error>

namespace vorlan::opener {
namespace {

// Paths travel as UTF-8 text; std::filesystem::path would read a narrow string in the ANSI code
// page on Windows.
std::filesystem::path path_from_utf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace

std::string path_to_utf8(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::expected<std::filesystem::path, std::string> absolute_existing_path(const std::string& path) {
    namespace fs = std::filesystem;
    if (path.empty()) return std::unexpected("cannot make an empty path absolute");
    if (path.find('\0') != std::string::npos)
        return std::unexpected("strings passed to WinAPI cannot contain NULs");

    std::error_code ec;
    fs::path absolute = fs::absolute(path_from_utf8(path), ec);
    if (ec) return std::unexpected(ec.message());
    absolute = absolute.lexically_normal();
    // "/tmp/dir/" names the same folder as "/tmp/dir"; its parent is "/tmp".
    if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();

    if (!fs::exists(absolute, ec)) return std::unexpected("path doesn't exist");
    return absolute;
}

std::expected<RevealGroups, std::string> group_reveal_paths(std::span<const std::string> paths) {
    std::vector<std::filesystem::path> absolute;
    absolute.reserve(paths.size());
    for (const auto& path : paths) {
        auto made = absolute_existing_path(path);
        if (!made) return std::unexpected(std::move(made.error()));
        absolute.push_back(std::move(*made));
    }
    RevealGroups groups;
    for (auto& path : absolute) {
        // The root (and a drive's root on Windows) has nothing above it to show it in.
        if (!path.has_relative_path())
            return std::unexpected("Path doesn't have a parent: " + path_to_utf8(path));
        groups[path.parent_path()].push_back(std::move(path));
    }
    return groups;
}

std::expected<void, std::string> reveal_items_in_dir(std::span<const std::string> paths) {
    if (paths.empty()) return {};
    auto groups = group_reveal_paths(paths);
    if (!groups) return std::unexpected(std::move(groups.error()));
    for (const auto& [folder, items] : *groups) {
        auto shown = show_items_in_folder(folder, items);
        if (!shown) return shown;
    }
    return {};
}

} // namespace vorlan::opener
