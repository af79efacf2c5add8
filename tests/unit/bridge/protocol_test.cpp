/*
 * Tests the custom protocol transport: turning an HTTP request into a call, and an answer into an
 * HTTP response. Requests are built from one valid baseline, and the helpers each remove or
 * replace a single header or the body, so every case breaks just one rule. Malformed requests come
 * back as the error side of parse_request, holding a ready response. The tests check the status,
 * the exact text, and the CORS headers that each response carries. The remaining tests cover
 * OPTIONS, a webview that is gone, header-name case, content types, percent-decoding of the
 * command path, and responses for success, raw bytes and failure.
 */
#include "bridge/protocol.h"

#include <gtest/gtest.h>

namespace frond::bridge {
namespace {

// Valid baseline: a POST whose percent-encoded path decodes to plugin:window|title, with ids 12
// and 13 and a JSON body.
HttpRequest good_request() {
    HttpRequest r;
    r.method = "POST";
    r.path = "/plugin%3Awindow%7Ctitle";
    r.headers = {{"Content-Type", "application/json"},
                 {"Frond-Callback", "12"},
                 {"Frond-Error", "13"},
                 {"Frond-Invoke-Key", "key"},
                 {"Origin", "https://vorlan.app"}};
    const std::string body = R"({"label":"main"})";
    r.body.assign(body.begin(), body.end());
    return r;
}

// Removes every header whose name matches exactly, case included, so the lower-case names in later
// tests are unaffected.
HttpRequest without(std::string_view header) {
    HttpRequest r = good_request();
    std::erase_if(r.headers, [&](const auto& h) { return h.first == header; });
    return r;
}

// Removing first means the request ends up with one copy of the header, carrying the new value.
HttpRequest with(std::string_view header, std::string value) {
    HttpRequest r = without(header);
    r.headers.emplace_back(std::string(header), std::move(value));
    return r;
}

// Replaces both the Content-Type and the body, so type and content can be mismatched on purpose.
HttpRequest with_body(std::string type, std::string body) {
    HttpRequest r = with("Content-Type", std::move(type));
    r.body.assign(body.begin(), body.end());
    return r;
}

// The "<absent>" text makes a missing header fail any equality check against an expected value.
std::string header_of(const HttpResponse& r, std::string_view name) {
    return std::string(find_header(r.headers, name).value_or("<absent>"));
}

struct Malformed {
    const char* name;
    HttpRequest request;
    int status;
    // Two kinds of check: most texts must match exactly, but the JSON parser's message is only
    // checked by its prefix.
    std::string text; // exact body, or the prefix when `prefix`
    bool prefix = false;
};

TEST(Protocol, MalformedRequestsAreAnsweredWithTheirTexts) {
    HttpRequest put = good_request();
    put.method = "PUT";
    HttpRequest get = good_request();
    get.method = "GET";
    // Only the method cases answer 405, and every other fault answers 500. Ids must be plain
    // decimal and fit in 32 bits, so negative, empty, fractional and 2^32 values all fail. An
    // Origin of "null" counts as not a URL, and a Content-Type with no slash is unknown, not
    // unimplemented.
    const Malformed cases[] = {
        {"put", put, 405, "only POST and OPTIONS are allowed"},
        {"get", get, 405, "only POST and OPTIONS are allowed"},
        {"no key", without("Frond-Invoke-Key"), 500, "missing Frond-Invoke-Key header"},
        {"key not text", with("Frond-Invoke-Key", "k\x01y"), 500,
         "Frond-Invoke-Key header value must be a string"},
        {"no origin", without("Origin"), 500, "missing Origin header"},
        {"origin not text", with("Origin", "https://vorlan.app/\xC3\xA9"), 500,
         "Origin header value must be a string"},
        {"origin not url", with("Origin", "not a url"), 500, "Origin header is not a valid URL"},
        {"origin null", with("Origin", "null"), 500, "Origin header is not a valid URL"},
        {"no callback", without("Frond-Callback"), 500, "missing Frond-Callback header"},
        {"no error", without("Frond-Error"), 500, "missing Frond-Error header"},
        {"callback word", with("Frond-Callback", "twelve"), 500,
         "Frond-Callback header value must be a numeric string"},
        {"callback negative", with("Frond-Callback", "-1"), 500,
         "Frond-Callback header value must be a numeric string"},
        {"callback too big", with("Frond-Callback", "4294967296"), 500,
         "Frond-Callback header value must be a numeric string"},
        {"callback empty", with("Frond-Callback", ""), 500,
         "Frond-Callback header value must be a numeric string"},
        {"error float", with("Frond-Error", "1.5"), 500,
         "Frond-Error header value must be a numeric string"},
        {"bad json", with_body("application/json", "{\"a\":"), 500, "[json.exception.parse_error",
         true},
        {"text type", with_body("text/plain", "hi"), 500,
         "content type text/plain is not implemented"},
        {"form type", with_body("application/x-www-form-urlencoded", "a=b"), 500,
         "content type application/x-www-form-urlencoded is not implemented"},
        {"unparsable type", with_body("json", "{}"), 500, "unknown content type"},
        {"empty type", with_body("", "{}"), 500, "unknown content type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Alive lets the webview check pass, so each case reaches the header or body check it
        // targets.
        const auto result = parse_request(c.request, WebviewPresence::Alive);
        ASSERT_FALSE(result);
        const HttpResponse& r = result.error();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.content_type, "text/plain");
        if (c.prefix)
            EXPECT_TRUE(r.body_text().starts_with(c.text)) << r.body_text();
        else
            EXPECT_EQ(r.body_text(), c.text);
        // Error responses carry the same CORS headers as successes, so the page can read the text
        // and the Frond-Response header.
        EXPECT_EQ(header_of(r, "Access-Control-Allow-Origin"), "*");
        EXPECT_EQ(header_of(r, "Access-Control-Expose-Headers"), "Frond-Response");
        EXPECT_EQ(header_of(r, "Content-Type"), "text/plain");
    }
}

TEST(Protocol, OptionsAndGoneWebview) {
    HttpRequest options = without("Frond-Invoke-Key");
    options.method = "OPTIONS";
    // OPTIONS is answered 200 with an empty body before the key and webview checks, here with the
    // key missing and the webview gone.
    auto r = parse_request(options, WebviewPresence::Gone);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().status, 200);
    EXPECT_TRUE(r.error().body.empty());
    EXPECT_EQ(header_of(r.error(), "Access-Control-Allow-Headers"), "*");
    EXPECT_EQ(header_of(r.error(), "Access-Control-Allow-Origin"), "*");

