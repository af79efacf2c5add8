// The portable regular-expression engine: std::wregex, ECMAScript grammar.
#include "url/url_pattern_regex.h"
#include "url/url_pattern_utf.h"

#include <regex>

namespace frond::url::pattern {

struct StdRegex::Impl {
    std::wregex regex;
};

std::expected<StdRegex, PatternError> StdRegex::compile(std::string_view pattern,
                                                        IgnoreCase ignore_case) {
    auto flags = std::regex_constants::ECMAScript;
    if (ignore_case == IgnoreCase::Yes) flags |= std::regex_constants::icase;
    StdRegex result;
    try {
        result.impl_ = std::make_shared<const Impl>(Impl{std::wregex(widen(pattern), flags)});
    } catch (const std::regex_error&) {
        return std::unexpected(PatternError::InvalidRegex);
    }
    return result;
}

bool StdRegex::match(std::string_view input, RegexGroups* groups) const {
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
