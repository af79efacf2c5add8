/*
 * Checks the event rules the commands rely on: which characters an event name may use, and how a
 * target parses from JSON and is written back, with exact error texts. It also checks which
 * listener targets an event target reaches. The kind table in TargetMatching gives the full
 * matching rule for equal labels, and the nested loop derives the different-label results from the
 * same table.
 */
#include "bridge/events/event.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace frond::events;

TEST(EventName, AllowsLettersDigitsAndFourMarks) {
    // Names may contain only ASCII letters, digits, -, /, : and _, and the empty name is accepted.
    // The NUL case is built with an explicit length so that the character after the NUL is part of
    // the name.
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"resize", true},
        {"frond://close-requested", true},
        {"My_Event-2/sub:part", true},
        {"", true},
        {"with space", false},
        {"with.dot", false},
        {"quote'", false},
        {"double\"", false},
        {"back\\slash", false},
        {"line\nbreak", false},
        {"tab\t", false},
        {"caf\xc3\xa9", false}, // letters outside ASCII are not taken
        {std::string("nul\0x", 5), false},
        {"percent%", false},
        {"star*", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_valid_event_name(c.name), c.valid);
    }
}

TEST(EventTarget, ParsesEveryKindAndRejectsMalformedTargets) {
    using frond::events::Json;
    // App drops a label it does not use, and WebviewWindow accepts an empty label, so only the
    // presence and type of label matter.
    const struct {
        Json json;
        EventTarget target;
    } good[] = {
        {{{"kind", "Any"}}, EventTarget::any()},
        {{{"kind", "App"}, {"label", "ignored"}}, EventTarget::app()},
        {{{"kind", "AnyLabel"}, {"label", "main"}}, EventTarget::any_label("main")},
        {{{"kind", "Window"}, {"label", "main"}}, EventTarget::window("main")},
        {{{"kind", "Webview"}, {"label", "x"}}, EventTarget::webview("x")},
        {{{"kind", "WebviewWindow"}, {"label", ""}}, EventTarget::webview_window("")},
    };
    for (const auto& c : good) {
        SCOPED_TRACE(c.json.dump());
        const auto parsed = parse_event_target(c.json);
        ASSERT_TRUE(parsed.has_value()) << parsed.error();
        EXPECT_EQ(*parsed, c.target);
    }
    // to_json writes a label only for kinds that carry one, so Any gets just its kind.
    EXPECT_EQ(to_json(EventTarget::window("main")), (Json{{"kind", "Window"}, {"label", "main"}}));
    EXPECT_EQ(to_json(EventTarget::any()), (Json{{"kind", "Any"}}));

    // Kind names compare case-sensitively, so "window" is unknown, and that message lists all six
    // kinds.
    const struct {
        Json json;
        std::string reason;
    } bad[] = {
        {Json::object(), "missing field `kind`"},
        {{{"kind", "window"}},
         "unknown variant `window`, expected one of `Any`, `AnyLabel`, `App`, `Window`, "
         "`Webview`, `WebviewWindow`"},
        {{{"kind", "Window"}}, "missing field `label`"},
        {{{"kind", "Webview"}, {"label", 3}}, "invalid type: `label` must be a string"},
        {{{"kind", 1}}, "invalid type: `kind` must be a string"},
        {Json::array(), "invalid type: expected an event target object"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.json.dump());
        const auto parsed = parse_event_target(c.json);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error(), c.reason);
    }
}

// The full rule, kind by kind, for equal labels; a different label reaches only through Any.
TEST(TargetMatching, KindTable) {
    // The order of kinds matches the rows and columns of the expected table.
    const std::vector<TargetKind> kinds = {TargetKind::Any,     TargetKind::AnyLabel,
                                           TargetKind::App,     TargetKind::Window,
                                           TargetKind::Webview, TargetKind::WebviewWindow};
    // expected[event kind][listener kind], same label.
    const bool expected[6][6] = {
        /* Any           */ {1, 1, 1, 1, 1, 1},
        /* AnyLabel      */ {1, 1, 0, 1, 1, 1},
        /* App           */ {1, 0, 1, 0, 0, 0},
        /* Window        */ {1, 1, 0, 1, 0, 1},
        /* Webview       */ {1, 1, 0, 0, 1, 1},
        /* WebviewWindow */ {1, 1, 0, 1, 1, 1},
    };
    // Kinds without a label are built with an empty label whatever label is passed, so Any and App
    // never differ by label.
    const auto make = [](TargetKind kind, const char* label) {
        return EventTarget{kind, kind_has_label(kind) ? label : ""};
    };
    for (std::size_t e = 0; e < kinds.size(); ++e) {
        for (std::size_t l = 0; l < kinds.size(); ++l) {
            const auto event = make(kinds[e], "main");
            SCOPED_TRACE(std::string(kind_name(kinds[e])) + " -> " +
                         std::string(kind_name(kinds[l])));
            EXPECT_EQ(target_matches(event, make(kinds[l], "main")), expected[e][l]);
            // Another label: only unlabelled kinds are still reached (by the table's own rule).
            const bool both_labelled = kind_has_label(kinds[e]) && kind_has_label(kinds[l]);
            EXPECT_EQ(target_matches(event, make(kinds[l], "other")),
                      expected[e][l] && !both_labelled);
        }
    }
    // Labels compare exactly.
    EXPECT_FALSE(target_matches(EventTarget::window("main"), EventTarget::window("Main")));
}

} // namespace
