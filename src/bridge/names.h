#pragma once
// The names the bridge shares with the page: headers, members, commands, page events. The page
// scripts under scripts/ and the site's page-side library use the same texts.

#include <string_view>

namespace frond::bridge {

inline constexpr std::string_view callback_header = "Frond-Callback";
inline constexpr std::string_view error_header = "Frond-Error";
inline constexpr std::string_view invoke_key_header = "Frond-Invoke-Key";
inline constexpr std::string_view response_header = "Frond-Response";
inline constexpr std::string_view channel_id_header = "Frond-Channel-Id";

inline constexpr std::string_view bridge_object = "__FROND_BRIDGE__";
inline constexpr std::string_view invoke_key_field = "__FROND_INVOKE_KEY__";
inline constexpr std::string_view invoke_key_placeholder = "__FROND_INVOKE_KEY_VALUE__";

inline constexpr std::string_view channel_plugin_name = "__frond_channel__";
inline constexpr std::string_view channel_fetch_command = "plugin:__frond_channel__|fetch";

// The custom scheme of the request transport: ipc://localhost/<percent-encoded command>.
inline constexpr std::string_view ipc_scheme = "ipc";

// The message transport. The page world hands a message to the relay world through a DOM event
// on `document`; only the relay world sees the script message handler. See scripts/ipc_relay.js.
inline constexpr std::string_view relay_world = "frond";
inline constexpr std::string_view message_handler = "frond";
inline constexpr std::string_view message_event = "__frond_ipc_message__";
inline constexpr std::string_view reply_event = "__frond_ipc_reply__";

} // namespace frond::bridge
