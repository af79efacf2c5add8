/*
 * Tests the webview message transport: parsing a page's JSON message and its relay envelope,
 * choosing how an answer goes back to the page, and rendering that choice as a script or JSON. The
 * reply choice is checked against size thresholds. JSON values of 8192 serialised bytes or more,
 * and raw byte answers of 1024 bytes or more, are parked in the channel store and fetched later.
 * The final test sends such a fetch through the BridgeTest fixture's router, so the store written
 * by make_page_reply is the same one the fetch command reads.
 */
#include "bridge/message.h"
#include "bridge/names.h"
#include "bridge_fixture.h"

namespace frond::testing {
namespace {

using bridge::FetchFromChannel;
using bridge::MessageCall;
using bridge::RunCallback;
using bridge::RunCallbackWithBuffer;

// A JSON array holding one string, serialised to exactly `size` bytes.
Json json_of_size(std::size_t size) {
    // The four extra bytes are the brackets and quotes around the string, so a size of 8191 gives
    // 8187 'x' characters and dumps to `["x…x"]` of 8191 bytes.
    return Json::array({std::string(size - 4, 'x')});
}

// The callback id 7 and error id 8 set here are the ids the threshold test expects back in
// successful and failed replies.
MessageCall message_for(std::string command = "plugin:app|name", bool blocked = false) {
    MessageCall m;
    m.call.command = std::move(command);
    m.call.callback = 7;
    m.call.error = 8;
    m.custom_protocol_blocked = blocked;
    return m;
}

TEST(MessageTransport, ParsesAMessage) {
    const auto parsed = bridge::parse_message(
        R"({"cmd":"plugin:app|name","callback":1,"error":4294967295,"payload":{"a":[1]},
            "options":{"headers":{"X-One":"1"},"customProtocolIpcBlocked":true},
            "__FROND_INVOKE_KEY__":"k"})",
        "https://vorlan.app/");
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->call.command, "plugin:app|name");
    EXPECT_EQ(parsed->call.callback, 1u);
    // 4294967295 is the largest unsigned 32-bit value, so the upper edge of the id range is
    // accepted.
    EXPECT_EQ(parsed->call.error, 4294967295u);
    EXPECT_EQ(parsed->call.invoke_key, "k");
    EXPECT_EQ(parsed->call.caller_url, "https://vorlan.app/");
    EXPECT_EQ(parsed->call.headers.at("X-One"), "1");
    EXPECT_EQ(std::get<Json>(parsed->call.payload), Json({{"a", {1}}}));
    EXPECT_TRUE(parsed->custom_protocol_blocked);

    // Only cmd, callback, error and the invoke key are required, and without options the blocked
    // flag defaults to false.
    const auto minimal = bridge::parse_message(
        R"({"cmd":"x","callback":1,"error":2,"__FROND_INVOKE_KEY__":"k"})", "u");
    ASSERT_TRUE(minimal);
    EXPECT_FALSE(minimal->custom_protocol_blocked);
}

TEST(MessageTransport, MalformedMessagesGiveTheirErrorText) {
    // Each pair is an input and the expected start of the error text; starts_with lets the parse
    // error carry the parser's own details. 4294967296 is 2^32, one past the accepted range, and a
    // quoted "1" fails even though it is numeric.
    const std::pair<const char*, const char*> cases[] = {
        {"{", "[json.exception.parse_error"},
        {"[]", "the message must be an object"},
        {R"({"callback":1,"error":2,"__FROND_INVOKE_KEY__":"k"})", "missing field `cmd`"},
        {R"({"cmd":1,"callback":1,"error":2,"__FROND_INVOKE_KEY__":"k"})",
         "field `cmd` must be a string"},
        {R"({"cmd":"x","error":2,"__FROND_INVOKE_KEY__":"k"})", "missing field `callback`"},
        {R"({"cmd":"x","callback":"1","error":2,"__FROND_INVOKE_KEY__":"k"})",
         "field `callback` must be an unsigned 32-bit integer"},
        {R"({"cmd":"x","callback":1,"error":4294967296,"__FROND_INVOKE_KEY__":"k"})",
         "field `error` must be an unsigned 32-bit integer"},
        {R"({"cmd":"x","callback":1,"error":2})", "missing field `__FROND_INVOKE_KEY__`"},
        {R"({"cmd":"x","callback":1,"error":2,"__FROND_INVOKE_KEY__":"k","options":{"headers":{"a":1}}})",
         "header `a` must be a string"},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        const auto parsed = bridge::parse_message(text, "u");
        ASSERT_FALSE(parsed);
        EXPECT_TRUE(parsed.error().starts_with(error)) << parsed.error();
    }
    // The text is embedded as a JavaScript string literal, so its inner quotes come back escaped.
    EXPECT_EQ(bridge::console_error_script("bad \"x\""), R"(console.error("bad \"x\""))");
}

