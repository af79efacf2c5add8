// plugin:menu: an in-memory menu model on the resource table.
//
// Items are resources: "new" answers [rid, id]; containers (Menu, Submenu) hold their items in
// order. Nothing is shown: this shell draws no native menus, so popup and the set_as_* commands
// fail with the not-supported text (docs/bridge.md). One lock guards every menu tree, so that
// moving items between menus is consistent; menus are small and rarely touched.

#include "bridge/command_context.h"
#include "shell/commands/commands.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace frond::commands {
namespace {

// These are the six item kinds that "new" accepts by name.
enum class Kind { Menu, Submenu, MenuItem, Predefined, Check, Icon };

// This is the one table that both name_of and kind_from scan. A Kind missing here would be refused
// by "new" and reported by name_of as "MenuItem".
constexpr std::array<std::pair<Kind, std::string_view>, 6> kind_names{{
    {Kind::Menu, "Menu"},
    {Kind::Submenu, "Submenu"},
    {Kind::MenuItem, "MenuItem"},
    {Kind::Predefined, "Predefined"},
    {Kind::Check, "Check"},
    {Kind::Icon, "Icon"},
}};

std::string_view name_of(Kind kind) {
    for (const auto& [k, name] : kind_names)
        if (k == kind) return name;
    // This fallback is reached only for a Kind that has no entry in kind_names.
    return "MenuItem";
}

// Matching is exact and case-sensitive, so "menu" gives nullopt and "new" fails with "unknown menu
// item kind".
std::optional<Kind> kind_from(std::string_view name) {
    for (const auto& [k, n] : kind_names)
        if (n == name) return k;
    return std::nullopt;
}

struct MenuNode;

// A container entry keeps both the resource id and a shared reference to the node. describe can
// then answer the rid straight from the parent, and the parent holds the node through its own
// pointer.
struct Child {
    ResourceId rid;
    std::shared_ptr<MenuNode> node;
};

struct MenuNode : Resource {
    Kind kind = Kind::MenuItem;
    std::string id;
    std::string text;
    bool enabled = true;
    bool checked = false;
    // apply_options leaves this unset for an empty string. set_accelerator stores whatever
    // optional value it is given, including nullopt.
    std::optional<std::string> accelerator;
    std::optional<ResourceId> icon;
    std::string predefined;   // Predefined items: "Copy", "Paste", "Separator", ...
    // Only containers get items. apply_options refuses "items" for other kinds, and append, insert
    // and the other list commands go through container_arg.
    std::vector<Child> items; // Menu and Submenu only

