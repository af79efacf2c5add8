/*
 * Turns the JSON arguments of the listen, unlisten, emit and emit_to commands into registry
 * changes and the scripts to run in web views. Each command builds an Arguments reader over its
 * object, reads the members in a fixed order and returns the first error it meets, so a call
 * missing several keys reports only the earliest one checked. listen and unlisten change the
 * registry and answer one script for the caller's web view. emit and emit_to only read the
 * registry and answer one delivery script per web view reached, through emit_scripts.
 */
#include "bridge/events/commands.h"

#include "bridge/command_context.h"
#include "bridge/events/scripts.h"

#include <limits>

namespace frond::events {
namespace {

// Reads the command's arguments from its JSON object, producing the bridge's argument errors.
class Arguments {
public:
    // Keeps a view of the command name and a reference to the arguments rather than copies, so the
    // reader must not outlive the Json or the command text it was built from.
    Arguments(std::string_view command, const Json& args) : command_(command), args_(args) {}

    // A missing member and a null member both answer nullptr, so callers treat them alike.
    // Arguments that are not an object fail here for every key, with that key named in the error.
    std::expected<const Json*, std::string> optional(std::string_view key) const {
        if (!args_.is_object())
            return std::unexpected(error(key, "invalid type: command arguments must be an object"));
        const auto found = args_.find(key);
        return found == args_.end() || found->is_null() ? nullptr : &*found;
    }

    std::expected<const Json*, std::string> required(std::string_view key) const {
        auto value = optional(key);
        // The lookup succeeded but found nothing. A type error from optional passes through
        // unchanged.
        if (value && !*value)
            return std::unexpected(error(key, "command " + std::string(command_) +
                                                  " missing required key " + std::string(key)));
        return value;
    }

    // Checks presence, then type, then characters. An empty string passes the character check,
    // because all_of over an empty range is true.
    std::expected<std::string, std::string> event_name(std::string_view key) const {
        auto value = required(key);
        if (!value) return std::unexpected(std::move(value.error()));
        if (!(*value)->is_string())
            return std::unexpected(error(key, "invalid type: expected a string"));
        auto name = (*value)->get<std::string>();
        if (!is_valid_event_name(name))
            return std::unexpected(error(key, invalid_event_name_reason));
        return name;
    }

    // Accepts a JSON integer stored either unsigned or signed, within 0 to 4294967295. Floating
    // values such as 1.0, negative values and 4294967296 all fall through to the error.
    std::expected<std::uint32_t, std::string> u32(std::string_view key) const {
        auto value = required(key);
        if (!value) return std::unexpected(std::move(value.error()));
        const Json& v = **value;
        if (v.is_number_unsigned() &&
            v.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max())
            return static_cast<std::uint32_t>(v.get<std::uint64_t>());
        if (v.is_number_integer() && v.get<std::int64_t>() >= 0 &&
            v.get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max())
            return static_cast<std::uint32_t>(v.get<std::int64_t>());
        return std::unexpected(error(key, "invalid value: expected an unsigned 32-bit number"));
    }

    std::expected<EventTarget, std::string> target(std::string_view key) const {
        auto value = required(key);
        if (!value) return std::unexpected(std::move(value.error()));
        // A plain string becomes AnyLabel with that text. Otherwise the object form is parsed, and
        // its reason is wrapped in the argument error for this key.
        if ((*value)->is_string()) return EventTarget::any_label((*value)->get<std::string>());
        auto target = parse_event_target(**value);
        if (!target) return std::unexpected(error(key, target.error()));
        return target;
    }

    // Never a missing-key error: an absent or null payload is delivered as JSON null.
    std::expected<Json, std::string> payload(std::string_view key) const {
        auto value = optional(key);
        if (!value) return std::unexpected(std::move(value.error()));
        return *value ? **value : Json(nullptr);
    }

private:
    std::string error(std::string_view key, std::string_view reason) const {
        return frond::argument_error(key, command_, reason);
    }

    std::string_view command_;
    const Json& args_;
};

} // namespace

std::expected<Listened, std::string> listen(ListenerRegistry& registry,
                                            std::string_view webview_label, const Json& args) {
    const Arguments arguments("listen", args);
    auto event = arguments.event_name("event");
    if (!event) return std::unexpected(std::move(event.error()));
    auto target = arguments.target("target");
    if (!target) return std::unexpected(std::move(target.error()));
    auto handler = arguments.u32("handler");
    if (!handler) return std::unexpected(std::move(handler.error()));

    // The registry entry is added only after event, target and handler are all valid, so a bad
    // handler leaves no listener behind.
    const EventId id = registry.add(std::string(webview_label), *event, *target);
    return Listened{id, {std::string(webview_label), listen_script(*event, id, *target, *handler)}};
}

std::expected<ScriptRun, std::string> unlisten(ListenerRegistry& registry,
                                               std::string_view webview_label, const Json& args) {
    const Arguments arguments("unlisten", args);
    auto event = arguments.event_name("event");
    if (!event) return std::unexpected(std::move(event.error()));
    auto id = arguments.u32("eventId");
    if (!id) return std::unexpected(std::move(id.error()));

    (void)registry.remove(webview_label, *event, *id);
    return ScriptRun{std::string(webview_label), unlisten_script(*event, *id)};
}

std::expected<std::vector<ScriptRun>, std::string> emit(const ListenerRegistry& registry,
                                                        const Json& args) {
    const Arguments arguments("emit", args);
    auto event = arguments.event_name("event");
    if (!event) return std::unexpected(std::move(event.error()));
    auto payload = arguments.payload("payload");
    if (!payload) return std::unexpected(std::move(payload.error()));
    // No target is passed, so every listener of the event is reached, whatever target it
    // registered with. An event without listeners answers an empty vector.
    return emit_scripts(registry, *event, *payload);
}

std::expected<std::vector<ScriptRun>, std::string> emit_to(const ListenerRegistry& registry,
                                                           const Json& args) {
    const Arguments arguments("emit_to", args);
    // Here the target is checked before the event, unlike listen.
    auto target = arguments.target("target");
    if (!target) return std::unexpected(std::move(target.error()));
    auto event = arguments.event_name("event");
    if (!event) return std::unexpected(std::move(event.error()));
    auto payload = arguments.payload("payload");
    if (!payload) return std::unexpected(std::move(payload.error()));
    return emit_scripts(registry, *event, *payload, *target);
}

std::vector<ScriptRun> emit_scripts(const ListenerRegistry& registry, std::string_view event,
                                    const Json& payload, const std::optional<EventTarget>& target) {
    std::vector<ScriptRun> runs;
    // One ScriptRun per Delivery, so the ids of one web view share a single script, in
    // registration order.
    for (const auto& delivery : registry.deliveries(event, target))
        runs.push_back({delivery.webview_label, emit_script(event, payload, delivery.ids)});
    return runs;
}

} // namespace frond::events
