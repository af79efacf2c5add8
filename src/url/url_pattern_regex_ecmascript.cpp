/*
 * Rewrites an ECMAScript regular expression source into ICU regex syntax, one character or escape
 * at a time, and fails with InvalidRegex on anything it does not accept. Translator holds a cursor
 * into the source, a count of open character classes and the output string. step dispatches to
 * escape, class_start, group_start or class_step, and each advances the cursor past what it read.
 * Shorthand classes become explicit ASCII ranges and numeric escapes become \x{...} code points.
 * '.' becomes a class excluding the four ECMAScript line terminators, and '$' becomes \z, the end
 * of input. A class still open at the end is an error.
 */
#include "url/url_pattern_regex_ecmascript.h"

#include <cstdint>
#include <optional>

namespace frond::url::pattern {
namespace {

bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Uppercase hex inside "\x{...}"; the do-while writes at least one digit, so 0 gives "\x{0}" and
// 0x1F600 gives "\x{1F600}".
std::string hex_escape(std::uint32_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string hex;
    do {
        hex.insert(hex.begin(), digits[value % 16]);
        value /= 16;
    } while (value);
    return "\\x{" + hex + "}";
}

class Translator {
public:
    explicit Translator(std::string_view source) : s_(source) {}

    // Stops at the first construct a step rejects.
    std::expected<std::string, PatternError> run() {
        while (i_ < s_.size()) {
            if (!step()) return std::unexpected(PatternError::InvalidRegex);
        }
        if (class_depth_ != 0) return std::unexpected(PatternError::InvalidRegex);
        return std::move(out_);
    }

private:
    // Bounds-checked peek; false past the end.
    bool at(std::size_t k, char c) const { return k < s_.size() && s_[k] == c; }

    // Reads exactly n hex digits at i_; advances past them.
    std::optional<std::uint32_t> hex_digits(std::size_t n) {
        if (i_ + n > s_.size()) return std::nullopt;
        std::uint32_t value = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const char c = s_[i_ + k];
            if (!is_hex(c)) return std::nullopt;
            // Builds the value one hex digit at a time, so "4A" gives 74.
            value =
                value * 16 + static_cast<std::uint32_t>(std::stoul(std::string(1, c), nullptr, 16));
        }
        i_ += n;
        return value;
    }

    // "\u" already consumed: XXXX (joining a surrogate pair) or {X...}.
    std::optional<std::uint32_t> unicode_escape() {
        // Braced form: the 0x10FFFF limit is checked after each digit, so the value cannot
        // overflow and leading zeros are accepted. Empty braces or a missing "}" fail.
        if (at(i_, '{')) {
            ++i_;
            std::uint32_t value = 0;
            std::size_t count = 0;
            while (i_ < s_.size() && is_hex(s_[i_])) {
                value = value * 16 +
                        static_cast<std::uint32_t>(std::stoul(std::string(1, s_[i_]), nullptr, 16));
                if (value > 0x10FFFF) return std::nullopt;
                ++i_;
                ++count;
            }
            if (count == 0 || !at(i_, '}')) return std::nullopt;
            ++i_;
            return value;
        }
        auto value = hex_digits(4);
        if (!value) return std::nullopt;
        if (*value >= 0xD800 && *value <= 0xDBFF && at(i_, '\\') && at(i_ + 1, 'u')) {
            const std::size_t save = i_;
            i_ += 2;
            auto low = hex_digits(4);
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                return 0x10000 + ((*value - 0xD800) << 10) + (*low - 0xDC00);
            }
            // Not a valid pair: rewind so the second escape is translated on its own; the lone
            // high surrogate is returned as it is.
            i_ = save;
        }
        return value;
    }

    bool escape() {
        // Precondition: s_[i_] is the backslash; a trailing backslash fails.
        ++i_; // the backslash
        if (i_ >= s_.size()) return false;
        const char c = s_[i_++];
        switch (c) {
        case 'd':
            // \d and \w are spelled as ASCII ranges, which keeps them ASCII-only in the output.
            out_ += "[0-9]";
            return true;
        case 'D':
            out_ += "[^0-9]";
            return true;
        case 'w':
            out_ += "[a-zA-Z0-9_]";
            return true;
        case 'W':
            out_ += "[^a-zA-Z0-9_]";
            return true;
        case 's':
        case 'S':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            out_ += '\\';
            out_ += c;
            return true;
        case 'b':
            // Inside a class \b means backspace, U+0008; outside it is a word boundary. \B inside
            // a class is rejected.
            out_ += class_depth_ != 0 ? "\\x{8}" : "\\b";
            return true;
        case 'B':
            if (class_depth_ != 0) return false;
            out_ += "\\B";
            return true;
        case 'v':
            out_ += "\\x{B}";
            return true;
        case 'c':
            if (i_ >= s_.size() || !is_ascii_letter(s_[i_])) return false;
            // Control escape: \cJ is 74 % 32 = 10, so "\x{A}"; the lowercase \cj gives the same
            // value.
            out_ += hex_escape(static_cast<std::uint32_t>(s_[i_++]) % 32);
            return true;
        case '0':
            // \0 is accepted only when no digit follows.
            if (i_ < s_.size() && is_digit(s_[i_])) return false;
            out_ += "\\x{0}";
            return true;
        case 'x': {
            // \x takes exactly two hex digits.
            auto value = hex_digits(2);
            if (!value) return false;
            out_ += hex_escape(*value);
            return true;
        }
        case 'u': {
            auto value = unicode_escape();
            if (!value) return false;
            out_ += hex_escape(*value);
            return true;
        }
        case 'p':
        case 'P': {
            // Property escapes are copied with their braces, and the name is not checked; "\p{}"
            // and an unclosed brace fail.
            if (!at(i_, '{')) return false;
            const auto close = s_.find('}', i_);
            if (close == std::string_view::npos || close == i_ + 1) return false;
            out_ += '\\';
            out_ += c;
            out_ += s_.substr(i_, close - i_ + 1);
            i_ = close + 1;
            return true;
        }
        case 'k': {
            // Named back references are allowed only outside classes and are copied as they are.
            if (class_depth_ != 0 || !at(i_, '<')) return false;
            const auto close = s_.find('>', i_);
            if (close == std::string_view::npos || close == i_ + 1) return false;
            out_ += "\\k";
            out_ += s_.substr(i_, close - i_ + 1);
            i_ = close + 1;
            return true;
        }
        default:
            break;
        }
        // A decimal escape is copied as a back reference with all of its digits; inside a class it
        // fails.
        if (is_digit(c)) {
            if (class_depth_ != 0) return false;
            // A back reference (URL Pattern's own groups are all capturing).
            out_ += '\\';
            out_ += c;
            while (i_ < s_.size() && is_digit(s_[i_]))
                out_ += s_[i_++];
            return true;
        }
        // Identity escapes are allowed only for syntax characters and, inside a class, for the
        // class punctuators; any other escaped character, such as "\q", fails.
        if (std::string_view("^$\\.*+?()[]{}|/").find(c) != std::string_view::npos ||
            (class_depth_ != 0 &&
             std::string_view("-&!#%,:;<=>@`~").find(c) != std::string_view::npos)) {
            out_ += '\\';
            out_ += c;
            return true;
        }
        return false;
    }

