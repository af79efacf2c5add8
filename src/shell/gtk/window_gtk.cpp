// A window with one WebKitGTK web view, and the web view's top-level navigation control.
//
// Telling top-level navigations from frame navigations: WebKitGTK's navigation decision does not
// say which frame navigates, and for a navigation that the page starts (a link, a form, a script)
// the web view's `uri` still names the old document when the load starts. What is certain: the
// web view's REDIRECTED load event and its `uri` then follow the top document only, and the
// response decision tells whether a response is the top document's main resource. So the
// navigation handler is asked there: at every redirect step of a top-level load, and at the top
// document's response for any address of the load that it has not been asked about. A refused
// redirect is replaced (the handler sends the window elsewhere) or stopped before the redirected
// request is answered; a refused response is ignored, so nothing of a refused address is ever
// shown. The price: the request of a refused top-level navigation has already reached its server
// when the refusal happens. Frame navigations are never judged here: a page's iframes load
// whatever they load.
//
// The address a top-level load began with is certain when the shell started the load itself, or
// when exactly one navigation action (not a redirect) was decided since the previous top-level load
// started: every top-level load is preceded by its own navigation action, so a lone action is the
// top document's. Then the handler is asked as soon as the load starts. When frame navigations
// blur the picture, the start stays unknown and the response decision asks instead.
//
// Requests for new windows (script `window.open`, "_blank" targets, middle clicks, Ctrl/Shift
// clicks, the context menu's "Open Link in New Window") create nothing.
#include "shell/app.h"
#include "shell/gtk/events_gtk.h"
#include "shell/gtk/native.h"
#include "shell/gtk/state.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <glib.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace frond {
namespace gtk {
namespace {

// Diagnostic hook for the start-up benchmark: when set, the first finished top-level load prints
// "frond-first-load-finished <microseconds since the Unix epoch>" on standard error.
inline constexpr const char* first_load_report_variable = "FROND_REPORT_FIRST_LOAD";

Window::State& state_of(gpointer data) {
    return *static_cast<Window::State*>(data);
}

// Asks the navigation handler about an address of the top-level load in progress. A refused load
// that the handler did not replace with another is stopped.
NavigationResponse ask(Window::State& window, const char* uri) {
    if (uri == nullptr || !window.navigation) return NavigationResponse::Allow;
    auto target = url::parse(uri);
    // An address the web view reports but that does not parse is let through unasked.
    if (!target) return NavigationResponse::Allow;
    auto& load = window.load;
    const NavigationStep step = load.redirected ? NavigationStep::Redirect : NavigationStep::Start;
    const url::Url* start = step == NavigationStep::Start ? &*target
                            : load.start                  ? &*load.start
                                                          : nullptr;
    const unsigned loads_before = window.loads_requested;
    const NavigationResponse response = window.navigation({*target, step, start});
    if (response == NavigationResponse::Allow) {
        load.asked.emplace_back(uri);
        return response;
    }
    load.abandoned = true;
    window.refused_uri = uri;
    if (window.view && window.loads_requested == loads_before) {
        webkit_web_view_stop_loading(window.view);
    }
    return response;
}

void report_load(Window::State& window, PageLoad load) {
    const char* uri = window.view ? webkit_web_view_get_uri(window.view) : nullptr;
    const std::string_view address = uri ? uri : "";
    // Copy: a listener may add listeners.
    auto listeners = window.load_listeners;
    for (auto& listener : listeners)
        listener(load, address);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    Window::State& window = state_of(data);
    auto& load = window.load;
    switch (event) {
    case WEBKIT_LOAD_STARTED: {
        load = {};
        std::optional<std::string> start = std::move(window.requested_start);
        if (!start && window.pending_starts.size() == 1) start = window.pending_starts.front();
        window.requested_start.reset();
        window.pending_starts.clear();
        if (start) {
            if (auto parsed = url::parse(*start)) {
                load.start = std::move(*parsed);
                if (ask(window, start->c_str()) == NavigationResponse::Refuse) return;
            }
        }
        report_load(window, PageLoad::Started);
        return;
    }
    case WEBKIT_LOAD_REDIRECTED:
        if (load.abandoned) return;
        load.redirected = true;
        (void)ask(window, webkit_web_view_get_uri(view));
        return;
    case WEBKIT_LOAD_COMMITTED:
        window.refused_uri.clear();
        return;
    case WEBKIT_LOAD_FINISHED:
        // A refused load still reports its end; it is not the page's.
        if (load.abandoned) return;
        if (!window.first_load_reported) {
            window.first_load_reported = true;
            if (std::getenv(first_load_report_variable) != nullptr) {
                const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::system_clock::now().time_since_epoch());
                std::fprintf(stderr, "frond-first-load-finished %lld\n",
                             static_cast<long long>(now.count()));
            }
        }
        report_load(window, PageLoad::Finished);
        return;
    }
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data) {
    Window::State& window = state_of(data);
    // Loads that were refused or replaced end with a cancellation or "Frame load interrupted":
    // no error page for those.
    const bool interrupted =
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
    return window.load.abandoned || interrupted ? TRUE : FALSE;
}

bool is_new_window_click(WebKitNavigationAction* action) {
    if (webkit_navigation_action_get_navigation_type(action) !=
        WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
        return false;
    }
    const guint modifiers = webkit_navigation_action_get_modifiers(action);
    return webkit_navigation_action_get_mouse_button(action) == 2 ||
           (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) != 0;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
    Window::State& window = state_of(data);
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        // A middle, Ctrl or Shift click asks for a new window, as a "_blank" target does: no
        // window is created, and the click does not navigate this one either.
        auto* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        if (is_new_window_click(action)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (!webkit_navigation_action_is_redirect(action)) {
            const char* uri =
                webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            window.pending_starts.emplace_back(uri ? uri : "");
        }
        return FALSE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);
        return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
        const char* uri =
            webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response));
        if (uri == nullptr) return FALSE;
        // What remains of a refused load is dropped unasked.
        if (window.load.abandoned || window.refused_uri == uri) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        const auto& asked = window.load.asked;
        if (std::find(asked.begin(), asked.end(), uri) != asked.end()) return FALSE;
        if (ask(window, uri) == NavigationResponse::Refuse) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// New windows of any kind: nothing is created.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
    // Developer tools stay closed: drop "Inspect Element" should the engine offer it.
    for (GList* item = webkit_context_menu_get_items(menu); item != nullptr;) {
        GList* next = item->next;
        auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
        if (webkit_context_menu_item_get_stock_action(entry) ==
            WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT) {
            webkit_context_menu_remove(menu, entry);
        }
        item = next;
    }
    return FALSE;
}

