/*
 * Builds the view a handler has of its call. The constructor splits the full command name once,
 * header searches the call's headers case-insensitively, and the argument getters read payload
 * object members and turn each failure into the shared argument error text. optional_json is the
 * base: arg_json adds the missing-key error, and type_reason trims the library's exception text
 * for the conversion errors built in the header.
 */
#include "bridge/command_context.h"

#include "bridge/command_name.h"
#include "bridge/text.h"

namespace frond {

std::string argument_error(std::string_view key, std::string_view command,
                           std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(reason);
}

// call_ is kept as a reference, so the context must not outlive its Call.
CommandContext::CommandContext(const Call& call, GrantList grants, AppHandle* app,
                               ResourceTable& resources)
    : call_(call), grants_(grants), app_(app), resources_(resources) {
    // For "plugin:window|title", plugin is "window" and command is "title". For an own command
    // "greet", plugin is empty and command is "greet".
    const auto name = bridge::split_command_name(call.command);
    plugin_ = std::string(name.plugin);
    command_ = std::string(name.command);
}

std::optional<std::string> CommandContext::header(std::string_view name) const {
    // With duplicate names, the first matching header wins.
    for (const auto& [key, value] : call_.headers)
        if (bridge::iequals(key, name)) return value;
    return std::nullopt;
}

std::expected<std::optional<Json>, std::string>
CommandContext::optional_json(std::string_view key) const {
    const Json* object = std::get_if<Json>(&call_.payload);
    if (object == nullptr)
        return std::unexpected(argument_error(key, command_,
                                              "command " + command_ + " expected a value for key " +
                                                  std::string(key) +
                                                  " but the IPC call used a bytes payload"));
    // A JSON payload that is not an object (an array or a number, say) counts as having no keys,
    // so arg_json then reports the key as missing.
    if (!object->is_object()) return std::optional<Json>{};
    const auto it = object->find(key);
    if (it == object->end() || it->is_null()) return std::optional<Json>{};
    return std::optional<Json>(*it);
}

std::expected<Json, std::string> CommandContext::arg_json(std::string_view key) const {
    auto value = optional_json(key);
    if (!value) return std::unexpected(value.error());
    if (!*value)
        return std::unexpected(argument_error(
            key, command_, "command " + command_ + " missing required key " + std::string(key)));
    return std::move(**value);
}

// For example, "[json.exception.type_error.302] type must be string, but is number" becomes
// "invalid type: type must be string, but is number". Text without that prefix is kept whole.
std::string CommandContext::type_reason(std::string_view what) {
    // nlohmann's texts start with "[json.exception.type_error.302] "; keep the readable part.
    if (const auto end = what.find("] ");
        what.starts_with("[json.exception.") && end != std::string_view::npos)
        what.remove_prefix(end + 2);
    return "invalid type: " + std::string(what);
}

} // namespace frond
