// The Linux regular-expression engine: ICU's regex on UTF-16 text.
#include "url/url_pattern_regex.h"
#include "url/url_pattern_regex_ecmascript.h"

#if defined(FROND_URL_PATTERN_ICU)
#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace frond::url::pattern {

struct IcuRegex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {
constexpr std::int32_t match_time_limit = 2000;

icu::UnicodeString to_unicode(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}
} // namespace

std::expected<IcuRegex, PatternError> IcuRegex::compile(std::string_view pattern,
                                                        IgnoreCase ignore_case) {
    auto translated = translate_ecmascript_regexp_for_icu(pattern);
    if (!translated) return std::unexpected(translated.error());
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    // Only '\n' ends a line, closer to ECMAScript than ICU's wider set.
    std::uint32_t flags = UREGEX_UNIX_LINES;
    if (ignore_case == IgnoreCase::Yes) flags |= UREGEX_CASE_INSENSITIVE;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(to_unicode(*translated), flags, where, status));
    if (U_FAILURE(status) || !compiled) return std::unexpected(PatternError::InvalidRegex);
    IcuRegex result;
    auto impl = std::make_shared<Impl>();
    impl->pattern = std::move(compiled);
    result.impl_ = std::move(impl);
    return result;
}

bool IcuRegex::match(std::string_view input, RegexGroups* groups) const {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = to_unicode(input);
    std::unique_ptr<icu::RegexMatcher> matcher(impl_->pattern->matcher(text, status));
    if (U_FAILURE(status) || !matcher) return false;
    // A pathological pattern meets its bound instead of hanging the caller; a match that times out
    // (U_REGEX_TIME_OUT) is no match. The unit is engine steps, roughly milliseconds.
    matcher->setTimeLimit(match_time_limit, status);
    const bool matched = matcher->matches(status);
    if (U_FAILURE(status) || !matched) return false;
    if (groups) {
        groups->clear();
        const std::int32_t count = matcher->groupCount();
        for (std::int32_t i = 1; i <= count; ++i) {
            if (matcher->start(i, status) < 0) {
                groups->emplace_back(std::nullopt);
                continue;
            }
            std::string value;
            matcher->group(i, status).toUTF8String(value);
            groups->emplace_back(std::move(value));
        }
        if (U_FAILURE(status)) return false;
    }
    return true;
}

} // namespace frond::url::pattern
#endif
