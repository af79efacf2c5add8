// The events' page scripts, run in JavaScriptCore (the web view's engine) with `window` as the
// global object and a recording stand-in for the bridge object's callback table.
#include "bridge/events/commands.h"
#include "bridge/events/scripts.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using namespace frond::events;

// Each test gets a fresh JavaScriptCore context in which window is the global object.
// __FROND_BRIDGE__ records each runCallback call, with its data copied through JSON, and each
// unregistered id. The page script is then run on top of this setup.
class PageScripts : public ::testing::Test {
protected:
    void SetUp() override {
        context_ = jsc_context_new();
        run(R"(var window = globalThis;
               window.__FROND_BRIDGE__ = {
                 calls: [], unregistered: [],
                 runCallback(id, data) { this.calls.push([id, JSON.parse(JSON.stringify(data))]); },
                 unregisterCallback(id) { this.unregistered.push(id); },
               };)");
        // The page script runs after the bridge object has been defined.
        run(std::string(page_script()));
    }
    void TearDown() override { g_object_unref(context_); }

    // Runs `code`; an exception fails the test.
    void run(const std::string& code) {
        JSCValue* value =
            jsc_context_evaluate(context_, code.c_str(), static_cast<gssize>(code.size()));
        // An exception is reported as a test failure and then cleared, so later run and value
        // calls start without it.
        if (JSCException* exception = jsc_context_get_exception(context_)) {
            ADD_FAILURE() << "script threw: " << jsc_exception_get_message(exception) << "\n"
                          << code;
            jsc_context_clear_exception(context_);
        }
        g_object_unref(value);
    }

    // The value of `expression`, through JSON.
    nlohmann::json value(const std::string& expression) {
        const std::string code = "JSON.stringify(" + expression + ")";
        JSCValue* value =
            jsc_context_evaluate(context_, code.c_str(), static_cast<gssize>(code.size()));
        char* text = jsc_value_to_string(value);
        // When no text comes back, "null" is parsed. A parse error returns a discarded JSON value
        // instead of throwing, and that value fails any comparison.
        auto json = nlohmann::json::parse(text ? text : "null", nullptr, false);
        g_free(text);
        g_object_unref(value);
        return json;
    }

    void run_all(const std::vector<ScriptRun>& runs) {
        for (const auto& r : runs) {
            // Only the page main is simulated, so every run must target it.
            EXPECT_EQ(r.webview_label, "main");
            run(r.script);
        }
    }

    JSCContext* context_ = nullptr;
    ListenerRegistry registry_;
};

