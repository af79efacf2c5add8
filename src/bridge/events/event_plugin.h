#pragma once
// The plug-in "event" (listen, unlisten, emit, emit_to, and the page script) and the delivery of
// the shell's own events. One ListenerRegistry serves both: the shell keeps it for its window
// events and its close-request rule, the plug-in records into it.

#include "bridge/app_handle.h"
#include "bridge/events/builtin.h"
#include "bridge/events/commands.h"
#include "bridge/events/registry.h"
#include "shell/plugin.h"

#include <memory>
#include <string_view>
#include <vector>

namespace frond::events {

inline constexpr std::string_view plugin_name = "event";

// Evaluates every script in its web view (the handle posts the work to the main thread, in order).
void run_scripts(AppHandle& app, const std::vector<ScriptRun>& runs);

// The plug-in. The listen script is handed to the caller's web view before the event id is
// answered, so that events emitted afterwards find the page's registry entry.
[[nodiscard]] Plugin make_event_plugin(std::shared_ptr<ListenerRegistry> registry);

// Delivers `event` with `payload` to every listener of it (AppHandle::emit).
void emit_event(AppHandle& app, const ListenerRegistry& registry, std::string_view event,
                const Json& payload);

// Delivers one of the shell's own events for the window (and web view) labelled `label`, to the
// listeners its target reaches (builtin_event_target).
void emit_builtin_event(AppHandle& app, const ListenerRegistry& registry, BuiltinEvent event,
                        std::string_view label, const Json& payload);

} // namespace frond::events
