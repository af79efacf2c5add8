/*
 * Tests the router through the BridgeTest fixture. A call with a wrong invoke key is dropped
 * without an answer, and a call refused by the access table is answered with an ACL error.
 * Commands that pass the check but have no plugin or handler get "not found" texts, and argument
 * errors and handler exceptions become failure answers. The channel fetch command skips the access
 * decision but not the key check. A concurrency test sends 1000 calls from 8 threads and checks
 * that each is answered exactly once with its own result.
 */
#include "bridge/names.h"
#include "bridge_fixture.h"

#include <atomic>
#include <thread>

namespace frond::testing {
namespace {

using Router = BridgeTest;

TEST_F(Router, WrongInvokeKeyIsDroppedWithoutAnswerAndWithoutKeys) {
    // Three wrong keys: empty, one of equal length differing in its last character, and one a
    // character longer.
    for (const std::string wrong : {"", "0123456789abcdefghiX", "0123456789abcdefghij0"}) {
        Call call = make_call("plugin:app|name");
        call.invoke_key = wrong;
        bool answered = false;
        // The outcome comes back from handle itself; a dropped call never reaches the answer
        // callback.
        const auto outcome = router.handle(call, [&](Answer) { answered = true; });
        EXPECT_EQ(outcome, bridge::Outcome::Dropped);
        EXPECT_FALSE(answered);
    }
    // One diagnostic per dropped call, with fixed text that holds neither the real key nor the
    // prefix the wrong keys share.
    ASSERT_EQ(diagnostics.size(), 3u);
    for (const auto& line : diagnostics) {
        EXPECT_EQ(line, "received a call with a wrong invoke key");
        EXPECT_EQ(line.find(test_key), std::string::npos);
        EXPECT_EQ(line.find("0123456789"), std::string::npos);
    }
}

TEST_F(Router, RefusedCommands) {
    const std::pair<std::string, std::string> cases[] = {
        // Not granted at all.
        {"plugin:window|set_title", site},
        {"plugin:window|start_dragging", site},
        {"plugin:opener|open_path", site},
        {"plugin:app|app_hide", site},
        // Letter case and encodings are not folded.
        {"plugin:Window|title", site},
        {"plugin:window|Title", site},
        {"Plugin:window|title", site},
        {"plugin:window%7Ctitle", site},
        {"plugin%3Awindow%7Ctitle", site},
        {"plugin:window|title ", site},
        // Origins the grants do not cover.
        {"plugin:window|title", "http://vorlan.app/"},
        {"plugin:window|title", "https://other.vorlan.app/"},
        {"plugin:window|title", "https://vorlan.app:8443/"},
        {"plugin:window|title", "http://localhost:3001/"},
        {"plugin:window|title", "https://localhost:3000/"},
        // An own command from a remote page.
        {"greet", site},
        // An unknown plug-in without a grant.
        {"plugin:nothing|here", site},
    };
    for (const auto& [command, caller] : cases) {
        SCOPED_TRACE(command + " from " + caller);
        // Refused calls are still answered, with the command named exactly as the page sent it in
        // the ACL text.
        const auto answer = run(make_call(command, Json::object(), caller));
        ASSERT_TRUE(answer);
        EXPECT_EQ(error_text(*answer), "Command " + command + " not allowed by ACL");
    }
    // Another window than "main".
    Call other = make_call("plugin:window|title");
    other.window_label = "second";
    other.webview_label = "second";
    EXPECT_EQ(error_text(*run(other)), "Command plugin:window|title not allowed by ACL");
}

TEST_F(Router, GrantedOriginsReachTheCommand) {
    // Paths, fragments and the www host pass, so the check looks at scheme, host and port, not at
    // the rest of the URL.
    for (const char* caller : {"https://vorlan.app", "https://www.vorlan.app/x#y",
                               "http://localhost:3000/dev", "frond://localhost/index.html"}) {
        SCOPED_TRACE(caller);
        const auto answer = run(make_call("plugin:app|name", Json::object(), caller));
        ASSERT_TRUE(answer);
        EXPECT_EQ(value_of(*answer), "Vorlan");
    }
}

TEST_F(Router, TrayCommandsFindNoPlugin) {
    const char* tray[] = {"get_by_id",
                          "new",
                          "remove_by_id",
                          "set_icon",
                          "set_icon_as_template",
                          "set_icon_with_as_template",
                          "set_menu",
                          "set_show_menu_on_left_click",
                          "set_temp_dir_path",
                          "set_title",
                          "set_tooltip",
                          "set_visible"};
    for (const char* command : tray) {
        SCOPED_TRACE(command);
        // Every tray command passes the access check but finds no plugin, so the error names the
        // plugin, not the command.
        EXPECT_EQ(error_text(run_ok(std::string("plugin:tray|") + command)),
                  "plugin tray not found");
    }
}

TEST_F(Router, GrantedCommandsThatThePlatformDoesNotOffer) {
    for (const char* command : {"plugin:app|register_listener", "plugin:app|remove_listener",
                                "plugin:window|activity_name", "plugin:window|scene_identifier",
                                "plugin:webview|internal_toggle_devtools"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(error_text(run_ok(command)), std::string("Command ") + command + " not found");
    }
    // An own command from the application's own pages passes the access check and is not found.
    const auto local = run(make_call("greet", Json::object(), "frond://localhost/"));
    EXPECT_EQ(error_text(*local), "Command greet not found");
}

TEST_F(Router, EveryGrantedCommandOfTheBuiltInGroupsIsRegistered) {
    // Every granted command of our plug-ins is registered, except the five documented ones.
    const std::set<std::string> absent = {
        "plugin:app|register_listener", "plugin:app|remove_listener", "plugin:window|activity_name",
        "plugin:window|scene_identifier", "plugin:webview|internal_toggle_devtools"};
    int checked = 0;
    // Walks the real access table and keeps only the seven built-in plugin groups; other granted
    // commands are skipped.
    for (const auto& entry : real_access_table().allowed_commands()) {
        const std::string command(entry.command);
        const bool ours =
            command.starts_with("plugin:app|") || command.starts_with("plugin:path|") ||
            command.starts_with("plugin:image|") || command.starts_with("plugin:menu|") ||
            command.starts_with("plugin:resources|") || command.starts_with("plugin:window|") ||
            command.starts_with("plugin:webview|");
        if (!ours) continue;
        ++checked;
        // The default payload may fail the argument check, which is accepted; only a "not found"
        // answer for a command outside the five listed counts as missing.
        const auto answer = run_ok(command);
        const std::string not_found = "Command " + command + " not found";
        if (absent.contains(command))
            EXPECT_EQ(error_text(answer), not_found);
        else if (!answer.ok)
            EXPECT_NE(error_text(answer), not_found) << command;
    }
    // The total, 76, pins the number of granted commands in these groups, so a grant added or
    // dropped without registering it fails here.
    EXPECT_EQ(checked, 8 + 5 + 22 + 8 + 1 + 4 + 28);
}

TEST_F(Router, ApplicationInformation) {
    EXPECT_EQ(value_of(run_ok("plugin:app|name")), "Vorlan");
    EXPECT_EQ(value_of(run_ok("plugin:app|version")), "0.1.2");
    EXPECT_EQ(value_of(run_ok("plugin:app|identifier")), "com.brackenfold.desktop");
    EXPECT_EQ(value_of(run_ok("plugin:app|frond_version")), "0.1.0");
    EXPECT_EQ(value_of(run_ok("plugin:app|bundle_type")), Json(nullptr));
    EXPECT_EQ(value_of(run_ok("plugin:app|supports_multiple_windows")), false);
}

TEST_F(Router, ArgumentErrors) {
    // A null value counts as missing, a bytes payload cannot supply named keys, and 300 is
    // rejected as not fitting in a byte.
    EXPECT_EQ(error_text(run_ok("plugin:path|join")),
              "invalid args `paths` for command `join`: command join missing required key paths");
    EXPECT_EQ(error_text(run_ok("plugin:path|join", Json{{"paths", nullptr}})),
              "invalid args `paths` for command `join`: command join missing required key paths");
    EXPECT_EQ(error_text(run_ok("plugin:path|basename", Bytes{1, 2, 3})),
              "invalid args `path` for command `basename`: command basename expected a value for "
              "key path but the IPC call used a bytes payload");
    const std::string wrong_type = error_text(run_ok("plugin:path|join", Json{{"paths", 5}}));
    EXPECT_TRUE(wrong_type.starts_with("invalid args `paths` for command `join`: invalid type"))
        << wrong_type;
    EXPECT_EQ(error_text(run_ok("plugin:image|new",
                                Json{{"rgba", {1, 2, 300, 4}}, {"width", 1}, {"height", 1}})),
              "invalid args `rgba` for command `new`: invalid type: expected an array of bytes");
}

TEST_F(Router, ThrowingHandlerAnswersOnceWithItsText) {
    Plugin app{"app", {}, {}};
    // The answer carries this handler's exception text, which shows the newly registered "app"
    // plugin is the one dispatched to.
    app.commands.emplace("name", [](CommandContext&) -> Answer {
        throw std::runtime_error("the name is not available");
    });
    router.register_plugin(std::move(app));
    // The counter records every answer, while the promise takes only the first, so a second answer
    // shows in the count instead of throwing on a second set_value.
    std::atomic<int> answers = 0;
    std::promise<Answer> done;
    router.handle(make_call("plugin:app|name"), [&](Answer a) {
        if (answers++ == 0) done.set_value(std::move(a));
    });
    EXPECT_EQ(error_text(done.get_future().get()), "the name is not available");
    EXPECT_EQ(answers.load(), 1);
}

TEST_F(Router, ChannelFetchIsExemptAndDeliversOnce) {
    // put returns the id under which the value is stored; the page sends it back in a header.
    const std::string id = router.channels().put(Json{{"big", true}});
    // From an origin without any grant: the fetch command skips the access decision.
    Call fetch = make_call(std::string(bridge::channel_fetch_command), Json(nullptr),
                           "https://elsewhere.example/");
    // The lower-case header name is accepted, so the channel id header is matched regardless of
    // case.
    fetch.headers = {{"frond-channel-id", id}};
    EXPECT_EQ(value_of(*run(fetch)), Json({{"big", true}}));
    // Entries are one-shot: the first fetch removes the value, and the second finds nothing.
    EXPECT_EQ(error_text(*run(fetch)), "data not found");
    fetch.headers.clear();
    EXPECT_EQ(error_text(*run(fetch)), "missing channel id header");
    EXPECT_EQ(router.channels().size(), 0u);
    // The wrong key still drops it.
    fetch.invoke_key = "wrong";
    // The key check comes before the fetch exemption, so a wrong key drops the call and run
    // returns nothing.
    EXPECT_FALSE(run(fetch));
}

TEST_F(Router, ThousandConcurrentCallsAreEachAnsweredOnceCorrectly) {
    constexpr int calls = 1000;
    constexpr int threads = 8;
    std::vector<std::atomic<int>> count(calls);
    std::vector<std::string> results(calls);
    std::atomic<int> wrong = 0;
    std::atomic<int> finished = 0;
    std::mutex m;
    std::condition_variable cv;
    {
        // The jthreads join when this block ends, so every handle call has returned; answers may
        // still be pending, hence the wait below.
        std::vector<std::jthread> senders;
        for (int t = 0; t < threads; ++t) {
            senders.emplace_back([&, t] {
                // Thread t sends indices t, t+8, t+16 and so on, so the 8 threads together cover 0
                // to 999 once each.
                for (int i = t; i < calls; i += threads) {
                    Call call = make_call("plugin:path|join",
                                          Json{{"paths", {"/base", "call", std::to_string(i)}}});
                    call.callback = static_cast<std::uint32_t>(i);
                    // Each answer is matched to its call through the captured i, checking both the
                    // count and the joined path.
                    const auto outcome = router.handle(call, [&, i](Answer a) {
                        count[static_cast<std::size_t>(i)]++;
                        if (!a.ok || std::get<Json>(a.value) != "/base/call/" + std::to_string(i))
                            wrong++;
                        // Counting and notifying under the mutex keeps the waiter from missing the
                        // last wake-up.
                        std::scoped_lock lock(m);
                        finished++;
                        cv.notify_all();
                    });
                    if (outcome != bridge::Outcome::Dispatched) wrong++;
                }
            });
        }
    }
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return finished.load() >= calls; });
    EXPECT_EQ(wrong.load(), 0);
    for (int i = 0; i < calls; ++i)
        EXPECT_EQ(count[static_cast<std::size_t>(i)].load(), 1) << i;
}

} // namespace
} // namespace frond::testing
