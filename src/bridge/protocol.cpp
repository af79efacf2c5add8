#include "bridge/protocol.h"

#include "bridge/names.h"
#include "url/percent_encoding.h"
#include "url/url.h"
#include "url/utf8.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace frond::bridge {
namespace {

constexpr std::string_view json_type = "application/json";
constexpr std::string_view bytes_type = "application/octet-stream";
constexpr std::string_view text_type = "text/plain";

Bytes to_bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

void add_cors_headers(HeaderList& headers) {
    headers.emplace_back("Access-Control-Allow-Origin", "*");
    headers.emplace_back("Access-Control-Expose-Headers", std::string(response_header));
}

// An empty content type leaves out the Content-Type header but still adds the CORS headers.
HttpResponse make_response(int status, std::string_view content_type, Bytes body) {
    HttpResponse response{status, std::string(content_type), std::move(body), {}};
    if (!content_type.empty()) response.headers.emplace_back("Content-Type", response.content_type);
    add_cors_headers(response.headers);
    return response;
}

// HTTP token code points (RFC 9110 tchar), as the MIME type parser requires.
bool is_token(std::string_view s) {
    constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    // An empty string is not a token, so "/json" and "application/" are rejected.
    return !s.empty() && std::ranges::all_of(s, [&](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               extra.find(c) != std::string_view::npos;
    });
}

std::string_view trim_http_whitespace(std::string_view s) {
    constexpr std::string_view ws = " \t\r\n";
    const auto first = s.find_first_not_of(ws);
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(ws);
    // For example, " a \r\n" becomes "a", and an all-whitespace value becomes empty.
    return s.substr(first, last - first + 1);
}

// WHATWG MIME Sniffing, "parse a MIME type", as far as the essence: parameters are not needed.
std::optional<std::string> parse_mime_essence(std::string_view input) {
    input = trim_http_whitespace(input);
    const auto slash = input.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view type = input.substr(0, slash);
    std::string_view subtype = input.substr(slash + 1);
    // Parameters are cut at the first ';' and the case is folded. For example, " Application/JSON
    // ; charset=utf-8" gives "application/json".
    subtype = subtype.substr(0, subtype.find(';'));
    subtype = trim_http_whitespace(subtype);
    if (!is_token(type) || !is_token(subtype)) return std::nullopt;
    return ascii_lowercase(type) + "/" + ascii_lowercase(subtype);
}

// A header whose value must be visible text.
std::expected<std::string, std::string> text_header(const HeaderList& headers,
                                                    std::string_view name) {
    const auto value = find_header(headers, name);
    if (!value) return std::unexpected("missing " + std::string(name) + " header");
    // The header must be present and be visible text. Otherwise the returned text names the
    // header.
    if (!is_visible_text(*value))
        return std::unexpected(std::string(name) + " header value must be a string");
    return std::string(*value);
}

std::expected<std::uint32_t, std::string> id_header(const HeaderList& headers,
                                                    std::string_view name) {
    auto text = text_header(headers, name);
    if (!text) return std::unexpected(text.error());
    std::uint32_t id = 0;
    const char* first = text->data();
    const char* last = first + text->size();
    // Only decimal digits filling the whole value are accepted. For example, "12a" fails because
    // end is not last, and "4294967296" fails as out of range.
    const auto [end, ec] = std::from_chars(first, last, id, 10);
    if (text->empty() || ec != std::errc{} || end != last)
        return std::unexpected(std::string(name) + " header value must be a numeric string");
    return id;
}

} // namespace

std::string command_from_path(std::string_view path) {
    // Only one leading slash is removed, then the rest is percent-decoded.
    if (path.starts_with('/')) path.remove_prefix(1);
    return url::utf8_lossy(url::percent_decode(path));
}

HttpResponse error_response(int status, std::string_view text) {
    return make_response(status, text_type, to_bytes(text));
}

std::expected<Call, HttpResponse> parse_request(const HttpRequest& request,
                                                WebviewPresence presence) {
    // 1. Method.
    if (request.method == "OPTIONS") {
        // A CORS preflight gets 200 with no body or content type and allows any request header.
        HttpResponse response = make_response(200, {}, {});
        response.headers.emplace_back("Access-Control-Allow-Headers", "*");
        return std::unexpected(std::move(response));
    }
    if (request.method != "POST")
        return std::unexpected(error_response(405, "only POST and OPTIONS are allowed"));

    // 2. The web view this handler serves.
    if (presence == WebviewPresence::Gone)
        return std::unexpected(error_response(500, "failed to acquire webview reference"));

    // Every later failure is a plain-text 500 whose body is the reason.
    const auto fail = [](std::string text) { return std::unexpected(error_response(500, text)); };
    Call call;

    // 3a. Command.
    call.command = command_from_path(request.path);

    // 3b. Invoke key.
    auto key = text_header(request.headers, invoke_key_header);
    if (!key) return fail(key.error());
    call.invoke_key = std::move(*key);

    // 3c. Caller URL from Origin.
    auto origin = text_header(request.headers, "Origin");
    if (!origin) return fail(origin.error());
    // The Origin must parse as a URL and becomes the caller url as written.
    if (!url::parse(*origin)) return fail("Origin header is not a valid URL");
    call.caller_url = std::move(*origin);

    // 3d. Callback and error ids.
    auto callback = id_header(request.headers, callback_header);
    if (!callback) return fail(callback.error());
    auto error = id_header(request.headers, error_header);
    if (!error) return fail(error.error());
    call.callback = *callback;
    call.error = *error;

    // 3e. Body by Content-Type.
    const auto content_type = find_header(request.headers, "Content-Type");
    const auto essence =
        content_type ? parse_mime_essence(*content_type) : std::optional<std::string>(bytes_type);
    if (!essence) return fail("unknown content type");
    if (*essence == bytes_type) {
        call.payload = request.body;
    } else if (*essence == json_type) {
        try {
            call.payload = Json::parse(request.body.begin(), request.body.end());
        } catch (const Json::exception& e) {
            return fail(e.what());
        }
    } else {
        // A type that parses but is neither JSON nor bytes, such as text/plain, is refused.
        return fail("content type " + *essence + " is not implemented");
    }

    // All request headers are copied into the call, including the invoke key and id headers.
    for (const auto& [name, value] : request.headers)
        call.headers.insert_or_assign(name, value);
    return call;
}

HttpResponse build_response(const Answer& answer) {
    HttpResponse response;
    // A failed answer still gets status 200. The page tells it apart by the Frond-Response header,
    // which is "error" here.
    if (!answer.ok) {
        const Json* error = std::get_if<Json>(&answer.value);
        response = make_response(
            200, json_type,
            to_bytes(error ? error->dump(-1, ' ', false, Json::error_handler_t::replace) : "null"));
    } else if (const auto* bytes = std::get_if<Bytes>(&answer.value)) {
        response = make_response(200, bytes_type, *bytes);
    } else {
        response = make_response(
            200, json_type,
            to_bytes(
                std::get<Json>(answer.value).dump(-1, ' ', false, Json::error_handler_t::replace)));
    }
    response.headers.emplace_back(std::string(response_header), answer.ok ? "ok" : "error");
    return response;
}

} // namespace frond::bridge
