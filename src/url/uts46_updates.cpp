/*
 * Rewrites a domain by replacing each non-ASCII code point that has an entry in a sorted,
 * compile-time table with that entry's UTF-8 replacement. apply_uts46_updates walks the domain
 * with decode, looks each code point up with find's binary search, and copies the unchanged runs
 * between replacements into the output.
 */
#include "url/uts46_updates.h"

#include <algorithm>
#include <cstdint>

namespace frond::url::idna {
namespace {

struct Update {
    char32_t code_point;
    std::string_view replacement; // UTF-8
};

constexpr Update updates[] = {
#include "url/uts46_updates.inc"
};

// find's lower_bound needs the table in ascending code point order, so an unsorted table fails the
// build here.
static_assert(std::is_sorted(std::begin(updates), std::end(updates),
                             [](const Update& a, const Update& b) {
                                 return a.code_point < b.code_point;
                             }));

// Decodes the UTF-8 sequence at `i` (the input is valid UTF-8: the parser made it so); answers
// its length.
std::size_t decode(std::string_view text, std::size_t i, char32_t& code_point) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    // An ASCII byte, or a lead byte with nothing after it, counts as a one-byte code point equal
    // to that byte.
    if (lead < 0x80 || i + 1 >= text.size()) {
        code_point = lead;
        return 1;
    }
    if (lead < 0xE0) {
        code_point = (lead & 0x1Fu) << 6 | (byte(i + 1) & 0x3Fu);
        return 2;
    }
    if (lead < 0xF0 && i + 2 < text.size()) {
        code_point = (lead & 0x0Fu) << 12 | (byte(i + 1) & 0x3Fu) << 6 | (byte(i + 2) & 0x3Fu);
        return 3;
    }
    if (i + 3 < text.size()) {
        code_point = (lead & 0x07u) << 18 | (byte(i + 1) & 0x3Fu) << 12 |
                     (byte(i + 2) & 0x3Fu) << 6 | (byte(i + 3) & 0x3Fu);
        return 4;
    }
    code_point = lead;
    return 1;
}

const Update* find(char32_t code_point) {
    const auto it = std::lower_bound(
        std::begin(updates), std::end(updates), code_point,
        [](const Update& update, char32_t value) { return update.code_point < value; });
    return it != std::end(updates) && it->code_point == code_point ? it : nullptr;
}

} // namespace

bool apply_uts46_updates(std::string_view domain, std::string& output) {
    bool changed = false;
    std::size_t copied = 0; // domain[0, copied) is already in output
    for (std::size_t i = 0; i < domain.size();) {
        char32_t code_point;
        const std::size_t length = decode(domain, i, code_point);
        // Code points below 0x80 are never looked up, so only non-ASCII characters can be
        // replaced.
        if (code_point >= 0x80) {
            if (const Update* update = find(code_point)) {
                // Output is cleared only at the first replacement; when nothing matches, the
                // caller's output is left as it was and false is returned.
                if (!changed) output.clear();
                changed = true;
                output.append(domain.substr(copied, i - copied));
                output.append(update->replacement);
                // Example: for "aXb", where X is a two-byte character in the table, "a" is copied,
                // then X's replacement, copied becomes 3, and the final append adds "b".
                copied = i + length;
            }
        }
        i += length;
    }
    if (changed) output.append(domain.substr(copied));
    return changed;
}

} // namespace frond::url::idna
