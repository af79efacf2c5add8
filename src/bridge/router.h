#pragma once
// The common path of every bridge call, whatever transport brought it:
//   1. invoke key: a wrong key drops the call (no answer; one line on stderr, no key values);
//   2. caller origin from the caller URL;
//   3. access decision (binds for plug-in commands, remote callers, or when the application
//      declares own commands; the channel data fetch command is exempt):
//      refusal -> "Command <full name> not allowed by ACL";
//   4. dispatch: "plugin <name> not found", "Command <name as sent> not found";
//   5./6. the handler runs on the worker pool with its grants; its answer (or the text of an
//      exception it throws) is delivered once.
//
// Threads: handle() may be called from any thread (the GUI backend calls it on the main thread).
// Failures of steps 3-4 are delivered before handle() returns, on the calling thread; handler
// answers are delivered on a worker thread. The reply callback must therefore be thread-safe and
// post GUI work to the main thread itself.

#include "bridge/access.h"
#include "bridge/app_handle.h"
#include "bridge/channel.h"
#include "bridge/resource_table.h"
#include "bridge/worker_pool.h"
#include "shell/call.h"
#include "shell/plugin.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace frond::bridge {

using Reply = std::function<void(Answer)>;

enum class Outcome {
    Dispatched, // the handler was queued; the reply comes from a worker thread
    Answered,   // refused or not found; the reply has already been called
    Dropped,    // wrong invoke key; the reply is never called
};

// Where stderr lines of the common path go (tests capture them). Default: std::cerr.
using DiagnosticSink = std::function<void(std::string_view line)>;

struct RouterOptions {
    std::string invoke_key;
    AccessPolicy access;
    std::shared_ptr<AppHandle> app; // may be null in unit tests of the core
    std::size_t workers = 4;
    DiagnosticSink diagnostics;
};

class Router {
public:
    explicit Router(RouterOptions options);
    ~Router();
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    // Registers a plug-in; a second plug-in of the same name replaces the first. Register every
    // plug-in before the first call is handled.
    void register_plugin(Plugin plugin);
    [[nodiscard]] bool has_plugin(std::string_view name) const;

    Outcome handle(Call call, Reply reply);

    [[nodiscard]] ChannelStore& channels() { return channels_; }
    [[nodiscard]] ResourceTable& resources() { return resources_; }
    [[nodiscard]] const std::string& invoke_key() const { return options_.invoke_key; }

private:
    RouterOptions options_;
    std::map<std::string, Plugin, std::less<>> plugins_;
    ChannelStore channels_;
    ResourceTable resources_;
    WorkerPool pool_; // last: its threads stop before the tables they use go away
};

// The refusal text: "Command <full name> not allowed by ACL".
[[nodiscard]] std::string not_allowed_text(std::string_view command);

} // namespace frond::bridge