// Zoom stays at 100 %: whatever changes the zoom level (keys, wheel, gestures) is undone.
void on_zoom_changed(WebKitWebView* view, GParamSpec*, gpointer) {
    if (webkit_web_view_get_zoom_level(view) != 1.0) webkit_web_view_set_zoom_level(view, 1.0);
}

// The page (or a test driver) closes the web view: the window goes with it.
void on_web_view_close(WebKitWebView*, gpointer data) {
    Window::State& window = state_of(data);
    if (window.window) gtk_widget_destroy(window.window);
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    Window::State& window = state_of(data);
    auto listeners = window.close_listeners;
    for (auto& listener : listeners) {
        if (listener() == CloseRequest::Prevent) return TRUE;
    }
    return FALSE;
}

void on_destroy(GtkWidget*, gpointer data) {
    Window::State& window = state_of(data);
    if (window.view) {
        g_signal_handlers_disconnect_by_data(window.view, data);
    }
    window.window = nullptr;
    window.view = nullptr;
    // Last: may end the loop, and drops the application's reference to this state.
    auto keep = window.app->windows; // keeps `window` alive through the call
    window_destroyed(*window.app, window);
}

GdkPixbuf* pixbuf_of(const Icon& icon) {
    if (icon.width == 0 || icon.height == 0 ||
        icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
        return nullptr;
    }
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                  static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
    g_bytes_unref(bytes);
    return pixbuf;
}

} // namespace

