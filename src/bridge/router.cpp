/*
 * Checks and dispatches bridge calls. Router::handle checks the invoke key, finds the caller's
 * origin, asks the access rules for grants when they apply, and finds the plugin command. It then
 * runs that command on the worker pool. The reply is wrapped in ReplyOnce so that either an early
 * failure or the worker's answer reaches the caller, and only once. The channel plugin is
 * registered at construction.
 */
#include "bridge/router.h"

#include "bridge/command_context.h"
#include "bridge/command_name.h"
#include "bridge/invoke_key.h"
#include "bridge/names.h"

#include <atomic>
#include <exception>
#include <iostream>

namespace frond::bridge {
namespace {

// Calls the reply at most once, whoever gets there first.
class ReplyOnce {
public:
    explicit ReplyOnce(Reply reply) : reply_(std::move(reply)) {}
    void operator()(Answer answer) {
        // The atomic exchange lets only the first caller through, even when two threads answer at
        // once.
        if (!done_.exchange(true)) reply_(std::move(answer));
    }

private:
    Reply reply_;
    std::atomic<bool> done_{false};
};

} // namespace

std::string not_allowed_text(std::string_view command) {
    return "Command " + std::string(command) + " not allowed by ACL";
}

Router::Router(RouterOptions options) : options_(std::move(options)), pool_(options_.workers) {
    // Without a diagnostics callback, lines go to std::cerr.
    if (!options_.diagnostics)
        options_.diagnostics = [](std::string_view line) { std::cerr << line << '\n'; };
    register_plugin(channel_plugin(channels_));
}

Router::~Router() = default;

void Router::register_plugin(Plugin plugin) {
    std::string name = plugin.name;
    // A plugin with a name already registered replaces the earlier one.
    plugins_.insert_or_assign(std::move(name), std::move(plugin));
}

bool Router::has_plugin(std::string_view name) const {
    return plugins_.contains(name);
}

Outcome Router::handle(Call call, Reply reply) {
    // 1. Invoke key.
    if (!invoke_key_matches(options_.invoke_key, call.invoke_key)) {
        options_.diagnostics("received a call with a wrong invoke key");
        return Outcome::Dropped;
    }

    // It is shared because both the early-failure path and the worker lambda may answer through
    // the same wrapper.
    auto once = std::make_shared<ReplyOnce>(std::move(reply));
    const auto fail = [&](std::string text) {
        (*once)(Answer::failure(std::move(text)));
        return Outcome::Answered;
    };

    // 2. Caller origin.
    const CallerOrigin origin = options_.access.caller_origin(call.caller_url);

    // 3. Access.
    const CommandName name = split_command_name(call.command);
    // The channel fetch command always skips the access check, so channel data can be fetched
    // without a grant.
    const bool exempt = call.command == channel_fetch_command;
    // Access is checked for plugin commands, for remote callers, and for the application's own
    // commands when own_commands is set.
    const bool binds =
        name.is_plugin || origin.kind == OriginKind::Remote || options_.access.own_commands;
    GrantList grants;
    if (binds && !exempt) {
        auto decision =
            options_.access.decide(call.command, call.window_label, call.webview_label, origin);
        if (!decision) return fail(not_allowed_text(call.command));
        grants = *decision;
    }

    // 4. Dispatch. The application registers no commands of its own.
    if (!name.is_plugin) return fail("Command " + call.command + " not found");
    const auto plugin = plugins_.find(name.plugin);
    if (plugin == plugins_.end()) return fail("plugin " + std::string(name.plugin) + " not found");
    const auto command = plugin->second.commands.find(std::string(name.command));
    if (command == plugin->second.commands.end())
        return fail("Command " + call.command + " not found");

    // 5./6. Run on a worker; the handler checks its own arguments through the context.
    pool_.post([this, handler = command->second, call = std::move(call), grants, once]() mutable {
        Answer answer;
        try {
            CommandContext context(call, grants, options_.app.get(), resources_);
            // Any exception from the context or the handler becomes a failure answer, so the reply
            // is still called.
            answer = handler(context);
        } catch (const std::exception& e) {
            answer = Answer::failure(e.what());
        } catch (...) {
            answer = Answer::failure("command failed with an unknown error");
        }
        (*once)(std::move(answer));
    });
    return Outcome::Dispatched;
}

} // namespace frond::bridge
