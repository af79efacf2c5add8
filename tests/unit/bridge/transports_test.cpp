/*
 * Tests the two transports end to end through the fixture's router. serve_request takes an HTTP
 * request and answers with an HTTP response. serve_message takes a relay envelope and answers with
 * a reply string, either a script or JSON. The returned Outcome tells a call still being handled
 * (Dispatched) from one answered at once (Answered) or dropped unanswered (Dropped). Replies are
 * caught by Once, whose future lets the test wait for an answer that may come from another thread.
 */
#include "bridge/transports.h"
#include "bridge_fixture.h"

namespace frond::testing {
namespace {

using Transports = BridgeTest;

// Keeps the first value in the promise and counts every call, so a second delivery never throws
// and can still be detected.
template <class T> struct Once {
    std::promise<T> promise;
    std::atomic<int> calls = 0;
    void operator()(T value) {
        if (calls++ == 0) promise.set_value(std::move(value));
    }
};

// A valid request for the given path; only the invoke key varies, and the body is an empty JSON
// object.
bridge::HttpRequest request_for(std::string path, std::string key = test_key) {
    bridge::HttpRequest r;
    r.method = "POST";
    r.path = std::move(path);
    r.headers = {{"Content-Type", "application/json"},
                 {"Frond-Callback", "1"},
                 {"Frond-Error", "2"},
                 {"Frond-Invoke-Key", std::move(key)},
                 {"Origin", "https://vorlan.app"}};
    r.body = {'{', '}'};
    return r;
}

TEST_F(Transports, RequestRoundTrip) {
    // Held by shared_ptr so that each copy of the callback keeps the same Once alive for as long
    // as the transport holds it.
    auto once = std::make_shared<Once<bridge::HttpResponse>>();
    auto outcome = bridge::serve_request(router, request_for("/plugin%3Aapp%7Cname"),
                                         bridge::WebviewPresence::Alive, "main", "main",
                                         [once](bridge::HttpResponse r) { (*once)(std::move(r)); });
    // Dispatched means the command runs and answers later, so the test waits on the future.
    EXPECT_EQ(outcome, bridge::Outcome::Dispatched);
    const auto response = once->promise.get_future().get();
    EXPECT_EQ(response.body_text(), "\"Vorlan\"");
    EXPECT_EQ(bridge::find_header(response.headers, "Frond-Response"), "ok");

    // Refused at once; dropped never answered.
    auto refused = std::make_shared<Once<bridge::HttpResponse>>();
    outcome = bridge::serve_request(
        router, request_for("/plugin%3Awindow%7Cset_title"), bridge::WebviewPresence::Alive, "main",
        "main", [refused](bridge::HttpResponse r) { (*refused)(std::move(r)); });
    // An ACL refusal is answered before handle returns, and the body is the error text as a JSON
    // string.
    EXPECT_EQ(outcome, bridge::Outcome::Answered);
    EXPECT_EQ(refused->promise.get_future().get().body_text(),
              "\"Command plugin:window|set_title not allowed by ACL\"");
    bool answered = false;
    outcome = bridge::serve_request(router, request_for("/plugin%3Aapp%7Cname", "nope"),
                                    bridge::WebviewPresence::Alive, "main", "main",
                                    [&](bridge::HttpResponse) { answered = true; });
    // A wrong key is dropped: no response is ever sent, so the page's request gets no answer.
    EXPECT_EQ(outcome, bridge::Outcome::Dropped);
    EXPECT_FALSE(answered);
}

TEST_F(Transports, MessageRoundTripUsesTheRelaysUrl) {
    // The message travels as a JSON string inside the envelope, and the envelope's url names the
    // calling frame.
    const auto envelope = [](std::string url, std::string cmd) {
        const Json message{{"cmd", cmd},
                           {"callback", 5},
                           {"error", 6},
                           {"payload", Json::object()},
                           {"options", {{"customProtocolIpcBlocked", true}}},
                           {"__FROND_INVOKE_KEY__", test_key}};
        return Json{{"url", url}, {"message", message.dump()}}.dump();
    };
    auto ok = std::make_shared<Once<std::string>>();
    bridge::serve_message(router, envelope("https://vorlan.app/x", "plugin:app|name"), "main",
                          "main", bridge::ReplyStyle::Script,
                          [ok](std::string s) { (*ok)(std::move(s)); });
    // Script style wraps the value in a runCallback call for callback id 5.
    EXPECT_EQ(ok->promise.get_future().get(),
              R"(window.__FROND_BRIDGE__.runCallback(5, "Vorlan"))");

    // The same call from a frame of another origin is refused: the url decides, not the message.
    auto refused = std::make_shared<Once<std::string>>();
    // ReplyJson style sends the refusal to error id 6 as a "value" reply, because the envelope's
    // url has no grant.
    bridge::serve_message(router, envelope("https://evil.example/", "plugin:app|name"), "main",
                          "main", bridge::ReplyStyle::ReplyJson,
                          [refused](std::string s) { (*refused)(std::move(s)); });
    EXPECT_EQ(refused->promise.get_future().get(),
              R"({"id":6,"kind":"value","value":"Command plugin:app|name not allowed by ACL"})");

    std::string error;
    EXPECT_EQ(bridge::serve_message(router, R"({"url":"https://vorlan.app/","message":"{"})",
                                    "main", "main", bridge::ReplyStyle::Script,
                                    [&](std::string s) { error = s; }),
              bridge::Outcome::Answered);
    // An unparsable message is answered at once with a console.error script carrying the parser's
    // text.
    EXPECT_TRUE(error.starts_with("console.error(\"[json.exception.parse_error")) << error;
}

} // namespace
} // namespace frond::testing
