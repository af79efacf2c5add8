#include "url/wildcard.h"

#include <cstddef>
#include <optional>

namespace frond::url {
namespace {

struct ClassMatch {
    std::size_t length; // from '[' to ']' inclusive
    bool matched;
};

// A bracket expression starting at pattern[start] == '['. A ']' right after "[" or "[!" is a
// member, "a-z" is a range, and a '-' first or last is itself. Without a closing ']' the '[' is no
// class and stands for itself (nullopt).
std::optional<ClassMatch> match_class(std::string_view pattern, std::size_t start,
                                      unsigned char c) {
    std::size_t i = start + 1;
    bool negated = false;
    if (i < pattern.size() && pattern[i] == '!') {
        negated = true;
        ++i;
    }
    bool matched = false;
    bool first = true;
    while (i < pattern.size()) {
        const auto low = static_cast<unsigned char>(pattern[i]);
        if (low == ']' && !first) return ClassMatch{i - start + 1, matched != negated};
        first = false;
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            const auto high = static_cast<unsigned char>(pattern[i + 2]);
            if (low <= c && c <= high) matched = true;
            i += 3;
            continue;
        }
        if (low == c) matched = true;
        ++i;
    }
    return std::nullopt;
}

} // namespace

// The two-pointer matcher: on a mismatch, return to the character after the last '*' and let that
// star absorb one more character of the text. Only the last star is ever revisited, so the cost is
// at most pattern length times text length, whatever the pattern.
bool wildcard_match(std::string_view pattern, std::string_view text) {
    constexpr std::size_t no_star = std::string_view::npos;
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star_p = no_star; // pattern index just after the last '*'
    std::size_t star_t = 0;       // text index that star has absorbed up to
    while (t < text.size()) {
        if (p < pattern.size()) {
            const char pc = pattern[p];
            if (pc == '*') {
                star_p = ++p;
                star_t = t;
                continue;
            }
            if (pc == '?') {
                ++p;
                ++t;
                continue;
            }
            bool literal = true;
            if (pc == '[') {
                if (auto cls = match_class(pattern, p, static_cast<unsigned char>(text[t]))) {
                    literal = false;
                    if (cls->matched) {
                        p += cls->length;
                        ++t;
                        continue;
                    }
                }
            }
            if (literal && pc == text[t]) {
                ++p;
                ++t;
                continue;
            }
        }
        if (star_p == no_star) return false;
        p = star_p;
        t = ++star_t;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace frond::url
