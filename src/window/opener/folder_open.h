#pragma once
// Opening a folder with the desktop's default handler: the fallback of `reveal_item_in_dir` when
// the folder cannot be shown with its items selected.
#include <expected>
#include <filesystem>
#include <string>

namespace vorlan::opener {

[[nodiscard]] std::expected<void, std::string> open_folder(const std::filesystem::path& folder);

} // namespace vorlan::opener
