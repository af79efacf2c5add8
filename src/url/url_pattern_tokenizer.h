#pragma once
// URL Pattern: the tokenizer (https://urlpattern.spec.whatwg.org/#tokenizing).
// Token indices and values are in UTF-8 bytes of the input; the tokenizer steps over code points.

#include "url/url_pattern.h"

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace frond::url::pattern {

enum class TokenType {
    Open,          // "{"
    Close,         // "}"
    Regexp,        // "(...)"
    Name,          // ":name"
    Char,          // any other code point
    EscapedChar,   // "\x"
    OtherModifier, // "?" or "+"
    Asterisk,      // "*"
    End,
    InvalidChar, // only under the lenient policy
};

struct Token {
    TokenType type = TokenType::InvalidChar;
    std::size_t index = 0; // where the token starts in the input
    std::string value;
};

enum class TokenizePolicy { Strict, Lenient };

[[nodiscard]] std::expected<std::vector<Token>, PatternError> tokenize(std::string_view input,
                                                                       TokenizePolicy policy);

enum class FirstCodePoint { No, Yes };

// ID_Start (first) or ID_Continue, plus '$' and '_' (and ZWNJ/ZWJ after the first).
[[nodiscard]] bool is_a_valid_name_code_point(char32_t code_point, FirstCodePoint first);

} // namespace frond::url::pattern
