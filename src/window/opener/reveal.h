#pragma once
// `reveal_item_in_dir`: shows files in the desktop's file manager, each folder's items selected.
// The path handling is portable; showing a folder is platform code (reveal_linux.cpp,
// reveal_windows.cpp).

#include <expected>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace vorlan::opener {

// Items to show, grouped by their parent folder. A std::map keeps the order of the folders
// deterministic (sorted by path).
using RevealGroups = std::map<std::filesystem::path, std::vector<std::filesystem::path>>;

// The UTF-8 text of a path, on every platform.
[[nodiscard]] std::string path_to_utf8(const std::filesystem::path& path);

// Makes `path` absolute and checks that it exists. Errors, in this order:
//   "cannot make an empty path absolute", "strings passed to WinAPI cannot contain NULs"
//   (the text pages know from the Windows build; kept the same on every platform),
//   "path doesn't exist". A relative path is completed against the current folder; "." and ".."
//   components are resolved lexically and a trailing separator is dropped.
[[nodiscard]] std::expected<std::filesystem::path, std::string>
absolute_existing_path(const std::string& path);

// Makes every path absolute (the first failure ends it) and groups the results by parent folder.
// A path without a parent (the root) fails with "Path doesn't have a parent: <path>".
[[nodiscard]] std::expected<RevealGroups, std::string>
group_reveal_paths(std::span<const std::string> paths);

// The whole command: an empty list succeeds at once; otherwise the paths are grouped and every
// folder is shown with its items selected. A folder that the desktop fails to show is not
// reported: the call still succeeds.
[[nodiscard]] std::expected<void, std::string>
reveal_items_in_dir(std::span<const std::string> paths);

// Platform: shows one folder with `items` selected, or falls back to opening the folder. A failure
// to show is swallowed (see above); the error is for items that cannot be named to the desktop at
// all (Windows: "Failed to convert path '<path>' to ITEMIDLIST"), and ends the call.
[[nodiscard]] std::expected<void, std::string>
show_items_in_folder(const std::filesystem::path& folder,
                     std::span<const std::filesystem::path> items);

} // namespace vorlan::opener
