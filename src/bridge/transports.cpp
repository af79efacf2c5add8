/*
 * Connects the two page transports to Router::handle. Each one parses its input into a call,
 * stamps the window and webview labels on it, and hands the router a reply that turns the Answer
 * into the transport's own form. Parse failures are answered here and never reach the router.
 */
#include "bridge/transports.h"

#include <memory>

namespace frond::bridge {

Outcome serve_request(Router& router, const HttpRequest& request, WebviewPresence presence,
                      std::string window_label, std::string webview_label,
                      std::function<void(HttpResponse)> respond) {
    auto call = parse_request(request, presence);
    if (!call) {
        // The parse error is already the full response.
        respond(std::move(call.error()));
        return Outcome::Answered;
    }
    call->window_label = std::move(window_label);
    call->webview_label = std::move(webview_label);
    return router.handle(std::move(*call), [respond = std::move(respond)](Answer answer) {
        respond(build_response(answer));
    });
}

Outcome serve_message(Router& router, std::string_view envelope_text, std::string window_label,
                      std::string webview_label, ReplyStyle style,
                      std::function<void(std::string)> deliver) {
    const auto console_error = [&](const std::string& text) {
        deliver(style == ReplyStyle::Script ? console_error_script(text)
                                            : console_error_reply_json(text));
        return Outcome::Answered;
    };
    auto envelope = parse_envelope(envelope_text);
    if (!envelope) return console_error(envelope.error());
    auto message = parse_message(envelope->message, std::move(envelope->url));
    if (!message) return console_error(message.error());
    message->call.window_label = std::move(window_label);
    message->call.webview_label = std::move(webview_label);

    // The copy is taken before message->call is moved out below, so the reply still sees the call,
    // labels included.
    auto shared = std::make_shared<MessageCall>(*message);
    // The reply holds this reference. It stays valid for worker-thread replies because the router
    // destroys its pool before its channel store.
    ChannelStore& channels = router.channels();
    return router.handle(std::move(message->call), [shared, &channels, style,
                                                    deliver = std::move(deliver)](Answer answer) {
        const PageReply reply = make_page_reply(answer, *shared, channels);
        deliver(style == ReplyStyle::Script ? reply_script(reply) : reply_json(reply));
    });
}

} // namespace frond::bridge
