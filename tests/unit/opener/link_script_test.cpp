// The link script in a real WebKitGTK web view (under Xvfb when no display is set), with a
// stand-in bridge object that records the calls the script makes. Clicks are dispatched from
// script; navigations that the clicks would start are refused, so the page stays put.
#include "vorlan_opener_embedded.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <string>
#include <webkit2/webkit2.h>

namespace {

using nlohmann::json;

// Injected at document start ahead of the link script, so the script finds window.__FROND_BRIDGE__
// already in place. invoke records each command and payload in window.__calls and resolves to
// null. click() clears that array and reads it back.
constexpr const char* recording_bridge = R"(
window.__calls = [];
window.__FROND_BRIDGE__ = {
  invoke(cmd, payload) { window.__calls.push([cmd, payload]); return Promise.resolve(null); },
};)";

// Each element covers one case: a _blank target, no target, or _top; a relative href resolved
// against the base URL given at load; the mailto, tel and ftp schemes; a missing href; a click the
// page cancels itself; and a link reached through an inner span. The script block also builds
// links inside one open and one closed shadow root and exports their inner b elements on window
// for click() to target.
constexpr const char* page = R"(<!doctype html>
<body>
  <a id="blank" target="_blank" href="https://other.example/x">blank</a>
  <a id="plain" href="https://other.example/y">plain</a>
  <a id="relative" target="_blank" href="/same?q=1#f">relative</a>
  <a id="mail" target="_blank" href="mailto:someone@example.com">mail</a>
  <a id="tel" href="tel:+4930123">tel</a>
  <a id="ftp" target="_blank" href="ftp://files.example/">ftp</a>
  <a id="empty" target="_blank">no href</a>
  <a id="top" target="_top" href="https://other.example/top">top</a>
  <a id="prevented" target="_blank" href="https://other.example/p">prevented</a>
  <a id="wrapped" target="_blank" href="https://other.example/w"><span id="inner">inner</span></a>
  <div id="open-host"></div>
  <div id="closed-host"></div>
  <script>
    document.getElementById('prevented').addEventListener('click', (e) => e.preventDefault());
    for (const mode of ['open', 'closed']) {
      const root = document.getElementById(mode + '-host').attachShadow({mode});
      root.innerHTML = '<a target="_blank" href="https://shadow.example/' + mode + '"><b>in</b></a>';
      window['__' + mode + 'ShadowLink'] = root.querySelector('b');
    }
  </script>
</body>)";

