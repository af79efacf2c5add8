#pragma once
// The four event commands of the plug-in "event" as pure functions: they take the call's JSON
// arguments (camel-case members) and the listener registry, and answer the scripts to run in
// which web view. Running the scripts (on the main thread) and answering the call is the
// plug-in's part.
//
// Argument errors have the bridge's shape:
//   "invalid args `<argument>` for command `<command>`: <reason>"
// (frond::argument_error) with reasons such as "command listen missing required key event" or the
// event-name reason. As for every command, a member that is null counts as absent.

#include "bridge/events/event.h"
#include "bridge/events/registry.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frond::events {

// A script to run in the top document of one web view.
struct ScriptRun {
    std::string webview_label;
    std::string script;

    friend bool operator==(const ScriptRun&, const ScriptRun&) = default;
};

// listen {event, target, handler}: records the listener for the calling web view. Run `script`
// in the caller's web view before answering `id`.
struct Listened {
    EventId id = 0;
    ScriptRun script;
};
[[nodiscard]] std::expected<Listened, std::string>
listen(ListenerRegistry& registry, std::string_view webview_label, const Json& args);

// unlisten {event, eventId}: forgets the caller's listener; run the script in the caller's web
// view, then answer null. An unknown id is not an error (the page may have dropped it already).
[[nodiscard]] std::expected<ScriptRun, std::string>
unlisten(ListenerRegistry& registry, std::string_view webview_label, const Json& args);

// emit {event, payload?}: one delivery script for every web view with listeners of the event.
[[nodiscard]] std::expected<std::vector<ScriptRun>, std::string>
emit(const ListenerRegistry& registry, const Json& args);

// emit_to {target, event, payload?}: as emit, for the listeners that `target` reaches. A target
// given as a plain text is read as {kind: "AnyLabel", label: <text>}.
[[nodiscard]] std::expected<std::vector<ScriptRun>, std::string>
emit_to(const ListenerRegistry& registry, const Json& args);

// The delivery scripts of one event: to every listener of it, or, with a target, to those the
// target reaches. The shell's own events are delivered through this.
[[nodiscard]] std::vector<ScriptRun> emit_scripts(const ListenerRegistry& registry,
                                                  std::string_view event, const Json& payload,
                                                  const std::optional<EventTarget>& target = {});

} // namespace frond::events
