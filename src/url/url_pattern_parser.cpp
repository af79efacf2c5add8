/*
 * Turns a tokenized pattern string into a part list, and turns a part list back into either an
 * anchored regular expression with its group names or a pattern string. PatternParser walks the
 * tokens once with a cursor. It collects runs of literal characters in pending_fixed_value_ and
 * flushes them as one encoded FixedText part before each named, regexp or wildcard part, so the
 * order of parts follows the order of the input. Fixed text, prefixes and suffixes pass through
 * the encoding callback before they enter a part, and a failing callback ends the parse with its
 * error. The generators read the same Options as the parser, so a segment wildcard matches the
 * regexp the parser folded away.
 */
#include "url/url_pattern_parser.h"

#include "url/url_pattern_tokenizer.h"
#include "url/url_pattern_utf.h"

#include <algorithm>
#include <optional>

namespace frond::url::pattern {
namespace {

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

// Build one per parse: run moves the part list out at the end.
class PatternParser {
public:
    // options_ keeps a reference, so the caller's Options must outlive the parser; the segment
    // wildcard regexp is computed once here for the comparisons in add_a_part.
    PatternParser(std::vector<Token> token_list, const Options& options,
                  EncodingCallback encoding_callback)
        : token_list_(std::move(token_list)), encoding_callback_(encoding_callback),
          segment_wildcard_regexp_(generate_a_segment_wildcard_regexp(options)), options_(options) {
    }

    // Each pass tries, in order: an optional Char followed by a name or regexp/wildcard; a lone
    // Char or EscapedChar as fixed text; a "{...}" group; and finally End. With pathname options,
    // "/:id" gives one SegmentWildcard part named "id" with prefix "/". "a:id" gives FixedText "a"
    // followed by a part with an empty prefix.
    std::expected<PartList, PatternError> run() {
        while (index_ < token_list_.size()) {
            // The Char is taken tentatively; if no name or regexp follows, it is reused as fixed
            // text at the fixed-token step below.
            const Token* char_token = try_to_consume_a_token(TokenType::Char);
            const Token* name_token = try_to_consume_a_token(TokenType::Name);
            const Token* regexp_or_wildcard_token =
                try_to_consume_a_regexp_or_wildcard_token(name_token);
            if (name_token || regexp_or_wildcard_token) {
                std::string prefix;
                if (char_token) prefix = char_token->value;
                // Only prefix_code_point can serve as a part's prefix outside braces; any other
                // leading character joins the pending fixed text.
                if (!prefix.empty() && prefix != options_.prefix_code_point) {
                    pending_fixed_value_ += prefix;
                    prefix.clear();
                }
                // Flush before adding the part so earlier literal text stays ahead of it in the
                // list.
                if (auto r = maybe_add_a_part_from_the_pending_fixed_value(); !r) return fail(r);
                const Token* modifier_token = try_to_consume_a_modifier_token();
                if (auto r = add_a_part(prefix, name_token, regexp_or_wildcard_token, "",
                                        modifier_token);
                    !r) {
                    return fail(r);
                }
                continue;
            }
            const Token* fixed_token = char_token;
            if (!fixed_token) fixed_token = try_to_consume_a_token(TokenType::EscapedChar);
            if (fixed_token) {
                pending_fixed_value_ += fixed_token->value;
                continue;
            }
            // A group "{prefix :name(regexp) suffix}" whose prefix and suffix are any run of plain
            // or escaped characters; for example "{/:id}?" gives prefix "/" and modifier Optional.
            if (try_to_consume_a_token(TokenType::Open)) {
                std::string prefix = consume_text();
                name_token = try_to_consume_a_token(TokenType::Name);
                regexp_or_wildcard_token = try_to_consume_a_regexp_or_wildcard_token(name_token);
                std::string suffix = consume_text();
                // An open brace without a matching Close is InvalidPattern.
                if (!try_to_consume_a_token(TokenType::Close)) return error();
                const Token* modifier_token = try_to_consume_a_modifier_token();
                if (auto r = add_a_part(prefix, name_token, regexp_or_wildcard_token, suffix,
                                        modifier_token);
                    !r) {
                    return fail(r);
                }
                continue;
            }
            // Reached when no branch above took the token: pending text is flushed, and anything
            // other than End, such as a stray Close or OtherModifier, fails.
            if (auto r = maybe_add_a_part_from_the_pending_fixed_value(); !r) return fail(r);
            if (!try_to_consume_a_token(TokenType::End)) return error();
        }
        return std::move(part_list_);
    }

private:
    static std::unexpected<PatternError> error() {
        return std::unexpected(PatternError::InvalidPattern);
    }
    // Precondition: r holds an error; this re-wraps it for the PartList return type.
    static std::unexpected<PatternError> fail(const std::expected<void, PatternError>& r) {
        return std::unexpected(r.error());
    }

