#pragma once
// The shell's own events: "frond://" followed by a suffix, raised for the window and its web view.
// Sizes and positions in the payloads are physical pixels (logical GTK units times the scale).

#include "bridge/app_handle.h"
#include "bridge/events/event.h"
#include "bridge/events/registry.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace frond::events {

inline constexpr std::string_view event_prefix = "frond://";

enum class BuiltinEvent {
    Resize,
    Move,
    CloseRequested,
    Destroyed,
    Focus,
    Blur,
    ScaleChange,
    DragEnter,
    DragOver,
    DragDrop,
    DragLeave,
    ThemeChanged,
};

// Whom a built-in event is for: the window itself, or the window with its web view (the drag
// events, which the web view receives).
enum class BuiltinRecipient { Window, WebviewWindow };

struct BuiltinEventInfo {
    BuiltinEvent event;
    std::string_view suffix;
    BuiltinRecipient recipient;
};

// Every built-in event, in the order of BuiltinEvent.
[[nodiscard]] std::span<const BuiltinEventInfo> builtin_events();

// "frond://" + suffix, e.g. "frond://resize".
[[nodiscard]] std::string builtin_event_name(BuiltinEvent event);

// The target the event is emitted to for the window (and web view) labelled `label`:
// Window{label} for the window events, WebviewWindow{label} for the drag events.
[[nodiscard]] EventTarget builtin_event_target(BuiltinEvent event, std::string label);

using frond::PhysicalPosition;
using frond::PhysicalSize;
using frond::Theme;

// A logical length (GTK units) in physical pixels, rounded to the nearest whole pixel.
[[nodiscard]] std::int64_t to_physical(double logical, double scale_factor);

// Payloads, by event:
[[nodiscard]] Json resize_payload(PhysicalSize size);        // {width, height}
[[nodiscard]] Json move_payload(PhysicalPosition position);  // {x, y}
[[nodiscard]] Json scale_change_payload(double scale_factor, // {scaleFactor, size}
                                        PhysicalSize size);
[[nodiscard]] Json drag_payload(std::span<const std::string> paths, // drag-enter, drag-drop:
                                PhysicalPosition position);         // {paths, position}
[[nodiscard]] Json drag_over_payload(PhysicalPosition position);    // {position}
[[nodiscard]] Json theme_payload(Theme theme);                      // "light" | "dark"
// close-requested, destroyed, focus, blur and drag-leave carry null.

// Whether closing the window labelled `window_label` is left to the page: some listener of
// "frond://close-requested" is reached by the window's target.
[[nodiscard]] bool close_requested_is_handled(const ListenerRegistry& registry,
                                              std::string_view window_label);

} // namespace frond::events
