#pragma once
// URL Pattern: the pattern parser and the generation of regular expressions and pattern strings
// from a part list (https://urlpattern.spec.whatwg.org/#parsing-patterns).

#include "url/url_pattern.h"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace frond::url::pattern {

enum class PartType { FixedText, Regexp, SegmentWildcard, FullWildcard };
enum class PartModifier { None, Optional, ZeroOrMore, OneOrMore };

struct Part {
    PartType type = PartType::FixedText;
    std::string value; // fixed text, or the regexp of a Regexp part
    PartModifier modifier = PartModifier::None;
    std::string name;
    std::string prefix;
    std::string suffix;
};

using PartList = std::vector<Part>;

// Each code point is "" or a single code point in UTF-8.
struct Options {
    std::string delimiter_code_point;
    std::string prefix_code_point;
    bool ignore_case = false;
};

[[nodiscard]] inline Options default_options() {
    return {};
}
[[nodiscard]] inline Options hostname_options() {
    return {".", "", false};
}
[[nodiscard]] inline Options pathname_options() {
    return {"/", "/", false};
}

// Canonicalises one piece of fixed text of a component.
using EncodingCallback = std::expected<std::string, PatternError> (*)(std::string_view);

inline constexpr std::string_view full_wildcard_regexp_value = ".*";

[[nodiscard]] std::expected<PartList, PatternError>
parse_a_pattern_string(std::string_view input, const Options& options,
                       EncodingCallback encoding_callback);

struct RegularExpressionAndNameList {
    std::string regular_expression;
    std::vector<std::string> name_list;
};

[[nodiscard]] RegularExpressionAndNameList
generate_a_regular_expression_and_name_list(const PartList& part_list, const Options& options);

[[nodiscard]] std::string generate_a_pattern_string(const PartList& part_list,
                                                    const Options& options);

[[nodiscard]] std::string generate_a_segment_wildcard_regexp(const Options& options);
[[nodiscard]] std::string escape_a_regexp_string(std::string_view input);
[[nodiscard]] std::string escape_a_pattern_string(std::string_view input);
[[nodiscard]] std::string_view convert_a_modifier_to_a_string(PartModifier modifier);

} // namespace frond::url::pattern
