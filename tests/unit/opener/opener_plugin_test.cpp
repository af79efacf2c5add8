// The opener plug-in through the bridge's CommandContext, with the application's own access table
// (generated from the capability) deciding the grants, as the bridge's common path does.
#include "bridge/command_context.h"
#include "manifest/access_table.h"
#include "manifest/generated_access.h"
#include "vorlan_opener_embedded.h"
#include "window/opener/opener_plugin.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

using frond::Json;
namespace fs = std::filesystem;

// The desktop this process sees: empty XDG folders, so that no handler is registered for any
// scheme. Set before main(), ahead of GIO's first look at them.
const bool isolated_desktop = [] {
    // The four folders are created if missing and reused across runs, with both system search
    // lists sharing one empty folder. Removing DBUS_SESSION_BUS_ADDRESS keeps this process from
    // inheriting any session bus address.
    const fs::path root = fs::temp_directory_path() / "frond-opener-plugin-xdg";
    for (const char* sub : {"config", "data", "dirs"})
        fs::create_directories(root / sub);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root / "dirs").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root / "dirs").c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    return true;
}();

class OpenerPlugin : public ::testing::Test {
protected:
    // The access table is built once for the suite from the generated data and kept on the heap
    // behind a static pointer. This is because options() hands it out through a capture-free
    // lambda. A materialize failure stops the suite, printing the error's description.
    static void SetUpTestSuite() {
        auto table = frond::AccessTable::materialize(vorlan::generated::access_table_data());
        ASSERT_TRUE(table.has_value()) << frond::describe(table.error());
        table_ = new frond::AccessTable(std::move(*table));
    }
    static void TearDownTestSuite() {
        delete table_;
        table_ = nullptr;
    }

    // Every plugin here uses the real access table. Unless real_open is set, opening is replaced
    // by a recorder: it appends each text to opened_ and answers success, or answers open_error_
    // when that is not empty. In that case no desktop handler is launched.
    vorlan::opener::OpenerOptions options(bool real_open = false) {
        vorlan::opener::OpenerOptions o;
        o.access_table = [] { return table_; };
        if (!real_open) {
            o.open = [this](std::string_view text) -> std::expected<void, std::string> {
                opened_.emplace_back(text);
                if (open_error_.empty()) return {};
                return std::unexpected(open_error_);
            };
        }
        return o;
    }

    // Calls a command the way the bridge does for a page of the site in the main window.
    frond::Answer call(const frond::Plugin& plugin, std::string command, frond::Payload payload) {
        // The call is built as the bridge would build it for the site's page in the window and
        // webview labelled "main". The grants are then decided from the table with the caller's
        // origin.
        frond::Call c;
        c.command = "plugin:opener|" + command;
        c.payload = std::move(payload);
        c.caller_url = "https://vorlan.app/";
        c.window_label = "main";
        c.webview_label = "main";
        auto grants = table_->decide(c.command, "main", "main", frond::caller_origin(c.caller_url));
        EXPECT_TRUE(grants.has_value()) << c.command << " is not granted";
        // A refused decision fails the expectation above, but the command still runs with an empty
        // grant list, so the command's own refusal is visible as well.
        frond::CommandContext context(c, grants ? *grants : frond::GrantList{}, nullptr,
                                      resources_);
        // at() throws for a command name the plugin does not offer.
        return plugin.commands.at(command)(context);
    }

    // An answer is reduced to text for comparison: a JSON string as it stands, any other JSON
    // value as its dump. std::get throws if the answer holds something other than Json.
    static std::string text(const frond::Answer& answer) {
        return std::get<Json>(answer.value).is_string()
                   ? std::get<Json>(answer.value).get<std::string>()
                   : std::get<Json>(answer.value).dump();
    }

    static inline frond::AccessTable* table_ = nullptr;
    frond::ResourceTable resources_;
    std::vector<std::string> opened_;
    std::string open_error_;
};

// With the default options, the plugin is named "opener", offers the three commands and carries
// exactly one page script, the embedded link script. Setting link_script to false removes that
// script.
TEST_F(OpenerPlugin, OffersItsCommandsAndTheLinkScriptWhenSwitchedOn) {
    const auto plugin = vorlan::opener::make_opener_plugin(options());
    EXPECT_EQ(plugin.name, "opener");
    for (const char* command : {"open_url", "open_path", "reveal_item_in_dir"})
        EXPECT_TRUE(plugin.commands.contains(command)) << command;
    EXPECT_EQ(plugin.page_scripts,
              std::vector<std::string>{std::string(vorlan::opener::scripts::link_script_js)});
    auto off = options();
    off.link_script = false;
    EXPECT_TRUE(vorlan::opener::make_opener_plugin(off).page_scripts.empty());
}

