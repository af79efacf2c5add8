#pragma once
// The scripts of the events: the page script injected into every document, and the scripts the
// shell runs in a page for listen, unlisten and delivery. Every text put into a script is written
// as a JavaScript literal (JSON, or an escaped single-quoted string).

#include "bridge/events/event.h"
#include "bridge/events/registry.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace frond::events {

inline constexpr std::string_view registry_property = "__internal_unstable_listeners_object_id__";
inline constexpr std::string_view dispatch_property = "__internal_unstable_listeners_function_id__";
inline constexpr std::string_view events_object = "__FROND_EVENTS__";

// The page script: dispatch function and __FROND_EVENTS__ (listeners.js).
[[nodiscard]] std::string_view page_script();

// Records the listener in the page registry (listen.js applied to its arguments).
[[nodiscard]] std::string listen_script(std::string_view event, EventId id,
                                        const EventTarget& target, std::uint32_t handler);

// Drops the listener from the page registry and unregisters its callback (unlisten.js).
[[nodiscard]] std::string unlisten_script(std::string_view event, EventId id);

// Delivers one event to the listeners `ids` of a page:
// (function () { const fn = window['__internal_unstable_listeners_function_id__'];
//   fn && fn({event: '<name>', payload: <json>}, [<ids>]) })()
[[nodiscard]] std::string emit_script(std::string_view event, const Json& payload,
                                      std::span<const EventId> ids);

// `text` as the body of a single-quoted JavaScript string: quotes, backslashes, control and
// non-ASCII characters escaped (invalid UTF-8 replaced by U+FFFD).
[[nodiscard]] std::string js_single_quoted_body(std::string_view text);

// A JSON value as a JavaScript expression (ASCII only; invalid UTF-8 replaced by U+FFFD).
[[nodiscard]] std::string js_json(const Json& value);

} // namespace frond::events
