/*
 * Turns message-transport text into a MessageCall and turns an Answer back into what the page
 * runs. A relay envelope is opened by parse_envelope. parse_message reads its message text into a
 * Call and attaches the envelope's url as the caller. After the command runs, make_page_reply
 * picks one of three deliveries and may store large data in the ChannelStore. reply_script renders
 * that delivery as a page script, and reply_json renders it as JSON for the relay.
 */
#include "bridge/message.h"

#include "bridge/names.h"
#include "bridge/text.h"

namespace frond::bridge {
namespace {

std::string bridge_ref() {
    return "window." + std::string(bridge_object);
}

Json bytes_as_array(const Bytes& bytes) {
    Json array = Json::array();
    for (const auto b : bytes)
        array.push_back(b);
    return array;
}

// Accepts only JSON unsigned integers up to 0xFFFFFFFF. For example, -1 is not unsigned and
// 4294967296 is too large, so both give the error text.
std::expected<std::uint32_t, std::string> id_field(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return std::unexpected(std::string("missing field `") + key + "`");
    if (!it->is_number_unsigned() || it->get<std::uint64_t>() > 0xFFFF'FFFFu)
        return std::unexpected(std::string("field `") + key +
                               "` must be an unsigned 32-bit integer");
    return it->get<std::uint32_t>();
}

} // namespace

std::expected<Envelope, std::string> parse_envelope(std::string_view text) {
    Json envelope;
    try {
        envelope = Json::parse(text);
    } catch (const Json::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
    // Both fields must be present and be strings. Any other members of the envelope are ignored.
    if (!envelope.is_object() || !envelope.contains("url") || !envelope["url"].is_string() ||
        !envelope.contains("message") || !envelope["message"].is_string())
        return std::unexpected(std::string("malformed relay envelope"));
    return Envelope{envelope["url"].get<std::string>(), envelope["message"].get<std::string>()};
}

std::expected<MessageCall, std::string> parse_message(std::string_view text,
                                                      std::string caller_url) {
    Json object;
    try {
        object = Json::parse(text);
    } catch (const Json::exception& e) {
        return std::unexpected(std::string(e.what()));
    }
    if (!object.is_object()) return std::unexpected(std::string("the message must be an object"));

    MessageCall out;
    Call& call = out.call;
    const auto cmd = object.find("cmd");
    // The checks run in a fixed order: cmd, callback, error, the invoke key field. The first
    // missing or mistyped field decides the error text.
    if (cmd == object.end()) return std::unexpected(std::string("missing field `cmd`"));
    if (!cmd->is_string()) return std::unexpected(std::string("field `cmd` must be a string"));
    call.command = cmd->get<std::string>();

    auto callback = id_field(object, "callback");
    if (!callback) return std::unexpected(callback.error());
    auto error = id_field(object, "error");
    if (!error) return std::unexpected(error.error());
    call.callback = *callback;
    call.error = *error;

    const std::string key_field(invoke_key_field);
    const auto key = object.find(key_field);
    if (key == object.end()) return std::unexpected("missing field `" + key_field + "`");
    if (!key->is_string()) return std::unexpected("field `" + key_field + "` must be a string");
    call.invoke_key = key->get<std::string>();

    const auto payload = object.find("payload");
    // An absent payload becomes an empty object, while an explicit null is kept as null.
    call.payload = payload == object.end() ? Json::object() : *payload;

    // A null options value, or a null headers or customProtocolIpcBlocked value, counts the same
    // as an absent one.
    if (const auto options = object.find("options");
        options != object.end() && !options->is_null()) {
        if (!options->is_object())
            return std::unexpected(std::string("field `options` must be an object"));
        if (const auto headers = options->find("headers");
            headers != options->end() && !headers->is_null()) {
            if (!headers->is_object())
                return std::unexpected(std::string("field `options.headers` must be an object"));
            for (const auto& [name, value] : headers->items()) {
                if (!value.is_string())
                    return std::unexpected("header `" + name + "` must be a string");
                // Replaces any earlier value stored under the same name in call.headers.
                call.headers.insert_or_assign(name, value.get<std::string>());
            }
        }
        if (const auto blocked = options->find("customProtocolIpcBlocked");
            blocked != options->end() && !blocked->is_null()) {
            if (!blocked->is_boolean())
                return std::unexpected(
                    std::string("field `options.customProtocolIpcBlocked` must be a boolean"));
            out.custom_protocol_blocked = blocked->get<bool>();
        }
    }
    // The caller url always comes from the envelope argument, never from the message text itself.
    call.caller_url = std::move(caller_url);
    return out;
}

PageReply make_page_reply(const Answer& answer, const MessageCall& message,
                          ChannelStore& channels) {
    const Call& call = message.call;
    // On failure, a Json error value is passed through. Any other variant goes to the error
    // callback as JSON null.
    if (!answer.ok) {
        const Json* error = std::get_if<Json>(&answer.value);
        return RunCallback{call.error, error ? *error : Json()};
    }
    // The channel is not used when the page blocks the custom protocol. It is also not used for
    // the channel fetch command itself, so a fetched answer is never sent back through another
    // channel entry.
    const bool channel = !message.custom_protocol_blocked && call.command != channel_fetch_command;

    if (const auto* bytes = std::get_if<Bytes>(&answer.value)) {
        if (!channel) return RunCallback{call.callback, bytes_as_array(*bytes)};
        // Byte answers under 1024 bytes are pasted as a buffer. At 1024 or more they go to the
        // channel, so 1023 bytes are pasted and 1024 are fetched.
        if (bytes->size() < max_direct_bytes) return RunCallbackWithBuffer{call.callback, *bytes};
        return FetchFromChannel{call.callback, channels.put(*bytes)};
    }

    const Json& value = std::get<Json>(answer.value);
    // The channel carries structured answers (objects and arrays); scalars are always pasted.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    const bool structured = !text.empty() && (text.front() == '{' || text.front() == '[');
    // A 10000-character string is still pasted because it is a scalar. An array whose dump reaches
    // 8192 characters goes through the channel.
    if (!channel || !structured || text.size() < max_direct_json)
        return RunCallback{call.callback, value};
    return FetchFromChannel{call.callback, channels.put(value)};
}

std::string reply_script(const PageReply& reply) {
    const std::string bridge = bridge_ref();
    if (const auto* run = std::get_if<RunCallback>(&reply))
        return bridge + ".runCallback(" + std::to_string(run->id) + ", " + script_json(run->value) +
               ")";
    if (const auto* buffer = std::get_if<RunCallbackWithBuffer>(&reply))
        return bridge + ".runCallback(" + std::to_string(buffer->id) + ", new Uint8Array(" +
               script_json(bytes_as_array(buffer->bytes)) + ").buffer)";
    const auto& fetch = std::get<FetchFromChannel>(reply);
    // The page invokes the channel fetch command with the channel id in a header, then passes the
    // result to runCallback. Any rejection is only logged to the console.
    return bridge + ".invoke(" + script_json(std::string(channel_fetch_command)) +
           ", null, {headers: {" + script_json(std::string(channel_id_header)) + ": " +
           script_json(fetch.data_id) + "}}).then((r) => " + bridge + ".runCallback(" +
           std::to_string(fetch.id) + ", r)).catch((e) => console.error(e))";
}

// Each reply is tagged with a kind (value, buffer or fetch) so the relay can apply it in the page
// world.
std::string reply_json(const PageReply& reply) {
    Json out;
    if (const auto* run = std::get_if<RunCallback>(&reply)) {
        out = {{"kind", "value"}, {"id", run->id}, {"value", run->value}};
    } else if (const auto* buffer = std::get_if<RunCallbackWithBuffer>(&reply)) {
        out = {{"kind", "buffer"}, {"id", buffer->id}, {"bytes", bytes_as_array(buffer->bytes)}};
    } else {
        const auto& fetch = std::get<FetchFromChannel>(reply);
        out = {{"kind", "fetch"}, {"id", fetch.id}, {"channel", fetch.data_id}};
    }
    return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string console_error_script(std::string_view text) {
    // The text goes through script_json, so it reaches the page as a JSON string literal and not
    // as code.
    return "console.error(" + script_json(Json(std::string(text))) + ")";
}

std::string console_error_reply_json(std::string_view text) {
    return Json{{"kind", "console-error"}, {"text", std::string(text)}}.dump(
        -1, ' ', false, Json::error_handler_t::replace);
}

} // namespace frond::bridge