    // Indexes without a bounds check, so index_ must be in range. The returned pointer stays valid
    // because token_list_ is never modified after construction.
    const Token* try_to_consume_a_token(TokenType type) {
        const Token& next_token = token_list_[index_];
        if (next_token.type != type) return nullptr;
        ++index_;
        return &next_token;
    }

    // After a part, an Asterisk is read as the "*" modifier: in ":id*" the name blocks the
    // wildcard reading, so "*" becomes ZeroOrMore.
    const Token* try_to_consume_a_modifier_token() {
        const Token* token = try_to_consume_a_token(TokenType::OtherModifier);
        if (token) return token;
        return try_to_consume_a_token(TokenType::Asterisk);
    }

    const Token* try_to_consume_a_regexp_or_wildcard_token(const Token* name_token) {
        const Token* token = try_to_consume_a_token(TokenType::Regexp);
        // An Asterisk counts as a full wildcard only when no name precedes it, so a bare "*" is an
        // unnamed wildcard part.
        if (!name_token && !token) token = try_to_consume_a_token(TokenType::Asterisk);
        return token;
    }

    // Collects a group's literal prefix or suffix; stops at the first token that is not Char or
    // EscapedChar.
    std::string consume_text() {
        std::string result;
        while (true) {
            const Token* token = try_to_consume_a_token(TokenType::Char);
            if (!token) token = try_to_consume_a_token(TokenType::EscapedChar);
            if (!token) break;
            result += token->value;
        }
        return result;
    }

    std::expected<void, PatternError> maybe_add_a_part_from_the_pending_fixed_value() {
        // Empty pending text adds no part and skips the callback; the buffer is cleared only after
        // a successful encode.
        if (pending_fixed_value_.empty()) return {};
        auto encoded_value = encoding_callback_(pending_fixed_value_);
        if (!encoded_value) return std::unexpected(encoded_value.error());
        pending_fixed_value_.clear();
        part_list_.push_back(
            Part{PartType::FixedText, std::move(*encoded_value), PartModifier::None, "", "", ""});
        return {};
    }

    bool is_a_duplicate_name(std::string_view name) const {
        return std::ranges::any_of(part_list_, [&](const Part& p) { return p.name == name; });
    }