class LinkScript : public ::testing::Test {
protected:
    // Xvfb is started only when no DISPLAY is set. If GTK still cannot open a display, the whole
    // suite fails here.
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) start_xvfb();
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    }
    // Only a server this suite spawned is signalled; a display that was already set is left alone.
    static void TearDownTestSuite() {
        if (xvfb_pid_ > 0) {
            kill(xvfb_pid_, SIGTERM);
            g_spawn_close_pid(xvfb_pid_);
        }
    }

    // "-displayfd 1" makes Xvfb write the display number it picked to its standard output, which
    // is the pipe read below. That number, without its line end, becomes DISPLAY before
    // gtk_init_check runs. For example, a line "99\n" gives DISPLAY=":99".
    static void start_xvfb() {
        const gchar* argv[] = {"Xvfb",        "-displayfd", "1",   "-screen", "0",
                               "1024x768x24", "-nolisten",  "tcp", nullptr};
        int out = -1;
        GError* error = nullptr;
        ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr,
                                             G_SPAWN_SEARCH_PATH, nullptr, nullptr, &xvfb_pid_,
                                             nullptr, &out, nullptr, &error))
            << error->message;
        FILE* stream = fdopen(out, "r");
        char number[32] = {};
        // fgets blocks until Xvfb has written its line, so DISPLAY is never set from an empty
        // read.
        ASSERT_TRUE(std::fgets(number, sizeof number, stream)) << "Xvfb gave no display";
        std::fclose(stream);
        // If no line end was read, find answers npos and substr keeps the whole text.
        const std::string display =
            ":" + std::string(number).substr(0, std::string(number).find('\n'));
        setenv("DISPLAY", display.c_str(), 1);
    }

    // A fresh view is built for each test. Both scripts go into one content manager for the top
    // frame at document start, in order: the recording bridge, then the link script. The page is
    // then loaded, and the main loop turns until loading has finished.
    void SetUp() override {
        WebKitUserContentManager* content = webkit_user_content_manager_new();
        const std::string link_script(vorlan::opener::scripts::link_script_js);
        for (const char* source : {recording_bridge, link_script.c_str()}) {
            WebKitUserScript* script = webkit_user_script_new(
                source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
            webkit_user_content_manager_add_script(content, script);
            webkit_user_script_unref(script);
        }
        view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(content));
        g_object_unref(content);
        // The new view starts with a floating reference; ref_sink makes it a reference held here,
        // which TearDown's g_object_unref releases.
        g_object_ref_sink(view_);
        // Until the first load finishes, every decision is left to the default so the page itself
        // can load. After that, each navigation or new-window decision that a click causes is
        // ignored and counted. Response decisions are always left to the default.
        g_signal_connect(view_, "decide-policy",
                         G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* d,
                                        WebKitPolicyDecisionType type, gpointer self) -> gboolean {
                             auto* test = static_cast<LinkScript*>(self);
                             if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE || !test->loaded_)
                                 return FALSE;
                             ++test->refused_navigations_;
                             webkit_policy_decision_ignore(d);
                             return TRUE;
                         }),
                         this);
        g_signal_connect(view_, "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                             if (event == WEBKIT_LOAD_FINISHED)
                                 static_cast<LinkScript*>(self)->loaded_ = true;
                         }),
                         this);
        // With this base URL, the relative link resolves to an address on the same origin, and the
        // case table expects exactly that address as the opened URL.
        webkit_web_view_load_html(view_, page, "https://vorlan.app/page");
        // Turns the default main context until the load-changed handler sees WEBKIT_LOAD_FINISHED.
        while (!loaded_)
            g_main_context_iteration(nullptr, TRUE);
    }
    void TearDown() override { g_object_unref(view_); }

    // Evaluates `script` in the page and answers its value through JSON.
    json evaluate(const std::string& script) {
        struct Result {
            bool done = false;
            std::string text;
        } result;
        // The script is wrapped as a function body so that it can use statements and return a
        // value. Stringifying the result lets the C++ side read any value as text and parse it as
        // JSON.
        const std::string code = "JSON.stringify((() => { " + script + " })())";
        // The callback writes into result on this stack frame; the loop below keeps the frame
        // alive until the callback has set done.
        webkit_web_view_evaluate_javascript(
            view_, code.c_str(), -1, nullptr, nullptr, nullptr,
            +[](GObject* object, GAsyncResult* async, gpointer data) {
                auto* r = static_cast<Result*>(data);
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(
                    WEBKIT_WEB_VIEW(object), async, &error);
                if (value) {
                    char* text = jsc_value_to_string(value);
                    r->text = text;
                    g_free(text);
                    g_object_unref(value);
                } else {
                    // An evaluation error is wrapped in quotes and prefixed with "error: ", so the
                    // message shows up in the failed comparison instead of passing unseen.
                    r->text = std::string("\"error: ") + error->message + "\"";
                    g_error_free(error);
                }
                r->done = true;
            },
            &result);
        while (!result.done)
            g_main_context_iteration(nullptr, TRUE);
        // With exceptions off, text that is not valid JSON gives a discarded value, which equals
        // none of the expected answers.
        return json::parse(result.text, nullptr, false);
    }

    // Clicks the element found by `element` (an expression) with the given init members and
    // answers {calls, cancelled}.
    json click(const std::string& element, const std::string& init) {
        // The record is cleared first, so each answer holds only this click's calls. The event
        // bubbles, is cancelable and is composed, so it crosses shadow boundaries. init members
        // are merged over those defaults. cancelled is true when dispatchEvent answers false,
        // meaning some listener called preventDefault.
        return evaluate("window.__calls = []; const target = " + element +
                        "; const proceed = target.dispatchEvent(new MouseEvent('click', "
                        "Object.assign({bubbles: true, cancelable: true, composed: true}, " +
                        init + "))); return {calls: window.__calls, cancelled: !proceed};");
    }

    WebKitWebView* view_ = nullptr;
    bool loaded_ = false;
    int refused_navigations_ = 0;
    static inline GPid xvfb_pid_ = 0;
};

