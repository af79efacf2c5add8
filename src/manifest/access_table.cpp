#include "manifest/access_table.h"

#include "manifest/local_schemes.h"
#include "manifest/url_authority.h"
#include "url/url.h"
#include "url/url_pattern.h"
#include "url/wildcard.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>

namespace frond {

namespace {

// The shell's asset address is "<scheme>://frond.localhost", and every protocol it registers is
// served as "<scheme>://<protocol>.localhost" (scheme http or https, following the caller's).
constexpr std::array<std::string_view, 3> registered_protocol_hosts{
    "frond.localhost", "ipc.localhost", "asset.localhost"};

bool is_local(std::string_view scheme, std::string_view host) {
    if (scheme == "http" || scheme == "https")
        return std::ranges::find(registered_protocol_hosts, host) !=
               registered_protocol_hosts.end();
    const auto custom = acl::local_custom_schemes();
    return host == "localhost" && std::ranges::find(custom, scheme) != custom.end();
}

// A remote pattern, compiled once. Patterns of the plain form "<scheme>://<host>[:<port>]/*"
// also keep their scheme, host and port, so that plain caller URLs are decided by comparing
// three values; everything else goes through the compiled URL Pattern.
struct RemotePattern {
    std::string_view text;
    url::UrlPattern compiled;
    std::optional<acl::PlainAuthority> plain;
};

std::optional<acl::PlainAuthority> plain_form(std::string_view pattern) {
    const auto authority = acl::read_plain_authority(pattern);
    if (!authority) return std::nullopt;
    const std::size_t authority_end = pattern.find('/', authority->scheme.size() + 3);
    if (authority_end == std::string_view::npos || pattern.substr(authority_end) != "/*")
        return std::nullopt;
    // Only the special schemes' hosts and ports are canonical in the pattern as written.
    if (authority->scheme != "http" && authority->scheme != "https") return std::nullopt;
    return authority;
}

bool any_label_matches(std::span<const std::string_view> patterns, std::string_view label) {
    return std::ranges::any_of(
        patterns, [label](std::string_view p) { return url::wildcard_match(p, label); });
}

} // namespace

struct AccessTable::State {
    const acl::AccessTableData* data = nullptr;
    std::vector<RemotePattern> patterns;
    std::vector<Grant> allowed_grants; // every command's grants, in table order
    std::vector<Grant> denied_grants;
    std::unordered_map<std::string_view, std::span<const Grant>> allowed;
    std::unordered_map<std::string_view, std::span<const Grant>> denied;
    std::map<std::uint32_t, Scope> command_scopes;
    std::map<std::string, Scope, std::less<>> global_scopes;
    mutable std::mutex lock;

    // Per decision: the caller URL's plain authority, read at most once.
    struct CallerView {
        const CallerOrigin& origin;
        bool read = false;
        std::optional<acl::PlainAuthority> plain;
    };