    std::expected<void, PatternError> add_a_part(std::string_view prefix, const Token* name_token,
                                                 const Token* regexp_or_wildcard_token,
                                                 std::string_view suffix,
                                                 const Token* modifier_token) {
        // Modifier values other than "?", "*" and "+" leave the modifier at None.
        PartModifier modifier = PartModifier::None;
        if (modifier_token) {
            if (modifier_token->value == "?") {
                modifier = PartModifier::Optional;
            } else if (modifier_token->value == "*") {
                modifier = PartModifier::ZeroOrMore;
            } else if (modifier_token->value == "+") {
                modifier = PartModifier::OneOrMore;
            }
        }
        // Only a group can reach this with neither name nor regexp. "{abc}" with no modifier
        // merges its raw text into the pending text, so "{abc}def" yields a single FixedText
        // "abcdef".
        if (!name_token && !regexp_or_wildcard_token && modifier == PartModifier::None) {
            pending_fixed_value_ += prefix;
            return {};
        }
        if (auto r = maybe_add_a_part_from_the_pending_fixed_value(); !r) return r;
        if (!name_token && !regexp_or_wildcard_token) {
            // A "{text}?" group: fixed text with a modifier.
            if (prefix.empty()) return {};
            auto encoded_value = encoding_callback_(prefix);
            if (!encoded_value) return std::unexpected(encoded_value.error());
            part_list_.push_back(
                Part{PartType::FixedText, std::move(*encoded_value), modifier, "", "", ""});
            return {};
        }
        std::string regexp_value;
        if (!regexp_or_wildcard_token) {
            regexp_value = segment_wildcard_regexp_;
        } else if (regexp_or_wildcard_token->type == TokenType::Asterisk) {
            regexp_value = full_wildcard_regexp_value;
        } else {
            regexp_value = regexp_or_wildcard_token->value;
        }
        // An explicit regexp equal to a wildcard's text is folded into that wildcard type. For
        // example, "(.*)" becomes FullWildcard with an empty value, just like "*".
        PartType type = PartType::Regexp;
        if (regexp_value == segment_wildcard_regexp_) {
            type = PartType::SegmentWildcard;
            regexp_value.clear();
        } else if (regexp_value == full_wildcard_regexp_value) {
            type = PartType::FullWildcard;
            regexp_value.clear();
        }
        // Unnamed regexp and wildcard parts get the names "0", "1" and so on in order of
        // appearance; named parts do not advance the counter.
        std::string name;
        if (name_token) {
            name = name_token->value;
        } else if (regexp_or_wildcard_token) {
            name = std::to_string(next_numeric_name_);
            ++next_numeric_name_;
        }
        // A repeated name such as ":id/:id" is InvalidPattern.
        if (is_a_duplicate_name(name)) return std::unexpected(PatternError::InvalidPattern);
        // Prefix and suffix are encoded separately, and the callback also receives them when
        // empty.
        auto encoded_prefix = encoding_callback_(prefix);
        if (!encoded_prefix) return std::unexpected(encoded_prefix.error());
        auto encoded_suffix = encoding_callback_(suffix);
        if (!encoded_suffix) return std::unexpected(encoded_suffix.error());
        part_list_.push_back(Part{type, std::move(regexp_value), modifier, std::move(name),
                                  std::move(*encoded_prefix), std::move(*encoded_suffix)});
        return {};
    }

    std::vector<Token> token_list_;
    EncodingCallback encoding_callback_;
    // Segment wildcard regexp for options_, used to recognise an explicit regexp that equals it.
    std::string segment_wildcard_regexp_;
    const Options& options_;
    PartList part_list_;
    // Literal text waiting to become one FixedText part.
    std::string pending_fixed_value_;
    std::size_t index_ = 0;
    // Next number for unnamed parts.
    std::size_t next_numeric_name_ = 0;
};

// Callers only pass non-empty text.
char32_t first_code_point(std::string_view text) {
    return decode_utf8(text, 0).code_point;
}

// The last code point of non-empty UTF-8 text, as text.
std::string_view last_code_point(std::string_view text) {
    // Steps back over UTF-8 continuation bytes (10xxxxxx). For "a/é" (é is C3 A9), start moves
    // from A9 to C3 and the result is "é".
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    return text.substr(start);
}

} // namespace

std::expected<PartList, PatternError> parse_a_pattern_string(std::string_view input,
                                                             const Options& options,
                                                             EncodingCallback encoding_callback) {
    // Strict tokenizing; tokenizer errors are returned unchanged.
    auto token_list = tokenize(input, TokenizePolicy::Strict);
    if (!token_list) return std::unexpected(token_list.error());
    return PatternParser(std::move(*token_list), options, encoding_callback).run();
}

std::string_view convert_a_modifier_to_a_string(PartModifier modifier) {
    switch (modifier) {
    case PartModifier::ZeroOrMore:
        return "*";
    case PartModifier::Optional:
        return "?";
    case PartModifier::OneOrMore:
        return "+";
    case PartModifier::None:
        break;
    }
    return "";
}

// Pathname options give "[^\/]+?", hostname options give "[^\.]+?", and an empty delimiter gives
// "[^]+?".
std::string generate_a_segment_wildcard_regexp(const Options& options) {
    return "[^" + escape_a_regexp_string(options.delimiter_code_point) + "]+?";
}

// Works byte by byte: bytes of multibyte UTF-8 never match the ASCII set, so they are copied
// unchanged.
std::string escape_a_regexp_string(std::string_view input) {
    std::string result;
    result.reserve(input.size());
    for (char c : input) {
        if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos) result += '\\';
        result += c;
    }
    return result;
}

