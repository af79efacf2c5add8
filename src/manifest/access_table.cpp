/*
 * Turns the generated access data into a table that decides each bridge call. materialize compiles
 * every remote pattern, copies each command's grants into flat vectors, and indexes the allowed
 * and denied commands in hash tables. caller_origin classifies a caller URL as local or remote and
 * records where its scheme and host lie. decide then checks denials, looks the command up, and
 * returns the grants whose origin and labels fit, as a bitmask over that command's grants.
 */
#include "manifest/access_table.h"

#include "manifest/local_schemes.h"
#include "manifest/url_authority.h"
#include "url/url.h"
#include "url/url_pattern.h"
#include "url/wildcard.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <mutex>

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

inline std::uint64_t load_word(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w); // a fixed-size copy: one unaligned load
    return w;
}

// Equality of the short texts on the decision's path (names, labels, hosts, schemes), compared
// eight bytes at a time in place of a call into the library's memcmp.
inline bool same_text(std::string_view a, std::string_view b) {
    // Texts of 8 bytes or more are compared in whole words, then once more on the last eight
    // bytes. For 13 bytes that means bytes 0-7, then bytes 5-12, so no read passes the end and the
    // tail is still covered.
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n < 8) {
        for (std::size_t i = 0; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    for (std::size_t i = 0; i + 8 <= n; i += 8)
        if (load_word(a.data() + i) != load_word(b.data() + i)) return false;
    return load_word(a.data() + n - 8) == load_word(b.data() + n - 8); // overlapping last word
}

inline bool any_label_matches(std::span<const std::string_view> patterns, std::string_view label,
                              bool literal) {
    // Literal patterns compare whole texts, and any other pattern goes through wildcard matching.
    // Either way one matching pattern is enough, and an empty list never matches.
    if (literal)
        return std::ranges::any_of(patterns,
                                   [label](std::string_view p) { return same_text(p, label); });
    return std::ranges::any_of(
        patterns, [label](std::string_view p) { return url::wildcard_match(p, label); });
}

// A label pattern without wildcard characters matches exactly its own text.
bool is_literal_label(std::string_view pattern) {
    return pattern.find_first_of("*?[") == std::string_view::npos;
}

// The command names, in an open-addressing table built once: one cheap hash over 8-byte words,
// a mask instead of a division, and one full comparison on a hit. Lookups never insert, so a
// probe sequence is bounded by the table's few entries whatever name a page sends.
class CommandIndex {
public:
    void build(std::span<const acl::CommandGrantsData> commands, std::span<const Grant> grants) {
        // Twice the command count plus two, rounded up to a power of two, leaves more than half
        // the slots empty, so every probe ends at an empty slot. For example, 3 commands give 8
        // slots and mask 7, while 0 commands give 2 slots. Each command takes the next run of
        // grants, so the commands must come in the order the grants were laid out.
        slots_.assign(std::bit_ceil(commands.size() * 2 + 2), Slot{});
        mask_ = slots_.size() - 1;
        std::size_t at = 0;
        for (const auto& c : commands) {
            std::size_t i = hash(c.command) & mask_;
            while (slots_[i].used)
                i = (i + 1) & mask_;
            slots_[i] = {c.command, grants.subspan(at, c.grants.size()), true};
            at += c.grants.size();
        }
        count_ = commands.size();
    }

    [[nodiscard]] const std::span<const Grant>* find(std::string_view name) const {
        if (count_ == 0) return nullptr;
        for (std::size_t i = hash(name) & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (!slot.used) return nullptr;
            if (same_text(slot.name, name)) return &slot.grants;
        }
    }

    [[nodiscard]] bool empty() const { return count_ == 0; }

private:
    struct Slot {
        std::string_view name;
        std::span<const Grant> grants;
        bool used = false;
    };

    static std::uint64_t mix(std::uint64_t h) {
        h *= 0xbf58476d1ce4e5b9ull;
        return h ^ (h >> 31);
    }

    static std::size_t hash(std::string_view name) {
        std::uint64_t h = 0x9e3779b97f4a7c15ull ^ name.size();
        const std::size_t n = name.size();
        if (n < 8) {
            std::uint64_t tail = 0;
            for (std::size_t i = 0; i < n; ++i)
                tail = (tail << 8) | static_cast<unsigned char>(name[i]);
            // Short names are packed into one word. Longer ones mix in each whole word and then
            // the overlapping last word, just as same_text reads them. Because of the final shift
            // by 7, the masked index takes its bits from above the lowest seven of the mixed
            // value.
            return static_cast<std::size_t>(mix(h ^ tail) >> 7);
        }
        for (std::size_t i = 0; i + 8 <= n; i += 8)
            h = mix(h ^ load_word(name.data() + i));
        return static_cast<std::size_t>(mix(h ^ load_word(name.data() + n - 8)) >> 7);
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

} // namespace

// Everything a table holds, built once by materialize. The views and spans in the grants point
// into the data passed to materialize, so that data has to outlive the table. The mutex serialises
// decide.
struct AccessTable::State {
    const acl::AccessTableData* data = nullptr;
    std::vector<RemotePattern> patterns;
    std::vector<Grant> allowed_grants; // every command's grants, in table order
    std::vector<Grant> denied_grants;
    CommandIndex allowed;
    CommandIndex denied;
    std::map<std::uint32_t, Scope> command_scopes;
    std::map<std::string, Scope, std::less<>> global_scopes;
    mutable std::mutex lock;

    // Per decision: the caller URL's plain authority, read at most once.
    struct CallerView {
        const CallerOrigin& origin;
        bool read = false;
        std::optional<acl::PlainAuthority> plain;

        // Prefers the offsets that caller_origin recorded and slices them out of origin.url,
        // parsing the URL only when none were recorded. Either way this happens at most once per
        // decision, and only when a plain remote pattern asks for it.
        const std::optional<acl::PlainAuthority>& authority() {
            if (!read) {
                read = true;
                if (const auto& p = origin.plain) {
                    const std::string_view url = origin.url;
                    plain =
                        acl::PlainAuthority{url.substr(0, p->scheme_length),
                                            url.substr(p->host_offset, p->host_length), p->port};
                } else {
                    plain = acl::read_plain_authority(origin.url);
                }
            }
            return plain;
        }
    };

    bool remote_matches(const Grant& g, CallerView& caller) const {
        const RemotePattern& p = patterns[g.pattern_index];
        // The three-value comparison is used only when both the pattern and the caller have a
        // plain authority. A plain pattern whose caller has none falls through to the compiled
        // pattern.
        if (p.plain) {
            if (const auto& c = caller.authority())
                return c->port == p.plain->port && same_text(c->host, p.plain->host) &&
                       same_text(c->scheme, p.plain->scheme);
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

// The origin starts as Remote and becomes Local only for a shell-served address. The offsets are
// measured in caller_url but read later against the copy in origin.url, which holds the same text.
// A URL without a plain authority gets a full parse only to classify it, and keeps no offsets.
CallerOrigin caller_origin(std::string_view caller_url) {
    CallerOrigin origin{OriginKind::Remote, std::string(caller_url), std::nullopt};
    if (const auto plain = acl::read_plain_authority(caller_url)) {
        if (is_local(plain->scheme, plain->host)) origin.kind = OriginKind::Local;
        origin.plain = CallerOrigin::PlainAuthority{
            static_cast<std::uint32_t>(plain->scheme.size()),
            static_cast<std::uint32_t>(plain->host.data() - caller_url.data()),
            static_cast<std::uint32_t>(plain->host.size()), plain->port};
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

    // Patterns compile in list order, so a grant's pattern_index is also its position in patterns.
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
            // decide records the chosen grants as bits 1u << k, so a command with more grants than
            // GrantList::capacity fails the whole load instead.
            if (c.grants.size() > GrantList::capacity)
                return std::unexpected(
                    AccessTableFailure{AccessTableError::TooManyGrants, std::string(c.command)});
            for (const acl::GrantData& g : c.grants) {
                Grant grant{g.origin, g.remote_pattern, g.windows, g.webviews, g.scope, 0, false};
                // A grant is literal when none of its window or webview patterns holds *, ? or [,
                // which lets decide compare labels as plain text.
                grant.literal_labels = std::ranges::all_of(g.windows, is_literal_label) &&
                                       std::ranges::all_of(g.webviews, is_literal_label);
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
    if (auto r = lay_out(data.allowed, state->allowed_grants); !r)
        return std::unexpected(r.error());
    if (auto r = lay_out(data.denied, state->denied_grants); !r) return std::unexpected(r.error());
    // Built only after both vectors are complete. build hands each command the next run of grants,
    // in the same order lay_out wrote them.
    state->allowed.build(data.allowed, state->allowed_grants);
    state->denied.build(data.denied, state->denied_grants);

    // Each scope's builder runs once, here, and not once per decision.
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
    // Only one decision runs at a time on this state.
    const std::lock_guard guard(s.lock);
    State::CallerView caller{origin, false, std::nullopt};

    // 1. An explicit denial for this origin wins over any grant.
    if (!s.denied.empty()) {
        // A denial ignores labels. A matching origin kind, plus a matching pattern for remote
        // callers, is enough to refuse before the allowed list is consulted.
        if (const auto* denied = s.denied.find(command))
            for (const Grant& g : *denied)
                if (g.origin == origin.kind &&
                    (g.origin == OriginKind::Local || s.remote_matches(g, caller)))
                    return std::unexpected(AccessRefused::Denied);
    }

    // 2. Exact, case-sensitive lookup.
    const auto* found = s.allowed.find(command);
    // A command that appears only among denials, called from an origin none of them covers, ends
    // up here as unknown.
    if (!found) return std::unexpected(AccessRefused::UnknownCommand);

    // 3. The grants whose origin context and label patterns fit the caller, in table order.
    const std::span<const Grant> grants = *found;
    std::uint32_t selected = 0;
    // A command's grants usually share their label patterns; match each distinct set once.
    const Grant* last = nullptr;
    bool last_labels_match = false;
    for (std::size_t k = 0; k < grants.size(); ++k) {
        const Grant& g = grants[k];
        if (g.origin != origin.kind) continue;
        // Label sets are compared by their spans' data and size, not their text. Grants sharing
        // the same data reuse the last result, and a different set is matched anew.
        if (!last || g.windows.data() != last->windows.data() ||
            g.windows.size() != last->windows.size() ||
            g.webviews.data() != last->webviews.data() ||
            g.webviews.size() != last->webviews.size()) {
            last = &g;
            // The webview label is tried first, and a match on either label admits the grant.
            last_labels_match = any_label_matches(g.webviews, webview_label, g.literal_labels) ||
                                any_label_matches(g.windows, window_label, g.literal_labels);
        }
        if (!last_labels_match) continue;
        // Grant k sets bit k. For example, with grants [Local, Remote, Local] and a local caller
        // whose labels match, selected is 0b101, so GrantList gets the first and third grants.
        if (g.origin == OriginKind::Local || s.remote_matches(g, caller)) selected |= 1u << k;
    }

    // 4.
    if (selected == 0) return std::unexpected(AccessRefused::NoMatchingContext);
    return GrantList(grants, selected);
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
    // Only the allowed list is read, with no denial, origin or label check. An unknown name gives
    // an empty span.
    const auto* found = state_->allowed.find(command);
    return found ? *found : std::span<const Grant>{};
}

} // namespace frond
