#pragma once
// Events of the script bridge: names, targets and the rule by which an event's target reaches a
// listener. Portable, no GUI types.

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace frond::events {

using Json = nlohmann::json;

// The reason of the argument error for a name with another character than the allowed ones.
inline constexpr std::string_view invalid_event_name_reason =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// An event name is made of ASCII letters and digits, "-", "/", ":" and "_". Nothing else can reach
// a page: names are written into scripts, so this also keeps quotes and line breaks out of them.
[[nodiscard]] bool is_valid_event_name(std::string_view name);

// Who an event is for, or, for a listener, which events it wants.
enum class TargetKind { Any, AnyLabel, App, Window, Webview, WebviewWindow };

struct EventTarget {
    TargetKind kind = TargetKind::Any;
    std::string label; // AnyLabel, Window, Webview and WebviewWindow only; empty otherwise

    static EventTarget any() { return {TargetKind::Any, {}}; }
    static EventTarget app() { return {TargetKind::App, {}}; }
    static EventTarget any_label(std::string l) { return {TargetKind::AnyLabel, std::move(l)}; }
    static EventTarget window(std::string l) { return {TargetKind::Window, std::move(l)}; }
    static EventTarget webview(std::string l) { return {TargetKind::Webview, std::move(l)}; }
    static EventTarget webview_window(std::string l) {
        return {TargetKind::WebviewWindow, std::move(l)};
    }

    friend bool operator==(const EventTarget&, const EventTarget&) = default;
};

[[nodiscard]] std::string_view kind_name(TargetKind kind);
[[nodiscard]] bool kind_has_label(TargetKind kind);

// {"kind": "<Kind>"} or {"kind": "<Kind>", "label": "<label>"}. The error is the reason of an
// argument error (missing or unknown kind, missing label, wrong types).
[[nodiscard]] std::expected<EventTarget, std::string> parse_event_target(const Json& value);
[[nodiscard]] Json to_json(const EventTarget& target);

// Whether an event sent to `event_target` reaches a listener registered with `listener_target`:
//
//   event target          reaches listeners registered with
//   Any                   every target
//   AnyLabel{l}           Any; AnyLabel{l}, Window{l}, Webview{l}, WebviewWindow{l}
//   App                   Any; App
//   Window{l}             Any; AnyLabel{l}, Window{l}, WebviewWindow{l}
//   Webview{l}            Any; AnyLabel{l}, Webview{l}, WebviewWindow{l}
//   WebviewWindow{l}      Any; AnyLabel{l}, Window{l}, Webview{l}, WebviewWindow{l}
//
// A listener registered with Any hears everything. A window and its web view share a label here
// (a web view window), so a listener on the web view window hears both the window's and the web
// view's events, and a listener on the window or on the web view hears events for the web view
// window. Labels compare exactly.
[[nodiscard]] bool target_matches(const EventTarget& event_target,
                                  const EventTarget& listener_target);

} // namespace frond::events