    [[nodiscard]] bool is_container() const { return kind == Kind::Menu || kind == Kind::Submenu; }
};

// This single mutex serializes reads and writes of every node's fields and item lists across all
// menus. Resource-table lookups in node_arg and container_arg happen before it is taken.
std::mutex menu_lock;
// The counter is atomic because create_default and the id step of make_node increment it without
// holding menu_lock.
std::atomic<std::uint64_t> next_generated_id{1};

// Answers [rid, id, kind name], for example [7, "frond-menu-3", "Submenu"]. item_ref accepts such
// an array back and reads only its first element.
Json describe(const Child& child) {
    return Json::array({child.rid, child.node->id, std::string(name_of(child.node->kind))});
}

using Result = std::expected<Json, std::string>;

Answer answer(Result result) {
    return result ? Answer::success(std::move(*result)) : Answer::failure(result.error());
}

// The key defaults to "rid". Either a missing argument or a rid that is not a MenuNode fails.
std::expected<std::shared_ptr<MenuNode>, std::string> node_arg(CommandContext& ctx,
                                                               std::string_view key = "rid") {
    auto rid = ctx.arg<ResourceId>(key);
    if (!rid) return std::unexpected(rid.error());
    auto node = ctx.resources().get<MenuNode>(*rid);
    if (!node)
        return std::unexpected("resource id " + std::to_string(*rid) + " is not a menu item");
    return node;
}

std::expected<std::shared_ptr<MenuNode>, std::string> container_arg(CommandContext& ctx) {
    auto node = node_arg(ctx);
    if (!node) return node;
    if (!(*node)->is_container())
        return std::unexpected("resource is a " + std::string(name_of((*node)->kind)) +
                               ", not a menu or submenu");
    return node;
}

// An item reference: a rid, or [rid, kind] as "items" answers it.
std::expected<Child, std::string> item_ref(CommandContext& ctx, const Json& value) {
    // A non-empty array contributes its first element. An empty array is checked as itself, is not
    // an integer, and is rejected.
    const Json& rid_value = value.is_array() && !value.empty() ? value[0] : value;
    // Negative values are refused here, before the conversion to ResourceId.
    if (!rid_value.is_number_integer() || rid_value.get<std::int64_t>() < 0)
        return std::unexpected(std::string("an item must be a resource id or [rid, kind]"));
    const auto rid = rid_value.get<ResourceId>();
    auto node = ctx.resources().get<MenuNode>(rid);
    if (!node) return std::unexpected("resource id " + std::to_string(rid) + " is not a menu item");
    return Child{rid, node};
}

// Depth-first search that is true when target is `from` itself or any node below it. items_arg
// uses it to refuse adding a node into itself or into one of its own descendants.
bool reaches(const MenuNode& from, const MenuNode* target) {
    if (&from == target) return true;
    return std::ranges::any_of(from.items,
                               [&](const Child& c) { return reaches(*c.node, target); });
}

std::expected<std::vector<Child>, std::string> items_arg(CommandContext& ctx,
                                                         const MenuNode& container) {
    auto list = ctx.arg_json("items");
    if (!list) return std::unexpected(list.error());
    // A single non-array value is wrapped, so "items": 5 behaves like [5].
    const Json items = list->is_array() ? *list : Json::array({*list});
    std::vector<Child> out;
    // The whole list is checked before the caller inserts anything, so one bad entry leaves the
    // menu unchanged. An item already in the menu, or listed twice, is accepted.
    for (const auto& value : items) {
        auto child = item_ref(ctx, value);
        if (!child) return std::unexpected(child.error());
        // A Menu may only be a root. Nesting has to use a Submenu.
        if (child->node->kind == Kind::Menu)
            return std::unexpected(std::string("a Menu cannot be an item; use a Submenu"));
        // Example: if submenu A already contains B, appending A to B fails, and so does appending
        // A to A.
        if (reaches(*child->node, &container))
            return std::unexpected(std::string("a menu cannot contain itself"));
        out.push_back(std::move(*child));
    }
    return out;
}

// position equal to limit is allowed and means the end. With 3 items, 3 is accepted and 4 fails.
std::expected<std::size_t, std::string> position_arg(CommandContext& ctx, std::size_t limit) {
    auto position = ctx.arg<std::size_t>("position");
    if (!position) return std::unexpected(position.error());
    if (*position > limit)
        return std::unexpected("position " + std::to_string(*position) + " is out of range");
    return *position;
}

// Fills a new node from "options" (id, text, enabled, checked, accelerator, item, icon, items).
std::expected<void, std::string> apply_options(CommandContext& ctx, MenuNode& node) {
    // "options" may be absent. It then becomes an empty object, so every field keeps its default.
    auto options = ctx.optional_arg<Json>("options");
    if (!options) return std::unexpected(options.error());
    const Json o = options->value_or(Json::object());
    const auto string_member = [&](const char* key,
                                   std::string& out) -> std::expected<void, std::string> {
        // A missing or null member keeps the default. Only a present member of the wrong type is
        // an error.
        if (!o.contains(key) || o[key].is_null()) return {};
        if (!o[key].is_string())
            return std::unexpected(argument_error("options", ctx.command(),
                                                  std::string("`") + key + "` must be a string"));
        out = o[key].get<std::string>();
        return {};
    };
    const auto bool_member = [&](const char* key, bool& out) -> std::expected<void, std::string> {
        if (!o.contains(key) || o[key].is_null()) return {};
        if (!o[key].is_boolean())
            return std::unexpected(argument_error("options", ctx.command(),
                                                  std::string("`") + key + "` must be a boolean"));
        out = o[key].get<bool>();
        return {};
    };
    if (auto r = string_member("id", node.id); !r) return r;
    if (auto r = string_member("text", node.text); !r) return r;
    if (auto r = bool_member("enabled", node.enabled); !r) return r;
    if (auto r = bool_member("checked", node.checked); !r) return r;
    std::string accelerator;
    if (auto r = string_member("accelerator", accelerator); !r) return r;
    // An empty accelerator string leaves the accelerator unset instead of storing "".
    if (!accelerator.empty()) node.accelerator = accelerator;
    // "item" fills `predefined` for every kind, not only for Predefined nodes.
    if (auto r = string_member("item", node.predefined); !r) return r;
    // icon is taken only when it is an unsigned integer. Any other value, such as a negative
    // number, is ignored without an error.
    if (o.contains("icon") && o["icon"].is_number_unsigned())
        node.icon = o["icon"].get<ResourceId>();
    // A non-array "items" is ignored. No cycle check is needed here because the node is new and
    // has no rid, so no existing item can contain it.
    if (o.contains("items") && o["items"].is_array()) {
        if (!node.is_container())
            return std::unexpected(
                argument_error("options", ctx.command(), "only menus have items"));
        for (const auto& value : o["items"]) {
            auto child = item_ref(ctx, value);
            if (!child) return std::unexpected(child.error());
            if (child->node->kind == Kind::Menu)
                return std::unexpected(std::string("a Menu cannot be an item; use a Submenu"));
            node.items.push_back(std::move(*child));
        }
    }
    return {};
}

Result make_node(CommandContext& ctx, Kind kind) {
    auto node = std::make_shared<MenuNode>();
    node->kind = kind;
    {
        // The lock is held while item_ref reads existing nodes' kinds. If an option fails, the
        // half-filled node is dropped and nothing is added.
        std::scoped_lock lock(menu_lock);
        if (auto applied = apply_options(ctx, *node); !applied)
            return std::unexpected(applied.error());
    }
    // Generated ids look like "frond-menu-4". A caller-supplied id is kept as given.
    if (node->id.empty()) node->id = "frond-menu-" + std::to_string(next_generated_id++);
    const std::string id = node->id;
    // The node is added after the lock is released. The answer is [rid, id].
    const ResourceId rid = ctx.resources().add(std::move(node));
    return Json::array({rid, id});
}

Answer not_shown(CommandContext& ctx) {
    return Answer::failure("menus cannot be shown by this shell: " + ctx.call().command +
                           " is not supported");
}

// A command on one item under the lock: fn(node) -> Result.
template <class Fn> CommandHandler on_item(Fn fn) {
    return [fn](CommandContext& ctx) {
        auto node = node_arg(ctx);
        if (!node) return Answer::failure(node.error());
        std::scoped_lock lock(menu_lock);
        return answer(fn(ctx, **node));
    };
}

// This is the same as on_item, except the rid must name a Menu or Submenu, so fn may use `items`.
template <class Fn> CommandHandler on_container(Fn fn) {
    return [fn](CommandContext& ctx) {
        auto node = container_arg(ctx);
        if (!node) return Answer::failure(node.error());
        std::scoped_lock lock(menu_lock);
        return answer(fn(ctx, **node));
    };
}

// null is only a success marker. Callers return the error Result as is and ignore the value
// otherwise.
Result require_kind(const MenuNode& node, std::initializer_list<Kind> kinds) {
    if (std::ranges::find(kinds, node.kind) != kinds.end()) return Json(nullptr);
    return std::unexpected("a " + std::string(name_of(node.kind)) + " has no such property");
}

} // namespace

