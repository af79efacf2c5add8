#pragma once
// The running application as commands see it. The GUI backend (shell/gtk) implements this; the
// bridge and the built-in command groups only call it.
//
// Threads: commands run on worker threads and call these methods from there. An implementation
// that touches the GUI must do so on the main thread (post_to_main and wait where an answer is
// needed). Never call back into the bridge while holding a GUI lock. Commands never run on the
// main thread, so waiting for the main thread from a method is safe.

#include "shell/call.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frond {

struct PhysicalSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

struct PhysicalPosition {
    std::int64_t x = 0;
    std::int64_t y = 0;
};

enum class Theme { Light, Dark };

struct MonitorInfo {
    std::string name;
    PhysicalPosition position; // physical pixels, desktop coordinates
    PhysicalSize size;
    PhysicalPosition work_area_position;
    PhysicalSize work_area_size;
    double scale_factor = 1.0;
};

struct WebviewInfo {
    std::string label;
    PhysicalPosition position; // relative to the window's client area
    PhysicalSize size;
};

// A snapshot of one window, taken on the main thread. Sizes and positions in physical pixels.
struct WindowInfo {
    std::string label;
    std::string title;
    PhysicalSize inner_size; // client area
    PhysicalSize outer_size; // with decorations
    PhysicalPosition inner_position;
    PhysicalPosition outer_position;
    double scale_factor = 1.0;
    bool is_fullscreen = false;
    bool is_minimized = false;
    bool is_maximized = false;
    bool is_focused = false;
    bool is_decorated = true;
    bool is_resizable = true;
    bool is_maximizable = true;
    bool is_minimizable = true;
    bool is_closable = true;
    bool is_visible = true;
    bool is_enabled = true;
    bool is_always_on_top = false;
    Theme theme = Theme::Light;
    std::optional<MonitorInfo> current_monitor; // the monitor holding most of the window
    std::optional<MonitorInfo> primary_monitor;
    std::vector<MonitorInfo> monitors; // every connected monitor
    PhysicalPosition cursor_position;  // pointer position, desktop coordinates
    std::vector<WebviewInfo> webviews; // the web views inside this window
};

class AppHandle {
public:
    virtual ~AppHandle() = default;

    // Runs `task` on the main thread, later, in order of posting. Any thread.
    virtual void post_to_main(std::function<void()> task) = 0;

    // Labels of the open windows, in creation order.
    [[nodiscard]] virtual std::vector<std::string> window_labels() = 0;

    // A snapshot of the window, or nothing when no window has that label.
    [[nodiscard]] virtual std::optional<WindowInfo> window_info(std::string_view label) = 0;

    // Maximises the window, or restores it when it is maximised. Error text when it cannot.
    [[nodiscard]] virtual std::expected<void, std::string>
    toggle_maximize(std::string_view label) = 0;

    // Runs `script` in the top document of the web view (main thread work; returns at once).
    virtual void evaluate_script(std::string_view webview_label, std::string script) = 0;

    // Raises an event for the pages' listeners (the events module decides who receives it).
    virtual void emit(std::string_view event, const Json& payload) = 0;
};

} // namespace frond