    // The web view check comes before any header check.
    r = parse_request(without("Origin"), WebviewPresence::Gone);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().status, 500);
    EXPECT_EQ(r.error().body_text(), "failed to acquire webview reference");
}

TEST(Protocol, ParsesAWellFormedRequest) {
    const auto call = parse_request(good_request(), WebviewPresence::Alive);
    ASSERT_TRUE(call) << call.error().body_text();
    EXPECT_EQ(call->command, "plugin:window|title");
    EXPECT_EQ(call->callback, 12u);
    EXPECT_EQ(call->error, 13u);
    EXPECT_EQ(call->invoke_key, "key");
    // caller_url is the Origin value as given, with no trailing slash added.
    EXPECT_EQ(call->caller_url, "https://vorlan.app");
    EXPECT_EQ(std::get<Json>(call->payload), Json({{"label", "main"}}));

    // Header names are case-insensitive; JSON with parameters; octet-stream kept raw; no type
    // means octet-stream.
    HttpRequest lower = good_request();
    for (auto& [name, value] : lower.headers)
        name = ascii_lowercase(name);
    // Index 0 is Content-Type in good_request; the media type matches regardless of case and
    // ignores its parameters.
    lower.headers[0].second = "Application/JSON; charset=utf-8";
    EXPECT_TRUE(parse_request(lower, WebviewPresence::Alive));
    const auto raw =
        parse_request(with_body("application/octet-stream", "\x01\x02"), WebviewPresence::Alive);
    ASSERT_TRUE(raw);
    EXPECT_EQ(std::get<Bytes>(raw->payload), (Bytes{1, 2}));
    // With no Content-Type the body is kept as raw bytes, just as for application/octet-stream.
    HttpRequest untyped = without("Content-Type");
    const auto untyped_call = parse_request(untyped, WebviewPresence::Alive);
    ASSERT_TRUE(untyped_call);
    EXPECT_TRUE(std::holds_alternative<Bytes>(untyped_call->payload));
}

TEST(Protocol, CommandFromPath) {
    EXPECT_EQ(command_from_path("/plugin%3Aapp%7Cname"), "plugin:app|name");
    EXPECT_EQ(command_from_path("/plugin:app|name"), "plugin:app|name");
    // %25 decodes to a literal '%', and the result is not decoded a second time.
    EXPECT_EQ(command_from_path("/plugin%253Aapp"), "plugin%3Aapp"); // decoded once only
    EXPECT_EQ(command_from_path("/a%FFb"), "a\xEF\xBF\xBD"
                                           "b");             // invalid UTF-8 replaced
    EXPECT_EQ(command_from_path("/%E2%82"), "\xEF\xBF\xBD"); // truncated sequence
    // An escape that is not two hex digits is kept as literal text.
    EXPECT_EQ(command_from_path("/%zz"), "%zz");
    EXPECT_EQ(command_from_path("/caf%C3%A9"), "caf\xC3\xA9");
}

TEST(Protocol, ResponsesForAnswers) {
    const auto json = build_response(Answer::success(Json({{"a", 1}})));
    EXPECT_EQ(json.status, 200);
    EXPECT_EQ(json.content_type, "application/json");
    EXPECT_EQ(json.body_text(), R"({"a":1})");
    EXPECT_EQ(header_of(json, "Frond-Response"), "ok");
    EXPECT_EQ(header_of(json, "Content-Type"), "application/json");

    const auto raw = build_response(Answer::success(Bytes{0, 255}));
    EXPECT_EQ(raw.content_type, "application/octet-stream");
    EXPECT_EQ(raw.body, (Bytes{0, 255}));
    EXPECT_EQ(header_of(raw, "Frond-Response"), "ok");

    // A failure still has status 200; only the Frond-Response header ("error") and the JSON-string
    // body set it apart from success.
    const auto failure = build_response(Answer::failure("Command x not allowed by ACL"));
    EXPECT_EQ(failure.status, 200);
    EXPECT_EQ(failure.content_type, "application/json");
    EXPECT_EQ(failure.body_text(), "\"Command x not allowed by ACL\"");
    EXPECT_EQ(header_of(failure, "Frond-Response"), "error");
    for (const auto* r : {&json, &raw, &failure}) {
        EXPECT_EQ(header_of(*r, "Access-Control-Allow-Origin"), "*");
        EXPECT_EQ(header_of(*r, "Access-Control-Expose-Headers"), "Frond-Response");
    }
}

} // namespace
} // namespace frond::bridge
