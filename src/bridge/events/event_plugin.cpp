/*
 * Wraps the event commands as the "event" plug-in and delivers events raised by the shell. Each
 * command handler unpacks the call's JSON arguments, runs the matching command function against
 * the shared registry, hands the resulting scripts to the app handle when one is present, and then
 * answers. emit_event and emit_builtin_event call emit_scripts and run_scripts directly, so page
 * commands and shell events produce the same delivery scripts.
 */
#include "bridge/events/event_plugin.h"

#include "bridge/command_context.h"
#include "bridge/events/scripts.h"

namespace frond::events {
namespace {

// The JSON object of arguments, or the bridge's error for a raw-bytes payload.
std::expected<Json, std::string> arguments(const CommandContext& context, std::string_view first) {
    // A JSON payload is copied out whole; whether it is an object is checked later by the
    // command's argument reader.
    if (std::holds_alternative<Json>(context.payload())) return std::get<Json>(context.payload());
    // For a bytes payload, arg_json on the first argument is called only to get the bridge's error
    // text naming that argument; if it succeeds, a generic text is answered instead.
    auto error = context.arg_json(first); // names the argument and the bytes payload
    return std::unexpected(error ? std::string("unexpected bytes payload") : error.error());
}

} // namespace

void run_scripts(AppHandle& app, const std::vector<ScriptRun>& runs) {
    for (const auto& run : runs)
        app.evaluate_script(run.webview_label, run.script);
}

Plugin make_event_plugin(std::shared_ptr<ListenerRegistry> registry) {
    Plugin plugin;
    plugin.name = std::string(plugin_name);
    plugin.page_scripts.emplace_back(page_script());

    // Each handler captures its own copy of the shared_ptr, which keeps the registry alive as long
    // as the plug-in's commands exist.
    plugin.commands["listen"] = [registry](CommandContext& context) {
        auto args = arguments(context, "event");
        if (!args) return Answer::failure(args.error());
        auto listened = listen(*registry, context.webview_label(), *args);
        if (!listened) return Answer::failure(listened.error());
        // Without an app handle the registry still changes and the id is answered, but no script
        // reaches the page.
        if (auto* app = context.app()) run_scripts(*app, {listened->script});
        return Answer::success(Json(listened->id));
    };
    plugin.commands["unlisten"] = [registry](CommandContext& context) {
        auto args = arguments(context, "event");
        if (!args) return Answer::failure(args.error());
        auto removed = unlisten(*registry, context.webview_label(), *args);
        if (!removed) return Answer::failure(removed.error());
        if (auto* app = context.app()) run_scripts(*app, {*removed});
        return Answer::success(Json(nullptr));
    };
    plugin.commands["emit"] = [registry](CommandContext& context) {
        auto args = arguments(context, "event");
        if (!args) return Answer::failure(args.error());
        auto runs = emit(*registry, *args);
        if (!runs) return Answer::failure(runs.error());
        if (auto* app = context.app()) run_scripts(*app, *runs);
        return Answer::success(Json(nullptr));
    };
    plugin.commands["emit_to"] = [registry](CommandContext& context) {
        // The argument named for a bytes payload is "target" here, because emit_to checks the
        // target first.
        auto args = arguments(context, "target");
        if (!args) return Answer::failure(args.error());
        auto runs = emit_to(*registry, *args);
        if (!runs) return Answer::failure(runs.error());
        if (auto* app = context.app()) run_scripts(*app, *runs);
        return Answer::success(Json(nullptr));
    };
    return plugin;
}

void emit_event(AppHandle& app, const ListenerRegistry& registry, std::string_view event,
                const Json& payload) {
    run_scripts(app, emit_scripts(registry, event, payload));
}

void emit_builtin_event(AppHandle& app, const ListenerRegistry& registry, BuiltinEvent event,
                        std::string_view label, const Json& payload) {
    // builtin_event_target picks Window or WebviewWindow for the label, so only the listeners that
    // target reaches hear the event. emit_event, by contrast, passes no target and reaches every
    // listener of the event.
    run_scripts(app, emit_scripts(registry, builtin_event_name(event), payload,
                                  builtin_event_target(event, std::string(label))));
}

} // namespace frond::events
