#pragma once
// Small text helpers of the bridge: case-insensitive header names,
// JSON made safe to paste into a script.

#include "shell/call.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace frond::bridge {

// Visible ASCII (0x20..0x7E) and horizontal tab: the bytes a header value may hold as text.
[[nodiscard]] bool is_visible_text(std::string_view value);

[[nodiscard]] bool iequals(std::string_view a, std::string_view b);
[[nodiscard]] std::string ascii_lowercase(std::string_view s);

// HTTP headers in arrival order; names compare case-insensitively.
using HeaderList = std::vector<std::pair<std::string, std::string>>;
[[nodiscard]] std::optional<std::string_view> find_header(const HeaderList& headers,
                                                          std::string_view name);

// JSON text that can be placed into a script as an expression: U+2028 and U+2029 are escaped
// (line terminators in older script grammars), invalid UTF-8 is replaced.
[[nodiscard]] std::string script_json(const Json& value);

} // namespace frond::bridge
