/*
 * Splits a URL Pattern string into tokens. run() reads one code point at a time from index_ and
 * picks a token type by that code point, and each add_a_token call records the token and moves
 * index_ to where the next one starts. Names after ':' and group bodies inside '(' ... ')' are
 * scanned by name() and regexp(), which consume several code points at once. Under the strict
 * policy any malformed piece ends tokenizing with InvalidPattern; under the lenient one it becomes
 * an InvalidChar token and scanning resumes after it. A successful result ends with an End token
 * at the input's length.
 */
#include "url/url_pattern_tokenizer.h"

#include "url/url_pattern_utf.h"

#if !defined(_WIN32)
#include <unicode/uchar.h>
#endif

namespace frond::url::pattern {

bool is_a_valid_name_code_point(char32_t c, FirstCodePoint first) {
    // '$' and '_' are accepted in any position, but ZWNJ and ZWJ only after the first code point,
    // so a name cannot start with them.
    if (c == '$' || c == '_') return true;
    if (first == FirstCodePoint::No && (c == 0x200C || c == 0x200D)) return true;
    // ASCII is decided here without the Unicode database: letters anywhere, digits only after the
    // first, so ":1a" has no name while ":a1" is the name "a1".
    if (c < 0x80) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (first == FirstCodePoint::Yes) return letter;
        return letter || (c >= '0' && c <= '9');
    }
#if !defined(_WIN32)
    // On this build, ICU's ID_Start and ID_Continue properties decide every non-ASCII code point.
    return u_hasBinaryProperty(static_cast<UChar32>(c),
                               first == FirstCodePoint::Yes ? UCHAR_ID_START : UCHAR_ID_CONTINUE);
#else
    // No Unicode database in the Windows build: accept every non-ASCII code point except the
    // spaces, punctuation blocks and non-characters that can never be part of an identifier.
    if (c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x206F) || c == 0x3000) return false;
    if (c >= 0x00A1 && c <= 0x00BF && c != 0x00AA && c != 0x00B5 && c != 0x00BA) return false;
    if (c == 0x00D7 || c == 0x00F7 || c == 0xFFFD || (c >= 0xD800 && c <= 0xDFFF)) return false;
    return true;
#endif
}

namespace {

// The tokenizer's state: index is where the next token starts, next_index just past the code point
// last read.
class Tokenizer {
public:
    Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

    // Each branch adds a token or fails, and adding a token moves index_ past where it was, so the
    // loop always advances.
    std::expected<std::vector<Token>, PatternError> run() {
        while (index_ < input_.size()) {
            seek_and_get_the_next_code_point(index_);
            if (code_point_ == '*') {
                add_a_token_with_default_position_and_length(TokenType::Asterisk);
                continue;
            }
            if (code_point_ == '+' || code_point_ == '?') {
                add_a_token_with_default_position_and_length(TokenType::OtherModifier);
                continue;
            }
            if (code_point_ == '\\') {
                // A trailing backslash has nothing to escape; in lenient mode it becomes an
                // InvalidChar token holding the backslash alone.
                if (next_index_ == input_.size()) {
                    if (!process_a_tokenizing_error(next_index_, index_)) return fail();
                    continue;
                }
                // The token starts at the backslash, but its value is only the escaped code point:
                // the input \+ gives EscapedChar with value + at index 0.
                const std::size_t escaped_index = next_index_;
                get_the_next_code_point();
                add_a_token_with_default_length(TokenType::EscapedChar, next_index_, escaped_index);
                continue;
            }
            if (code_point_ == '{') {
                add_a_token_with_default_position_and_length(TokenType::Open);
                continue;
            }
            if (code_point_ == '}') {
                add_a_token_with_default_position_and_length(TokenType::Close);
                continue;
            }
            if (code_point_ == ':') {
                if (!name()) return fail();
                continue;
            }
            if (code_point_ == '(') {
                if (!regexp()) return fail();
                continue;
            }
            // Ill-formed bytes decode to U+FFFD one byte at a time, but the value is sliced from
            // the input, so the token keeps the raw byte.
            add_a_token_with_default_position_and_length(TokenType::Char);
        }
        // End has an empty value and sits at the input's length.
        add_a_token_with_default_length(TokenType::End, index_, index_);
        return std::move(token_list_);
    }

private:
    static std::unexpected<PatternError> fail() {
        return std::unexpected(PatternError::InvalidPattern);
    }

    void get_the_next_code_point() {
        const Decoded d = decode_utf8(input_, next_index_);
        code_point_ = d.code_point;
        next_index_ += d.length;
    }

    void seek_and_get_the_next_code_point(std::size_t index) {
        next_index_ = index;
        get_the_next_code_point();
    }

    // Every token's index is index_, its start, while its value may be a narrower slice chosen by
    // value_position and value_length; next_position, not the value's end, becomes the next
    // token's start.
    void add_a_token(TokenType type, std::size_t next_position, std::size_t value_position,
                     std::size_t value_length) {
        token_list_.push_back(
            Token{type, index_, std::string(input_.substr(value_position, value_length))});
        index_ = next_position;
    }

