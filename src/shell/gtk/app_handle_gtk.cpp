/*
 * Answers window queries and actions for the command layer by reading GTK and GDK state on the
 * main thread. Each GtkAppHandle method hands its work to on_main, which runs it directly when the
 * calling thread owns the default main context and otherwise posts it through App::post_to_main
 * and blocks on a future. The handle holds the application state only weakly, so once the
 * application is gone queries answer empty or not found. Sizes and positions are turned from
 * logical into physical pixels with the widget's or monitor's scale factor.
 */
#include "shell/gtk/app_handle_gtk.h"

#include "bridge/events/event_plugin.h"
#include "shell/gtk/events_gtk.h"
#include "shell/gtk/state.h"

#include <cmath>
#include <cstring>
#include <future>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace frond::gtk {
namespace {

// Rounds to the nearest integer with halves away from zero: 100.25 logical at scale 2 gives 201,
// 0.3 at scale 2 gives 1.
std::int64_t physical(double logical, double scale) {
    return static_cast<std::int64_t>(std::llround(logical * scale));
}

PhysicalSize physical_size(double width, double height, double scale) {
    return {physical(width, scale), physical(height, scale)};
}

PhysicalPosition physical_position(double x, double y, double scale) {
    return {physical(x, scale), physical(y, scale)};
}

// GDK gives logical geometry; every field is multiplied by the monitor's own scale, so a 1920x1080
// monitor at scale 2 reports 3840x2160, and the name stays empty when GDK gives no model.
MonitorInfo monitor_info(GdkMonitor* monitor) {
    MonitorInfo info;
    const double scale = gdk_monitor_get_scale_factor(monitor);
    info.scale_factor = scale;
    if (const char* model = gdk_monitor_get_model(monitor)) info.name = model;
    GdkRectangle geometry{};
    gdk_monitor_get_geometry(monitor, &geometry);
    info.position = physical_position(geometry.x, geometry.y, scale);
    info.size = physical_size(geometry.width, geometry.height, scale);
    GdkRectangle work{};
    gdk_monitor_get_workarea(monitor, &work);
    info.work_area_position = physical_position(work.x, work.y, scale);
    info.work_area_size = physical_size(work.width, work.height, scale);
    return info;
}

// The theme the window is drawn with: dark when the settings prefer it or the theme's name says
// so ("Adwaita-dark").
WindowInfo snapshot(const Window::State& window) {
    // Every value is gathered once into a WindowInfo copy, so callers on other threads read it
    // without touching GTK.
    GtkWidget* widget = window.window;
    GtkWindow* gwindow = GTK_WINDOW(widget);
    const double scale = gtk_widget_get_scale_factor(widget);

    WindowInfo info;
    info.label = window.label;
    if (const char* title = gtk_window_get_title(gwindow)) info.title = title;
    info.scale_factor = scale;

    int width = 0;
    int height = 0;
    gtk_window_get_size(gwindow, &width, &height);
    info.inner_size = physical_size(width, height, scale);
    // The outer size starts as the inner size and becomes the frame extents only when the window
    // has a GDK window; without one, positions stay 0,0 and no state flag is set.
    info.outer_size = info.inner_size;

    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    GdkWindowState state = static_cast<GdkWindowState>(0);
    if (gdk_window != nullptr) {
        int x = 0;
        int y = 0;
        gdk_window_get_origin(gdk_window, &x, &y);
        info.inner_position = physical_position(x, y, scale);
        GdkRectangle frame{};
        gdk_window_get_frame_extents(gdk_window, &frame);
        info.outer_position = physical_position(frame.x, frame.y, scale);
        info.outer_size = physical_size(frame.width, frame.height, scale);
        state = gdk_window_get_state(gdk_window);
    }
    info.is_fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    info.is_minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    info.is_maximized = (state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    info.is_always_on_top = (state & GDK_WINDOW_STATE_ABOVE) != 0;
    info.is_focused = gtk_window_is_active(gwindow) != FALSE;
    info.is_decorated = gtk_window_get_decorated(gwindow) != FALSE;
    info.is_resizable = gtk_window_get_resizable(gwindow) != FALSE;
    // Maximizable follows resizable, and minimizable is reported true for every window.
    info.is_maximizable = info.is_resizable;
    info.is_minimizable = true;
    info.is_closable = gtk_window_get_deletable(gwindow) != FALSE;
    info.is_visible = gtk_widget_get_visible(widget) != FALSE;
    info.is_enabled = gtk_widget_get_sensitive(widget) != FALSE;
    // The same reading as the theme-changed event, so the query and the event always agree.
    info.theme = theme_of(gtk_widget_get_settings(widget));

    GdkDisplay* display = gtk_widget_get_display(widget);
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        if (GdkMonitor* monitor = gdk_display_get_monitor(display, i))
            info.monitors.push_back(monitor_info(monitor));
    }
    if (gdk_window != nullptr) {
        if (GdkMonitor* current = gdk_display_get_monitor_at_window(display, gdk_window))
            info.current_monitor = monitor_info(current);
    }
    // Without a primary monitor (a bare X server names none), the first one stands in.
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    if (primary == nullptr && count > 0) primary = gdk_display_get_monitor(display, 0);
    if (primary != nullptr) info.primary_monitor = monitor_info(primary);

    if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
        if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) {
            int x = 0;
            int y = 0;
            // The pointer position is read from the display's default seat and scaled with this
            // window's factor.
            gdk_device_get_position(pointer, nullptr, &x, &y);
            info.cursor_position = physical_position(x, y, scale);
        }
    }

    // A window reports at most one web view: its own, with its allocation inside the window.
    if (window.view != nullptr) {
        GtkAllocation allocation{};
        gtk_widget_get_allocation(GTK_WIDGET(window.view), &allocation);
        info.webviews.push_back({window.webview_label,
                                 physical_position(allocation.x, allocation.y, scale),
                                 physical_size(allocation.width, allocation.height, scale)});
    }
    return info;
}