TEST_F(PageScripts, ListenEmitUnlistenRoundTrip) {
    const nlohmann::json window_target = {{"kind", "Window"}, {"label", "main"}};
    const auto first =
        listen(registry_, "main", {{"event", "a:b"}, {"target", window_target}, {"handler", 100}});
    const auto second = listen(registry_, "main",
                               {{"event", "a:b"}, {"target", {{"kind", "Any"}}}, {"handler", 101}});
    const auto other = listen(
        registry_, "main", {{"event", "other"}, {"target", {{"kind", "Any"}}}, {"handler", 102}});
    // The results are checked before they are dereferenced below.
    ASSERT_TRUE(first && second && other);
    run(first->script.script);
    run(second->script.script);
    run(other->script.script);

    // A listen script stores its entry under the event name and then the listener id, holding the
    // target and the handler id.
    EXPECT_EQ(value("window.__internal_unstable_listeners_object_id__['a:b'][" +
                    std::to_string(first->id) + "]"),
              (nlohmann::json{{"target", window_target}, {"handlerId", 100}}));

    const nlohmann::json payload = {{"text", "it's \"quoted\"\n"}, {"n", 1.5}};
    // The payload includes an apostrophe, double quotes and a newline, and it must reach both a:b
    // handlers intact, each with its own listener id.
    run_all(*emit(registry_, {{"event", "a:b"}, {"payload", payload}}));
    const auto event = [&](EventId id) {
        return nlohmann::json{{"event", "a:b"}, {"payload", payload}, {"id", id}};
    };
    // Handler 102 is not called because emit passed only the ids of a:b listeners.
    EXPECT_EQ(value("__FROND_BRIDGE__.calls"),
              (nlohmann::json{{100, event(first->id)}, {101, event(second->id)}}));

    // Ids that the page does not know are skipped.
    run(emit_script("a:b", nullptr, std::vector<EventId>{999999}));
    run(emit_script("unknown", nullptr, std::vector<EventId>{first->id}));
    EXPECT_EQ(value("__FROND_BRIDGE__.calls.length"), 2);

    // unlisten drops the entry and its callback; later events skip it.
    const auto removed = unlisten(registry_, "main", {{"event", "a:b"}, {"eventId", first->id}});
    ASSERT_TRUE(removed);
    run(removed->script);
    // The unlisten script deletes the entry and also unregisters its handler callback, 100.
    EXPECT_EQ(value("__FROND_BRIDGE__.unregistered"), (nlohmann::json{100}));
    run("__FROND_BRIDGE__.calls = []");
    // The removed id is passed along with the kept one, and only the kept one is called.
    run(emit_script("a:b", 7, std::vector<EventId>{first->id, second->id}));
    EXPECT_EQ(value("__FROND_BRIDGE__.calls"),
              (nlohmann::json{{101, {{"event", "a:b"}, {"payload", 7}, {"id", second->id}}}}));

    // The page's own way out does the same.
    run("__FROND_EVENTS__.unregisterListener('a:b', " + std::to_string(second->id) + ")");
    // Unregistering the same id a second time adds nothing, so 101 appears only once.
    run("__FROND_EVENTS__.unregisterListener('a:b', " + std::to_string(second->id) + ")");
    EXPECT_EQ(value("__FROND_BRIDGE__.unregistered"), (nlohmann::json{100, 101}));
}

TEST_F(PageScripts, RegistryPropertiesAreDefinedAsDescribed) {
    run(listen_script("e", 5, EventTarget::any(), 1));
    // The page's table cannot be replaced and per-event objects cannot be removed, but each
    // listener entry stays configurable.
    EXPECT_EQ(value("Object.getOwnPropertyDescriptor(window, "
                    "'__internal_unstable_listeners_object_id__').writable"),
              false);
    EXPECT_EQ(value("Object.getOwnPropertyDescriptor("
                    "window.__internal_unstable_listeners_object_id__, 'e').configurable"),
              false);
    EXPECT_EQ(value("Object.getOwnPropertyDescriptor("
                    "window.__internal_unstable_listeners_object_id__.e, '5').configurable"),
              true);
    EXPECT_EQ(value("typeof window.__internal_unstable_listeners_function_id__"), "function");
    EXPECT_EQ(value("Object.isFrozen(window.__FROND_EVENTS__)"), true);
    // A second injection (or a page that reruns the script) leaves the first definitions alone.
    run(std::string(page_script()));
    run(listen_script("e", 6, EventTarget::any(), 2));
    // Rerunning the page script keeps entry 5, and the new listen adds 6 alongside it.
    EXPECT_EQ(value("Object.keys(Object.getOwnPropertyDescriptors("
                    "window.__internal_unstable_listeners_object_id__.e))"),
              (nlohmann::json{"5", "6"}));
}

TEST_F(PageScripts, AThrowingHandlerDoesNotStopTheOthers) {
    run(listen_script("e", 1, EventTarget::any(), 10));
    run(listen_script("e", 2, EventTarget::any(), 11));
    // Replaces console.error with a no-op and wraps runCallback so that handler 10 throws while
    // other calls are still recorded.
    run(R"(console.error = () => {};
           const record = __FROND_BRIDGE__.runCallback.bind(__FROND_BRIDGE__);
           __FROND_BRIDGE__.runCallback = (id, data) => {
             if (id === 10) throw new Error('handler failed');
             record(id, data);
           };)");
    run(emit_script("e", "x", std::vector<EventId>{1, 2}));
    // Only handler 11 is recorded, and run() reported no exception, so the throw from handler 10
    // did not escape the emit script.
    EXPECT_EQ(value("__FROND_BRIDGE__.calls"),
              (nlohmann::json{{11, {{"event", "e"}, {"payload", "x"}, {"id", 2}}}}));
}

} // namespace
