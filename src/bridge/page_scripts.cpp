/*
 * Builds the four page scripts from the embedded sources. Only bridge.js is filled in, with the
 * invoke key, the labels and platform values. Each fill swaps one quoted placeholder for a JSON
 * string literal, and the result goes in the returned list in injection order.
 */
#include "bridge/page_scripts.h"

#include "bridge/text.h"
#include "frond_bridge_embedded.h"

#include <stdexcept>
#include <utility>

namespace frond::bridge {
namespace {

// Replaces the quoted placeholder '<name>' with `value` as a JSON string literal. Every
// placeholder must be present: a script that lost one is a build fault, not a run-time case.
void fill(std::string& script, std::string_view name, std::string_view value) {
    // The placeholder is matched with its single quotes, so the quotes are replaced along with the
    // name.
    const std::string placeholder = "'" + std::string(name) + "'";
    const std::string literal = script_json(Json(std::string(value)));
    const auto at = script.find(placeholder);
    if (at == std::string::npos)
        throw std::logic_error("page script placeholder " + std::string(name) + " is missing");
    // Only the first occurrence is replaced, and a missing one throws instead of leaving the name
    // in the script.
    script.replace(at, placeholder.size(), literal);
}

} // namespace

std::vector<PageScript> bridge_page_scripts(const PageScriptSettings& settings) {
    const bool windows = settings.platform == Platform::Windows;
    std::string bridge(scripts::bridge_js);
    fill(bridge, "__FROND_INVOKE_KEY_VALUE__", settings.invoke_key);
    fill(bridge, "__FROND_WINDOW_LABEL_VALUE__", settings.window_label);
    fill(bridge, "__FROND_WEBVIEW_LABEL_VALUE__", settings.webview_label);
    // Windows gets a backslash separator and a semicolon delimiter. Linux gets a slash and a
    // colon.
    fill(bridge, "__FROND_PATH_SEP_VALUE__", windows ? "\\" : "/");
    fill(bridge, "__FROND_PATH_DELIMITER_VALUE__", windows ? ";" : ":");
    fill(bridge, "__FROND_PLATFORM_VALUE__", windows ? "windows" : "linux");

    std::vector<PageScript> out;
    // The order of this list is the injection order, and only ipc_relay.js goes into the relay
    // world.
    out.push_back({"bridge.js", ScriptWorld::Page, std::move(bridge)});
    out.push_back({"ipc_page.js", ScriptWorld::Page, std::string(scripts::ipc_page_js)});
    out.push_back({"drag_region.js", ScriptWorld::Page, std::string(scripts::drag_region_js)});
    out.push_back({"ipc_relay.js", ScriptWorld::Relay, std::string(scripts::ipc_relay_js)});
    return out;
}

} // namespace frond::bridge
