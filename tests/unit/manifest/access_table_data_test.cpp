// The generated access table, read as it is embedded: its manifests, permissions, grants and the
// opener's global scope.

#include "manifest/access_table.h"
#include "manifest/generated_access.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using frond::acl::OriginKind;

// Short accessor for the embedded data. Every test reads this same object.
const frond::acl::AccessTableData& data() {
    return vorlan::generated::access_table_data();
}

// The commands the site may call, plug-in by plug-in, written out independently of the data files.
const std::map<std::string, std::vector<std::string>> expected_grants = {
    {"app",
     {"bundle_type", "frond_version", "identifier", "name", "register_listener", "remove_listener",
      "supports_multiple_windows", "version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"opener", {"open_url", "reveal_item_in_dir"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
      "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
      "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
      "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
      "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
      "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
      "scale_factor",       "scene_identifier",   "theme",           "title"}},
};

// Builds "plugin:<plug-in>|<command>" names from the map and sorts them, because the table is
// ordered by full name. For example, "opener" and "open_url" give "plugin:opener|open_url".
std::vector<std::string> expected_full_names() {
    std::vector<std::string> names;
    for (const auto& [plugin, commands] : expected_grants)
        for (const std::string& c : commands)
            names.push_back("plugin:" + plugin + "|" + c);
    std::ranges::sort(names);
    return names;
}

// The vector comparison fails on any extra, missing or misplaced name. The count assertion checks
// the hand-written list itself.
TEST(AccessTableData, GrantsExactlyTheNinetyFourCommandsInNameOrder) {
    std::vector<std::string> actual;
    for (const auto& c : data().allowed)
        actual.emplace_back(c.command);
    const auto expected = expected_full_names();
    ASSERT_EQ(expected.size(), 94u);
    EXPECT_EQ(actual, expected); // same names, and the table is ordered by name
}

// Every command's grants follow one fixed order: Local with an empty pattern first, then the two
// site patterns, then loopback. Each names only window "main", has no web views and no scope.
TEST(AccessTableData, EveryGrantHasTheFourOriginContextsForTheMainWindow) {
    const std::vector<std::pair<OriginKind, std::string_view>> contexts = {
        {OriginKind::Local, ""},
        {OriginKind::Remote, "https://vorlan.app/*"},
        {OriginKind::Remote, "https://www.vorlan.app/*"},
        {OriginKind::Remote, "http://localhost:3000/*"},
    };
    for (const auto& command : data().allowed) {
        SCOPED_TRACE(std::string(command.command));
        ASSERT_EQ(command.grants.size(), contexts.size());
        for (std::size_t i = 0; i < contexts.size(); ++i) {
            const auto& g = command.grants[i];
            EXPECT_EQ(g.origin, contexts[i].first);
            EXPECT_EQ(g.remote_pattern, contexts[i].second);
            ASSERT_EQ(g.windows.size(), 1u);
            EXPECT_EQ(g.windows[0], "main");
            EXPECT_TRUE(g.webviews.empty());
            EXPECT_FALSE(g.scope.has_value());
        }
    }
}

TEST(AccessTableData, NothingDeniedNoCommandScopesNoOwnCommands) {
    EXPECT_TRUE(data().denied.empty());
    EXPECT_TRUE(data().command_scopes.empty());
    EXPECT_FALSE(data().own_commands);
}

// Manifest keys must appear in exactly this order, and their permission counts add up to 333. Each
// manifest has a default set named "default" with an empty description, no further sets, no global
// scope schema, and permissions sorted by identifier.
TEST(AccessTableData, ElevenManifestsWith333Permissions) {
    const std::vector<std::string_view> keys = {
        "core",           "core:app",  "core:event",   "core:image",  "core:menu", "core:path",
        "core:resources", "core:tray", "core:webview", "core:window", "opener"};
    std::vector<std::string_view> actual;
    std::size_t permissions = 0;
    for (const auto& m : data().manifests) {
        actual.push_back(m.key);
        permissions += m.permissions.size();
        EXPECT_EQ(m.default_set.identifier, "default");
        EXPECT_EQ(m.default_set.description, "");
        EXPECT_TRUE(m.sets.empty()) << m.key;
        EXPECT_FALSE(m.global_scope_schema.has_value()) << m.key;
        EXPECT_TRUE(
            std::ranges::is_sorted(m.permissions, {}, &frond::acl::PermissionData::identifier))
            << m.key;
    }
    EXPECT_EQ(actual, keys);
    EXPECT_EQ(permissions, 333u);
}

