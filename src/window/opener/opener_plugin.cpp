#include "window/opener/opener_plugin.h"

#include "bridge/command_context.h"
#include "vorlan_opener_embedded.h"
#include "window/default_open.h"
#include "window/opener/reveal.h"
#include "window/opener/scope.h"

#include <vector>

namespace vorlan::opener {
namespace {

using frond::Answer;
using frond::CommandContext;
using frond::Json;

// Opening with a named program is not built: no granted scope admits one. Should a scope ever
// admit `with`, the call fails plainly rather than opening with another program than asked.
constexpr std::string_view named_program_unsupported =
    "Opening with a named program is not supported";

// The effective scope of a call: the command scopes of the grants that admitted it, in grant
// order, then the opener's global scope.
std::vector<ScopeView> effective_scope(const frond::AccessTable* table,
                                       const frond::GrantList& grants) {
    std::vector<ScopeView> views;
    if (!table) return views;
    for (const auto& grant : grants) {
        if (!grant.scope) continue;
        if (const frond::Scope* scope = table->command_scope(*grant.scope))
            views.push_back({scope->allow, scope->deny});
    }
    if (const frond::Scope* global = table->global_scope(plugin_name))
        views.push_back({global->allow, global->deny});
    return views;
}

using CheckScope = std::expected<void, std::string> (*)(std::string_view,
                                                        const std::optional<std::string>&,
                                                        std::span<const ScopeView>);

// open_url and open_path: read the two arguments, check the scope, open.
Answer open_checked(CommandContext& context, std::string_view key, CheckScope check,
                    const OpenerOptions& options) {
    auto text = context.arg<std::string>(key);
    if (!text) return Answer::failure(text.error());
    auto with = context.optional_arg<std::string>("with");
    if (!with) return Answer::failure(with.error());

    const frond::AccessTable* table = options.access_table ? options.access_table() : nullptr;
    const auto views = effective_scope(table, context.grants());
    if (auto admitted = check(*text, *with, views); !admitted)
        return Answer::failure(admitted.error());
    if (*with) return Answer::failure(std::string(named_program_unsupported));

    if (auto opened = options.open(*text); !opened) return Answer::failure(opened.error());
    return Answer::success(Json(nullptr));
}

std::expected<void, std::string> open_by_default_handler(std::string_view text) {
    auto opened = open_with_default_handler(text);
    if (!opened) return std::unexpected(opened.error().text());
    return {};
}

} // namespace

frond::Plugin make_opener_plugin(OpenerOptions options) {
    if (!options.open) options.open = open_by_default_handler;
    auto shared = std::make_shared<const OpenerOptions>(std::move(options));

    frond::Plugin plugin;
    plugin.name = std::string(plugin_name);
    if (shared->link_script) plugin.page_scripts.emplace_back(scripts::link_script_js);

    plugin.commands["open_url"] = [shared](CommandContext& context) {
        return open_checked(context, "url", check_open_url_scope, *shared);
    };
    plugin.commands["open_path"] = [shared](CommandContext& context) {
        return open_checked(context, "path", check_open_path_scope, *shared);
    };
    plugin.commands["reveal_item_in_dir"] = [](CommandContext& context) {
        auto paths = context.arg<std::vector<std::string>>("paths");
        if (!paths) return Answer::failure(paths.error());
        if (auto revealed = reveal_items_in_dir(*paths); !revealed)
            return Answer::failure(revealed.error());
        return Answer::success(Json(nullptr));
    };
    return plugin;
}

} // namespace vorlan::opener