// Escapes the characters that have syntax meaning in a pattern string, so the generated string
// parses back to the same fixed text.
std::string escape_a_pattern_string(std::string_view input) {
    std::string result;
    result.reserve(input.size());
    for (char c : input) {
        if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) result += '\\';
        result += c;
    }
    return result;
}

// Builds "^...$". A SegmentWildcard named "id" with prefix "/" and no modifier becomes
// "^(?:\/([^\/]+?))$" under pathname options.
RegularExpressionAndNameList generate_a_regular_expression_and_name_list(const PartList& part_list,
                                                                         const Options& options) {
    RegularExpressionAndNameList out;
    std::string& result = out.regular_expression;
    result = "^";
    for (const Part& part : part_list) {
        const std::string_view modifier = convert_a_modifier_to_a_string(part.modifier);
        if (part.type == PartType::FixedText) {
            if (part.modifier == PartModifier::None) {
                result += escape_a_regexp_string(part.value);
            } else {
                result += "(?:" + escape_a_regexp_string(part.value) + ")";
                result += modifier;
            }
            continue;
        }
        // Each non-fixed part adds exactly one capturing group below, so name_list lines up with
        // the capture order.
        out.name_list.push_back(part.name);
        std::string regexp_value = part.value;
        if (part.type == PartType::SegmentWildcard) {
            regexp_value = generate_a_segment_wildcard_regexp(options);
        } else if (part.type == PartType::FullWildcard) {
            regexp_value = full_wildcard_regexp_value;
        }
        // single means the part matches at most once, so the modifier can go straight after its
        // group.
        const bool single =
            part.modifier == PartModifier::None || part.modifier == PartModifier::Optional;
        if (part.prefix.empty() && part.suffix.empty()) {
            if (single) {
                result += "(" + regexp_value + ")";
                result += modifier;
            } else {
                // A repeated part is wrapped so that one capture holds all repetitions, as in
                // "((?:x)+)".
                result += "((?:" + regexp_value + ")";
                result += modifier;
                result += ")";
            }
            continue;
        }
        const std::string prefix = escape_a_regexp_string(part.prefix);
        const std::string suffix = escape_a_regexp_string(part.suffix);
        if (single) {
            result += "(?:" + prefix + "(" + regexp_value + ")" + suffix + ")";
            result += modifier;
            continue;
        }
        // Repetitions with a prefix or suffix capture as one group, with the suffix and prefix
        // between them. Prefix "/" and OneOrMore on a segment wildcard give
        // "(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))", which captures "a/b" from "/a/b".
        result += "(?:" + prefix + "((?:" + regexp_value + ")(?:" + suffix + prefix +
                  "(?:" + regexp_value + "))*)" + suffix + ")";
        // ZeroOrMore makes the whole group optional; OneOrMore appends nothing.
        if (part.modifier == PartModifier::ZeroOrMore) result += "?";
    }
    result += "$";
    return out;
}

