/*
 * Compares and scans text byte by byte in ASCII only, so no locale affects header lookups, and
 * turns JSON into text a script can embed; find_header builds on iequals, which builds on
 * ascii_lower.
 */
#include "bridge/text.h"

#include <algorithm>

namespace frond::bridge {
namespace {

// Only A to Z change; every other byte, including those at 0x80 and above, passes through
// unchanged.
char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool is_visible_text(std::string_view value) {
    // An empty value counts as visible, and bytes at 0x80 and above fail because they are read as
    // unsigned.
    return std::ranges::all_of(value, [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u == '\t' || (u >= 0x20 && u <= 0x7E);
    });
}

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

std::string ascii_lowercase(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = ascii_lower(c);
    return out;
}

std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name) {
    // With duplicate names, the first one in arrival order wins.
    for (const auto& [key, value] : headers)
        if (iequals(key, name)) return std::string_view(value);
    return std::nullopt;
}

std::string script_json(const Json& value) {
    std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    // U+2028 is E2 80 A8, U+2029 is E2 80 A9; they can only appear inside JSON strings.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
            (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            out.append(text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029");
            i += 2;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

} // namespace frond::bridge
