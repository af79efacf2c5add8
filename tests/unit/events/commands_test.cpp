/*
 * Drives the four event commands, listen, unlisten, emit and emit_to, directly against a
 * ListenerRegistry, and pins the exact page-script text they produce. listen validates the event
 * name, the target and the handler, then records a Listener under a fresh id and returns a script
 * for the caller's web view. unlisten removes a record by id. emit and emit_to return one
 * ScriptRun per web view that holds matching listeners, and each run carries the ids to call. The
 * script tests also fix how names and payloads are escaped inside the JavaScript.
 */
#include "bridge/events/commands.h"
#include "bridge/events/scripts.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace frond::events;

// The target object for the window labelled main, in the form the page sends it.
const Json main_window = {{"kind", "Window"}, {"label", "main"}};

TEST(EventCommands, ArgumentErrors) {
    ListenerRegistry registry;
    // The bad-name text is the same whichever command checks the name, so listen, unlisten and
    // emit share it.
    const std::string bad_name =
        "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
    // Each case gives the command, its argument object and the full expected error, which takes
    // the form "invalid args `key` for command `name`: reason".
    const struct {
        const char* command;
        Json args;
        std::string error;
    } cases[] = {
        {"listen",
         {{"event", "has space"}, {"target", main_window}, {"handler", 1}},
         "invalid args `event` for command `listen`: " + bad_name},
        {"listen",
         {{"event", "has.dot"}, {"target", main_window}, {"handler", 1}},
         "invalid args `event` for command `listen`: " + bad_name},
        {"listen",
         {{"target", main_window}, {"handler", 1}},
         "invalid args `event` for command `listen`: command listen missing required key event"},
        {"listen",
         {{"event", "ok"}, {"handler", 1}},
         "invalid args `target` for command `listen`: command listen missing required key target"},
        {"listen",
         {{"event", "ok"}, {"target", {{"kind", "Window"}}}, {"handler", 1}},
         "invalid args `target` for command `listen`: missing field `label`"},
        {"listen",
         {{"event", "ok"}, {"target", main_window}},
         "invalid args `handler` for command `listen`: command listen missing required key "
         "handler"},
        {"listen",
         {{"event", "ok"}, {"target", main_window}, {"handler", -1}},
         "invalid args `handler` for command `listen`: invalid value: expected an unsigned 32-bit "
         "number"},
        {"listen",
         {{"event", "ok"}, {"target", main_window}, {"handler", 4294967296}},
         "invalid args `handler` for command `listen`: invalid value: expected an unsigned 32-bit "
         "number"},
        {"listen",
         {{"event", 5}, {"target", main_window}, {"handler", 1}},
         "invalid args `event` for command `listen`: invalid type: expected a string"},
        {"unlisten",
         {{"event", "ok"}},
         "invalid args `eventId` for command `unlisten`: command unlisten missing required key "
         "eventId"},
        {"unlisten",
         {{"event", "a b"}, {"eventId", 1}},
         "invalid args `event` for command `unlisten`: " + bad_name},
        {"emit",
         {{"payload", 1}},
         "invalid args `event` for command `emit`: command emit missing required key event"},
        {"emit", {{"event", "x'y"}}, "invalid args `event` for command `emit`: " + bad_name},
        {"emit_to",
         {{"event", "ok"}},
         "invalid args `target` for command `emit_to`: command emit_to missing required key "
         "target"},
        {"emit_to",
         {{"event", "ok"}, {"target", {{"kind", "Nobody"}}}},
         "invalid args `target` for command `emit_to`: unknown variant `Nobody`, expected one of "
         "`Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`"},
    };
    // Each case calls only its own command, and .error() on the result relies on the call having
    // failed.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        const std::string command = c.command;
        std::string error;
        if (command == "listen") error = listen(registry, "main", c.args).error();
        if (command == "unlisten") error = unlisten(registry, "main", c.args).error();
        if (command == "emit") error = emit(registry, c.args).error();
        if (command == "emit_to") error = emit_to(registry, c.args).error();
        EXPECT_EQ(error, c.error);
    }
    // No failed listen left a record behind.
    EXPECT_TRUE(registry.snapshot().empty());
}

TEST(EventCommands, ListenRecordsAndAnswersTheIdWithItsPageScript) {
    ListenerRegistry registry;
    const auto listened = listen(
        registry, "main", {{"event", "frond://resize"}, {"target", main_window}, {"handler", 77}});
    ASSERT_TRUE(listened.has_value()) << listened.error();
    // The returned script runs in the web view that called listen.
    EXPECT_EQ(listened->script.webview_label, "main");
    EXPECT_EQ(listened->script.script,
              listen_script("frond://resize", listened->id, EventTarget::window("main"), 77));
    // The record holds the caller's label, the event, the parsed target and the new id, but not
    // the handler number, which appears only in the script.
    EXPECT_EQ(registry.snapshot(),
              (std::vector<Listener>{
                  {"main", "frond://resize", EventTarget::window("main"), listened->id}}));
    const auto again = listen(
        registry, "main", {{"event", "frond://resize"}, {"target", main_window}, {"handler", 78}});
    ASSERT_TRUE(again.has_value());
    // A second listen for the same event and target gets a new id instead of replacing or reusing
    // the first record.
    EXPECT_NE(again->id, listened->id);

    const auto removed =
        unlisten(registry, "main", {{"event", "frond://resize"}, {"eventId", listened->id}});
    ASSERT_TRUE(removed.has_value()) << removed.error();
    EXPECT_EQ(removed->script, unlisten_script("frond://resize", listened->id));
    // Only the listener with the given id is removed, and the second one stays.
    EXPECT_EQ(registry.snapshot().size(), 1u);
}

