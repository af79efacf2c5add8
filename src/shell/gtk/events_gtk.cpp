// The shell's own window events on GTK (see events_gtk.h).
#include "shell/gtk/events_gtk.h"

#include "bridge/events/builtin.h"
#include "bridge/events/event_plugin.h"
#include "shell/gtk/dnd_gtk.h"
#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/native.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

namespace frond::gtk {
namespace {

using events::BuiltinEvent;

// Key under which the toplevel holds its WindowEvents as object data; the destroy notifier given
// with it deletes the struct when that data is dropped.
inline constexpr const char* state_key = "frond-window-events";

// What one window's handlers share. Owned by the toplevel (object data), so it lives exactly as
// long as the widget whose signals use it.
struct WindowEvents {
    std::shared_ptr<AppHandle> app;
    // Shared with the file-drag and close-request callbacks, which keep their own copies, so these
    // stay alive as long as any of them does.
    std::shared_ptr<events::ListenerRegistry> listeners;
    std::string label;
    GtkWidget* toplevel = nullptr;

    // The last size and position reported, so that a configure event reports only what changed.
    std::optional<PhysicalSize> size;
    // Stays empty while the toplevel has no GdkWindow, so the first configure event that finds one
    // emits Move.
    std::optional<PhysicalPosition> position;
    // Seeded from the settings at connect time, so a notify that leaves light or dark unchanged
    // emits nothing.
    std::optional<Theme> theme;

    // An extra reference, kept so that disconnect_settings can still use the pointer.
    GObjectPtr<GtkSettings> settings;
    // One id per notify signal connected on the settings; 0 means not connected.
    std::array<gulong, 2> settings_handlers{};

    void emit(BuiltinEvent event, const Json& payload) const {
        events::emit_builtin_event(*app, *listeners, event, label, payload);
    }

    // Each id is zeroed after disconnecting, so the call from on_destroy and the later one from
    // the destructor never disconnect the same handler twice.
    void disconnect_settings() {
        for (gulong& handler : settings_handlers) {
            if (handler != 0 && settings) g_signal_handler_disconnect(settings.get(), handler);
            handler = 0;
        }
    }

    ~WindowEvents() { disconnect_settings(); }
};

// data is the WindowEvents pointer given to g_signal_connect, alive as long as the toplevel's
// object data.
WindowEvents& events_of(gpointer data) {
    return *static_cast<WindowEvents*>(data);
}

// GTK's integer factor, widened to double for events::to_physical.
double scale_of(GtkWidget* widget) {
    return gtk_widget_get_scale_factor(widget);
}

// gtk_window_get_size gives logical units; each side is converted with the scale, e.g. 800 by 600
// at scale 2 becomes 1600 by 1200.
PhysicalSize inner_size(GtkWidget* toplevel) {
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(toplevel), &width, &height);
    const double scale = scale_of(toplevel);
    return {events::to_physical(width, scale), events::to_physical(height, scale)};
}

// Frame extents include the decorations, so this is the outer corner; nullopt before the widget
// has a GdkWindow.
std::optional<PhysicalPosition> outer_position(GtkWidget* toplevel) {
    GdkWindow* window = gtk_widget_get_window(toplevel);
    if (window == nullptr) return std::nullopt;
    GdkRectangle frame{};
    gdk_window_get_frame_extents(window, &frame);
    const double scale = scale_of(toplevel);
    return PhysicalPosition{events::to_physical(frame.x, scale),
                            events::to_physical(frame.y, scale)};
}

gboolean on_configure(GtkWidget* toplevel, GdkEventConfigure*, gpointer data) {
    WindowEvents& events = events_of(data);
    const PhysicalSize size = inner_size(toplevel);
    // Size and position are compared separately, so one configure event emits Resize, Move, both
    // or nothing; the first report always emits because nothing was stored.
    if (!events.size || events.size->width != size.width || events.size->height != size.height) {
        events.size = size;
        events.emit(BuiltinEvent::Resize, events::resize_payload(size));
    }
    // Without a GdkWindow the stored position is left as it was and no Move goes out.
    if (auto position = outer_position(toplevel)) {
        if (!events.position || events.position->x != position->x ||
            events.position->y != position->y) {
            events.position = position;
            events.emit(BuiltinEvent::Move, events::move_payload(*position));
        }
    }
    return FALSE; // GTK's own handling goes on
}

gboolean on_focus_in(GtkWidget*, GdkEventFocus*, gpointer data) {
    events_of(data).emit(BuiltinEvent::Focus, nullptr);
    return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEventFocus*, gpointer data) {
    events_of(data).emit(BuiltinEvent::Blur, nullptr);
    return FALSE;
}

void on_scale_factor(GtkWidget* toplevel, GParamSpec*, gpointer data) {
    WindowEvents& events = events_of(data);
    const PhysicalSize size = inner_size(toplevel);
    // Stored without comparing, so a following configure event with the same physical size does
    // not emit a second Resize.
    events.size = size;
    events.emit(BuiltinEvent::ScaleChange, events::scale_change_payload(scale_of(toplevel), size));
}

void on_theme_setting(GtkSettings* settings, GParamSpec*, gpointer data) {
    WindowEvents& events = events_of(data);
    const Theme theme = theme_of(settings);
    // Compares the optional's engaged value; unchanged light or dark emits nothing.
    if (events.theme == theme) return; // another setting changed, not light or dark
    events.theme = theme;
    events.emit(BuiltinEvent::ThemeChanged, events::theme_payload(theme));
}

void on_destroy(GtkWidget*, gpointer data) {
    WindowEvents& events = events_of(data);
    // The settings object outlives the window, so its handlers must go before the struct is freed
    // with the toplevel's data; Destroyed is emitted after that.
    events.disconnect_settings();
    events.emit(BuiltinEvent::Destroyed, nullptr);
}

// The drag steps as events, with their payloads.
void emit_file_drag(AppHandle& app, const events::ListenerRegistry& listeners,
                    std::string_view label, const FileDrag& drag) {
    const auto emit = [&](BuiltinEvent event, const Json& payload) {
        events::emit_builtin_event(app, listeners, event, label, payload);
    };
    // Enter and Drop carry paths and position, Over only the position, Leave no payload.
    switch (drag.step) {
    case FileDragStep::Enter:
        emit(BuiltinEvent::DragEnter, events::drag_payload(drag.paths, drag.position));
        return;
    case FileDragStep::Over:
        emit(BuiltinEvent::DragOver, events::drag_over_payload(drag.position));
        return;
    case FileDragStep::Drop:
        emit(BuiltinEvent::DragDrop, events::drag_payload(drag.paths, drag.position));
        return;
    case FileDragStep::Leave:
        emit(BuiltinEvent::DragLeave, nullptr);
        return;
    }
}

} // namespace