// A case with a null error must succeed with a null value and record its url exactly once. A case
// with an error must fail with exactly that text and record nothing. The granted scope admits
// http(s), mailto and tel. It refuses ftp, file, an upper-case scheme and any named program in
// "with", while a null "with" counts as absent. A missing url fails while the arguments are read.
TEST_F(OpenerPlugin, OpenUrlChecksTheGrantedScopeBeforeOpening) {
    const auto plugin = vorlan::opener::make_opener_plugin(options());
    const struct {
        Json args;
        const char* error; // nullptr: opened
    } cases[] = {
        {{{"url", "https://example.com/path?q=1#f"}}, nullptr},
        {{{"url", "http://localhost:3000/"}}, nullptr},
        {{{"url", "mailto:someone@example.com"}}, nullptr},
        {{{"url", "tel:+4930123"}}, nullptr},
        {{{"url", "https://example.com/"}, {"with", nullptr}}, nullptr},
        {{{"url", "ftp://example.com/"}}, "Not allowed to open url ftp://example.com/"},
        {{{"url", "file:///etc/passwd"}}, "Not allowed to open url file:///etc/passwd"},
        {{{"url", "HTTPS://EXAMPLE.COM/"}}, "Not allowed to open url HTTPS://EXAMPLE.COM/"},
        {{{"url", "https://example.com/"}, {"with", "firefox"}},
         "Not allowed to open url https://example.com/ with firefox"},
        {Json::object(),
         "invalid args `url` for command `open_url`: command open_url missing required key url"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        opened_.clear();
        const auto answer = call(plugin, "open_url", c.args);
        if (c.error) {
            EXPECT_FALSE(answer.ok);
            EXPECT_EQ(text(answer), c.error);
            EXPECT_TRUE(opened_.empty());
        } else {
            EXPECT_TRUE(answer.ok) << text(answer);
            EXPECT_EQ(std::get<Json>(answer.value), nullptr);
            EXPECT_EQ(opened_, std::vector<std::string>{c.args["url"].get<std::string>()});
        }
    }
}

// The provider answers null here, so the plugin refuses the url even though the table granted the
// command, and nothing reaches the recorder.
TEST_F(OpenerPlugin, WithoutTheAccessTableEverythingIsRefused) {
    auto o = options();
    o.access_table = [] { return static_cast<const frond::AccessTable*>(nullptr); };
    const auto plugin = vorlan::opener::make_opener_plugin(o);
    const auto answer = call(plugin, "open_url", Json{{"url", "https://example.com/"}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(text(answer), "Not allowed to open url https://example.com/");
    EXPECT_TRUE(opened_.empty());
}

TEST_F(OpenerPlugin, TheDesktopsErrorIsTheAnswer) {
    // A scheme with no handler on this (empty) desktop: GIO's own error, in the program's form.
    const auto plugin = vorlan::opener::make_opener_plugin(options(true));
    const auto answer = call(plugin, "open_url", Json{{"url", "tel:+4930123"}});
    EXPECT_FALSE(answer.ok);
    const std::string error = text(answer);
    // G_IO_ERROR_NOT_SUPPORTED is 15; the message is GIO's (and the locale's).
    EXPECT_TRUE(error.ends_with(" (os error 15)")) << error;
    // The size check requires a message in front of the suffix, not the suffix alone.
    EXPECT_GT(error.size(), std::string_view(" (os error 15)").size()) << error;
}

// An empty paths list answers null. "/" fails because it has no parent folder, and an empty path
// fails because it cannot be made absolute. A bytes payload fails while the arguments are read. In
// every case opened_ stays empty.
TEST_F(OpenerPlugin, RevealItemInDirAnswersNullOrThePathError) {
    const auto plugin = vorlan::opener::make_opener_plugin(options());
    auto answer = call(plugin, "reveal_item_in_dir", Json{{"paths", Json::array()}});
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(std::get<Json>(answer.value), nullptr);
    answer = call(plugin, "reveal_item_in_dir", Json{{"paths", {"/"}}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(text(answer), "Path doesn't have a parent: /");
    answer = call(plugin, "reveal_item_in_dir", Json{{"paths", {""}}});
    EXPECT_EQ(text(answer), "cannot make an empty path absolute");
    answer = call(plugin, "reveal_item_in_dir", frond::Bytes{1});
    EXPECT_EQ(text(answer), "invalid args `paths` for command `reveal_item_in_dir`: command "
                            "reveal_item_in_dir expected a value for key paths but the IPC call "
                            "used a bytes payload");
    EXPECT_TRUE(opened_.empty());
}

// The call is built by hand because call() would fail its grant expectation. The command then runs
// with an empty grant list, as it would if the bridge had let it through.
TEST_F(OpenerPlugin, OpenPathHasItsOwnScopeWhichAdmitsNoPathHere) {
    const auto plugin = vorlan::opener::make_opener_plugin(options());
    frond::Call c;
    c.command = "plugin:opener|open_path";
    c.payload = Json{{"path", "/tmp"}};
    // The bridge refuses the call for the site: open_path has no grant.
    EXPECT_FALSE(
        table_->decide(c.command, "main", "main", frond::caller_origin("https://vorlan.app/")));
    // Should it ever be reached, the opener's scope holds no path entry.
    frond::CommandContext context(c, frond::GrantList{}, nullptr, resources_);
    // The plugin's own path check refuses /tmp, so the refusal does not depend on the bridge.
    const auto answer = plugin.commands.at("open_path")(context);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(text(answer), "Not allowed to open path /tmp");
    EXPECT_TRUE(opened_.empty());
}

} // namespace
