// plugin:window and plugin:webview: queries answered from AppHandle's window snapshot.
//
// Every command takes an optional "label" (the window, or for webview_* the web view); it
// defaults to the caller's own. A page may only address its own window and web view: the access
// decision was made for the calling window, so a label naming another one is refused.

#include "bridge/command_context.h"
#include "shell/commands/commands.h"

#include <utility>

namespace frond::commands {
namespace {

// Sizes and positions go out as plain objects, e.g. {"width": 800, "height": 600}, with the stored
// physical values passed through as they are.
Json to_json(PhysicalSize s) {
    return {{"width", s.width}, {"height", s.height}};
}
Json to_json(PhysicalPosition p) {
    return {{"x", p.x}, {"y", p.y}};
}

// The work area's position and size are nested under "workArea"; the keys are camelCase for the
// page.
Json to_json(const MonitorInfo& m) {
    return {{"name", m.name},
            {"position", to_json(m.position)},
            {"size", to_json(m.size)},
            {"workArea",
             {{"position", to_json(m.work_area_position)}, {"size", to_json(m.work_area_size)}}},
            {"scaleFactor", m.scale_factor}};
}

// An absent monitor (no current or primary one was found) answers JSON null, not a failure.
Json to_json(const std::optional<MonitorInfo>& m) {
    return m ? to_json(*m) : Json(nullptr);
}

using Query = Json (*)(const WindowInfo&);

// The read-only window queries: command -> answer from the snapshot.
const std::pair<const char*, Query> window_queries[] = {
    {"title", [](const WindowInfo& w) { return Json(w.title); }},
    {"scale_factor", [](const WindowInfo& w) { return Json(w.scale_factor); }},
    {"inner_position", [](const WindowInfo& w) { return to_json(w.inner_position); }},
    {"outer_position", [](const WindowInfo& w) { return to_json(w.outer_position); }},
    {"inner_size", [](const WindowInfo& w) { return to_json(w.inner_size); }},
    {"outer_size", [](const WindowInfo& w) { return to_json(w.outer_size); }},
    {"is_fullscreen", [](const WindowInfo& w) { return Json(w.is_fullscreen); }},
    {"is_minimized", [](const WindowInfo& w) { return Json(w.is_minimized); }},
    {"is_maximized", [](const WindowInfo& w) { return Json(w.is_maximized); }},
    {"is_focused", [](const WindowInfo& w) { return Json(w.is_focused); }},
    {"is_decorated", [](const WindowInfo& w) { return Json(w.is_decorated); }},
    {"is_resizable", [](const WindowInfo& w) { return Json(w.is_resizable); }},
    {"is_maximizable", [](const WindowInfo& w) { return Json(w.is_maximizable); }},
    {"is_minimizable", [](const WindowInfo& w) { return Json(w.is_minimizable); }},
    {"is_closable", [](const WindowInfo& w) { return Json(w.is_closable); }},
    {"is_visible", [](const WindowInfo& w) { return Json(w.is_visible); }},
    {"is_enabled", [](const WindowInfo& w) { return Json(w.is_enabled); }},
    {"is_always_on_top", [](const WindowInfo& w) { return Json(w.is_always_on_top); }},
    {"theme", [](const WindowInfo& w) { return Json(w.theme == Theme::Dark ? "dark" : "light"); }},
    {"current_monitor", [](const WindowInfo& w) { return to_json(w.current_monitor); }},
    {"primary_monitor", [](const WindowInfo& w) { return to_json(w.primary_monitor); }},
    {"available_monitors",
     [](const WindowInfo& w) {
         // An array is built even with no monitors, so an empty list answers [] rather than null.
         Json out = Json::array();
         for (const auto& m : w.monitors)
             out.push_back(to_json(m));
         return out;
     }},
    {"cursor_position", [](const WindowInfo& w) { return to_json(w.cursor_position); }},
};

// Every command first needs the application; when the context has none, this failure is answered
// before anything is queried.
std::expected<AppHandle*, std::string> app_of(CommandContext& ctx) {
    if (ctx.app() == nullptr) return std::unexpected(std::string("the application is not running"));
    return ctx.app();
}

// The caller's window label, or the "label" argument when it names the same window.
std::expected<std::string, std::string> own_label(CommandContext& ctx, std::string_view own,
                                                  std::string_view what) {
    // A label of the wrong type fails here; an absent label falls through to the caller's own.
    auto label = ctx.optional_arg<std::string>("label");
    if (!label) return std::unexpected(label.error());
    // Only a label that differs is refused: own "main" with label "settings" answers "window
    // settings is not accessible from window main", while naming "main" explicitly is accepted.
    if (*label && **label != own)
        return std::unexpected(std::string(what) + " " + **label + " is not accessible from " +
                               std::string(what) + " " + std::string(own));
    return std::string(own);
}

// The order is application check, then label check, then snapshot; a window closed since the call
// was made answers "window main not found".
std::expected<WindowInfo, std::string> own_window(CommandContext& ctx) {
    auto app = app_of(ctx);
    if (!app) return std::unexpected(app.error());
    auto label = own_label(ctx, ctx.window_label(), "window");
    if (!label) return std::unexpected(label.error());
    auto info = (*app)->window_info(*label);
    if (!info) return std::unexpected("window " + *label + " not found");
    return std::move(*info);
}

// Folds an expected result into an Answer, so the web view queries can use early returns inside
// one lambda.
Answer answer(std::expected<Json, std::string> result) {
    return result ? Answer::success(std::move(*result)) : Answer::failure(result.error());
}

// The rectangle is half-open: a monitor at x 0 with width 1920 contains x 1919 but not 1920, which
// belongs to a monitor placed next to it.
bool contains(const MonitorInfo& m, std::int64_t x, std::int64_t y) {
    return x >= m.position.x && y >= m.position.y && x < m.position.x + m.size.width &&
           y < m.position.y + m.size.height;
}

} // namespace

Plugin window_plugin() {
    Plugin plugin{"window", {}, {}};
    // Each table entry becomes its own command; the query pointer is captured by value, so the
    // command does not depend on the loop variable.
    for (const auto& [name, query] : window_queries) {
        plugin.commands.emplace(name, [query](CommandContext& ctx) {
            auto info = own_window(ctx);
            if (!info) return Answer::failure(info.error());
            return Answer::success(query(*info));
        });
    }
    plugin.commands.emplace("monitor_from_point", [](CommandContext& ctx) {
        // The coordinates arrive as doubles and the casts below truncate toward zero, so 1919.9 is
        // tested as 1919 and -0.5 as 0.
        auto x = ctx.arg<double>("x");
        if (!x) return Answer::failure(x.error());
        auto y = ctx.arg<double>("y");
        if (!y) return Answer::failure(y.error());
        auto info = own_window(ctx);
        if (!info) return Answer::failure(info.error());
        // The first monitor in display order that contains the point wins; a point outside every
        // monitor answers null, not a failure.
        for (const auto& m : info->monitors)
            if (contains(m, static_cast<std::int64_t>(*x), static_cast<std::int64_t>(*y)))
                return Answer::success(to_json(m));
        return Answer::success(Json(nullptr));
    });
    // This lists every open window's label with no label check, so it is not limited to the
    // caller's window.
    plugin.commands.emplace("get_all_windows", [](CommandContext& ctx) {
        auto app = app_of(ctx);
        if (!app) return Answer::failure(app.error());
        return Answer::success(Json((*app)->window_labels()));
    });
    // The steps of own_window are repeated here because the application handle is needed again
    // afterward to act on the window.
    plugin.commands.emplace("internal_toggle_maximize", [](CommandContext& ctx) {
        auto app = app_of(ctx);
        if (!app) return Answer::failure(app.error());
        auto label = own_label(ctx, ctx.window_label(), "window");
        if (!label) return Answer::failure(label.error());
        auto info = (*app)->window_info(*label);
        if (!info) return Answer::failure("window " + *label + " not found");
        // A window that cannot be resized or maximised stays as it is.
        if (!info->is_resizable || !info->is_maximizable) return Answer::success(Json(nullptr));
        // toggle_maximize looks the window up again on the main thread, so a window closed in
        // between still answers a failure.
        auto done = (*app)->toggle_maximize(*label);
        if (!done) return Answer::failure(done.error());
        return Answer::success(Json(nullptr));
    });
    // activity_name and scene_identifier are not registered on this platform: they answer
    // "Command plugin:window|activity_name not found".
    return plugin;
}

Plugin webview_plugin() {
    Plugin plugin{"webview", {}, {}};
    // Each window's snapshot is read in turn, skipping any window gone by then, and each of its
    // web views is paired with that window's label.
    plugin.commands.emplace("get_all_webviews", [](CommandContext& ctx) {
        auto app = app_of(ctx);
        if (!app) return Answer::failure(app.error());
        Json out = Json::array();
        for (const auto& window : (*app)->window_labels()) {
            const auto info = (*app)->window_info(window);
            if (!info) continue;
            for (const auto& webview : info->webviews)
                out.push_back({{"windowLabel", window}, {"label", webview.label}});
        }
        return Answer::success(std::move(out));
    });
    // Turns a field picker into a command; the immediately invoked lambda lets the steps return
    // expected values that answer() turns into the reply.
    const auto webview_query = [](Json (*pick)(const WebviewInfo&)) {
        return [pick](CommandContext& ctx) {
            return answer([&]() -> std::expected<Json, std::string> {
                auto app = app_of(ctx);
                if (!app) return std::unexpected(app.error());
                // The label is checked against the caller's web view, but the search below looks
                // only inside the caller's own window.
                auto label = own_label(ctx, ctx.webview_label(), "webview");
                if (!label) return std::unexpected(label.error());
                // A missing window and a missing web view both end in the same "webview … not
                // found" failure.
                const auto info = (*app)->window_info(ctx.window_label());
                if (info)
                    for (const auto& webview : info->webviews)
                        if (webview.label == *label) return pick(webview);
                return std::unexpected("webview " + *label + " not found");
            }());
        };
    };
    plugin.commands.emplace("webview_position", webview_query([](const WebviewInfo& w) {
                                return to_json(w.position);
                            }));
    plugin.commands.emplace("webview_size",
                            webview_query([](const WebviewInfo& w) { return to_json(w.size); }));
    // internal_toggle_devtools is not registered: the shell has no developer tools to show.
    return plugin;
}

} // namespace frond::commands
