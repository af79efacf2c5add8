#pragma once
// Frond's application lifetime: the builder, the running application handle, windows and their
// web views. Portable declarations; the GTK backend lives in gtk/.
//
// Seams for the parts built on top of the shell (the script bridge, plug-ins, events):
//
// - Plug-ins: `Builder::plugin(Plugin)` (shell/plugin.h). Every plug-in's `page_scripts` are
//   injected by the shell into every document of every web view, all frames, at document start,
//   in the page's own script world, in registration order.
// - Script bridge: `build()` registers the built-in command groups (path, event, window, webview,
//   app, resources, image, menu), channel support, then the registered plug-ins, with the bridge's
//   page scripts ahead of every plug-in's, and both transports (shell/gtk/bridge_gtk.h). The
//   invoke key is made when the Builder is created. `App::handle()` and `App::listeners()` give
//   the bridge's application handle and the one event listener registry (for window events).
// - Build hooks: `Builder::on_build(hook)` runs after the event loop exists and before `build()`
//   returns, in registration order; a failing hook fails the build ("error while running the ...").
//   This is where a transport registers its URI scheme or script-message handler. From a hook (or
//   any later time on the main thread) the GTK objects are reachable through shell/gtk/native.h:
//   `frond::gtk::web_context(app)` (WebKitWebContext: URI schemes, security manager),
//   `frond::gtk::user_content_manager(app)` (WebKitUserContentManager shared by every web view:
//   extra user scripts, e.g. `webkit_user_script_new_for_world`, and script-message handlers) and
//   `frond::gtk::web_view(window)` / `frond::gtk::gtk_window(window)`.
// - Threads: everything GTK happens on the main thread. `App::post_to_main(task)` is callable from
//   any thread and runs the task on the main loop (tasks posted before the loop runs wait for it).
// - Windows by label: `App::get_window(label)` answers a `Window` handle (or nothing); the handle
//   carries its window's label and its web view's label.
// - Scripts into pages: `App::evaluate_script(webview_label, js)` (main thread) runs script in the
//   top document of the labelled web view; the result is discarded.
// - Close requests: `Window::on_close_requested(fn)`; a listener that answers
//   `CloseRequest::Prevent` keeps the window open (default: the window closes).
// - Page loads: `Window::on_page_load(fn)` reports started/finished loads of the top document.
//   Loads that the shell itself abandons (a refused navigation) are not reported.
//
// Lifetime: one App per process. `App::run` never returns: the process ends inside it with status 0
// when the last window has closed, or with status 101 after a fatal error (`App::fatal`).

#include "shell/plugin.h"
#include "url/url.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frond {

class App;
class Window;
class AccessTable;
class AppHandle;
namespace events {
class ListenerRegistry;
}

// A window icon: width x height pixels, 8-bit RGBA, rows top to bottom, no padding.
struct Icon {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
};

// What the application hands the shell when it is built: the parts of its manifest that the shell
// itself uses.
struct Context {
    std::string identifier;   // reverse-domain identifier; names the web view data folder
    std::string product_name; // "Vorlan"
    std::string version;      // "0.1.2", answered by plugin:app|version
    std::optional<Icon> default_window_icon;
    // Who may call which command through the script bridge. Without a table every call that the
    // access decision binds is refused.
    std::shared_ptr<const AccessTable> access_table;
};

// Events of the running application, in the order they occur.
enum class RunEvent {
    Ready,         // the loop is running; the setup hook runs right after this event
    ExitRequested, // the last window has closed
    Exit,          // the loop has ended; the process is about to end
};

using SetupHook = std::function<std::expected<void, std::string>(App&)>;
using BuildHook = std::function<std::expected<void, std::string>(App&)>;
using RunCallback = std::function<void(App&, RunEvent)>;

class Builder {
public:
    Builder();
    Builder(Builder&&) noexcept;
    Builder& operator=(Builder&&) noexcept;
    ~Builder();

    Builder& plugin(Plugin plugin);
    Builder& setup(SetupHook hook);
    Builder& on_build(BuildHook hook);

    // Creates the application state, starts the toolkit (the event loop's home), runs the build
    // hooks. Errors are the text that follows "error while running the ... app: ".
    [[nodiscard]] std::expected<App, std::string> build(Context context) &&;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// A handle to the running application. Copies refer to the same application.
class App {
public:
    struct State;
    explicit App(std::shared_ptr<State> state) : state_(std::move(state)) {}

