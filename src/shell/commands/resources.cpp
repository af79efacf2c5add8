/*
 * Registers plugin:resources with one command, close, which reads the "rid" argument and asks the
 * context's resource table to close it; a bad argument or an id the table rejects answers a
 * failure.
 */
#include "bridge/command_context.h"
#include "shell/commands/commands.h"

namespace frond::commands {

Plugin resources_plugin() {
    Plugin plugin{"resources", {}, {}};
    plugin.commands.emplace("close", [](CommandContext& ctx) {
        auto rid = ctx.arg<ResourceId>("rid");
        if (!rid) return Answer::failure(rid.error());
        if (!ctx.resources().close(*rid))
            return Answer::failure("resource id " + std::to_string(*rid) + " is not valid");
        return Answer::success(Json(nullptr));
    });
    return plugin;
}

} // namespace frond::commands
