/*
 * Compiles one URL Pattern component from its pattern text and matches inputs against it.
 * compile_a_component parses the text into a part list through the encoding callback, derives the
 * regular expression, group names and normalised pattern string from that list, and compiles the
 * expression. For case-sensitive patterns it then picks a shortcut that lets test and exec skip
 * the expression. test and exec dispatch on that shortcut, and exec pairs the captured values with
 * the group names in order.
 */
#include "url/url_pattern_component.h"

#include "url/url_pattern_canonicalize.h"

namespace frond::url::pattern {
namespace {

// A fixed-text part with no modifier, whose value can be appended to the literal and compared byte
// for byte.
bool is_plain(const Part& part) {
    return part.type == PartType::FixedText && part.modifier == PartModifier::None;
}

// A "*" with no modifier and no suffix; its prefix may be non-empty and is folded into the
// literal.
bool is_bare_full_wildcard(const Part& part) {
    return part.type == PartType::FullWildcard && part.modifier == PartModifier::None &&
           part.suffix.empty();
}

} // namespace

std::expected<Component, PatternError> compile_a_component(std::string_view input,
                                                           EncodingCallback encoding_callback,
                                                           const Options& options) {
    auto part_list = parse_a_pattern_string(input, options, encoding_callback);
    if (!part_list) return std::unexpected(part_list.error());
    auto [regular_expression_string, name_list] =
        generate_a_regular_expression_and_name_list(*part_list, options);
    Component component;
    component.pattern_string_ = generate_a_pattern_string(*part_list, options);
    component.regexp_string_ = std::move(regular_expression_string);
    component.names_ = std::move(name_list);
    // Set when any part carries its own regular expression.
    for (const Part& part : *part_list) {
        if (part.type == PartType::Regexp) component.has_regexp_groups_ = true;
    }
    // Compile even when a shortcut will answer, so that an invalid pattern is always an error.
    auto regex = Regex::compile(component.regexp_string_,
                                options.ignore_case ? IgnoreCase::Yes : IgnoreCase::No);
    if (!regex) return std::unexpected(regex.error());
    component.regex_ = std::move(*regex);

    // The shortcuts compare bytes case-sensitively, so an ignore-case component always runs its
    // expression.
    if (options.ignore_case) return component;
    // Shortcuts: plain text, optionally followed by one "*" (with or without a prefix). The
    // generated expression for these is "^text$" or "^text(?:prefix(.*))$" and ".*" takes
    // everything the canonical components can hold (they never contain line breaks).
    std::size_t plain = 0;
    while (plain < part_list->size() && is_plain((*part_list)[plain])) {
        component.literal_ += (*part_list)[plain].value;
        ++plain;
    }
    // Every part is plain, which includes an empty part list; for example, a single part "/foo"
    // gives literal "/foo" and Exact.
    if (plain == part_list->size()) {
        component.shortcut_ = Component::Shortcut::Exact;
    } else if (plain + 1 == part_list->size() && is_bare_full_wildcard((*part_list)[plain])) {
        component.literal_ += (*part_list)[plain].prefix;
        component.shortcut_ = component.literal_.empty() ? Component::Shortcut::Everything
                                                         : Component::Shortcut::PrefixThenAny;
    }
    return component;
}

bool Component::test(std::string_view input) const {
    switch (shortcut_) {
    case Shortcut::Everything:
        return true;
    case Shortcut::Exact:
        return input == literal_;
    case Shortcut::PrefixThenAny:
        return input.starts_with(literal_);
    case Shortcut::None:
        break;
    }
    return regex_->match(input, nullptr);
}

std::optional<ComponentMatch> Component::exec(std::string_view input) const {
    RegexGroups values;
    switch (shortcut_) {
    case Shortcut::Everything:
        // The whole input is the wildcard's only capture.
        values.emplace_back(std::string(input));
        break;
    case Shortcut::Exact:
        if (input != literal_) return std::nullopt;
        break;
    case Shortcut::PrefixThenAny:
        if (!input.starts_with(literal_)) return std::nullopt;
        // The text after the literal is the wildcard's capture, so "/foo/a/b" against "/foo/"
        // yields "a/b".
        values.emplace_back(std::string(input.substr(literal_.size())));
        break;
    case Shortcut::None:
        if (!regex_->match(input, &values)) return std::nullopt;
        break;
    }
    ComponentMatch result;
    result.input = std::string(input);
    // Each name takes the value at its index; names past the captured values get nullopt, and
    // Exact captures nothing.
    for (std::size_t i = 0; i < names_.size(); ++i) {
        result.groups.emplace_back(names_[i],
                                   i < values.size() ? values[i] : std::optional<std::string>());
    }
    return result;
}

bool Component::matches_a_special_scheme() const {
    for (std::string_view scheme : special_scheme_list) {
        if (test(scheme)) return true;
    }
    return false;
}

} // namespace frond::url::pattern
