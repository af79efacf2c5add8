#pragma once
// Path text operations of plugin:path, with the semantics of Node.js's path.posix (a shape site
// developers know). Pure text: nothing here touches the file system.

#include <span>
#include <string>
#include <string_view>

namespace frond::commands::path_text {

[[nodiscard]] std::string normalize(std::string_view path);
[[nodiscard]] std::string join(std::span<const std::string> parts);
// Resolves right to left until an absolute path is formed, starting from `cwd`.
[[nodiscard]] std::string resolve(std::span<const std::string> parts, std::string_view cwd);
[[nodiscard]] std::string dirname(std::string_view path);
[[nodiscard]] std::string basename(std::string_view path, std::string_view ext = {});
[[nodiscard]] std::string extname(std::string_view path);
[[nodiscard]] bool is_absolute(std::string_view path);

} // namespace frond::commands::path_text