Theme theme_of(GtkSettings* settings) {
    gboolean prefer_dark = FALSE;
    gchar* name = nullptr;
    // g_object_get hands back a newly allocated copy of the theme name, freed below.
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
                 &name, nullptr);
    const bool dark_name =
        name != nullptr && (g_str_has_suffix(name, "-dark") || g_str_has_suffix(name, ":dark"));
    g_free(name);
    // Either signal is enough: prefer-dark FALSE with name "Adwaita-dark" still gives Dark.
    return prefer_dark || dark_name ? Theme::Dark : Theme::Light;
}

void connect_window_events(Window window, std::shared_ptr<AppHandle> app,
                           std::shared_ptr<events::ListenerRegistry> listeners) {
    GtkWindow* gwindow = gtk_window(window);
    WebKitWebView* view = web_view(window);
    // A window already destroyed has null native objects, so nothing is connected and no event is
    // ever raised for it.
    if (gwindow == nullptr || view == nullptr || !app || !listeners) return;
    GtkWidget* toplevel = GTK_WIDGET(gwindow);

    // Ownership passes to the toplevel's object data on the next call; the struct is deleted when
    // that data is dropped.
    auto* events = new WindowEvents{};
    events->app = app;
    events->listeners = listeners;
    events->label = window.label();
    events->toplevel = toplevel;
    g_object_set_data_full(G_OBJECT(toplevel), state_key, events,
                           [](gpointer data) { delete static_cast<WindowEvents*>(data); });

    g_signal_connect(toplevel, "configure-event", G_CALLBACK(on_configure), events);
    g_signal_connect(toplevel, "focus-in-event", G_CALLBACK(on_focus_in), events);
    g_signal_connect(toplevel, "focus-out-event", G_CALLBACK(on_focus_out), events);
    g_signal_connect(toplevel, "notify::scale-factor", G_CALLBACK(on_scale_factor), events);
    g_signal_connect(toplevel, "destroy", G_CALLBACK(on_destroy), events);

    // The settings object is the screen's and outlives the window: its handlers are disconnected
    // when the window goes.
    if (GtkSettings* settings = gtk_widget_get_settings(toplevel)) {
        // Handlers are connected only when settings exist; otherwise theme stays empty and no
        // ThemeChanged is raised.
        events->settings = GObjectPtr<GtkSettings>::ref(settings);
        events->theme = theme_of(settings);
        events->settings_handlers = {
            g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme",
                             G_CALLBACK(on_theme_setting), events),
            g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_theme_setting),
                             events),
        };
    }

    // The web view may outlive the toplevel's data by a little: the drag reports carry their own.
    take_file_drags(view, [app, listeners, label = window.label()](const FileDrag& drag) {
        // Uses the captured shared pointers and label, never the WindowEvents, so it works even
        // after that struct is gone.
        emit_file_drag(*app, *listeners, label, drag);
    });

    window.on_close_requested([app, listeners, label = window.label()] {
        events::emit_builtin_event(*app, *listeners, BuiltinEvent::CloseRequested, label, nullptr);
        // The event reaches the page listeners first; Prevent then makes the window's delete-event
        // handler stop the close.
        return events::close_requested_is_handled(*listeners, label) ? CloseRequest::Prevent
                                                                     : CloseRequest::Allow;
    });

    window.on_page_load(
        [listeners, webview = window.webview_label()](PageLoad load, std::string_view) {
            // Only a starting load forgets the web view's listeners; a finished load leaves them.
            if (load == PageLoad::Started) listeners->remove_webview(webview);
        });
}

} // namespace frond::gtk
