/*
 * Describes the built-in window and web-view events and builds their JSON payloads. The table
 * holds one entry per BuiltinEvent, giving each event's name suffix and whether it goes to a
 * window or to a webview-window target. builtin_event_name prepends event_prefix to the suffix,
 * and builtin_event_target picks the target kind from the same entry. close_requested_is_handled
 * combines both to ask the listener registry whether anything listens for a window's close
 * request.
 */
#include "bridge/events/builtin.h"

#include <array>
#include <cmath>

namespace frond::events {
namespace {

using enum BuiltinEvent;
using enum BuiltinRecipient;

// info indexes this array by the enum's value, so the entries must follow the enum's declaration
// order, one per enumerator. Otherwise an event silently gets another event's name and recipient.
constexpr std::array<BuiltinEventInfo, 12> table = {{
    {Resize, "resize", Window},
    {Move, "move", Window},
    {CloseRequested, "close-requested", Window},
    {Destroyed, "destroyed", Window},
    {Focus, "focus", Window},
    {Blur, "blur", Window},
    {ScaleChange, "scale-change", Window},
    {DragEnter, "drag-enter", WebviewWindow},
    {DragOver, "drag-over", WebviewWindow},
    {DragDrop, "drag-drop", WebviewWindow},
    {DragLeave, "drag-leave", WebviewWindow},
    {ThemeChanged, "theme-changed", Window},
}};

const BuiltinEventInfo& info(BuiltinEvent event) {
    return table[static_cast<std::size_t>(event)];
}

// Sizes become {"width", "height"} objects and positions {"x", "y"}, and several payloads reuse
// these shapes.
Json size_json(PhysicalSize size) {
    return {{"width", size.width}, {"height", size.height}};
}
Json position_json(PhysicalPosition position) {
    return {{"x", position.x}, {"y", position.y}};
}

} // namespace

std::span<const BuiltinEventInfo> builtin_events() {
    return table;
}

std::string builtin_event_name(BuiltinEvent event) {
    return std::string(event_prefix) + std::string(info(event).suffix);
}

EventTarget builtin_event_target(BuiltinEvent event, std::string label) {
    return info(event).recipient == Window ? EventTarget::window(std::move(label))
                                           : EventTarget::webview_window(std::move(label));
}

// llround rounds halves away from zero. For example, 150 logical pixels at scale 1.25 are 187.5,
// which gives 188.
std::int64_t to_physical(double logical, double scale_factor) {
    return std::llround(logical * scale_factor);
}

Json resize_payload(PhysicalSize size) {
    return size_json(size);
}
Json move_payload(PhysicalPosition position) {
    return position_json(position);
}

Json scale_change_payload(double scale_factor, PhysicalSize size) {
    return {{"scaleFactor", scale_factor}, {"size", size_json(size)}};
}

// The paths keep their given order in the "paths" array.
Json drag_payload(std::span<const std::string> paths, PhysicalPosition position) {
    Json list = Json::array();
    for (const auto& path : paths)
        list.push_back(path);
    return {{"paths", std::move(list)}, {"position", position_json(position)}};
}

Json drag_over_payload(PhysicalPosition position) {
    return {{"position", position_json(position)}};
}

// The payload is a bare JSON string, not an object.
Json theme_payload(Theme theme) {
    return theme == Theme::Dark ? "dark" : "light";
}

// Only a listener registered under this exact event name and for this window's target counts.
bool close_requested_is_handled(const ListenerRegistry& registry, std::string_view window_label) {
    return registry.has_listener(builtin_event_name(CloseRequested),
                                 builtin_event_target(CloseRequested, std::string(window_label)));
}

} // namespace frond::events
