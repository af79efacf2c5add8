// The application's lifetime on GTK: toolkit start, the web context, the main loop, exit.
#include "bridge/invoke_key.h"
#include "shell/app.h"
#include "shell/gtk/app_handle_gtk.h"
#include "shell/gtk/bridge_gtk.h"
#include "shell/gtk/native.h"
#include "shell/gtk/state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace frond {

// The shell's automation mode: for automated test drivers (WebKitWebDriver) only.
inline constexpr const char* automation_variable = "FROND_WEBVIEW_AUTOMATION";

// build() moves the plug-ins and setup hook out of this state, and build() is rvalue-qualified, so
// one builder yields one application.
struct Builder::State {
    std::vector<Plugin> plugins;
    SetupHook setup;
    std::vector<BuildHook> build_hooks;
    // The script bridge's invoke key, made once for the process when the builder is created; the
    // error is the OS random source's failure, reported by build().
    std::expected<std::string, std::string> invoke_key;
};

// process_invoke_key may throw; the failure is stored instead so the constructor does not throw
// and build() reports it as an ordinary error.
Builder::Builder() : state_(std::make_unique<State>()) {
    try {
        state_->invoke_key = process_invoke_key();
    } catch (const std::exception& e) {
        state_->invoke_key = std::unexpected(std::string(e.what()));
    }
}
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;
Builder::~Builder() = default;

Builder& Builder::plugin(Plugin plugin) {
    state_->plugins.push_back(std::move(plugin));
    return *this;
}

// A second call replaces the first setup hook, whereas build hooks accumulate and run in the order
// they were added.
Builder& Builder::setup(SetupHook hook) {
    state_->setup = std::move(hook);
    return *this;
}

Builder& Builder::on_build(BuildHook hook) {
    state_->build_hooks.push_back(std::move(hook));
    return *this;
}

// Null once the last shared owner is gone; callbacks that hold only a raw State pointer rebuild an
// App handle through this.
std::shared_ptr<App::State> App::State::self() const {
    return weak_self.lock();
}

namespace {

// Only the exact value "true" turns automation on; "1" or "TRUE" leave it off.
bool automation_requested() {
    const char* value = std::getenv(automation_variable);
    return value != nullptr && std::strcmp(value, "true") == 0;
}

// The session of a test driver asks for the web view it is to drive: the first window's.
WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer data) {
    // data is the App::State pointer registered in build(), so this relies on the state outliving
    // the web context's signals.
    auto& app = *static_cast<App::State*>(data);
    // With no window open yet the session is given no web view.
    if (app.windows.empty()) return nullptr;
    return app.windows.front()->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto& app = *static_cast<App::State*>(data);
    // The session takes its own reference to the application info, so the local one is released
    // right after it is set.
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, app.context.product_name.c_str());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), data);
}

// An empty result means no persistent folder (no user data directory, or an empty identifier);
// e.g. base "/home/u/.local/share" and identifier "com.example.app" give
// "/home/u/.local/share/com.example.app".
std::string data_folder_for(const std::string& identifier) {
    const char* base = g_get_user_data_dir();
    if (base == nullptr || *base == '\0' || identifier.empty()) return {};
    gchar* path = g_build_filename(base, identifier.c_str(), nullptr);
    std::string result = path;
    g_free(path);
    return result;
}

