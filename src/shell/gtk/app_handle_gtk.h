#pragma once
// The script bridge's view of the running GTK application (bridge/app_handle.h): window snapshots
// taken on the main thread, in physical pixels (GTK's logical units times the window's scale
// factor), script evaluation and event delivery.
//
// Threads: every method may be called from any thread. Those that answer something post their
// work to the main thread and wait for it there; when called on the main thread they run at once.

#include "bridge/app_handle.h"
#include "bridge/events/registry.h"
#include "shell/app.h"

#include <memory>

namespace frond::gtk {

class GtkAppHandle final : public AppHandle {
public:
    GtkAppHandle(std::weak_ptr<App::State> app,
                 std::shared_ptr<events::ListenerRegistry> listeners);

    void post_to_main(std::function<void()> task) override;
    [[nodiscard]] std::vector<std::string> window_labels() override;
    [[nodiscard]] std::optional<WindowInfo> window_info(std::string_view label) override;
    [[nodiscard]] std::expected<void, std::string> toggle_maximize(std::string_view label) override;
    void evaluate_script(std::string_view webview_label, std::string script) override;
    void emit(std::string_view event, const Json& payload) override;

private:
    // Runs `work` on the main thread and waits for its result.
    template <class Work> auto on_main(Work work) -> decltype(work());

    std::weak_ptr<App::State> app_;
    std::shared_ptr<events::ListenerRegistry> listeners_;
};

} // namespace frond::gtk
