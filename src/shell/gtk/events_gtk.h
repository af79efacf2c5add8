#pragma once
// The shell's own events of a window, raised from its GTK signals for the pages' listeners
// ("frond://resize", "frond://move", ...; bridge/events/builtin.h has the table and payloads).
//
//   GTK                                             event
//   configure-event, new inner size                 resize {width, height}
//   configure-event, new outer position             move {x, y}
//   delete-event (through Window::on_close_requested)
//                                                   close-requested null
//   destroy                                         destroyed null
//   focus-in-event / focus-out-event                focus / blur null
//   notify::scale-factor                            scale-change {scaleFactor, size}
//   the web view's file drags (dnd_gtk.h)           drag-enter, drag-over, drag-drop, drag-leave
//   GtkSettings notify::gtk-application-prefer-dark-theme, notify::gtk-theme-name
//                                                   theme-changed "light" | "dark"
//
// Sizes and positions are physical pixels: GTK's logical units times the window's scale factor.
// The inner size is the window's size without decorations (as gtk_window_get_size reports it), the
// position the top-left corner of the window's frame on the screen.
//
// Close requests: the close-requested event goes out first; the window then stays open when a
// page listener of it is reached by the window's target, and closes otherwise.
//
// Listener records: when the web view starts loading a new document, the old document's page
// registry goes with it, so the shell forgets every listener of that web view.

#include "bridge/app_handle.h"
#include "bridge/events/registry.h"
#include "shell/app.h"

#include <gtk/gtk.h>
#include <memory>

namespace frond::gtk {

// Connects the window's signals to its events, for the life of the window. Main thread; once per
// window, right after it has been created.
void connect_window_events(Window window, std::shared_ptr<AppHandle> app,
                           std::shared_ptr<events::ListenerRegistry> listeners);

// The theme GTK draws with: dark when the settings prefer a dark variant or the theme's name says
// so ("Adwaita-dark", "Adwaita:dark").
[[nodiscard]] Theme theme_of(GtkSettings* settings);

} // namespace frond::gtk
