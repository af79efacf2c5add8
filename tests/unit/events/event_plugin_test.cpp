// The "event" plug-in through the bridge's CommandContext, with an application handle that
// records the scripts it is asked to run (the GTK backend is not part of this test).
#include "bridge/command_context.h"
#include "bridge/events/event_plugin.h"
#include "bridge/events/scripts.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace frond::events;

// Application handle for the tests. post_to_main runs each task at once on the calling thread, the
// only window is main, and every evaluate_script call is appended to scripts along with its web
// view label.
class RecordingApp : public frond::AppHandle {
public:
    void post_to_main(std::function<void()> task) override { task(); }
    std::vector<std::string> window_labels() override { return {"main"}; }
    std::optional<frond::WindowInfo> window_info(std::string_view) override { return {}; }
    std::expected<void, std::string> toggle_maximize(std::string_view) override { return {}; }
    void evaluate_script(std::string_view webview_label, std::string script) override {
        scripts.push_back({std::string(webview_label), std::move(script)});
    }
    // Calls to emit are discarded, so the tests see only what passes through evaluate_script.
    void emit(std::string_view, const Json&) override {}

    std::vector<ScriptRun> scripts;
};

class EventPlugin : public ::testing::Test {
protected:
    // Builds a call to "plugin:event|<command>" from one web view, whose window and web view share
    // that label. It wraps the call in a CommandContext over this app and resource table, then
    // runs the plug-in's handler straight from its command map; at() throws for an unknown
    // command.
    frond::Answer call(std::string_view command, frond::Payload payload,
                       std::string webview = "main") {
        frond::Call c;
        c.command = "plugin:event|" + std::string(command);
        c.payload = std::move(payload);
        c.window_label = webview;
        c.webview_label = webview;
        frond::CommandContext context(c, {}, &app_, resources_);
        return plugin_.commands.at(std::string(command))(context);
    }

    // The plug-in and the tests share this registry, so tests can inspect the listeners that the
    // commands recorded.
    std::shared_ptr<ListenerRegistry> registry_ = std::make_shared<ListenerRegistry>();
    // This member must follow registry_, because members are initialised in declaration order and
    // the plug-in is built from the registry.
    frond::Plugin plugin_ = make_event_plugin(registry_);
    RecordingApp app_;
    frond::ResourceTable resources_;
};

TEST_F(EventPlugin, OffersTheFourCommandsAndThePageScript) {
    EXPECT_EQ(plugin_.name, "event");
    for (const char* command : {"listen", "unlisten", "emit", "emit_to"})
        EXPECT_TRUE(plugin_.commands.contains(command)) << command;
    ASSERT_EQ(plugin_.page_scripts.size(), 1u);
    // The plug-in's single page script is the same text that page_script() returns.
    EXPECT_EQ(plugin_.page_scripts[0], page_script());
}

TEST_F(EventPlugin, ListenRunsItsScriptInTheCallerAndAnswersTheId) {
    const Json target = {{"kind", "Window"}, {"label", "main"}};
    const auto answer = call(
        "listen", Json{{"event", "frond://close-requested"}, {"target", target}, {"handler", 42}});
    // On failure the answer's value holds the error as a JSON string, which is dumped for the
    // message.
    ASSERT_TRUE(answer.ok) << std::get<Json>(answer.value).dump();
    // A successful listen answers with the new id as a JSON number.
    const auto id = std::get<Json>(answer.value).get<EventId>();
    ASSERT_EQ(app_.scripts.size(), 1u);
    EXPECT_EQ(app_.scripts[0], (ScriptRun{"main", listen_script("frond://close-requested", id,
                                                                EventTarget::window("main"), 42)}));
    EXPECT_TRUE(close_requested_is_handled(*registry_, "main"));

    // The emit comes from the web view other, yet its script runs in main, where the listener was
    // registered. A successful emit answers null.
    const auto emitted = call("emit", Json{{"event", "frond://close-requested"}}, "other");
    ASSERT_TRUE(emitted.ok);
    EXPECT_EQ(std::get<Json>(emitted.value), nullptr);
    ASSERT_EQ(app_.scripts.size(), 2u);
    EXPECT_EQ(app_.scripts[1], (ScriptRun{"main", emit_script("frond://close-requested", nullptr,
                                                              std::vector<EventId>{id})}));

    const auto removed =
        call("unlisten", Json{{"event", "frond://close-requested"}, {"eventId", id}});
    ASSERT_TRUE(removed.ok);
    // After unlisten the close request is no longer handled, so the registry record is gone as
    // well as the page entry.
    EXPECT_FALSE(close_requested_is_handled(*registry_, "main"));
    // The unlisten script is the last one run, so back() selects it.
    EXPECT_EQ(app_.scripts.back(),
              (ScriptRun{"main", unlisten_script("frond://close-requested", id)}));
}

TEST_F(EventPlugin, FailuresAnswerTheArgumentErrorAndRunNothing) {
    const struct {
        const char* command;
        frond::Payload payload;
        std::string error;
    } cases[] = {
        {"listen", Json{{"event", "a b"}, {"target", {{"kind", "Any"}}}, {"handler", 1}},
         "invalid args `event` for command `listen`: Event name must include only alphanumeric "
         "characters, `-`, `/`, `:` and `_`."},
        {"listen", frond::Bytes{1, 2},
         "invalid args `event` for command `listen`: command listen expected a value for key "
         "event but the IPC call used a bytes payload"},
        {"emit_to", frond::Bytes{},
         "invalid args `target` for command `emit_to`: command emit_to expected a value for key "
         "target but the IPC call used a bytes payload"},
        {"emit", Json{{"event", nullptr}},
         "invalid args `event` for command `emit`: command emit missing required key event"},
    };
    // Each failure answers ok=false with the message as a JSON string. A bytes payload has no
    // keys, so the first required key reports the problem.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const auto answer = call(c.command, c.payload);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(std::get<Json>(answer.value), c.error);
    }
    // These checks run after all the cases, confirming that no failure ran a script or recorded a
    // listener.
    EXPECT_TRUE(app_.scripts.empty());
    EXPECT_TRUE(registry_->snapshot().empty());
}

TEST_F(EventPlugin, BuiltinEventsReachListenersOfTheirTarget) {
    ASSERT_TRUE(call("listen", Json{{"event", "frond://resize"},
                                    {"target", {{"kind", "Webview"}, {"label", "main"}}},
                                    {"handler", 1}})
                    .ok);
    ASSERT_TRUE(call("listen", Json{{"event", "frond://drag-drop"},
                                    {"target", {{"kind", "Webview"}, {"label", "main"}}},
                                    {"handler", 2}})
                    .ok);
    // Clearing removes the two listen scripts, so only scripts caused by the built-in events are
    // counted.
    app_.scripts.clear();
    // The window's own events do not reach a listener on the web view alone; drag events do.
    emit_builtin_event(app_, *registry_, BuiltinEvent::Resize, "main", resize_payload({1, 2}));
    EXPECT_TRUE(app_.scripts.empty());
    const std::vector<std::string> paths = {"/tmp/a"};
    emit_builtin_event(app_, *registry_, BuiltinEvent::DragDrop, "main",
                       drag_payload(paths, {3, 4}));
    ASSERT_EQ(app_.scripts.size(), 1u);
    // Only the event name in the script is checked here, since commands_test pins the full emit
    // text.
    EXPECT_NE(app_.scripts[0].script.find("event: 'frond://drag-drop'"), std::string::npos);
}

} // namespace
