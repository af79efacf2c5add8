#pragma once
// The access table: which commands the pages may call, from which origins, in which windows, and
// which scope entries a command sees. It is materialised once from the constant tables that
// tools/acl-gen generates (see access_data.h) and never changes afterwards.
//
// Thread safety: an AccessTable may be copied freely; copies share one immutable table and one
// lock. decide() takes that lock for the length of the decision (the compiled URL patterns are not
// promised to be safe for concurrent use).

#include "manifest/access_data.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace frond {

using Json = nlohmann::json;

// Scope entries a command or a plug-in sees: allow and deny lists of JSON values.
struct Scope {
    std::vector<Json> allow;
    std::vector<Json> deny;
};

using acl::OriginKind;

// Where a call comes from: the application's own pages (Local) or any other page (Remote, with the
// caller's URL as the bridge received it).
struct CallerOrigin {
    OriginKind kind = OriginKind::Remote;
    std::string url;

    // Where url's scheme, host and port lie when url is in the plain form that needs no parser
    // (see manifest/url_authority.h); filled by caller_origin(). An origin built by hand may leave
    // it empty: the decision then reads the URL itself. Never set it for a different url.
    struct PlainAuthority {
        std::uint32_t scheme_length = 0;
        std::uint32_t host_offset = 0;
        std::uint32_t host_length = 0;
        std::int32_t port = 0;
    };
    std::optional<PlainAuthority> plain;
};

// Classifies a caller URL (the request's Origin, or the sending document's address).
// Local when the URL belongs to the application itself:
//   - scheme http or https and host "frond.localhost" (the shell's asset address; its scheme
//   follows
//     the caller's: https for an https caller, http otherwise);
//   - scheme http or https and host "<protocol>.localhost" for a protocol the shell registers
//     ("ipc", "asset", "frond");
//   - on Linux, where WebKitGTK serves a custom scheme only under its own name, scheme "<protocol>"
//     (one of the same three) and host "localhost", e.g. frond://localhost.
// Anything else, a URL that does not parse included, is Remote.
[[nodiscard]] CallerOrigin caller_origin(std::string_view caller_url);

// One allowed (or denied) calling context for one command.
struct Grant {
    OriginKind origin = OriginKind::Local;
    std::string_view remote_pattern;            // URL Pattern text; empty for a local grant
    std::span<const std::string_view> windows;  // label patterns (shell-style wildcards)
    std::span<const std::string_view> webviews; // label patterns
    std::optional<std::uint32_t> scope;         // key into the command scopes
    std::uint32_t pattern_index = 0;            // the compiled remote pattern (internal)
    bool literal_labels = false;                // every label pattern is a plain label (internal)
};

// Why a call was refused. The bridge answers every refusal the same way; the reason is for tests
// and diagnostics.
enum class AccessRefused : std::uint8_t {
    Denied,            // the denied table holds the command for this origin
    UnknownCommand,    // the command has no grant at all
    NoMatchingContext, // grants exist, none for this origin and window/web view
};

// The grants that allowed a call, in table order: a view of the command's grants in the table
// with the matching ones marked. Small and allocation-free; materialising a table with more grants
// per command than it can mark fails. Valid as long as any copy of the table lives.
class GrantList {
public:
    static constexpr std::size_t capacity = 32;

    class iterator {
    public:
        using value_type = Grant;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const Grant* grants, std::uint32_t rest) : grants_(grants), rest_(rest) {}
        const Grant& operator*() const { return grants_[std::countr_zero(rest_)]; }
        const Grant* operator->() const { return &**this; }
        iterator& operator++() {
            rest_ &= rest_ - 1;
            return *this;
        }
        iterator operator++(int) {
            auto old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.rest_ == b.rest_; }

    private:
        const Grant* grants_ = nullptr;
        std::uint32_t rest_ = 0;
    };

    GrantList() = default;
    GrantList(std::span<const Grant> grants, std::uint32_t selected)
        : grants_(grants.data()), selected_(selected) {}

    [[nodiscard]] std::size_t size() const {
        return static_cast<std::size_t>(std::popcount(selected_));
    }
    [[nodiscard]] bool empty() const { return selected_ == 0; }
    [[nodiscard]] iterator begin() const { return {grants_, selected_}; }
    [[nodiscard]] iterator end() const { return {grants_, 0}; }
    // The i-th matching grant (i < size()).
    [[nodiscard]] const Grant& operator[](std::size_t i) const {
        auto it = begin();
        while (i-- > 0)
            ++it;
        return *it;
    }

private:
    const Grant* grants_ = nullptr;
    std::uint32_t selected_ = 0; // bit k: the command's k-th grant matched
};

enum class AccessTableError : std::uint8_t {
    InvalidRemotePattern, // a remote pattern did not compile
    TooManyGrants,        // a command has more grants than GrantList holds
    UnknownPattern,       // a grant names a pattern that is not in the pattern list
};

struct AccessTableFailure {
    AccessTableError error;
    std::string detail; // the offending pattern or command
};

[[nodiscard]] std::string describe(const AccessTableFailure& failure);

class AccessTable {
public:
    // Compiles every remote pattern and indexes the commands. The data must outlive the table
    // (the generated tables are static).
    [[nodiscard]] static std::expected<AccessTable, AccessTableFailure>
    materialize(const acl::AccessTableData& data);

    // The access decision for the full command name, the calling window's and web view's labels
    // and the caller's origin: the matching grants in table order, or the refusal.
    // The pointers in the result stay valid as long as any copy of this table lives.
    [[nodiscard]] std::expected<GrantList, AccessRefused> decide(std::string_view command,
                                                                 std::string_view window_label,
                                                                 std::string_view webview_label,
                                                                 const CallerOrigin& origin) const;

    // The global scope of a plug-in manifest ("opener"), or null when it has none.
    [[nodiscard]] const Scope* global_scope(std::string_view manifest_key) const;

    // A command scope referred to by a grant, or null.
    [[nodiscard]] const Scope* command_scope(std::uint32_t number) const;

    // Whether the application declares an access manifest for commands of its own (commands whose
    // name does not begin with "plugin:"). When false, such commands skip the access decision.
    [[nodiscard]] bool own_commands() const;

    // Read-only views of the table, for tests and inspection.
    [[nodiscard]] std::span<const acl::PluginManifestData> plugin_manifests() const;
    [[nodiscard]] std::span<const acl::CommandGrantsData> allowed_commands() const;
    [[nodiscard]] std::span<const acl::CommandGrantsData> denied_commands() const;
    [[nodiscard]] std::span<const Grant> grants_of(std::string_view command) const;

    struct State;

private:
    explicit AccessTable(std::shared_ptr<const State> state) : state_(std::move(state)) {}
    std::shared_ptr<const State> state_;
};

} // namespace frond
