#pragma once
// A router over the application's real access table and the built-in command groups, with a
// window snapshot standing in for the GUI backend (which needs a display).

#include "bridge/router.h"
#include "manifest/generated_access.h"
#include "shell/commands/commands.h"

#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace frond::testing {

inline const AccessTable& real_access_table() {
    static const AccessTable table = [] {
        auto made = AccessTable::materialize(vorlan::generated::access_table_data());
        if (!made) throw std::runtime_error(describe(made.error()));
        return *made;
    }();
    return table;
}

// The snapshot an application would report for its one window.
class SnapshotApp : public AppHandle {
public:
    WindowInfo main;
    int toggles = 0;

    SnapshotApp() {
        main.label = "main";
        main.title = "Vorlan";
        main.inner_size = {2560, 1600};
        main.outer_size = {2560, 1660};
        main.inner_position = {100, 160};
        main.outer_position = {100, 100};
        main.scale_factor = 2.0;
        main.is_focused = true;
        main.theme = Theme::Dark;
        MonitorInfo a{"DP-1", {0, 0}, {3840, 2160}, {0, 0}, {3840, 2100}, 2.0};
        MonitorInfo b{"HDMI-1", {3840, 0}, {1920, 1080}, {3840, 0}, {1920, 1080}, 1.0};
        main.monitors = {a, b};
        main.current_monitor = a;
        main.primary_monitor = a;
        main.cursor_position = {500, 600};
        main.webviews = {{"main", {0, 0}, {2560, 1600}}};
    }
    void post_to_main(std::function<void()> task) override { task(); }
    std::vector<std::string> window_labels() override { return {"main"}; }
    std::optional<WindowInfo> window_info(std::string_view label) override {
        std::scoped_lock lock(mutex_);
        if (label == "main") return main;
        return std::nullopt;
    }
    std::expected<void, std::string> toggle_maximize(std::string_view) override {
        std::scoped_lock lock(mutex_);
        ++toggles;
        main.is_maximized = !main.is_maximized;
        return {};
    }
    void evaluate_script(std::string_view, std::string) override {}
    void emit(std::string_view, const Json&) override {}

private:
    std::mutex mutex_;
};

inline constexpr const char* test_key = "0123456789abcdefghij";
inline constexpr const char* site = "https://vorlan.app/app/page?q=1";

class BridgeTest : public ::testing::Test {
protected:
    std::shared_ptr<SnapshotApp> app = std::make_shared<SnapshotApp>();
    std::mutex diagnostics_mutex;
    std::vector<std::string> diagnostics;
    bridge::Router router{bridge::RouterOptions{test_key,
                                                bridge::access_policy(real_access_table()), app, 4,
                                                [this](std::string_view line) {
                                                    std::scoped_lock lock(diagnostics_mutex);
                                                    diagnostics.emplace_back(line);
                                                }}};

    BridgeTest() {
        for (auto& plugin :
             commands::builtin_plugins({"Vorlan", "0.1.2", "com.brackenfold.desktop"}))
            router.register_plugin(std::move(plugin));
    }

    static Call make_call(std::string command, Payload payload = Json::object(),
                          std::string caller = site) {
        Call call;
        call.command = std::move(command);
        call.callback = 1;
        call.error = 2;
        call.payload = std::move(payload);
        call.invoke_key = test_key;
        call.caller_url = std::move(caller);
        call.window_label = "main";
        call.webview_label = "main";
        return call;
    }

    // Runs the call and waits for its one answer; nothing when the call was dropped.
    std::optional<Answer> run(Call call) {
        auto promise = std::make_shared<std::promise<Answer>>();
        auto future = promise->get_future();
        const auto outcome = router.handle(std::move(call), [promise](Answer a) {
            promise->set_value(std::move(a)); // throws on a second answer
        });
        if (outcome == bridge::Outcome::Dropped) return std::nullopt;
        return future.get();
    }

    Answer run_ok(std::string command, Payload payload = Json::object()) {
        auto answer = run(make_call(std::move(command), std::move(payload)));
        if (!answer) throw std::runtime_error("dropped");
        return *answer;
    }

    static std::string error_text(const Answer& a) {
        EXPECT_FALSE(a.ok);
        const Json* j = std::get_if<Json>(&a.value);
        return j && j->is_string() ? j->get<std::string>() : "<not a text>";
    }

    static Json value_of(const Answer& a) {
        EXPECT_TRUE(a.ok) << (std::holds_alternative<Json>(a.value) ? std::get<Json>(a.value).dump()
                                                                    : "");
        const Json* j = std::get_if<Json>(&a.value);
        return j ? *j : Json("<bytes>");
    }
};

} // namespace frond::testing