// The Exit event is reported before the streams are flushed and the process exits; std::exit skips
// the destructors of local objects still on the stack.
[[noreturn]] void end_process(App::State& app, int status) {
    if (app.run_callback) {
        App handle(app.self());
        app.run_callback(handle, RunEvent::Exit);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

void destroy_all_windows(App::State& app) {
    // Copy: destroying a window removes it from the list.
    auto windows = app.windows;
    for (auto& window : windows) {
        // Windows whose widget is already gone are skipped.
        if (window->window) gtk_widget_destroy(window->window);
    }
}

} // namespace

std::expected<App, std::string> Builder::build(Context context) && {
    // The toolkit reads no command line: the program takes no arguments.
    if (!gtk_init_check(nullptr, nullptr)) {
        // DISPLAY is read only to explain the failure in the message.
        const char* display = std::getenv("DISPLAY");
        return std::unexpected(std::string("failed to initialize GTK: cannot open display ") +
                               (display ? display : "(DISPLAY is not set)"));
    }

    // weak_self lets callbacks given a raw State pointer recover a shared owner through self()
    // without keeping the state alive themselves.
    auto state = std::make_shared<App::State>();
    state->weak_self = state;
    state->context = std::move(context);
    state->plugins = std::move(state_->plugins);
    state->setup = std::move(state_->setup);
    state->automation = automation_requested();
    // The loop runs on the default main context, the one where post_to_main and the idle source in
    // run() place their work.
    state->loop = g_main_loop_new(nullptr, FALSE);

    // Web view data (cookies, storage, cache) lives in the per-user data folder named after the
    // identifier. The folder itself is created when the first window is built.
    state->data_folder = data_folder_for(state->context.identifier);
    WebKitWebsiteDataManager* data_manager = nullptr;
    if (!state->data_folder.empty()) {
        data_manager = webkit_website_data_manager_new(
            "base-data-directory", state->data_folder.c_str(), "base-cache-directory",
            state->data_folder.c_str(), nullptr);
    } else {
        // Without a folder, the data manager is built with no directories, so web view data is not
        // persisted.
        data_manager = webkit_website_data_manager_new(nullptr);
    }
    // The web context and the cookie manager reference (taken with ref) keep the data manager
    // alive, which is why the local reference is dropped below.
    state->web_context = gtk::GObjectPtr<WebKitWebContext>(
        webkit_web_context_new_with_website_data_manager(data_manager));
    state->cookie_manager = gtk::GObjectPtr<WebKitCookieManager>::ref(
        webkit_website_data_manager_get_cookie_manager(data_manager));
    g_object_unref(data_manager);

    // Automation is allowed on the context before any window exists, so a test driver's session
    // can be served from the first window.
    if (state->automation) {
        webkit_web_context_set_automation_allowed(state->web_context.get(), TRUE);
        g_signal_connect(state->web_context.get(), "automation-started",
                         G_CALLBACK(on_automation_started), state.get());
    }

    state->content_manager =
        gtk::GObjectPtr<WebKitUserContentManager>(webkit_user_content_manager_new());
    // The script bridge: every plug-in's commands and page scripts, and both transports.
    if (!state_->invoke_key) return std::unexpected(state_->invoke_key.error());
    auto bridge = gtk::install_bridge(*state, *state_->invoke_key);
    if (!bridge) return std::unexpected(std::move(bridge.error()));
    state->bridge = std::move(*bridge);

    App app(state);
    // Build hooks receive the finished app; the first failing hook ends the build with its error
    // and later hooks do not run.
    for (BuildHook& hook : state_->build_hooks) {
        if (auto done = hook(app); !done) return std::unexpected(std::move(done.error()));
    }
    return app;
}

void App::run(RunCallback callback) {
    State& app = *state_;
    // The callback is stored before the loop starts, so Ready, ExitRequested and Exit all reach
    // it.
    app.run_callback = std::move(callback);

    // The loop is "ready" on its first turn: report it, then run the setup hook once.
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer data) -> gboolean {
            // Runs once, at high priority, on the loop's first turn; setup is skipped if fatal()
            // was already called, and a failing setup calls fatal(), which quits the loop.
            auto& app = *static_cast<State*>(data);
            App handle(app.self());
            if (app.run_callback) app.run_callback(handle, RunEvent::Ready);
            if (app.setup && !app.fatal_message) {
                if (auto done = app.setup(handle); !done) {
                    handle.fatal("Failed to setup app: error encountered during setup hook: " +
                                 done.error());
                }
            }
            return G_SOURCE_REMOVE;
        },
        &app, nullptr);

    // Blocks until fatal() or the destruction of the last window quits the loop.
    g_main_loop_run(app.loop);

    // A fatal end destroys the windows, prints the message and exits with status 101; a normal end
    // exits with 0, and neither returns.
    if (app.fatal_message) {
        destroy_all_windows(app);
        std::fprintf(stderr, "%s\n", app.fatal_message->c_str());
        end_process(app, 101);
    }
    destroy_all_windows(app);
    end_process(app, 0);
}