std::expected<Window, std::string> create_window(App::State& app,
                                                 WindowBuilder::Description description) {
    auto state = std::make_shared<Window::State>();
    state->app = &app;
    state->label = description.label;
    state->webview_label = description.webview_label;
    state->navigation = std::move(description.navigation);

    GtkWidget* toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* gwindow = GTK_WINDOW(toplevel);
    gtk_window_set_title(gwindow, description.title.c_str());
    gtk_window_set_default_size(gwindow, static_cast<int>(description.width),
                                static_cast<int>(description.height));
    if (description.min_size) {
        GdkGeometry geometry{};
        geometry.min_width = static_cast<int>(description.min_size->first);
        geometry.min_height = static_cast<int>(description.min_size->second);
        gtk_window_set_geometry_hints(gwindow, nullptr, &geometry, GDK_HINT_MIN_SIZE);
    }
    gtk_window_set_resizable(gwindow, TRUE);
    gtk_window_set_decorated(gwindow, TRUE);
    if (app.context.default_window_icon) {
        if (GdkPixbuf* icon = pixbuf_of(*app.context.default_window_icon)) {
            gtk_window_set_icon(gwindow, icon);
            g_object_unref(icon);
        }
    }

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_javascript(settings, TRUE);
    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context.get(),
                     "user-content-manager", app.content_manager.get(), "settings", settings,
                     "is-controlled-by-automation", app.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);

    state->window = toplevel;
    state->view = view;
    gpointer data = state.get();
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), data);
    g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), data);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), data);
    g_signal_connect(view, "create", G_CALLBACK(on_create), data);
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), data);
    g_signal_connect(view, "notify::zoom-level", G_CALLBACK(on_zoom_changed), data);
    g_signal_connect(view, "close", G_CALLBACK(on_web_view_close), data);
    g_signal_connect(toplevel, "delete-event", G_CALLBACK(on_delete_event), data);
    g_signal_connect(toplevel, "destroy", G_CALLBACK(on_destroy), data);

    gtk_container_add(GTK_CONTAINER(toplevel), GTK_WIDGET(view));
    app.windows.push_back(state);
    gtk_widget_show_all(toplevel);

    Window window(state);
    // The shell's own window events for the pages' listeners, before the first page loads.
    if (App handle(app.self()); handle.handle()) {
        connect_window_events(window, handle.handle(), handle.listeners());
    }
    if (description.address) {
        if (auto loaded = window.navigate(*description.address); !loaded) {
            gtk_widget_destroy(toplevel);
            return std::unexpected(loaded.error());
        }
    }
    return window;
}

WebKitWebView* web_view(const Window& window) {
    return window.state().view;
}
GtkWindow* gtk_window(const Window& window) {
    return window.state().window ? GTK_WINDOW(window.state().window) : nullptr;
}

} // namespace gtk

const std::string& Window::label() const {
    return state_->label;
}
const std::string& Window::webview_label() const {
    return state_->webview_label;
}

std::string Window::url() const {
    const char* uri = state_->view ? webkit_web_view_get_uri(state_->view) : nullptr;
    return uri ? uri : "";
}

std::string Window::title() const {
    const char* title = state_->window ? gtk_window_get_title(GTK_WINDOW(state_->window)) : nullptr;
    return title ? title : "";
}

std::expected<void, std::string> Window::navigate(const url::Url& address) {
    if (!state_->view) return std::unexpected(std::string("the window has been closed"));
    ++state_->loads_requested;
    state_->requested_start = std::string(address.href());
    webkit_web_view_load_uri(state_->view, std::string(address.href()).c_str());
    return {};
}

void Window::show_page_for(const url::Url& address, std::string_view html) {
    if (!state_->view) return;
    ++state_->loads_requested;
    const std::string uri(address.href());
    state_->requested_start = uri;
    webkit_web_view_load_alternate_html(state_->view, std::string(html).c_str(), uri.c_str(),
                                        uri.c_str());
}

std::expected<void, std::string> Window::evaluate_script(std::string_view script) {
    if (!state_->view) return std::unexpected(std::string("the window has been closed"));
    webkit_web_view_evaluate_javascript(state_->view, script.data(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return {};
}

void Window::on_close_requested(std::function<CloseRequest()> listener) {
    state_->close_listeners.push_back(std::move(listener));
}

void Window::on_page_load(std::function<void(PageLoad, std::string_view)> listener) {
    state_->load_listeners.push_back(std::move(listener));
}

void Window::close() {
    if (state_->window) gtk_window_close(GTK_WINDOW(state_->window));
}

void Window::destroy() {
    if (state_->window) gtk_widget_destroy(state_->window);
}

} // namespace frond
