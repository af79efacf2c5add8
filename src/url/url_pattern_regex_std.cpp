// The portable regular-expression engine: std::wregex, ECMAScript grammar.
#include "url/url_pattern_regex.h"
#include "url/url_pattern_regex_ecmascript.h"
#include "url/url_pattern_utf.h"

#include <regex>

namespace frond::url::pattern {

struct StdRegex::Impl {
    std::wregex regex;
};

namespace {

// std::regex's ECMAScript grammar is the 3rd edition's: it has no "[^]" (any character) and no
// "[]" (nothing), which URL Pattern generates for a segment wildcard without a delimiter.
std::string adapt_for_std_regex(std::string_view pattern) {
    std::string out;
    out.reserve(pattern.size());
    bool in_class = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '\\' && i + 1 < pattern.size()) {
            out += pattern.substr(i, 2);
            ++i;
            continue;
        }
        if (!in_class && c == '[') {
            if (pattern.substr(i).starts_with("[^]")) {
                out += "[\\s\\S]";
                i += 2;
                continue;
            }
            if (pattern.substr(i).starts_with("[]")) {
                out += "(?!)";
                i += 1;
                continue;
            }
            in_class = true;
        } else if (in_class && c == ']') {
            in_class = false;
        }
        out += c;
    }
    return out;
}

// libstdc++'s matcher recurses once per input character for patterns such as ".*"; longer inputs
// would exhaust the stack, so they are answered "no match" instead.
constexpr std::size_t max_input_length = 16 * 1024;

} // namespace

std::expected<StdRegex, PatternError> StdRegex::compile(std::string_view pattern,
                                                        IgnoreCase ignore_case) {
    // The ECMAScript check rejects what std::regex would wrongly accept ("\\m" and the like).
    if (!translate_ecmascript_regexp_for_icu(pattern)) {
        return std::unexpected(PatternError::InvalidRegex);
    }
    auto flags = std::regex_constants::ECMAScript;
    if (ignore_case == IgnoreCase::Yes) flags |= std::regex_constants::icase;
    StdRegex result;
    try {
        result.impl_ = std::make_shared<const Impl>(
            Impl{std::wregex(widen(adapt_for_std_regex(pattern)), flags)});
    } catch (const std::regex_error&) {
        return std::unexpected(PatternError::InvalidRegex);
    }
    return result;
}

bool StdRegex::match(std::string_view input, RegexGroups* groups) const {
    if (input.size() > max_input_length) return false;
    const std::wstring text = widen(input);
    std::wsmatch match;
    try {
        if (!std::regex_match(text, match, impl_->regex)) return false;
    } catch (const std::regex_error&) {
        // Complexity or stack limits: no answer is no match.
        return false;
    }
    if (groups) {
        groups->clear();
        for (std::size_t i = 1; i < match.size(); ++i) {
            if (match[i].matched) {
                groups->emplace_back(narrow(match[i].str()));
            } else {
                groups->emplace_back(std::nullopt);
            }
        }
    }
    return true;
}

} // namespace frond::url::pattern
