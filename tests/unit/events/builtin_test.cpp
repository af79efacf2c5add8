/*
 * Checks the built-in events: each one's name, which target it is sent to for a given window
 * label, and the JSON payloads, with sizes and positions in physical pixels. It also checks the
 * rule that a close request counts as handled only when some listener would receive it. The case
 * tables serve as the specification, so an event added to builtin_events() without a row here
 * fails the size check.
 */
#include "bridge/events/builtin.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace frond::events;

TEST(BuiltinEvents, NamesAndRecipients) {
    const struct {
        BuiltinEvent event;
        const char* name;
        EventTarget target;
    } cases[] = {
        {BuiltinEvent::Resize, "frond://resize", EventTarget::window("main")},
        {BuiltinEvent::Move, "frond://move", EventTarget::window("main")},
        {BuiltinEvent::CloseRequested, "frond://close-requested", EventTarget::window("main")},
        {BuiltinEvent::Destroyed, "frond://destroyed", EventTarget::window("main")},
        {BuiltinEvent::Focus, "frond://focus", EventTarget::window("main")},
        {BuiltinEvent::Blur, "frond://blur", EventTarget::window("main")},
        {BuiltinEvent::ScaleChange, "frond://scale-change", EventTarget::window("main")},
        {BuiltinEvent::DragEnter, "frond://drag-enter", EventTarget::webview_window("main")},
        {BuiltinEvent::DragOver, "frond://drag-over", EventTarget::webview_window("main")},
        {BuiltinEvent::DragDrop, "frond://drag-drop", EventTarget::webview_window("main")},
        {BuiltinEvent::DragLeave, "frond://drag-leave", EventTarget::webview_window("main")},
        {BuiltinEvent::ThemeChanged, "frond://theme-changed", EventTarget::window("main")},
    };
    // Only the counts are compared, so an extra event in builtin_events() with no row fails here,
    // but a row naming an event outside that list would not.
    ASSERT_EQ(builtin_events().size(), std::size(cases));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(builtin_event_name(c.event), c.name);
        // The label passed in becomes the target's label. Drag events go to the webview-window
        // target, and every other event goes to the window target.
        EXPECT_EQ(builtin_event_target(c.event, "main"), c.target);
        EXPECT_TRUE(is_valid_event_name(c.name)); // a page can listen to every one of them
    }
}

TEST(BuiltinEvents, PayloadsInPhysicalPixels) {
    // The logical value is multiplied by the scale factor and rounded. For example, 640 × 2.0 =
    // 1280, 100.5 × 1.0 rounds to 101, and -10 × 1.5 is exactly -15.
    EXPECT_EQ(to_physical(640, 2.0), 1280);
    EXPECT_EQ(to_physical(100.5, 1.0), 101);
    EXPECT_EQ(to_physical(-10, 1.5), -15);
    EXPECT_EQ(resize_payload({1280, 800}), (Json{{"width", 1280}, {"height", 800}}));
    EXPECT_EQ(move_payload({-5, 20}), (Json{{"x", -5}, {"y", 20}}));
    EXPECT_EQ(scale_change_payload(2.0, {2560, 1600}),
              (Json{{"scaleFactor", 2.0}, {"size", {{"width", 2560}, {"height", 1600}}}}));
    const std::vector<std::string> paths = {"/tmp/a.txt", "/tmp/b c.txt"};
    EXPECT_EQ(drag_payload(paths, {10, 20}), (Json{{"paths", {"/tmp/a.txt", "/tmp/b c.txt"}},
                                                   {"position", {{"x", 10}, {"y", 20}}}}));
    const Json over = drag_over_payload({1, 2});
    EXPECT_EQ(over, (Json{{"position", {{"x", 1}, {"y", 2}}}}));
    // The drag-over payload carries only the position, and the paths key is absent rather than set
    // to an empty list.
    EXPECT_FALSE(over.contains("paths"));
    // The theme payload is a bare JSON string, not an object.
    EXPECT_EQ(theme_payload(Theme::Dark), "dark");
    EXPECT_EQ(theme_payload(Theme::Light), "light");
}

TEST(BuiltinEvents, CloseRequestedIsHandledOnlyByAListenerThatReachesTheWindow) {
    const struct {
        const char* event;
        EventTarget target;
        bool handled;
    } cases[] = {
        {"frond://close-requested", EventTarget::window("main"), true},
        {"frond://close-requested", EventTarget::webview_window("main"), true},
        {"frond://close-requested", EventTarget::any_label("main"), true},
        {"frond://close-requested", EventTarget::any(), true},
        {"frond://close-requested", EventTarget::webview("main"), false},
        {"frond://close-requested", EventTarget::app(), false},
        {"frond://close-requested", EventTarget::window("other"), false},
        {"frond://destroyed", EventTarget::window("main"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.event) + " " + to_json(c.target).dump());
        // Each case gets a fresh registry, so a listener added in one case cannot make another
        // case's close request handled.
        ListenerRegistry registry;
        // With no listeners, nothing handles the close request.
        EXPECT_FALSE(close_requested_is_handled(registry, "main"));
        registry.add("main", c.event, c.target);
        // A close-requested event for window main reaches Window main, WebviewWindow main,
        // AnyLabel main and Any listeners. It does not reach Webview, App, a window with another
        // label, or a listener for a different event name.
        EXPECT_EQ(close_requested_is_handled(registry, "main"), c.handled);
    }
}

} // namespace