// Entries whose widget is already gone are skipped.
Window::State* find_window(App::State& app, std::string_view label) {
    for (const auto& window : app.windows) {
        if (window->label == label && window->window != nullptr) return window.get();
    }
    return nullptr;
}

} // namespace

GtkAppHandle::GtkAppHandle(std::weak_ptr<App::State> app,
                           std::shared_ptr<events::ListenerRegistry> listeners)
    : app_(std::move(app)), listeners_(std::move(listeners)) {}

template <class Work> auto GtkAppHandle::on_main(Work work) -> decltype(work()) {
    using Result = decltype(work());
    // On the main thread the work runs directly, since waiting there on a task posted to the same
    // loop would block forever.
    if (g_main_context_is_owner(g_main_context_default())) return work();
    auto promise = std::make_shared<std::promise<Result>>();
    auto future = promise->get_future();
    // The promise is shared so the posted task keeps it alive after this frame starts waiting.
    post_to_main([promise, work = std::move(work)]() mutable { promise->set_value(work()); });
    return future.get();
}

void GtkAppHandle::post_to_main(std::function<void()> task) {
    // With no application left the task is not posted.
    if (auto app = app_.lock()) App(app).post_to_main(std::move(task));
}

std::vector<std::string> GtkAppHandle::window_labels() {
    return on_main([app = app_]() {
        std::vector<std::string> labels;
        if (auto state = app.lock()) {
            for (const auto& window : state->windows) {
                if (window->window != nullptr) labels.push_back(window->label);
            }
        }
        return labels;
    });
}

std::optional<WindowInfo> GtkAppHandle::window_info(std::string_view label) {
    // The label is copied into the closure because the work may run on the main thread rather than
    // the caller's.
    return on_main([app = app_, label = std::string(label)]() -> std::optional<WindowInfo> {
        auto state = app.lock();
        if (!state) return std::nullopt;
        Window::State* window = find_window(*state, label);
        if (window == nullptr) return std::nullopt;
        return snapshot(*window);
    });
}

std::expected<void, std::string> GtkAppHandle::toggle_maximize(std::string_view label) {
    return on_main([app = app_, label = std::string(label)]() -> std::expected<void, std::string> {
        auto state = app.lock();
        Window::State* window = state ? find_window(*state, label) : nullptr;
        if (window == nullptr) return std::unexpected("window " + label + " not found");
        GtkWindow* gwindow = GTK_WINDOW(window->window);
        // The current state is read when the work runs on the main thread, so the toggle acts on
        // the window as it is then.
        if (gtk_window_is_maximized(gwindow))
            gtk_window_unmaximize(gwindow);
        else
            gtk_window_maximize(gwindow);
        return {};
    });
}

// The script is posted and never awaited, even from the main thread, and any evaluation error is
// discarded.
void GtkAppHandle::evaluate_script(std::string_view webview_label, std::string script) {
    post_to_main([app = app_, label = std::string(webview_label), script = std::move(script)]() {
        if (auto state = app.lock()) (void)App(state).evaluate_script(label, script);
    });
}

void GtkAppHandle::emit(std::string_view event, const Json& payload) {
    // Delivery is left to the shared event code, given this handle and the listener registry.
    events::emit_event(*this, *listeners_, event, payload);
}

} // namespace frond::gtk
