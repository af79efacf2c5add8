// File drags onto the web view (see dnd_gtk.h).
//
// The web view is a drop target of its own (WebKit answers drags in its class handlers). The
// handlers here are connected to the same signals and run before those: for a file drag they answer
// the drag themselves and end the signal's emission (a boolean handler that answers TRUE, or
// g_signal_stop_emission_by_name for the void signals), so WebKit's handlers never run for it.
#include "shell/gtk/dnd_gtk.h"

#include "shell/gtk/gobject_ptr.h"

#include <cmath>
#include <gtk/gtk.h>
#include <utility>

namespace frond::gtk {
namespace {

inline constexpr const char* state_key = "frond-file-drags";

GdkAtom uri_list_atom() {
    return gdk_atom_intern_static_string("text/uri-list");
}

// One drag at a time: GTK gives the widget a new context for each drag that enters it.
struct Drag {
    GObjectPtr<GdkDragContext> context;
    PhysicalPosition position;
    std::vector<std::string> paths;
    bool requested = false; // the files have been asked for
    bool received = false;  // ... and have arrived
    bool entered = false;   // Enter has been reported
    bool dropping = false;  // the drag has been dropped; Drop is reported once the files are here
    guint drop_time = 0;
};

struct State {
    WebKitWebView* view = nullptr;
    FileDragListener listener;
    Drag drag;
    guint leave_source = 0; // the pending report of a leave, until the loop is idle

    ~State() {
        if (leave_source != 0) g_source_remove(leave_source);
    }
};

State& state_of(gpointer data) {
    return *static_cast<State*>(data);
}

PhysicalPosition physical_position(GtkWidget* widget, gint x, gint y) {
    const double scale = gtk_widget_get_scale_factor(widget);
    return {static_cast<std::int64_t>(std::llround(x * scale)),
            static_cast<std::int64_t>(std::llround(y * scale))};
}

bool offers_uri_list(GdkDragContext* context) {
    const GdkAtom wanted = uri_list_atom();
    for (GList* target = gdk_drag_context_list_targets(context); target != nullptr;
         target = target->next) {
        if (GDK_POINTER_TO_ATOM(target->data) == wanted) return true;
    }
    return false;
}

// A drag the shell takes: files from elsewhere. Drags that start in the web view stay the page's.
bool is_file_drag(GtkWidget* widget, GdkDragContext* context) {
    return offers_uri_list(context) && gtk_drag_get_source_widget(context) != widget;
}

bool is_current(const State& state, GdkDragContext* context) {
    return state.drag.context && state.drag.context.get() == context;
}

void report(State& state, FileDragStep step) {
    FileDrag drag;
    drag.step = step;
    drag.position = state.drag.position;
    if (step == FileDragStep::Enter || step == FileDragStep::Drop) drag.paths = state.drag.paths;
    if (state.listener) state.listener(drag);
}

void cancel_pending_leave(State& state) {
    if (state.leave_source != 0) {
        g_source_remove(state.leave_source);
        state.leave_source = 0;
    }
}

void begin(State& state, GdkDragContext* context) {
    cancel_pending_leave(state);
    state.drag = Drag{};
    state.drag.context = GObjectPtr<GdkDragContext>::ref(context);
}

// Reports the drop and tells the source that it succeeded; the drag is over.
void finish_drop(State& state) {
    if (!state.drag.entered) {
        state.drag.entered = true;
        report(state, FileDragStep::Enter);
    }
    report(state, FileDragStep::Drop);
    gtk_drag_finish(state.drag.context.get(), TRUE, FALSE, state.drag.drop_time);
    state.drag = Drag{};
}

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                        gpointer data) {
    State& state = state_of(data);
    if (!is_current(state, context)) {
        if (!is_file_drag(widget, context)) return FALSE; // the page's own drag
        begin(state, context);
    }
    cancel_pending_leave(state);
    Drag& drag = state.drag;
    drag.position = physical_position(widget, x, y);
    if (!drag.requested) {
        drag.requested = true;
        gtk_drag_get_data(widget, context, uri_list_atom(), time);
    } else if (drag.entered) {
        report(state, FileDragStep::Over);
    }
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                           GtkSelectionData* selection, guint, guint, gpointer data) {
    State& state = state_of(data);
    if (!is_current(state, context)) return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    Drag& drag = state.drag;
    if (!drag.received) {
        gchar** uris = gtk_selection_data_get_uris(selection);
        drag.paths = paths_of_uris(uris);
        g_strfreev(uris);
        drag.received = true;
    }
    if (drag.dropping) {
        finish_drop(state);
        return;
    }
    if (!drag.entered) {
        drag.entered = true;
        report(state, FileDragStep::Enter);
    }
}

gboolean report_leave(gpointer data) {
    State& state = state_of(data);
    state.leave_source = 0;
    const bool entered = state.drag.entered;
    state.drag = Drag{};
    if (entered) report(state, FileDragStep::Leave);
    return G_SOURCE_REMOVE;
}

void on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
    State& state = state_of(data);
    if (!is_current(state, context)) return;
    g_signal_stop_emission_by_name(widget, "drag-leave");
    // A drop follows this leave at once, in the same turn of the loop; only a leave that no drop
    // follows is reported.
    if (state.leave_source == 0) state.leave_source = g_idle_add(report_leave, data);
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                      gpointer data) {
    State& state = state_of(data);
    if (!is_current(state, context)) {
        if (!is_file_drag(widget, context)) return FALSE;
        begin(state, context); // a drop without any position before it
    }
    cancel_pending_leave(state);
    Drag& drag = state.drag;
    drag.position = physical_position(widget, x, y);
    drag.dropping = true;
    drag.drop_time = time;
    if (drag.received) {
        finish_drop(state);
    } else if (!drag.requested) {
        drag.requested = true;
        gtk_drag_get_data(widget, context, uri_list_atom(), time);
    }
    return TRUE;
}

} // namespace

std::vector<std::string> paths_of_uris(const char* const* uris) {
    std::vector<std::string> paths;
    for (const char* const* uri = uris; uri != nullptr && *uri != nullptr; ++uri) {
        gchar* host = nullptr;
        gchar* path = g_filename_from_uri(*uri, &host, nullptr);
        // A file URI that names another machine is not a path here.
        const bool local = host == nullptr || g_ascii_strcasecmp(host, "localhost") == 0 ||
                           g_ascii_strcasecmp(host, g_get_host_name()) == 0;
        if (path != nullptr && local) paths.emplace_back(path);
        g_free(path);
        g_free(host);
    }
    return paths;
}

void take_file_drags(WebKitWebView* view, FileDragListener listener) {
    auto* state = new State{view, std::move(listener), {}, 0};
    // The state lives as long as the view; its handlers go with the view.
    g_object_set_data_full(G_OBJECT(view), state_key, state,
                           [](gpointer data) { delete static_cast<State*>(data); });
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), state);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), state);
    g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), state);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), state);
}

} // namespace frond::gtk
