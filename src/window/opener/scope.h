#pragma once
// The opener's scope: which addresses `open_url` may hand to the desktop and which paths
// `open_path` may open, with which program. Portable, no GUI types.
//
// A scope entry is a JSON object of one of two forms:
//   address entry  {"url": <wildcard pattern>, "app"?: <application rule>}
//   path entry     {"path": <wildcard pattern>, "app"?: <application rule>}
// The application rule says which program a call may name in `with`: absent -> only calls that
// name none; true -> any call; false -> no call; a text -> only calls whose `with` is exactly that
// text. Patterns are shell-style wildcards (frond::url::wildcard_match) compared case-sensitively
// with the whole text as received.

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorlan::opener {

using Json = nlohmann::json;

// One source of scope entries: the command scope of one grant, or the opener's global scope.
// Views only: the entries must outlive the check.
struct ScopeView {
    std::span<const Json> allow;
    std::span<const Json> deny;
};

// Checks `url` (and the program `with`, when one is named) against the effective scope: the deny
// entries of every view first (any match refuses), then the allow entries of every view in order
// (the first match admits). The views are taken in the order given: the matching grants' command
// scopes, then the global scope. Path entries never admit an address.
// Error: "Not allowed to open url <url>" plus " with <with>" when a program was named.
[[nodiscard]] std::expected<void, std::string>
check_open_url_scope(std::string_view url, const std::optional<std::string>& with,
                     std::span<const ScopeView> views);

// The same check for `open_path`, over path entries only; address entries never admit a path.
// Error: "Not allowed to open path <path>" plus " with <with>" when a program was named.
[[nodiscard]] std::expected<void, std::string>
check_open_path_scope(std::string_view path, const std::optional<std::string>& with,
                      std::span<const ScopeView> views);

// Whether an entry's application rule admits the program `with` (none when empty).
[[nodiscard]] bool application_rule_admits(const Json& entry,
                                           const std::optional<std::string>& with);

} // namespace vorlan::opener
