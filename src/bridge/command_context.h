#pragma once
// What a command handler is given: its call, the grants that allowed it, typed access to its
// arguments and the application's services.
//
// Arguments are members of the JSON payload object under their camel-case names. A getter answers
// the argument error text ("invalid args `key` for command `cmd`: <reason>") when the argument is
// missing, has the wrong type, or the call carried raw bytes; the handler returns it as its
// failure.

#include "bridge/app_handle.h"
#include "bridge/resource_table.h"
#include "manifest/access_table.h"
#include "shell/call.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace frond {

namespace bridge {
class ChannelStore;
}

// "invalid args `<key>` for command `<command>`: <reason>"
[[nodiscard]] std::string argument_error(std::string_view key, std::string_view command,
                                         std::string_view reason);

class CommandContext {
public:
    CommandContext(const Call& call, GrantList grants, AppHandle* app, ResourceTable& resources);

    [[nodiscard]] const Call& call() const { return call_; }
    // The command without "plugin:<name>|", e.g. "title".
    [[nodiscard]] std::string_view command() const { return command_; }
    [[nodiscard]] std::string_view plugin() const { return plugin_; }
    [[nodiscard]] const GrantList& grants() const { return grants_; }
    [[nodiscard]] const Payload& payload() const { return call_.payload; }
    [[nodiscard]] std::string_view window_label() const { return call_.window_label; }
    [[nodiscard]] std::string_view webview_label() const { return call_.webview_label; }

    // The application; null only where no GUI backend is attached (unit tests of the core).
    [[nodiscard]] AppHandle* app() const { return app_; }
    [[nodiscard]] ResourceTable& resources() const { return resources_; }

    // A request header (custom-protocol transport) or an options.headers entry (message
    // transport), by case-insensitive name.
    [[nodiscard]] std::optional<std::string> header(std::string_view name) const;

    // The JSON value under `key`; the argument error when the payload is raw bytes or the key is
    // absent (a JSON null counts as absent).
    [[nodiscard]] std::expected<Json, std::string> arg_json(std::string_view key) const;

    template <class T> [[nodiscard]] std::expected<T, std::string> arg(std::string_view key) const {
        auto value = arg_json(key);
        if (!value) return std::unexpected(value.error());
        return convert<T>(key, *value);
    }

    // As arg, but an absent key (or null) is no error.
    template <class T>
    [[nodiscard]] std::expected<std::optional<T>, std::string>
    optional_arg(std::string_view key) const {
        auto value = optional_json(key);
        if (!value) return std::unexpected(value.error());
        if (!*value) return std::optional<T>{};
        auto converted = convert<T>(key, **value);
        if (!converted) return std::unexpected(converted.error());
        return std::optional<T>(std::move(*converted));
    }

private:
    [[nodiscard]] std::expected<std::optional<Json>, std::string>
    optional_json(std::string_view key) const;

    template <class T>
    [[nodiscard]] std::expected<T, std::string> convert(std::string_view key,
                                                        const Json& value) const {
        try {
            return value.get<T>();
        } catch (const Json::exception& e) {
            return std::unexpected(argument_error(key, command_, type_reason(e.what())));
        }
    }

    [[nodiscard]] static std::string type_reason(std::string_view what);

    const Call& call_;
    std::string plugin_;
    std::string command_;
    GrantList grants_;
    AppHandle* app_;
    ResourceTable& resources_;
};

} // namespace frond