Plugin menu_plugin() {
    Plugin plugin{"menu", {}, {}};
    plugin.commands.emplace("new", [](CommandContext& ctx) {
        auto kind_name = ctx.arg<std::string>("kind");
        if (!kind_name) return Answer::failure(kind_name.error());
        const auto kind = kind_from(*kind_name);
        if (!kind)
            return Answer::failure(
                argument_error("kind", ctx.command(), "unknown menu item kind " + *kind_name));
        return answer(make_node(ctx, *kind));
    });
    // Every node here is built and added to the resource table before its parent, so only the
    // outer Menu's rid is answered. That makes 14 resources in all: 1 Menu, 2 Submenus and 11
    // predefined items.
    plugin.commands.emplace("create_default", [](CommandContext& ctx) {
        // A Menu with the usual Edit and Window submenus made of predefined items.
        const auto predefined = [&](std::string name) {
            auto node = std::make_shared<MenuNode>();
            node->kind = Kind::Predefined;
            node->predefined = name;
            node->text = name;
            node->id = "frond-menu-" + std::to_string(next_generated_id++);
            const auto rid = ctx.resources().add(node);
            return Child{rid, node};
        };
        const auto submenu = [&](std::string text, std::vector<std::string> names) {
            auto node = std::make_shared<MenuNode>();
            node->kind = Kind::Submenu;
            node->text = text;
            node->id = "frond-menu-" + std::to_string(next_generated_id++);
            for (auto& name : names)
                node->items.push_back(predefined(std::move(name)));
            const auto rid = ctx.resources().add(node);
            return Child{rid, node};
        };
        auto menu = std::make_shared<MenuNode>();
        menu->kind = Kind::Menu;
        menu->id = "frond-menu-" + std::to_string(next_generated_id++);
        menu->items.push_back(
            submenu("Edit", {"Undo", "Redo", "Separator", "Cut", "Copy", "Paste", "SelectAll"}));
        menu->items.push_back(
            submenu("Window", {"Minimize", "Maximize", "Separator", "CloseWindow"}));
        const std::string id = menu->id;
        const auto rid = ctx.resources().add(std::move(menu));
        return Answer::success(Json::array({rid, id}));
    });
    // The list is inserted as a block in its given order. Prepending [a, b] to [x] gives [a, b,
    // x].
    const auto add_items = [](bool front) {
        return on_container([front](CommandContext& ctx, MenuNode& menu) -> Result {
            auto items = items_arg(ctx, menu);
            if (!items) return std::unexpected(items.error());
            menu.items.insert(front ? menu.items.begin() : menu.items.end(), items->begin(),
                              items->end());
            return Json(nullptr);
        });
    };
    plugin.commands.emplace("append", add_items(false));
    plugin.commands.emplace("prepend", add_items(true));
    plugin.commands.emplace(
        "insert", on_container([](CommandContext& ctx, MenuNode& menu) -> Result {
            // The position is checked against the current size before the items are parsed.
            auto position = position_arg(ctx, menu.items.size());
            if (!position) return std::unexpected(position.error());
            auto items = items_arg(ctx, menu);
            if (!items) return std::unexpected(items.error());
            menu.items.insert(menu.items.begin() + static_cast<std::ptrdiff_t>(*position),
                              items->begin(), items->end());
            return Json(nullptr);
        }));
    plugin.commands.emplace(
        "remove", on_container([](CommandContext& ctx, MenuNode& menu) -> Result {
            auto value = ctx.arg_json("item");
            if (!value) return std::unexpected(value.error());
            auto item = item_ref(ctx, *value);
            if (!item) return std::unexpected(item.error());
            // Matching is by node identity, and only the first occurrence is removed if the item
            // appears more than once.
            const auto it = std::ranges::find_if(
                menu.items, [&](const Child& c) { return c.node == item->node; });
            if (it == menu.items.end())
                return std::unexpected(std::string("the item is not in this menu"));
            menu.items.erase(it);
            return Json(nullptr);
        }));
    plugin.commands.emplace(
        "remove_at", on_container([](CommandContext& ctx, MenuNode& menu) -> Result {
            auto position = ctx.arg<std::size_t>("position");
            if (!position) return std::unexpected(position.error());
            // An out-of-range position answers null instead of failing, unlike insert.
            if (*position >= menu.items.size()) return Json(nullptr);
            // The child is copied before erase so its description survives the removal.
            const Child removed = menu.items[*position];
            menu.items.erase(menu.items.begin() + static_cast<std::ptrdiff_t>(*position));
            return describe(removed);
        }));
    plugin.commands.emplace("items", on_container([](CommandContext&, MenuNode& menu) -> Result {
                                Json out = Json::array();
                                for (const auto& child : menu.items)
                                    out.push_back(describe(child));
                                return out;
                            }));
    // Only direct children are searched, not nested submenus, and the first matching id wins.
    plugin.commands.emplace("get", on_container([](CommandContext& ctx, MenuNode& menu) -> Result {
                                auto id = ctx.arg<std::string>("id");
                                if (!id) return std::unexpected(id.error());
                                for (const auto& child : menu.items)
                                    if (child.node->id == *id) return describe(child);
                                return Json(nullptr);
                            }));
    plugin.commands.emplace(
        "text", on_item([](CommandContext&, MenuNode& node) -> Result { return Json(node.text); }));
    plugin.commands.emplace("set_text", on_item([](CommandContext& ctx, MenuNode& node) -> Result {
                                auto text = ctx.arg<std::string>("text");
                                if (!text) return std::unexpected(text.error());
                                node.text = *text;
                                return Json(nullptr);
                            }));
    plugin.commands.emplace("is_enabled", on_item([](CommandContext&, MenuNode& node) -> Result {
                                return Json(node.enabled);
                            }));
    plugin.commands.emplace("set_enabled",
                            on_item([](CommandContext& ctx, MenuNode& node) -> Result {
                                auto enabled = ctx.arg<bool>("enabled");
                                if (!enabled) return std::unexpected(enabled.error());
                                node.enabled = *enabled;
                                return Json(nullptr);
                            }));
    plugin.commands.emplace("is_checked", on_item([](CommandContext&, MenuNode& node) -> Result {
                                // Only Check items report a checked state. Other kinds fail even
                                // though every node has the field.
                                if (auto ok = require_kind(node, {Kind::Check}); !ok) return ok;
                                return Json(node.checked);
                            }));
    plugin.commands.emplace("set_checked",
                            on_item([](CommandContext& ctx, MenuNode& node) -> Result {
                                if (auto ok = require_kind(node, {Kind::Check}); !ok) return ok;
                                auto checked = ctx.arg<bool>("checked");
                                if (!checked) return std::unexpected(checked.error());
                                node.checked = *checked;
                                return Json(nullptr);
                            }));
    plugin.commands.emplace(
        "set_accelerator", on_item([](CommandContext& ctx, MenuNode& node) -> Result {
            // Predefined items and containers cannot take an accelerator.
            if (auto ok = require_kind(node, {Kind::MenuItem, Kind::Check, Kind::Icon}); !ok)
                return ok;
            auto accelerator = ctx.optional_arg<std::string>("accelerator");
            if (!accelerator) return std::unexpected(accelerator.error());
            // An absent or null "accelerator" clears it, because the optional value is stored as
            // is.
            node.accelerator = *accelerator;
            return Json(nullptr);
        }));
    plugin.commands.emplace("set_icon", on_item([](CommandContext& ctx, MenuNode& node) -> Result {
                                if (auto ok = require_kind(node, {Kind::Icon}); !ok) return ok;
                                auto icon = ctx.optional_arg<ResourceId>("icon");
                                if (!icon) return std::unexpected(icon.error());
                                // As with accelerator, absence clears the icon. The rid is not
                                // checked against the resource table.
                                node.icon = *icon;
                                return Json(nullptr);
                            }));
    // All five display commands share the same always-failing handler.
    for (const char* name : {"popup", "set_as_app_menu", "set_as_window_menu",
                             "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp"})
        plugin.commands.emplace(name, not_shown);
    return plugin;
}

} // namespace frond::commands
