/*
 * Implements the event-name check, the JSON form of targets and the rule by which an event's
 * target reaches a listener's. The kinds table and the reaches matrix are both indexed by the
 * TargetKind value, so their rows must stay in the enum's order. parse_event_target and to_json
 * look kinds up in the same table, which keeps kind names and label presence in one place.
 */
#include "bridge/events/event.h"

#include <algorithm>
#include <array>

namespace frond::events {
namespace {

struct KindInfo {
    TargetKind kind;
    std::string_view name;
    bool has_label;
};

// info() indexes this table by the enum value, so the entry order must match the TargetKind
// declaration, or kind_name and kind_has_label answer for the wrong kind.
constexpr std::array<KindInfo, 6> kinds = {{
    {TargetKind::Any, "Any", false},
    {TargetKind::AnyLabel, "AnyLabel", true},
    {TargetKind::App, "App", false},
    {TargetKind::Window, "Window", true},
    {TargetKind::Webview, "Webview", true},
    {TargetKind::WebviewWindow, "WebviewWindow", true},
}};

// There is no range check, so kind must be one of the six enumerators.
const KindInfo& info(TargetKind kind) {
    return kinds[static_cast<std::size_t>(kind)];
}

// ASCII only: every byte of a multi-byte UTF-8 character fails each range test, so any non-ASCII
// name is rejected.
constexpr bool is_event_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '/' || c == ':' || c == '_';
}

// reaches[event kind][listener kind]; between two labelled kinds the labels must be equal as well.
// Columns and rows in the order of TargetKind: Any, AnyLabel, App, Window, Webview, WebviewWindow.
constexpr bool reaches[6][6] = {
    /* Any           */ {true, true, true, true, true, true},
    /* AnyLabel      */ {true, true, false, true, true, true},
    /* App           */ {true, false, true, false, false, false},
    /* Window        */ {true, true, false, true, false, true},
    /* Webview       */ {true, true, false, false, true, true},
    /* WebviewWindow */ {true, true, false, true, true, true},
};

} // namespace

bool is_valid_event_name(std::string_view name) {
    return std::ranges::all_of(name, is_event_name_char);
}

std::string_view kind_name(TargetKind kind) {
    return info(kind).name;
}
bool kind_has_label(TargetKind kind) {
    return info(kind).has_label;
}

std::expected<EventTarget, std::string> parse_event_target(const Json& value) {
    if (!value.is_object()) return std::unexpected("invalid type: expected an event target object");
    const auto kind = value.find("kind");
    if (kind == value.end()) return std::unexpected("missing field `kind`");
    if (!kind->is_string()) return std::unexpected("invalid type: `kind` must be a string");
    const auto& name = kind->get_ref<const std::string&>();
    // Kind names compare case-sensitively, so "window" is an unknown variant.
    const auto found = std::ranges::find(kinds, name, &KindInfo::name);
    if (found == kinds.end())
        return std::unexpected("unknown variant `" + name +
                               "`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, "
                               "`WebviewWindow`");
    EventTarget target{found->kind, {}};
    // For a kind without a label, any "label" member is ignored and the label stays empty, so two
    // App targets always compare equal.
    if (found->has_label) {
        const auto label = value.find("label");
        if (label == value.end()) return std::unexpected("missing field `label`");
        if (!label->is_string()) return std::unexpected("invalid type: `label` must be a string");
        target.label = label->get<std::string>();
    }
    return target;
}

Json to_json(const EventTarget& target) {
    Json json = {{"kind", kind_name(target.kind)}};
    // The label is written only for labelled kinds, which matches what parse_event_target reads
    // back.
    if (kind_has_label(target.kind)) json["label"] = target.label;
    return json;
}

// The matrix decides whether the kinds fit, and labels are compared only when both sides carry
// one. Example: event Window{"main"} with listener WebviewWindow{"main"} gives reaches[3][5] true
// and equal labels, so it matches; with listener Webview{"main"}, reaches[3][4] is false.
bool target_matches(const EventTarget& event_target, const EventTarget& listener_target) {
    const auto event_kind = static_cast<std::size_t>(event_target.kind);
    const auto listener_kind = static_cast<std::size_t>(listener_target.kind);
    if (!reaches[event_kind][listener_kind]) return false;
    if (kind_has_label(event_target.kind) && kind_has_label(listener_target.kind))
        return event_target.label == listener_target.label;
    return true;
}

} // namespace frond::events
