#pragma once
// The regular-expression engine behind URL Pattern components. The patterns it receives are the
// ones URL Pattern generates ("^...$" with capturing groups in the order of the component's group
// name list) and should follow ECMAScript's syntax with the 'u' flag as far as the engine allows.
//
// Engines: ICU's regex on Linux (UTF-16, close to ECMAScript 'u' semantics), std::wregex as the
// portable engine for the Windows build. Each satisfies the RegexEngine concept, so one can be
// swapped for another without touching the components.

#include "url/url_pattern.h"

#include <concepts>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frond::url::pattern {

enum class IgnoreCase { No, Yes };

// Captured groups 1..n; nullopt for a group that took no part in the match.
using RegexGroups = std::vector<std::optional<std::string>>;

template <class R>
concept RegexEngine = std::copyable<R> &&
    requires(std::string_view text, IgnoreCase ignore_case, const R& regex, RegexGroups* groups) {
    { R::compile(text, ignore_case) } -> std::same_as<std::expected<R, PatternError>>;
    // Whole-input match; fills groups (when given) on success.
    { regex.match(text, groups) } -> std::same_as<bool>;
};

// std::wregex with the ECMAScript grammar. Patterns and input are widened from UTF-8 (UTF-16 where
// wchar_t is 16 bits, UTF-32 elsewhere). Lacks lookbehind, named groups and \u{...}.
class StdRegex {
public:
    [[nodiscard]] static std::expected<StdRegex, PatternError> compile(std::string_view pattern,
                                                                       IgnoreCase ignore_case);
    [[nodiscard]] bool match(std::string_view input, RegexGroups* groups) const;

private:
    struct Impl;
    std::shared_ptr<const Impl> impl_; // compiled once, shared by copies; matching is const
};
static_assert(RegexEngine<StdRegex>);

// FROND_URL_PATTERN_STD_REGEX picks the portable engine on Linux too (to check it against the
// conformance data there).
#if !defined(_WIN32) && !defined(FROND_URL_PATTERN_STD_REGEX)
#define FROND_URL_PATTERN_ICU 1
// icu::RegexPattern; a fresh matcher per match, so one compiled pattern serves all threads.
class IcuRegex {
public:
    [[nodiscard]] static std::expected<IcuRegex, PatternError> compile(std::string_view pattern,
                                                                       IgnoreCase ignore_case);
    [[nodiscard]] bool match(std::string_view input, RegexGroups* groups) const;

private:
    struct Impl;
    std::shared_ptr<const Impl> impl_;
};
static_assert(RegexEngine<IcuRegex>);
using Regex = IcuRegex;
#else
using Regex = StdRegex;
#endif

} // namespace frond::url::pattern