// Every permission but one names a single command. Its identifier is "allow-" or "deny-" followed
// by the command with underscores turned into hyphens, so "set_title" under allow gives
// "allow-set-title". The exception, allow-default-urls, carries only the opener's four URL scope
// entries, which makes 332 by rule plus 1.
TEST(AccessTableData, PermissionsFollowTheNamingRule) {
    std::size_t by_rule = 0;
    for (const auto& m : data().manifests)
        for (const auto& p : m.permissions) {
            const bool allow = p.identifier.starts_with("allow-");
            // Selects the command list that the prefix implies. The other list must then be empty.
            const auto& commands = allow ? p.allowed_commands : p.denied_commands;
            if (p.identifier == "allow-default-urls") {
                EXPECT_EQ(m.key, "opener");
                EXPECT_TRUE(p.allowed_commands.empty() && p.denied_commands.empty());
                ASSERT_TRUE(p.scope_allow.has_value());
                EXPECT_EQ(p.scope_allow->size(), 4u);
                EXPECT_FALSE(p.scope_deny.has_value());
                continue;
            }
            ASSERT_EQ(commands.size(), 1u) << p.identifier;
            EXPECT_TRUE((allow ? p.denied_commands : p.allowed_commands).empty());
            std::string expected(allow ? "allow-" : "deny-");
            for (char c : commands[0])
                expected += c == '_' ? '-' : c;
            EXPECT_EQ(p.identifier, expected);
            EXPECT_FALSE(p.scope_allow || p.scope_deny);
            ++by_rule;
        }
    EXPECT_EQ(by_rule, 332u);
}

// The version query has both an allow and a deny permission, and the allow one is the third entry
// of the app manifest's default set.
TEST(AccessTableData, FrameworkVersionQueryIsNamedAfterTheShell) {
    const auto app =
        std::ranges::find(data().manifests, "core:app", &frond::acl::PluginManifestData::key);
    ASSERT_NE(app, data().manifests.end());
    std::set<std::string_view> ids;
    for (const auto& p : app->permissions)
        ids.insert(p.identifier);
    EXPECT_TRUE(ids.contains("allow-frond-version"));
    EXPECT_TRUE(ids.contains("deny-frond-version"));
    EXPECT_EQ(app->default_set.permissions[2], "allow-frond-version");
}

// The core manifest has no permissions of its own. Its default set only refers to the nine
// per-plug-in defaults, in an order that differs from the manifest key order.
TEST(AccessTableData, CoreDefaultSetListsThePerPluginDefaults) {
    const auto core =
        std::ranges::find(data().manifests, "core", &frond::acl::PluginManifestData::key);
    ASSERT_NE(core, data().manifests.end());
    const std::vector<std::string_view> expected = {
        "core:path:default",      "core:event:default", "core:window:default",
        "core:webview:default",   "core:app:default",   "core:image:default",
        "core:resources:default", "core:menu:default",  "core:tray:default"};
    EXPECT_EQ(std::vector<std::string_view>(core->default_set.permissions.begin(),
                                            core->default_set.permissions.end()),
              expected);
    EXPECT_TRUE(core->permissions.empty());
}

// The one global scope belongs to "opener". build() turns the embedded entries into a Scope,
// giving the same four allow entries the access table returns for that key.
TEST(AccessTableData, OpenerGlobalScopeHasTheFourUrlEntriesInOrder) {
    ASSERT_EQ(data().global_scopes.size(), 1u);
    EXPECT_EQ(data().global_scopes[0].manifest_key, "opener");
    const frond::Scope scope = data().global_scopes[0].build();
    const std::vector<frond::Json> expected = {
        {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
    EXPECT_EQ(scope.allow, expected);
    EXPECT_TRUE(scope.deny.empty());
}

} // namespace
