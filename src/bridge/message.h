#pragma once
// The message transport: a call posted as text through window.ipc.postMessage, and the answer
// delivered back by running a script in the page.
//
// Sender: the page world cannot reach the script message handler; a relay script in the named
// script world "frond" posts on behalf of its own frame, wrapping the text in an envelope
// {"url": <the frame's location.href>, "message": <text>}. The url is therefore the sending
// document's real address (see scripts/ipc_relay.js).

#include "bridge/channel.h"
#include "shell/call.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace frond::bridge {

// Below these sizes an answer is pasted into the script; at or above, it goes through the channel.
inline constexpr std::size_t max_direct_json = 8192;
inline constexpr std::size_t max_direct_bytes = 1024;

struct Envelope {
    std::string url;     // the sending frame's location.href
    std::string message; // the text the page passed to window.ipc.postMessage
};

[[nodiscard]] std::expected<Envelope, std::string> parse_envelope(std::string_view text);

struct MessageCall {
    Call call;
    bool custom_protocol_blocked = false; // options.customProtocolIpcBlocked
};

// Text -> call fields. The error is the text to show with console.error (see console_error).
[[nodiscard]] std::expected<MessageCall, std::string> parse_message(std::string_view text,
                                                                    std::string caller_url);

// How an answer reaches the page.
struct RunCallback { // runCallback(id, value)
    std::uint32_t id;
    Json value;
};
struct RunCallbackWithBuffer { // runCallback(id, new Uint8Array([...]).buffer)
    std::uint32_t id;
    Bytes bytes;
};
struct FetchFromChannel { // invoke the channel data fetch command, then runCallback(id, answer)
    std::uint32_t id;
    std::string data_id;
};
using PageReply = std::variant<RunCallback, RunCallbackWithBuffer, FetchFromChannel>;

// Chooses the delivery for `answer` to `call`; large data is put into `channels`.
[[nodiscard]] PageReply make_page_reply(const Answer& answer, const MessageCall& call,
                                        ChannelStore& channels);

// The script to evaluate in the sending document (top document: evaluate_javascript).
[[nodiscard]] std::string reply_script(const PageReply& reply);

// The same reply as JSON text, for a message handler that answers through the relay's reply
// (script message with reply): the relay hands it to the page world, which applies it.
[[nodiscard]] std::string reply_json(const PageReply& reply);

// console.error(<text as a JSON string>): the answer to a message that does not parse.
[[nodiscard]] std::string console_error_script(std::string_view text);
// The same as a reply text for the relay (see reply_json).
[[nodiscard]] std::string console_error_reply_json(std::string_view text);

} // namespace frond::bridge