    // Runs the event loop on the calling (main) thread. Does not return.
    [[noreturn]] void run(RunCallback callback);

    // Ends the run with `message` on standard error and status 101: the loop finishes the current
    // dispatch, every window is closed, and the process ends. Main thread only.
    void fatal(std::string message);

    [[nodiscard]] std::optional<Window> get_window(std::string_view label) const;
    [[nodiscard]] std::vector<Window> windows() const;

    // Thread-safe: runs `task` on the main thread, from the event loop.
    void post_to_main(std::function<void()> task) const;

    // Main thread: runs `script` in the top document of the web view labelled `webview_label`.
    [[nodiscard]] std::expected<void, std::string> evaluate_script(std::string_view webview_label,
                                                                   std::string_view script) const;

    [[nodiscard]] const Context& context() const;
    [[nodiscard]] const std::vector<Plugin>& plugins() const;

    // The script bridge's view of the application (what commands call; any thread) and the one
    // listener registry shared by the event plug-in and the shell's own window events. Both exist
    // from the end of `Builder::build` on.
    [[nodiscard]] std::shared_ptr<AppHandle> handle() const;
    [[nodiscard]] std::shared_ptr<events::ListenerRegistry> listeners() const;

    [[nodiscard]] State& state() const { return *state_; }

private:
    std::shared_ptr<State> state_;
};

// Which part of a top-level navigation the navigation handler is asked about.
enum class NavigationStep {
    Start,    // the first address of a top-level load (link, form, script, history, load)
    Redirect, // an address that a server redirect of the load in progress leads to
};

struct NavigationRequest {
    const url::Url& target;
    NavigationStep step;
    // The address the top-level load began with, as far as the web view lets the shell tell
    // (absent when it cannot); for the Start step, the target itself.
    const url::Url* load_start = nullptr;
};

// Answers whether a top-level navigation may go on in the web view. Called on the main thread,
// at most once for each address of a top-level load, before anything of that address is shown.
enum class NavigationResponse { Allow, Refuse };
using NavigationHandler = std::function<NavigationResponse(const NavigationRequest&)>;

enum class PageLoad { Started, Finished };
enum class CloseRequest { Allow, Prevent };

// A window with its one web view.
class Window {
public:
    struct State;
    explicit Window(std::shared_ptr<State> state) : state_(std::move(state)) {}

    [[nodiscard]] const std::string& label() const;
    [[nodiscard]] const std::string& webview_label() const;
    // The top document's address as the web view reports it ("" before the first load).
    [[nodiscard]] std::string url() const;
    [[nodiscard]] std::string title() const;

    // Loads `address` in the web view at once (synchronously on the main thread).
    [[nodiscard]] std::expected<void, std::string> navigate(const url::Url& address);
    // Shows `html` in place of the document at `address` (an error or notice page): the web view
    // keeps `address` as its address, so reloading or following it loads the real document.
    void show_page_for(const url::Url& address, std::string_view html);

    [[nodiscard]] std::expected<void, std::string> evaluate_script(std::string_view script);

    void on_close_requested(std::function<CloseRequest()> listener);
    void on_page_load(std::function<void(PageLoad, std::string_view url)> listener);

    // Asks the window to close, as the user would.
    void close();
    // Destroys the window without asking.
    void destroy();

    [[nodiscard]] State& state() const { return *state_; }

private:
    std::shared_ptr<State> state_;
};

// Validates a window or web view label: ASCII letters and digits, '-', '/', ':' and '_'.
[[nodiscard]] std::expected<void, std::string> validate_label(std::string_view label);

// The description of a new window and its web view.
class WindowBuilder {
public:
    WindowBuilder(App app, std::string label);

    WindowBuilder& webview(std::string label, url::Url address); // external address
    WindowBuilder& title(std::string title);
    WindowBuilder& inner_size(double width, double height);     // logical pixels
    WindowBuilder& min_inner_size(double width, double height); // logical pixels
    WindowBuilder& on_navigation(NavigationHandler handler);

    [[nodiscard]] std::expected<Window, std::string> build();

    struct Description {
        std::string label;
        std::string webview_label;
        std::optional<url::Url> address;
        std::string title;
        double width = 800;
        double height = 600;
        std::optional<std::pair<double, double>> min_size;
        NavigationHandler navigation;
    };

private:
    App app_;
    Description description_;
};

} // namespace frond
