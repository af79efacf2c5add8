#pragma once
// The two transports end to end over the router: what the GUI backend calls.
//
// Threads: call these on the main thread. `respond` / `deliver` run once, either before the
// function returns (malformed, refused, not found) or later on a worker thread (handler answers):
// post to the main thread before touching WebKit. When the result is Outcome::Dropped (wrong
// invoke key) they never run.

#include "bridge/message.h"
#include "bridge/protocol.h"
#include "bridge/router.h"

#include <functional>
#include <string>
#include <string_view>

namespace frond::bridge {

// ipc://localhost/<command> request -> response. Malformed requests, OPTIONS and wrong methods
// are answered at once (Outcome::Answered).
Outcome serve_request(Router& router, const HttpRequest& request, WebviewPresence presence,
                      std::string window_label, std::string webview_label,
                      std::function<void(HttpResponse)> respond);

enum class ReplyStyle {
    Script,    // deliver() gets a script to evaluate in the web view's top document
    ReplyJson, // deliver() gets the reply text for the script message's reply (ipc_page.js applies
               // it)
};

// The relay's envelope text -> call; the answer comes back as a script or a reply text. A message
// that does not parse is answered with console.error (Outcome::Answered).
Outcome serve_message(Router& router, std::string_view envelope, std::string window_label,
                      std::string webview_label, ReplyStyle style,
                      std::function<void(std::string)> deliver);

} // namespace frond::bridge