// This is the answer when the link script takes a click over: exactly one bridge call to open_url
// carrying the link's resolved address, with the click cancelled so the view does not follow the
// link itself.
json opened(const char* url) {
    const json call = json::array({"plugin:opener|open_url", json{{"url", url}}});
    return {{"calls", json::array({call})}, {"cancelled", true}};
}
// This is the answer when the script leaves a click to the page: no bridge call, and the click not
// cancelled.
const json left_alone = {{"calls", json::array()}, {"cancelled", false}};

// Read together, the cases show the script's rule. A _blank target, or ctrl or shift on a link
// without one, is taken over for http(s), mailto and tel links. alt or meta, any button other than
// the primary one, ftp, a missing href and _top are all left alone. For example, ctrl alone on the
// plain link opens it, but ctrl together with alt leaves it to the page.
TEST_F(LinkScript, TakesOverNewWindowClicksOnTheFourSchemes) {
    const struct {
        const char* element;
        const char* init;
        json expected;
    } cases[] = {
        {"document.getElementById('blank')", "{}", opened("https://other.example/x")},
        {"document.getElementById('plain')", "{}", left_alone},
        {"document.getElementById('plain')", "{ctrlKey: true}", opened("https://other.example/y")},
        {"document.getElementById('plain')", "{shiftKey: true}", opened("https://other.example/y")},
        {"document.getElementById('plain')", "{ctrlKey: true, altKey: true}", left_alone},
        {"document.getElementById('blank')", "{altKey: true}", left_alone},
        {"document.getElementById('blank')", "{metaKey: true}", left_alone},
        {"document.getElementById('blank')", "{button: 1}", left_alone},
        {"document.getElementById('blank')", "{button: 2}", left_alone},
        {"document.getElementById('relative')", "{}", opened("https://vorlan.app/same?q=1#f")},
        {"document.getElementById('mail')", "{}", opened("mailto:someone@example.com")},
        {"document.getElementById('tel')", "{ctrlKey: true}", opened("tel:+4930123")},
        {"document.getElementById('ftp')", "{}", left_alone},
        {"document.getElementById('empty')", "{}", left_alone},
        {"document.getElementById('top')", "{}", left_alone},
        // The page cancelled the click itself: not taken over.
        {"document.getElementById('prevented')",
         "{}",
         {{"calls", json::array()}, {"cancelled", true}}},
        // The innermost link on the composed path, through an open shadow tree as well. A closed
        // shadow tree keeps its nodes out of the path that the window's listener sees.
        {"document.getElementById('inner')", "{}", opened("https://other.example/w")},
        {"window.__openShadowLink", "{}", opened("https://shadow.example/open")},
        {"window.__closedShadowLink", "{}", left_alone},
        {"document.body", "{ctrlKey: true}", left_alone},
    };
    // The trace names the element expression and init, so a failing case can be told apart from
    // the others.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.init);
        EXPECT_EQ(click(c.element, c.init), c.expected);
    }
    // The page is where it was.
    EXPECT_STREQ(webkit_web_view_get_uri(view_), "https://vorlan.app/page");
}

} // namespace
