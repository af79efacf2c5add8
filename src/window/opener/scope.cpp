#include "window/opener/scope.h"

#include "url/wildcard.h"

namespace vorlan::opener {
namespace {

// Which member holds an entry's pattern: "url" for address entries, "path" for path entries.
enum class EntryKind { Address, Path };

constexpr std::string_view pattern_key(EntryKind kind) {
    return kind == EntryKind::Address ? "url" : "path";
}

bool entry_matches(const Json& entry, EntryKind kind, std::string_view text,
                   const std::optional<std::string>& with) {
    if (!entry.is_object()) return false;
    const auto pattern = entry.find(pattern_key(kind));
    if (pattern == entry.end() || !pattern->is_string()) return false;
    return frond::url::wildcard_match(pattern->get_ref<const std::string&>(), text) &&
           application_rule_admits(entry, with);
}

std::expected<void, std::string> check_scope(EntryKind kind, std::string_view text,
                                             const std::optional<std::string>& with,
                                             std::span<const ScopeView> views) {
    const auto refusal = [&] {
        std::string message =
            kind == EntryKind::Address ? "Not allowed to open url " : "Not allowed to open path ";
        message += text;
        if (with) message += " with " + *with;
        return std::unexpected(std::move(message));
    };
    // 1. Any deny entry refuses.
    for (const auto& view : views)
        for (const auto& entry : view.deny)
            if (entry_matches(entry, kind, text, with)) return refusal();
    // 2. The first allow entry that matches admits.
    for (const auto& view : views)
        for (const auto& entry : view.allow)
            if (entry_matches(entry, kind, text, with)) return {};
    // 3. Nothing admitted it.
    return refusal();
}

} // namespace

bool application_rule_admits(const Json& entry, const std::optional<std::string>& with) {
    const auto app = entry.find("app");
    if (app == entry.end()) return !with.has_value();
    if (app->is_boolean()) return app->get<bool>();
    if (app->is_string()) return with && *with == app->get_ref<const std::string&>();
    return false; // an unknown rule admits nothing
}

std::expected<void, std::string> check_open_url_scope(std::string_view url,
                                                      const std::optional<std::string>& with,
                                                      std::span<const ScopeView> views) {
    return check_scope(EntryKind::Address, url, with, views);
}

std::expected<void, std::string> check_open_path_scope(std::string_view path,
                                                       const std::optional<std::string>& with,
                                                       std::span<const ScopeView> views) {
    return check_scope(EntryKind::Path, path, with, views);
}

} // namespace vorlan::opener
