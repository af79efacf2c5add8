#pragma once
// Files dragged onto a web view are taken by the shell: the drag is answered here, the dropped
// files are reported with their paths, and the web view never sees the drag, so it cannot open a
// dropped file in place of the page.
//
// Which drags: those that offer `text/uri-list` and do not come from the web view itself (a link or
// a selection dragged inside the page stays the page's). The files are asked for on the drag's
// first position, so that the report of its entry already carries their paths.
//
// Order of reports for one drag: Enter (paths, position), any number of Over (position), then one
// Drop (paths, position) or one Leave. GTK tells a widget that the drag left right before it is
// dropped; that leave is not reported.
//
// Positions are physical pixels (GTK's logical units times the widget's scale factor), relative to
// the web view's top-left corner.

#include "bridge/app_handle.h"

#include <functional>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace frond::gtk {

enum class FileDragStep { Enter, Over, Drop, Leave };

struct FileDrag {
    FileDragStep step = FileDragStep::Enter;
    std::vector<std::string> paths; // Enter and Drop; local files only, in the order offered
    PhysicalPosition position;      // Enter, Over and Drop
};

using FileDragListener = std::function<void(const FileDrag&)>;

// Takes file drags onto `view` from now on, for the life of the view, and reports each step to
// `listener` on the main thread. Main thread; once per view.
void take_file_drags(WebKitWebView* view, FileDragListener listener);

// The local paths of a `text/uri-list` selection: file URIs without a host (or naming this machine)
// turned into file names; other URIs are left out.
[[nodiscard]] std::vector<std::string> paths_of_uris(const char* const* uris);

} // namespace frond::gtk
