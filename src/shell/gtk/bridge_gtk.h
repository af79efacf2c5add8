#pragma once
// The script bridge inside the GTK shell: the router with every plug-in, the page scripts, the
// `ipc` URI scheme (request transport) and the script-message handler of the named world (message
// transport).
//
// Order of plug-ins: the built-in groups path, event, window, webview, app, resources, image and
// menu, then channel support, then the application's own plug-ins in the order it registered them.
// Page scripts go in before the page's own scripts in every document and frame: the bridge's
// scripts, then every plug-in's scripts in that same order (the events page script, the opener's
// link script).
//
// Who called: a request carries its web view (the scheme request names it) and its `Origin`, which
// the engine sets from the requesting document, iframes included. A script message comes through
// the relay of the named world "frond", which page scripts cannot reach; the relay wraps the text
// with its own frame's address, so a cross-origin iframe speaks with its own address and never
// with its parent's. Script messages do not say which web view sent them (the user content manager
// is shared); this shell has one web view per window, and a message is taken as coming from the
// first window's web view.

#include "bridge/events/registry.h"
#include "bridge/router.h"
#include "shell/app.h"

#include <expected>
#include <memory>
#include <string>

namespace frond::gtk {

class GtkAppHandle;

class Bridge {
public:
    ~Bridge();

    [[nodiscard]] bridge::Router& router() { return *router_; }
    [[nodiscard]] const std::shared_ptr<GtkAppHandle>& handle() const { return handle_; }
    [[nodiscard]] const std::shared_ptr<events::ListenerRegistry>& listeners() const {
        return listeners_;
    }

    struct Private;

private:
    friend std::expected<std::shared_ptr<Bridge>, std::string>
    install_bridge(App::State& app, std::string invoke_key);
    Bridge() = default;

    std::shared_ptr<events::ListenerRegistry> listeners_;
    std::shared_ptr<GtkAppHandle> handle_;
    std::unique_ptr<bridge::Router> router_;
};

// Makes the bridge for the application being built: registers the plug-ins (built-in groups, then
// `app.plugins`), adds the page scripts to the shared user content manager, and registers the URI
// scheme and the message handler on the web context. Main thread, once per application.
[[nodiscard]] std::expected<std::shared_ptr<Bridge>, std::string>
install_bridge(App::State& app, std::string invoke_key);

// Diagnostic only, for the bridge benchmark: with FROND_BENCH_CEILING=1 in the environment, the
// shell also registers the scheme `bench` (every request answered at once with a constant) and the
// page-world message handler `benchEcho` (every message answered at once with its own text), so
// that a page can measure what the engine itself costs per round trip. Off by default.
inline constexpr const char* bench_ceiling_variable = "FROND_BENCH_CEILING";

} // namespace frond::gtk