    // '[' at i_, at the top level or nested inside a class (set notation of the 'v' flag).
    bool class_start() {
        // Supports nested classes: class_step also routes '[' here.
        ++i_;
        bool negated = false;
        if (at(i_, '^')) {
            negated = true;
            ++i_;
        }
        // "[]" can never match, so it becomes the negated full code point range; "[^]" matches any
        // code point, so it becomes the full range.
        if (at(i_, ']')) {
            ++i_;
            out_ += negated ? "[\\x{0}-\\x{10FFFF}]" : "[^\\x{0}-\\x{10FFFF}]";
            return true;
        }
        out_ += negated ? "[^" : "[";
        ++class_depth_;
        return true;
    }

    // Accepts "(", "(?:", lookahead "(?=" and "(?!", lookbehind "(?<=" and "(?<!", and named
    // groups "(?<name>"; any other "(?" form fails.
    bool group_start() {
        ++i_;
        if (!at(i_, '?')) {
            out_ += '(';
            return true;
        }
        const std::string_view rest = s_.substr(i_ + 1);
        // "<=" and "<!" are tested before the general "<", so lookbehind is not read as a group
        // name.
        for (std::string_view form : {":", "=", "!", "<=", "<!"}) {
            if (rest.starts_with(form)) {
                out_ += "(?";
                out_ += form;
                i_ += 1 + form.size();
                return true;
            }
        }
        if (rest.starts_with("<")) {
            const auto close = rest.find('>');
            // rest[0] is '<', so close == 1 means the empty name "(?<>"; the cursor then skips the
            // '?', the name and the '>'.
            if (close == std::string_view::npos || close == 1) return false;
            out_ += "(?";
            out_ += rest.substr(0, close + 1);
            i_ += 1 + close + 1;
            return true;
        }
        return false;
    }

    // Inside a class, with the 'v' flag's rules: nested classes, "&&" and "--" as set operations,
    // the class syntax characters and doubled punctuators reserved.
    bool class_step(char c) {
        if (c == '[') return class_start();
        if (c == ']') {
            // Closes the innermost open class.
            --class_depth_;
            out_ += ']';
            ++i_;
            return true;
        }
        // Doubled "&&" and "--" are set operations and are copied unescaped.
        if ((c == '&' || c == '-') && at(i_ + 1, c)) {
            out_ += c;
            out_ += c;
            i_ += 2;
            return true;
        }
        // These syntax characters must be escaped inside a class.
        if (std::string_view("(){}/|").find(c) != std::string_view::npos) return false;
        // A doubled punctuator such as "!!" is reserved and fails.
        if (std::string_view("!#$%*+,.:;<=>?@^`~").find(c) != std::string_view::npos &&
            at(i_ + 1, c)) {
            return false;
        }
        // Single punctuators are escaped for ICU; '-' stays bare so it still forms ranges.
        if (c != '-' && std::string_view("!#$%&*+,.:;<=>?@^`~").find(c) != std::string_view::npos) {
            out_ += '\\';
        }
        out_ += c;
        ++i_;
        return true;
    }

    bool step() {
        const char c = s_[i_];
        // Escapes are handled before the class check, so one routine serves both contexts and uses
        // class_depth_ to decide.
        if (c == '\\') return escape();
        if (class_depth_ != 0) return class_step(c);
        switch (c) {
        case '[':
            return class_start();
        case '(':
            return group_start();
        case '.':
            out_ += "[^\\n\\r\\x{2028}\\x{2029}]";
            break;
        case '$':
            out_ += "\\z";
            break;
        case ']':
        case '}':
            return false; // lone closers are errors under 'u'
        default:
            // Everything else, including quantifiers, '|', '^', ')' and UTF-8 bytes, is copied
            // unchanged.
            out_ += c;
            break;
        }
        ++i_;
        return true;
    }

    std::string_view s_;
    std::size_t i_ = 0;
    std::size_t class_depth_ = 0;
    std::string out_;
};

} // namespace

// Each call uses a fresh Translator, so no state carries over between patterns.
std::expected<std::string, PatternError>
translate_ecmascript_regexp_for_icu(std::string_view source) {
    return Translator(source).run();
}

} // namespace frond::url::pattern
