#pragma once
// The access table as constant data: what tools/acl-gen emits from the capability and the
// permission vocabulary (src/manifest/data/), and what AccessTable is materialised from. Every text
// is a view into the executable's read-only data; nothing here is parsed at run time.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace frond {

struct Scope;

namespace acl {

struct PermissionData {
    std::string_view identifier;
    std::span<const std::string_view> allowed_commands; // bare command names
    std::span<const std::string_view> denied_commands;
    // Scope entries as compact JSON texts, kept for inspection only: the entries that take effect
    // are built into the global or command scopes below.
    std::optional<std::span<const std::string_view>> scope_allow;
    std::optional<std::span<const std::string_view>> scope_deny;
};

struct PermissionSetData {
    std::string_view identifier;
    std::string_view description;
    std::span<const std::string_view> permissions; // references, "<manifest key>:<id>" or "<id>"
};

struct PluginManifestData {
    std::string_view key; // "core:window", "opener", ...
    PermissionSetData default_set;
    std::span<const PermissionData> permissions;         // ordered by identifier
    std::span<const PermissionSetData> sets;             // named sets, ordered by identifier
    std::optional<std::string_view> global_scope_schema; // JSON text
};

enum class OriginKind : std::uint8_t { Local, Remote };

struct GrantData {
    OriginKind origin;
    std::string_view remote_pattern; // pattern text; empty for a local grant
    std::span<const std::string_view> windows;
    std::span<const std::string_view> webviews;
    std::optional<std::uint32_t> scope;
};

struct CommandGrantsData {
    std::string_view command; // full command name, "plugin:<name>|<cmd>"
    std::span<const GrantData> grants;
};

struct ScopeData {
    std::uint32_t number;
    Scope (*build)(); // builds the scope's JSON values
};

struct GlobalScopeData {
    std::string_view manifest_key;
    Scope (*build)();
};

struct AccessTableData {
    std::span<const PluginManifestData> manifests;  // ordered by key
    std::span<const CommandGrantsData> allowed;     // ordered by full command name
    std::span<const CommandGrantsData> denied;      // ordered by full command name
    std::span<const ScopeData> command_scopes;      // ordered by number
    std::span<const GlobalScopeData> global_scopes; // ordered by manifest key
    std::span<const std::string_view>
        remote_patterns; // every distinct pattern text, first use first
    bool own_commands;
};

} // namespace acl
} // namespace frond
