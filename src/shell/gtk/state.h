#pragma once
// The GTK backend's state behind the App and Window handles (internal to the backend).

#include "shell/app.h"
#include "shell/gtk/gobject_ptr.h"

#include <gtk/gtk.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace frond {

namespace gtk {
class Bridge; // the script bridge's GTK side (bridge_gtk.h)
}

struct App::State {
    Context context;
    std::vector<Plugin> plugins;
    SetupHook setup;
    RunCallback run_callback;

    gtk::GObjectPtr<WebKitWebContext> web_context;
    gtk::GObjectPtr<WebKitUserContentManager> content_manager;
    gtk::GObjectPtr<WebKitCookieManager> cookie_manager;
    std::string data_folder; // empty when the user's data folder cannot be resolved
    bool data_folder_ready = false;
    bool automation = false;

    GMainLoop* loop = nullptr;
    std::optional<std::string> fatal_message;
    bool exiting = false;

    // Every live window, in creation order. A window leaves this list when it is destroyed.
    std::vector<std::shared_ptr<Window::State>> windows;

    // The script bridge: router, plug-ins, transports; made by Builder::build.
    std::shared_ptr<gtk::Bridge> bridge;

    std::shared_ptr<App::State> self() const;
    std::weak_ptr<App::State> weak_self;
};

struct Window::State {
    App::State* app = nullptr; // the application outlives its windows
    std::string label;
    std::string webview_label;
    GtkWidget* window = nullptr; // the toplevel; null once destroyed
    WebKitWebView* view = nullptr;
    NavigationHandler navigation;
    std::vector<std::function<CloseRequest()>> close_listeners;
    std::vector<std::function<void(PageLoad, std::string_view)>> load_listeners;

    // Top-level load bookkeeping (see window_gtk.cpp).
    // Addresses of the navigation actions (not redirects) since the last top-level load started,
    // and the address of a load this window started itself.
    std::vector<std::string> pending_starts;
    std::optional<std::string> requested_start;
    struct Load {
        std::optional<url::Url> start; // the address the load began with, when known
        bool redirected = false;
        bool abandoned = false;         // refused: its remaining events are not the page's
        std::vector<std::string> asked; // addresses the handler allowed during this load
    } load;
    std::string refused_uri;      // the last refused address, until a document commits
    unsigned loads_requested = 0; // loads started through this window's own operations
    bool first_load_reported = false;
};

namespace gtk {
// Creates the window, its web view and every signal connection (window_gtk.cpp).
[[nodiscard]] std::expected<Window, std::string>
create_window(App::State& app, WindowBuilder::Description description);
// Called when a window's toplevel is gone.
void window_destroyed(App::State& app, Window::State& window);
} // namespace gtk

} // namespace frond
