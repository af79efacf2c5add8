#pragma once
// URL Pattern: one compiled component (https://urlpattern.spec.whatwg.org/#component).
//
// Matching avoids the regular-expression engine where the part list allows: a lone "*" matches
// everything, a pattern of plain text is a string compare, and "text*" a prefix compare. Every
// other pattern runs its generated regular expression.

#include "url/url_pattern.h"
#include "url/url_pattern_parser.h"
#include "url/url_pattern_regex.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace frond::url::pattern {

using ComponentMatch = UrlPatternComponentResult;

class Component {
public:
    [[nodiscard]] const std::string& pattern_string() const { return pattern_string_; }
    [[nodiscard]] const std::string& regular_expression_string() const { return regexp_string_; }
    [[nodiscard]] const std::vector<std::string>& group_name_list() const { return names_; }
    [[nodiscard]] bool has_regexp_groups() const { return has_regexp_groups_; }

    [[nodiscard]] bool test(std::string_view input) const;
    [[nodiscard]] std::optional<ComponentMatch> exec(std::string_view input) const;

    // The URL Pattern algorithm "protocol component matches a special scheme".
    [[nodiscard]] bool matches_a_special_scheme() const;

private:
    friend std::expected<Component, PatternError>
    compile_a_component(std::string_view input, EncodingCallback encoding_callback,
                        const Options& options);

    enum class Shortcut {
        None,         // run the regular expression
        Everything,   // "*": any input, the whole input is group 0
        Exact,        // fixed text only: input == literal_
        PrefixThenAny // fixed text then "*": input starts with literal_, the rest is group 0
    };

    std::string pattern_string_;
    std::string regexp_string_;
    std::optional<Regex> regex_;
    std::vector<std::string> names_;
    bool has_regexp_groups_ = false;
    Shortcut shortcut_ = Shortcut::None;
    std::string literal_;
};

[[nodiscard]] std::expected<Component, PatternError>
compile_a_component(std::string_view input, EncodingCallback encoding_callback,
                    const Options& options);

} // namespace frond::url::pattern