TEST(EventCommands, EmitReachesEveryListenerAndEmitToOnlyMatchingTargets) {
    ListenerRegistry registry;
    const auto any =
        listen(registry, "main", {{"event", "note"}, {"target", {{"kind", "Any"}}}, {"handler", 1}})
            ->id;
    const auto app =
        listen(registry, "main", {{"event", "note"}, {"target", {{"kind", "App"}}}, {"handler", 2}})
            ->id;
    const auto win =
        listen(registry, "side", {{"event", "note"}, {"target", main_window}, {"handler", 3}})->id;
    // This listener belongs to a different event, so no emit of note should reach it.
    listen(registry, "main", {{"event", "other"}, {"target", {{"kind", "Any"}}}, {"handler", 4}});

    const Json payload = {{"n", 1}};
    // emit ignores targets and reaches every listener of the event. The results are grouped into
    // one ScriptRun per registering web view, with main's ids in registration order.
    const auto all = emit(registry, {{"event", "note"}, {"payload", payload}});
    ASSERT_TRUE(all.has_value()) << all.error();
    const std::vector<EventId> main_ids = {any, app};
    const std::vector<EventId> side_ids = {win};
    EXPECT_EQ(*all, (std::vector<ScriptRun>{{"main", emit_script("note", payload, main_ids)},
                                            {"side", emit_script("note", payload, side_ids)}}));

    // A Window main target reaches the Any listener in main and the Window main listener
    // registered from side, but skips the App listener. Because no payload is given, the script
    // sends null.
    const auto to_window = emit_to(registry, {{"target", main_window}, {"event", "note"}});
    ASSERT_TRUE(to_window.has_value()) << to_window.error();
    const std::vector<EventId> any_only = {any};
    EXPECT_EQ(*to_window,
              (std::vector<ScriptRun>{{"main", emit_script("note", nullptr, any_only)},
                                      {"side", emit_script("note", nullptr, side_ids)}}));

    // A plain text target names a label of any kind.
    const auto by_label =
        emit_to(registry, {{"target", "main"}, {"event", "note"}, {"payload", 2}});
    // Both web views still receive a run, so the bare label reaches listeners in main and in side.
    ASSERT_TRUE(by_label.has_value());
    EXPECT_EQ(by_label->size(), 2u);

    const auto none = emit(registry, {{"event", "silence"}});
    ASSERT_TRUE(none.has_value());
    // When no listener exists for the event, emit returns an empty list rather than an error.
    EXPECT_TRUE(none->empty());
}

TEST(EventScripts, EmitScriptText) {
    const std::vector<EventId> ids = {3, 14};
    // The payload is written as compact JSON with keys in sorted order, so height comes before
    // width, and the ids become a JSON array.
    EXPECT_EQ(
        emit_script("frond://resize", {{"width", 800}, {"height", 600}}, ids),
        "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
        "fn && fn({event: 'frond://resize', payload: {\"height\":600,\"width\":800}}, [3,14]) "
        "})()");
    // A null payload and an empty id list still produce a full script.
    EXPECT_EQ(emit_script("e", nullptr, {}),
              "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
              "fn && fn({event: 'e', payload: null}, []) })()");
    // Payload text cannot end the script early: JSON is a JavaScript literal, written in ASCII.
    EXPECT_EQ(emit_script("e", "a'b\u2028</script>\xc3\xa9", std::vector<EventId>{1}),
              "(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
              "fn && fn({event: 'e', payload: \"a'b\\u2028</script>\\u00e9\"}, [1]) })()");
}

TEST(EventScripts, NamesAreEscapedAsSingleQuotedStrings) {
    // Every character allowed in an event name passes through unchanged.
    EXPECT_EQ(js_single_quoted_body("plain-name:1/x_y"), "plain-name:1/x_y");
    EXPECT_EQ(js_single_quoted_body("it's"), "it\\'s");
    EXPECT_EQ(js_single_quoted_body("back\\slash"), "back\\\\slash");
    EXPECT_EQ(js_single_quoted_body("line\nbreak\r"), "line\\nbreak\\r");
    EXPECT_EQ(js_single_quoted_body("quote\""), "quote\\\"");
    EXPECT_EQ(js_single_quoted_body("\xe2\x80\xa8"), "\\u2028");
    // A byte that is not valid UTF-8 is replaced by the escape for the replacement character
    // instead of being passed through.
    EXPECT_EQ(js_single_quoted_body("bad\xff"), "bad\\ufffd");
}

TEST(EventScripts, ListenAndUnlistenScriptsCallTheirFunctionWithJsonArguments) {
    const auto listen_text = listen_script("a:b", 5, EventTarget::window("main"), 99);
    // Only the tail of the text is pinned. The listen script applies its function to the
    // JSON-encoded event, id, target and handler, while the unlisten script passes only the event
    // and id.
    EXPECT_TRUE(
        listen_text.ends_with("})(\"a:b\", 5, {\"kind\":\"Window\",\"label\":\"main\"}, 99)"))
        << listen_text;
    const auto unlisten_text = unlisten_script("a:b", 5);
    EXPECT_TRUE(unlisten_text.ends_with("})(\"a:b\", 5)")) << unlisten_text;
}

} // namespace