std::string generate_a_pattern_string(const PartList& part_list, const Options& options) {
    std::string result;
    for (std::size_t index = 0; index < part_list.size(); ++index) {
        const Part& part = part_list[index];
        const Part* previous_part = index > 0 ? &part_list[index - 1] : nullptr;
        const Part* next_part = index + 1 < part_list.size() ? &part_list[index + 1] : nullptr;
        if (part.type == PartType::FixedText) {
            if (part.modifier == PartModifier::None) {
                result += escape_a_pattern_string(part.value);
                continue;
            }
            result += "{" + escape_a_pattern_string(part.value) + "}";
            result += convert_a_modifier_to_a_string(part.modifier);
            continue;
        }
        // Names that start with a digit were assigned by the parser, so they are omitted and
        // regenerated when the string is parsed again; all other names are written as ":name".
        const bool custom_name = part.name.empty() || !is_ascii_digit(part.name[0]);
        // Braces are needed for a suffix, or for a prefix other than prefix_code_point, because
        // only that one character can stand bare before a part.
        bool needs_grouping = !part.suffix.empty() ||
                              (!part.prefix.empty() && part.prefix != options.prefix_code_point);
        // A bare ":id" followed by fixed text that starts with a name code point, as in "x", would
        // parse back as ":idx". Followed by a numbered part written as "(...)", that regexp would
        // attach to id. Either way braces are used.
        if (!needs_grouping && custom_name && part.type == PartType::SegmentWildcard &&
            part.modifier == PartModifier::None && next_part && next_part->prefix.empty() &&
            next_part->suffix.empty()) {
            if (next_part->type == PartType::FixedText) {
                needs_grouping = !next_part->value.empty() &&
                                 is_a_valid_name_code_point(first_code_point(next_part->value),
                                                            FirstCodePoint::No);
            } else {
                needs_grouping = !next_part->name.empty() && is_ascii_digit(next_part->name[0]);
            }
        }
        // With an empty prefix after fixed text ending in the prefix code point, "/:id" would
        // parse back with "/" as the part's prefix, so "/{:id}" is written.
        if (!needs_grouping && part.prefix.empty() && previous_part &&
            previous_part->type == PartType::FixedText && !previous_part->value.empty() &&
            last_code_point(previous_part->value) == options.prefix_code_point) {
            needs_grouping = true;
        }
        if (needs_grouping) result += "{";
        result += escape_a_pattern_string(part.prefix);
        if (custom_name) result += ":" + part.name;
        if (part.type == PartType::Regexp) {
            result += "(" + part.value + ")";
        } else if (part.type == PartType::SegmentWildcard && !custom_name) {
            // An unnamed segment wildcard has no bare form, so its regexp is written out; the
            // parser folds it back into SegmentWildcard.
            result += "(" + generate_a_segment_wildcard_regexp(options) + ")";
        } else if (part.type == PartType::FullWildcard) {
            // An unnamed full wildcard is written as "*" unless it directly follows a non-fixed
            // part with no modifier, where "*" would parse as that part's modifier; then "(.*)" is
            // written instead.
            if (!custom_name && (!previous_part || previous_part->type == PartType::FixedText ||
                                 previous_part->modifier != PartModifier::None || needs_grouping ||
                                 !part.prefix.empty())) {
                result += "*";
            } else {
                result += "(";
                result += full_wildcard_regexp_value;
                result += ")";
            }
        }
        // The backslash stops a suffix's leading name character from being read into the name, as
        // in "{:id\x}".
        if (part.type == PartType::SegmentWildcard && custom_name && !part.suffix.empty() &&
            is_a_valid_name_code_point(first_code_point(part.suffix), FirstCodePoint::No)) {
            result += "\\";
        }
        result += escape_a_pattern_string(part.suffix);
        if (needs_grouping) result += "}";
        // The modifier goes after the closing brace so it applies to the whole group.
        result += convert_a_modifier_to_a_string(part.modifier);
    }
    return result;
}

} // namespace frond::url::pattern
