#pragma once
// The GTK and WebKitGTK objects behind the shell's handles, for code built on the shell that has to
// talk to WebKit directly (URI schemes, script-message handlers, extra user scripts). Main thread
// only. The shell keeps ownership: callers take their own reference if they keep an object.

#include "shell/app.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace frond::gtk {

// The one web context of the application; exists from the start of the build hooks on.
[[nodiscard]] WebKitWebContext* web_context(const App& app);
// The user content manager shared by every web view of the application.
[[nodiscard]] WebKitUserContentManager* user_content_manager(const App& app);
// The window's web view and its toplevel; null once the window has been destroyed.
[[nodiscard]] WebKitWebView* web_view(const Window& window);
[[nodiscard]] GtkWindow* gtk_window(const Window& window);

} // namespace frond::gtk