    bool origin_matches(const Grant& g, CallerView& caller) const {
        if (g.origin != caller.origin.kind) return false;
        if (g.origin == OriginKind::Local) return true;
        const RemotePattern& p = patterns[g.pattern_index];
        if (p.plain) {
            if (!caller.read) {
                caller.plain = acl::read_plain_authority(caller.origin.url);
                caller.read = true;
            }
            if (caller.plain)
                return caller.plain->scheme == p.plain->scheme &&
                       caller.plain->host == p.plain->host && caller.plain->port == p.plain->port;
        }
        const auto matched = p.compiled.test(caller.origin.url);
        return matched.has_value() && *matched; // a test that fails counts as no match
    }
};

std::string describe(const AccessTableFailure& failure) {
    switch (failure.error) {
    case AccessTableError::InvalidRemotePattern:
        return "remote URL pattern " + failure.detail + " does not compile";
    case AccessTableError::TooManyGrants:
        return "command " + failure.detail + " has more grants than a decision can return";
    case AccessTableError::UnknownPattern:
        return "a grant of " + failure.detail + " names a remote pattern outside the pattern list";
    }
    return "access table failure";
}

CallerOrigin caller_origin(std::string_view caller_url) {
    CallerOrigin origin{OriginKind::Remote, std::string(caller_url)};
    if (const auto plain = acl::read_plain_authority(caller_url)) {
        if (is_local(plain->scheme, plain->host)) origin.kind = OriginKind::Local;
        return origin;
    }
    if (const auto parsed = url::parse(caller_url);
        parsed && is_local(parsed->scheme(), parsed->hostname()))
        origin.kind = OriginKind::Local;
    return origin;
}

std::expected<AccessTable, AccessTableFailure>
AccessTable::materialize(const acl::AccessTableData& data) {
    auto state = std::make_shared<State>();
    state->data = &data;

    for (std::string_view text : data.remote_patterns) {
        auto compiled = url::compile_remote_pattern(text);
        if (!compiled)
            return std::unexpected(
                AccessTableFailure{AccessTableError::InvalidRemotePattern, std::string(text)});
        state->patterns.push_back({text, std::move(*compiled), plain_form(text)});
    }

    // Grants are laid out first and indexed afterwards, so the spans point into a settled vector.
    auto lay_out = [&](std::span<const acl::CommandGrantsData> commands,
                       std::vector<Grant>& into) -> std::expected<void, AccessTableFailure> {
        std::size_t total = 0;
        for (const auto& c : commands)
            total += c.grants.size();
        into.reserve(total);
        for (const auto& c : commands) {
            if (c.grants.size() > GrantList::capacity)
                return std::unexpected(
                    AccessTableFailure{AccessTableError::TooManyGrants, std::string(c.command)});
            for (const acl::GrantData& g : c.grants) {
                Grant grant{g.origin, g.remote_pattern, g.windows, g.webviews, g.scope, 0};
                if (g.origin == OriginKind::Remote) {
                    const auto it = std::ranges::find(data.remote_patterns, g.remote_pattern);
                    if (it == data.remote_patterns.end())
                        return std::unexpected(AccessTableFailure{AccessTableError::UnknownPattern,
                                                                  std::string(c.command)});
                    grant.pattern_index =
                        static_cast<std::uint32_t>(it - data.remote_patterns.begin());
                }
                into.push_back(grant);
            }
        }
        return {};
    };
    auto index = [](std::span<const acl::CommandGrantsData> commands,
                    const std::vector<Grant>& grants,
                    std::unordered_map<std::string_view, std::span<const Grant>>& into) {
        std::size_t at = 0;
        for (const auto& c : commands) {
            into.emplace(c.command, std::span<const Grant>(grants).subspan(at, c.grants.size()));
            at += c.grants.size();
        }
    };
    if (auto r = lay_out(data.allowed, state->allowed_grants); !r)
        return std::unexpected(r.error());
    if (auto r = lay_out(data.denied, state->denied_grants); !r) return std::unexpected(r.error());
    index(data.allowed, state->allowed_grants, state->allowed);
    index(data.denied, state->denied_grants, state->denied);

    for (const acl::ScopeData& s : data.command_scopes)
        state->command_scopes.emplace(s.number, s.build());
    for (const acl::GlobalScopeData& s : data.global_scopes)
        state->global_scopes.emplace(std::string(s.manifest_key), s.build());

    return AccessTable(std::move(state));
}

std::expected<GrantList, AccessRefused> AccessTable::decide(std::string_view command,
                                                            std::string_view window_label,
                                                            std::string_view webview_label,
                                                            const CallerOrigin& origin) const {
    const State& s = *state_;
    const std::lock_guard guard(s.lock);
    State::CallerView caller{origin, false, std::nullopt};

    // 1. An explicit denial for this origin wins over any grant.
    if (!s.denied.empty()) {
        if (const auto it = s.denied.find(command); it != s.denied.end())
            for (const Grant& g : it->second)
                if (s.origin_matches(g, caller)) return std::unexpected(AccessRefused::Denied);
    }

    // 2. Exact, case-sensitive lookup.
    const auto it = s.allowed.find(command);
    if (it == s.allowed.end()) return std::unexpected(AccessRefused::UnknownCommand);

    // 3. The grants whose origin context and label patterns fit the caller, in table order.
    GrantList result;
    for (const Grant& g : it->second) {
        if (g.origin != origin.kind) continue;
        if (!any_label_matches(g.webviews, webview_label) &&
            !any_label_matches(g.windows, window_label))
            continue;
        if (s.origin_matches(g, caller)) result.push_back(&g);
    }

    // 4.
    if (result.empty()) return std::unexpected(AccessRefused::NoMatchingContext);
    return result;
}

const Scope* AccessTable::global_scope(std::string_view manifest_key) const {
    const auto it = state_->global_scopes.find(manifest_key);
    return it == state_->global_scopes.end() ? nullptr : &it->second;
}

const Scope* AccessTable::command_scope(std::uint32_t number) const {
    const auto it = state_->command_scopes.find(number);
    return it == state_->command_scopes.end() ? nullptr : &it->second;
}

bool AccessTable::own_commands() const {
    return state_->data->own_commands;
}

std::span<const acl::PluginManifestData> AccessTable::plugin_manifests() const {
    return state_->data->manifests;
}

std::span<const acl::CommandGrantsData> AccessTable::allowed_commands() const {
    return state_->data->allowed;
}

std::span<const acl::CommandGrantsData> AccessTable::denied_commands() const {
    return state_->data->denied;
}

std::span<const Grant> AccessTable::grants_of(std::string_view command) const {
    const auto it = state_->allowed.find(command);
    return it == state_->allowed.end() ? std::span<const Grant>{} : it->second;
}

} // namespace frond
