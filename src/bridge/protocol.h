#pragma once
// The request transport: a page's fetch to ipc://localhost/<command> turned into a Call, and an
// Answer turned back into the HTTP response the page reads. Pure functions; the web view backend
// only copies the request's parts in and the response's parts out.

#include "bridge/text.h"
#include "shell/call.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace frond::bridge {

struct HttpRequest {
    std::string method; // "POST", "OPTIONS", ...
    std::string path;   // as received, still percent-encoded, e.g. "/plugin%3Awindow%7Ctitle"
    HeaderList headers; // every request header, Origin included
    Bytes body;
};

struct HttpResponse {
    int status = 200;
    std::string content_type; // also present in `headers` as Content-Type when non-empty
    Bytes body;
    HeaderList headers; // every header to send, Content-Type and the CORS headers included

    [[nodiscard]] std::string_view body_text() const {
        return {reinterpret_cast<const char*>(body.data()), body.size()};
    }
};

enum class WebviewPresence { Alive, Gone };

// Steps of request handling up to the common path. Either a Call ready for the common path
// (caller_url = the Origin header; window/web view labels left for the caller to fill), or the
// response to send at once (OPTIONS, wrong method, web view gone, malformed request).
[[nodiscard]] std::expected<Call, HttpResponse> parse_request(const HttpRequest& request,
                                                              WebviewPresence presence);

// The response for the common path's answer.
[[nodiscard]] HttpResponse build_response(const Answer& answer);

// A plain-text 500 response with the CORS headers (malformed requests).
[[nodiscard]] HttpResponse error_response(int status, std::string_view text);

// The command name carried by a request path: without the leading "/", percent-decoded, invalid
// UTF-8 replaced with U+FFFD.
[[nodiscard]] std::string command_from_path(std::string_view path);

} // namespace frond::bridge
