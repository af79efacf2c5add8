/*
 * Provides string-only path operations that treat '/' as the only separator and never touch the
 * filesystem. normalize_segments is the shared core: it splits on '/', drops empty and "."
 * segments, and applies "..". normalize, join and resolve build on it. dirname, basename and
 * extname work on the last segment after trailing slashes are stripped. resolve gets the current
 * directory as an argument instead of reading it.
 */
#include "shell/commands/path_text.h"

#include <algorithm>
#include <vector>

namespace frond::commands::path_text {
namespace {

// The segments of `path` with "." removed and ".." applied; ".." above the start is kept only
// when `allow_above_root` (relative paths).
std::string normalize_segments(std::string_view path, bool allow_above_root) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // The loop uses `<=` so an empty path, or one ending in '/', still gets its last, empty,
    // segment examined. It stops through the break after the final segment.
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const auto end = slash == std::string_view::npos ? path.size() : slash;
        const std::string_view segment = path.substr(start, end - start);
        // ".." removes the previous segment unless that segment is itself "..". For example,
        // "a/../.." becomes ".." when relative, while "/.." drops the extra ".." and becomes
        // empty.
        if (segment == "..") {
            if (!out.empty() && out.back() != "..")
                out.pop_back();
            else if (allow_above_root)
                out.push_back(segment);
        } else if (!segment.empty() && segment != ".") {
            out.push_back(segment);
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    std::string joined;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (i != 0) joined += '/';
        joined += out[i];
    }
    return joined;
}

std::string_view strip_trailing_slashes(std::string_view path) {
    // The size > 1 test keeps a lone "/", so "///" becomes "/" and not "".
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path;
}

} // namespace

bool is_absolute(std::string_view path) {
    // Only a leading '/' counts, so "C:\x" is relative here.
    return !path.empty() && path.front() == '/';
}

std::string normalize(std::string_view path) {
    if (path.empty()) return ".";
    const bool absolute = is_absolute(path);
    const bool trailing = path.back() == '/';
    std::string out = normalize_segments(path, !absolute);
    // Example: "a/.." gives ".", "a/../" gives "./", and "/.." gives "/".
    if (out.empty()) {
        if (absolute) return "/";
        return trailing ? "./" : ".";
    }
    // A trailing slash survives normalization, so "a//b/" becomes "a/b/".
    if (trailing) out += '/';
    return absolute ? "/" + out : out;
}

std::string join(std::span<const std::string> parts) {
    std::string joined;
    for (const auto& part : parts) {
        // Empty parts are skipped, so [""] or [] gives ".".
        if (part.empty()) continue;
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    return joined.empty() ? "." : normalize(joined);
}

std::string resolve(std::span<const std::string> parts, std::string_view cwd) {
    std::string resolved;
    bool absolute = false;
    // The parts are walked right to left, stopping at the first absolute one, so anything before
    // it is ignored. ["/a", "b", "/c", "d"] gives "/c/d".
    for (auto it = parts.rbegin(); it != parts.rend() && !absolute; ++it) {
        if (it->empty()) continue;
        resolved = resolved.empty() ? *it : *it + "/" + resolved;
        absolute = is_absolute(*it);
    }
    // The current directory fills in when no part is absolute. With cwd "/home", ["x", "../y"]
    // gives "/home/y".
    if (!absolute)
        resolved = resolved.empty() ? std::string(cwd) : std::string(cwd) + "/" + resolved;
    const std::string out = normalize_segments(resolved, false);
    // The result always starts with "/" and loses any trailing slash. It is "/" when every segment
    // cancels.
    return "/" + out;
}

std::string dirname(std::string_view path) {
    if (path.empty()) return ".";
    path = strip_trailing_slashes(path);
    const auto slash = path.rfind('/');
    // A path with no slash, such as "a", has "." as its parent.
    if (slash == std::string_view::npos) return ".";
    std::size_t end = slash;
    // Repeated slashes before the last segment are skipped, so "a//b" gives "a" and "//a" gives
    // "/".
    while (end > 0 && path[end - 1] == '/')
        --end;
    if (end == 0) return "/";
    return std::string(path.substr(0, end));
}

std::string basename(std::string_view path, std::string_view ext) {
    path = strip_trailing_slashes(path);
    // "/" and "///" give "". An empty path also ends up as "".
    if (path == "/") return "";
    const auto slash = path.rfind('/');
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // The suffix is kept when it is the whole name, so basename("x/.js", ".js") is ".js", while
    // "a.js" gives "a".
    if (!ext.empty() && base != ext && base.ends_with(ext)) base.remove_suffix(ext.size());
    return std::string(base);
}

std::string extname(std::string_view path) {
    const std::string base = basename(path);
    const auto dot = base.rfind('.');
    // A leading dot marks a dotfile, so ".bashrc" gives "". "a.b.c" gives ".c" and "a." gives ".".
    if (dot == std::string::npos || dot == 0) return "";
    // ".." has its last dot at position 1 and would otherwise answer ".", so names made only of
    // dots give "".
    if (std::ranges::all_of(base, [](char c) { return c == '.'; })) return "";
    return base.substr(dot);
}

} // namespace frond::commands::path_text
