#pragma once
// The values that travel through the script bridge: a call as the transports hand it to the
// common path, and the answer that goes back. Portable: no GUI types here.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

namespace frond {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;
// A payload or a successful answer: a JSON value, or raw bytes taken whole.
using Payload = std::variant<Json, Bytes>;

struct Call {
    std::string command; // full command name as sent, e.g. "plugin:window|title"
    std::uint32_t callback = 0;
    std::uint32_t error = 0;
    Payload payload = Json::object();
    std::map<std::string, std::string> headers; // extra request headers (options.headers)
    std::string invoke_key;
    std::string caller_url;    // request Origin, or the sending document's own address
    std::string window_label;  // the calling window
    std::string webview_label; // the calling web view
};

struct Answer {
    bool ok = true;
    Payload value; // failure: a JSON value, as a rule a string

    static Answer success(Payload v) { return {true, std::move(v)}; }
    static Answer failure(std::string text) { return {false, Json(std::move(text))}; }
};

} // namespace frond