    void add_a_token_with_default_length(TokenType type, std::size_t next_position,
                                         std::size_t value_position) {
        add_a_token(type, next_position, value_position, next_position - value_position);
    }

    void add_a_token_with_default_position_and_length(TokenType type) {
        add_a_token_with_default_length(type, next_index_, index_);
    }

    // False when the policy is strict (the caller fails); otherwise an invalid-char token.
    [[nodiscard]] bool process_a_tokenizing_error(std::size_t next_position,
                                                  std::size_t value_position) {
        if (policy_ == TokenizePolicy::Strict) return false;
        add_a_token_with_default_length(TokenType::InvalidChar, next_position, value_position);
        return true;
    }

    // Reads the longest run of name code points after ':'. The value leaves out the ':' while the
    // index points at it, so ":id/" gives Name "id" at 0, and the next token starts at 3.
    [[nodiscard]] bool name() {
        std::size_t name_position = next_index_;
        const std::size_t name_start = name_position;
        while (name_position < input_.size()) {
            seek_and_get_the_next_code_point(name_position);
            const auto first =
                name_position == name_start ? FirstCodePoint::Yes : FirstCodePoint::No;
            if (!is_a_valid_name_code_point(code_point_, first)) break;
            name_position = next_index_;
        }
        // No name code point follows the ':'; because next_position is name_start, the lenient
        // path makes the ':' alone an InvalidChar.
        if (name_position <= name_start) return process_a_tokenizing_error(name_start, index_);
        add_a_token_with_default_length(TokenType::Name, name_position, name_start);
        return true;
    }

    // Scans a group body to its matching ')', counting depth for nested groups. The value excludes
    // both parentheses, so "(ab)" yields Regexp "ab" at index 0 and the next token starts at 4. In
    // lenient mode each failure below emits the '(' alone as InvalidChar and resumes just inside
    // it.
    [[nodiscard]] bool regexp() {
        std::size_t depth = 1;
        std::size_t regexp_position = next_index_;
        const std::size_t regexp_start = regexp_position;
        while (regexp_position < input_.size()) {
            seek_and_get_the_next_code_point(regexp_position);
            // Group bodies must be ASCII, and that includes the character after a backslash.
            if (code_point_ >= 0x80) return process_a_tokenizing_error(regexp_start, index_);
            // A body may not open with '?', so a top-level group such as "(?:x)" is rejected.
            if (regexp_position == regexp_start && code_point_ == '?') {
                return process_a_tokenizing_error(regexp_start, index_);
            }
            if (code_point_ == '\\') {
                // The backslash is the input's last byte. Comparing bytes works here because every
                // byte read so far is ASCII.
                if (regexp_position == input_.size() - 1) {
                    return process_a_tokenizing_error(regexp_start, index_);
                }
                // The escaped character is consumed together with its backslash, so an escaped ')'
                // never closes the group.
                get_the_next_code_point();
                if (code_point_ >= 0x80) return process_a_tokenizing_error(regexp_start, index_);
                regexp_position = next_index_;
                continue;
            }
            if (code_point_ == ')') {
                --depth;
                if (depth == 0) {
                    regexp_position = next_index_;
                    break;
                }
            } else if (code_point_ == '(') {
                ++depth;
                // A nested '(' must be followed by '?', which makes it non-capturing. Only that
                // code point is peeked, and next_index_ is restored, so the '?' is read again as
                // an ordinary body character.
                if (regexp_position == input_.size() - 1) {
                    return process_a_tokenizing_error(regexp_start, index_);
                }
                const std::size_t temporary_position = next_index_;
                get_the_next_code_point();
                if (code_point_ != '?') return process_a_tokenizing_error(regexp_start, index_);
                next_index_ = temporary_position;
            }
            regexp_position = next_index_;
        }
        // The input ran out before the group closed.
        if (depth != 0) return process_a_tokenizing_error(regexp_start, index_);
        // regexp_position is one past the closing ')', so subtracting one more leaves just the
        // body; "()" gives 0, which is an error.
        const std::size_t regexp_length = regexp_position - regexp_start - 1;
        if (regexp_length == 0) return process_a_tokenizing_error(regexp_start, index_);
        add_a_token(TokenType::Regexp, regexp_position, regexp_start, regexp_length);
        return true;
    }

    // A view: the input must outlive the tokenizer, while each token copies its value into its own
    // string.
    std::string_view input_;
    TokenizePolicy policy_;
    std::vector<Token> token_list_;
    std::size_t index_ = 0;
    std::size_t next_index_ = 0;
    char32_t code_point_ = 0;
};

} // namespace

std::expected<std::vector<Token>, PatternError> tokenize(std::string_view input,
                                                         TokenizePolicy policy) {
    return Tokenizer(input, policy).run();
}

} // namespace frond::url::pattern
