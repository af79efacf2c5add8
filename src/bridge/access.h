#pragma once
// What the common path needs from the access table: the caller origin, the access decision and the
// own-command flag. The application passes its AccessTable (access_policy(table)); tests may pass
// a table of their own making through the same three functions.

#include "manifest/access_table.h"

#include <expected>
#include <functional>
#include <string_view>

namespace frond::bridge {

struct AccessPolicy {
    std::function<CallerOrigin(std::string_view caller_url)> caller_origin;
    std::function<std::expected<GrantList, AccessRefused>(
        std::string_view command, std::string_view window_label, std::string_view webview_label,
        const CallerOrigin& origin)>
        decide;
    bool own_commands = false;
};

// The policy of the application's access table. The table is copied (copies share one immutable
// table and its lock), so the policy may outlive the caller's value.
[[nodiscard]] inline AccessPolicy access_policy(const AccessTable& table) {
    return AccessPolicy{
        [](std::string_view url) { return frond::caller_origin(url); },
        [table](std::string_view command, std::string_view window, std::string_view webview,
                const CallerOrigin& origin) {
            return table.decide(command, window, webview, origin);
        },
        table.own_commands(),
    };
}

} // namespace frond::bridge