void App::fatal(std::string message) {
    State& app = *state_;
    // Only the first fatal message is kept; every call still quits the loop.
    if (!app.fatal_message) app.fatal_message = std::move(message);
    g_main_loop_quit(app.loop);
}

std::optional<Window> App::get_window(std::string_view label) const {
    for (const auto& window : state_->windows) {
        if (window->label == label) return Window(window);
    }
    return std::nullopt;
}

std::vector<Window> App::windows() const {
    std::vector<Window> result;
    for (const auto& window : state_->windows)
        result.emplace_back(window);
    return result;
}

void App::post_to_main(std::function<void()> task) const {
    // The task is boxed on the heap and the destroy notify deletes it whether or not it ran; it
    // runs at once when the calling thread owns the default context, otherwise it is queued there.
    auto* boxed = new std::function<void()>(std::move(task));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

std::expected<void, std::string> App::evaluate_script(std::string_view webview_label,
                                                      std::string_view script) const {
    // Matches the web view label, not the window label; the first match is used.
    for (const auto& window : state_->windows) {
        if (window->webview_label == webview_label) return Window(window).evaluate_script(script);
    }
    return std::unexpected("a webview with label `" + std::string(webview_label) +
                           "` does not exist");
}

const Context& App::context() const {
    return state_->context;
}
const std::vector<Plugin>& App::plugins() const {
    return state_->plugins;
}
std::shared_ptr<AppHandle> App::handle() const {
    // Both answer null until the bridge has been installed in build().
    return state_->bridge ? state_->bridge->handle() : nullptr;
}
std::shared_ptr<events::ListenerRegistry> App::listeners() const {
    return state_->bridge ? state_->bridge->listeners() : nullptr;
}

std::expected<Window, std::string> WindowBuilder::build() {
    App::State& app = app_.state();
    // Both labels are validated, then checked for uniqueness against every open window, so a
    // second window or web view named "main" fails.
    if (auto valid = validate_label(description_.label); !valid)
        return std::unexpected(valid.error());
    if (auto valid = validate_label(description_.webview_label); !valid) {
        return std::unexpected(valid.error());
    }
    for (const auto& window : app.windows) {
        if (window->label == description_.label) {
            return std::unexpected("a window with label `" + description_.label +
                                   "` already exists");
        }
        if (window->webview_label == description_.webview_label) {
            return std::unexpected("a webview with label `" + description_.webview_label +
                                   "` already exists");
        }
    }

    // The data folder, with its parents, before the first web view can touch it.
    if (!app.data_folder.empty() && !app.data_folder_ready) {
        // The folder is created only once per process; a failure leaves data_folder_ready false so
        // the next window tries again, and answers e.g. "Permission denied (os error 13)".
        if (g_mkdir_with_parents(app.data_folder.c_str(), 0700) != 0) {
            const int code = errno;
            return std::unexpected(std::string(g_strerror(code)) + " (os error " +
                                   std::to_string(code) + ")");
        }
        // Cookies persist in cookies.sqlite inside the data folder, set up before the first web
        // view can load anything.
        gchar* cookies = g_build_filename(app.data_folder.c_str(), "cookies.sqlite", nullptr);
        webkit_cookie_manager_set_persistent_storage(app.cookie_manager.get(), cookies,
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
        g_free(cookies);
        app.data_folder_ready = true;
    }

    return gtk::create_window(app, std::move(description_));
}

namespace gtk {

WebKitWebContext* web_context(const App& app) {
    return app.state().web_context.get();
}
WebKitUserContentManager* user_content_manager(const App& app) {
    return app.state().content_manager.get();
}

void window_destroyed(App::State& app, Window::State& window) {
    // The entry is removed by address; when the last window goes outside a fatal shutdown, exiting
    // makes the exit start only once, and ExitRequested is reported before the loop quits.
    std::erase_if(app.windows, [&](const auto& w) { return w.get() == &window; });
    if (app.windows.empty() && !app.exiting && !app.fatal_message) {
        app.exiting = true;
        if (app.run_callback) {
            App handle(app.self());
            app.run_callback(handle, RunEvent::ExitRequested);
        }
        g_main_loop_quit(app.loop);
    }
}

} // namespace gtk

} // namespace frond