TEST(MessageTransport, Envelope) {
    const auto e = bridge::parse_envelope(R"({"url":"https://vorlan.app/a","message":"{}"})");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->url, "https://vorlan.app/a");
    EXPECT_EQ(e->message, "{}");
    // An envelope needs a url, and it must be a string; either fault makes parse_envelope fail.
    EXPECT_FALSE(bridge::parse_envelope(R"({"message":"{}"})"));
    EXPECT_FALSE(bridge::parse_envelope(R"({"url":1,"message":"{}"})"));
}

TEST(MessageTransport, ChannelThresholds) {
    bridge::ChannelStore channels;
    // Builds a reply for a successful JSON answer of exactly `size` serialised bytes, with the
    // same store shared across calls.
    const auto json = [&](std::size_t size, bool blocked = false,
                          std::string command = "plugin:app|name") {
        return bridge::make_page_reply(Answer::success(json_of_size(size)),
                                       message_for(std::move(command), blocked), channels);
    };
    // Guards the helper, so that the 8191/8192 boundary below is exact.
    ASSERT_EQ(json_of_size(8191).dump().size(), 8191u);
    // 8191 bytes are pasted into the callback, while 8192 bytes, the first size at the threshold,
    // go to the channel.
    EXPECT_TRUE(std::holds_alternative<RunCallback>(json(8191)));
    const auto big = json(8192);
    ASSERT_TRUE(std::holds_alternative<FetchFromChannel>(big));
    // The fetch reply keeps the page's callback id (7 from message_for), and data_id is the key
    // under which the value was stored.
    EXPECT_EQ(std::get<FetchFromChannel>(big).id, 7u);
    EXPECT_EQ(channels.size(), 1u);
    // take hands back the stored value unchanged; the final size check shows that it also removes
    // the entry.
    EXPECT_EQ(std::get<Json>(*channels.take(std::get<FetchFromChannel>(big).data_id)),
              json_of_size(8192));
    // Blocked pages and the fetch command itself get the value pasted.
    EXPECT_TRUE(std::holds_alternative<RunCallback>(json(9000, true)));
    EXPECT_TRUE(std::holds_alternative<RunCallback>(
        json(9000, false, std::string(bridge::channel_fetch_command))));
    // Scalars never go through the channel.
    const auto long_text = bridge::make_page_reply(Answer::success(Json(std::string(10000, 'y'))),
                                                   message_for(), channels);
    EXPECT_TRUE(std::holds_alternative<RunCallback>(long_text));

    // Raw byte answers use a lower threshold than JSON: 1023 bytes become an inline buffer and
    // 1024 go to the channel.
    const auto raw = [&](std::size_t size, bool blocked = false) {
        return bridge::make_page_reply(Answer::success(Bytes(size, 9)),
                                       message_for("plugin:image|rgba", blocked), channels);
    };
    EXPECT_TRUE(std::holds_alternative<RunCallbackWithBuffer>(raw(1023)));
    const auto raw_big = raw(1024);
    ASSERT_TRUE(std::holds_alternative<FetchFromChannel>(raw_big));
    EXPECT_EQ(std::get<Bytes>(*channels.take(std::get<FetchFromChannel>(raw_big).data_id)),
              Bytes(1024, 9));
    // With the custom protocol blocked, raw bytes cannot be sent as a buffer, so they arrive as a
    // JSON value with one element per byte, here 2000.
    const auto raw_blocked = raw(2000, true);
    ASSERT_TRUE(std::holds_alternative<RunCallback>(raw_blocked));
    EXPECT_EQ(std::get<RunCallback>(raw_blocked).value.size(), 2000u);
    // Both channel entries were taken back, and the blocked, fetch-command, scalar and small
    // replies stored nothing, so the store ends empty.
    EXPECT_EQ(channels.size(), 0u);

    // Failures go to the error id.
    const auto failed = bridge::make_page_reply(Answer::failure("no"), message_for(), channels);
    ASSERT_TRUE(std::holds_alternative<RunCallback>(failed));
    // A failed answer is sent to the error id (8), not the callback id.
    EXPECT_EQ(std::get<RunCallback>(failed).id, 8u);
}

TEST(MessageTransport, ReplyScripts) {
    EXPECT_EQ(bridge::reply_script(RunCallback{7, Json{{"a", "\xE2\x80\xA8"}}}),
              R"(window.__FROND_BRIDGE__.runCallback(7, {"a":"\u2028"}))");
    EXPECT_EQ(bridge::reply_script(RunCallbackWithBuffer{7, {1, 2}}),
              "window.__FROND_BRIDGE__.runCallback(7, new Uint8Array([1,2]).buffer)");
    // A channel reply makes the page invoke the fetch command with the stored id in the
    // Frond-Channel-Id header, then pass the result to the callback; a failed fetch is only logged
    // to the console.
    EXPECT_EQ(bridge::reply_script(FetchFromChannel{7, "99"}),
              R"(window.__FROND_BRIDGE__.invoke("plugin:__frond_channel__|fetch", null, )"
              R"({headers: {"Frond-Channel-Id": "99"}}).then((r) => )"
              R"(window.__FROND_BRIDGE__.runCallback(7, r)).catch((e) => console.error(e)))");
    // reply_json writes the keys in alphabetical order, and kind tells fetch replies from value
    // replies.
    EXPECT_EQ(bridge::reply_json(FetchFromChannel{7, "99"}),
              R"({"channel":"99","id":7,"kind":"fetch"})");
    EXPECT_EQ(bridge::reply_json(RunCallback{3, nullptr}),
              R"({"id":3,"kind":"value","value":null})");
}

// The large answer goes into the store, and the page's fetch through the common path gets it.
TEST_F(BridgeTest, LargeAnswerRoundTripThroughTheFetchCommand) {
    // 20000 bytes is far above the 8192 threshold, so the reply is always a FetchFromChannel and
    // the std::get below cannot throw.
    const Json big = json_of_size(20000);
    const auto reply =
        bridge::make_page_reply(Answer::success(big), message_for(), router.channels());
    const auto& fetch = std::get<FetchFromChannel>(reply);
    // The fetch is an ordinary call through the router, with the id taken from the reply's
    // data_id, and it returns the original value.
    Call call = make_call(std::string(bridge::channel_fetch_command), Json(nullptr));
    call.headers = {{"Frond-Channel-Id", fetch.data_id}};
    EXPECT_EQ(value_of(*run(call)), big);
}

} // namespace
} // namespace frond::testing
