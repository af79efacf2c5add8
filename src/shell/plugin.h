#pragma once
// A plug-in of the shell: a name, its commands and the page scripts it injects into every document.
// (Starting contract shared by the shell backend and the bridge; extend, do not break.)

#include "shell/call.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace frond {

class CommandContext; // the running call: arguments, grants, application handle (see bridge)

using CommandHandler = std::function<Answer(CommandContext&)>;

struct Plugin {
    std::string name;                               // "opener", "window", ...
    std::map<std::string, CommandHandler> commands; // bare command name -> handler
    std::vector<std::string> page_scripts;          // injected at document start, all frames
};

} // namespace frond
