#include "bridge/events/scripts.h"

#include "frond_events_embedded.h"

namespace frond::events {
namespace {

// The embedded function expressions end with "})"; drop the file's final line break so that the
// call's argument list follows directly.
std::string function_expression(std::string_view source) {
    while (!source.empty() &&
           (source.back() == '\n' || source.back() == '\r' || source.back() == ' '))
        source.remove_suffix(1);
    return std::string(source);
}

} // namespace

std::string_view page_script() {
    return scripts::listeners_js;
}

std::string js_json(const Json& value) {
    return value.dump(-1, ' ', true, Json::error_handler_t::replace);
}

std::string js_single_quoted_body(std::string_view text) {
    // A JSON string literal is a valid JavaScript string literal once its quotes are swapped:
    // `\"` stays a valid escape, and a bare `'` needs one.
    const std::string json = js_json(Json(std::string(text)));
    std::string body;
    body.reserve(json.size());
    for (std::size_t i = 1; i + 1 < json.size(); ++i) {
        if (json[i] == '\'') body += '\\';
        body += json[i];
    }
    return body;
}

std::string listen_script(std::string_view event, EventId id, const EventTarget& target,
                          std::uint32_t handler) {
    return function_expression(scripts::listen_js) + "(" + js_json(std::string(event)) + ", " +
           std::to_string(id) + ", " + js_json(to_json(target)) + ", " + std::to_string(handler) +
           ")";
}

std::string unlisten_script(std::string_view event, EventId id) {
    return function_expression(scripts::unlisten_js) + "(" + js_json(std::string(event)) + ", " +
           std::to_string(id) + ")";
}

std::string emit_script(std::string_view event, const Json& payload, std::span<const EventId> ids) {
    std::string list = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i) list += ',';
        list += std::to_string(ids[i]);
    }
    list += ']';
    return "(function () { const fn = window['" + std::string(dispatch_property) +
           "']; fn && fn({event: '" + js_single_quoted_body(event) +
           "', payload: " + js_json(payload) + "}, " + list + ") })()";
}

} // namespace frond::events
