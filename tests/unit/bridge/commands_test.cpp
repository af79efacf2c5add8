#include "bridge_fixture.h"
#include "shell/commands/directories.h"
#include "shell/commands/path_text.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace frond::testing {
namespace {

using Commands = BridgeTest;

TEST(PathText, NodePosixSemantics) {
    using namespace commands::path_text;
    struct Case {
        std::string path, normalized, dir, base, ext;
    };
    const Case cases[] = {
        {"", ".", ".", "", ""},
        {"/", "/", "/", "", ""},
        {"/a/b/../c/./d.txt", "/a/c/d.txt", "/a/b/../c/.", "d.txt", ".txt"},
        {"a//b/", "a/b/", "a", "b", ""},
        {"../../x", "../../x", "../..", "x", ""},
        {"/../x", "/x", "/..", "x", ""},
        {".bashrc", ".bashrc", ".", ".bashrc", ""},
        {"archive.tar.gz", "archive.tar.gz", ".", "archive.tar.gz", ".gz"},
        {"a/..", ".", "a", "..", ""},
        {"file.", "file.", ".", "file.", "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(normalize(c.path), c.normalized);
        EXPECT_EQ(dirname(c.path), c.dir);
        EXPECT_EQ(basename(c.path), c.base);
        EXPECT_EQ(extname(c.path), c.ext);
    }
    EXPECT_EQ(basename("/a/b.txt", ".txt"), "b");
    EXPECT_EQ(basename("/a/.txt", ".txt"), ".txt");
    const std::vector<std::string> parts{"/a", "", "b/", "../c"};
    EXPECT_EQ(join(parts), "/a/c");
    EXPECT_EQ(join(std::vector<std::string>{}), ".");
    EXPECT_EQ(resolve(std::vector<std::string>{"x", "../y"}, "/home/u"), "/home/u/y");
    EXPECT_EQ(resolve(std::vector<std::string>{"/etc", "/var", "log/"}, "/home/u"), "/var/log");
    EXPECT_TRUE(is_absolute("/x"));
    EXPECT_FALSE(is_absolute("x/"));
}

TEST(Directories, XdgFoldersAndTheIdentifiersFolders) {
    using commands::BaseDirectory;
    const auto dir = std::filesystem::temp_directory_path() / "frond-dirs-test";
    std::filesystem::create_directories(dir / "config");
    std::ofstream(dir / "config" / "user-dirs.dirs")
        << "# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\nXDG_MUSIC_DIR=\"/srv/music\"\n"
           "XDG_VIDEOS_DIR=\"$HOME/\"\n";
    const std::map<std::string, std::string, std::less<>> vars{
        {"HOME", "/home/u"},
        {"XDG_CONFIG_HOME", (dir / "config").string()},
        {"XDG_CACHE_HOME", "relative"}};
    const commands::EnvironmentLookup env =
        [&](std::string_view name) -> std::optional<std::string> {
        const auto it = vars.find(name);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
    const std::string id = "com.brackenfold.desktop";
    const auto get = [&](BaseDirectory d) { return commands::base_directory(d, id, env); };
    EXPECT_EQ(get(BaseDirectory::Home), "/home/u");
    EXPECT_EQ(get(BaseDirectory::Data), "/home/u/.local/share");
    EXPECT_EQ(get(BaseDirectory::AppData), "/home/u/.local/share/" + id);
    EXPECT_EQ(get(BaseDirectory::AppLocalData), "/home/u/.local/share/" + id);
    EXPECT_EQ(get(BaseDirectory::AppLog), "/home/u/.local/share/" + id + "/logs");
    EXPECT_EQ(get(BaseDirectory::AppConfig), (dir / "config").string() + "/" + id);
    EXPECT_EQ(get(BaseDirectory::Cache), "/home/u/.cache"); // a relative value is ignored
    EXPECT_EQ(get(BaseDirectory::AppCache), "/home/u/.cache/" + id);
    EXPECT_EQ(get(BaseDirectory::Download), "/home/u/Fetched");
    EXPECT_EQ(get(BaseDirectory::Audio), "/srv/music");
    EXPECT_EQ(get(BaseDirectory::Desktop), "/home/u/Desktop");
    EXPECT_EQ(get(BaseDirectory::Temp), "/tmp");
    EXPECT_EQ(get(BaseDirectory::Video).error(), "unknown path");    // switched off
    EXPECT_EQ(get(BaseDirectory::Document).error(), "unknown path"); // not listed
    EXPECT_EQ(get(BaseDirectory::Runtime).error(), "unknown path");
    std::filesystem::remove_all(dir);
}

TEST_F(Commands, PathGroup) {
    EXPECT_EQ(value_of(run_ok("plugin:path|join", Json{{"paths", {"a", "b", "../c"}}})), "a/c");
    EXPECT_EQ(value_of(run_ok("plugin:path|normalize", Json{{"path", "/a//b/."}})), "/a/b");
    EXPECT_EQ(value_of(run_ok("plugin:path|dirname", Json{{"path", "/a/b"}})), "/a");
    EXPECT_EQ(value_of(run_ok("plugin:path|extname", Json{{"path", "x.js"}})), ".js");
    EXPECT_EQ(value_of(run_ok("plugin:path|basename", Json{{"path", "/a/x.js"}, {"ext", ".js"}})),
              "x");
    EXPECT_EQ(value_of(run_ok("plugin:path|is_absolute", Json{{"path", "/a"}})), true);
    EXPECT_EQ(value_of(run_ok("plugin:path|resolve", Json{{"paths", {"/r", "s"}}})), "/r/s");
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(
        value_of(run_ok("plugin:path|resolve_directory", Json{{"directory", 21}, {"path", "x/y"}})),
        commands::path_text::normalize(std::string(home) + "/x/y"));
    EXPECT_EQ(
        error_text(run_ok("plugin:path|resolve_directory", Json{{"directory", 99}})),
        "invalid args `directory` for command `resolve_directory`: unknown base directory 99");
}

TEST_F(Commands, ImageAndResources) {
    const Json rid = value_of(run_ok(
        "plugin:image|new", Json{{"rgba", {1, 2, 3, 4, 5, 6, 7, 8}}, {"width", 2}, {"height", 1}}));
    ASSERT_TRUE(rid.is_number_unsigned());
    EXPECT_EQ(value_of(run_ok("plugin:image|size", Json{{"rid", rid}})),
              Json({{"width", 2}, {"height", 1}}));
    const Answer rgba = run_ok("plugin:image|rgba", Json{{"rid", rid}});
    ASSERT_TRUE(rgba.ok);
    EXPECT_EQ(std::get<Bytes>(rgba.value), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(error_text(run_ok("plugin:image|new",
                                Json{{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}})),
              "invalid image: 3 bytes of RGBA data for 1 x 1 pixels (expected 4)");
    EXPECT_EQ(error_text(run_ok("plugin:image|from_bytes", Json{{"bytes", {1}}})),
              "the image decoding features are not part of this shell: plugin:image|from_bytes is "
              "not supported");
    EXPECT_EQ(error_text(run_ok("plugin:image|from_path", Json{{"path", "/x.png"}})),
              "the image decoding features are not part of this shell: plugin:image|from_path is "
              "not supported");
    EXPECT_EQ(value_of(run_ok("plugin:resources|close", Json{{"rid", rid}})), Json(nullptr));
    EXPECT_EQ(error_text(run_ok("plugin:resources|close", Json{{"rid", rid}})),
              "resource id " + rid.dump() + " is not valid");
    EXPECT_EQ(error_text(run_ok("plugin:image|size", Json{{"rid", rid}})),
              "resource id " + rid.dump() + " is not an image");
}

TEST_F(Commands, MenuModel) {
    const auto make = [&](std::string kind, Json options) {
        const Json made =
            value_of(run_ok("plugin:menu|new", Json{{"kind", kind}, {"options", options}}));
        return made;
    };
    const Json menu = make("Menu", Json::object());
    const Json file = make("Submenu", {{"text", "File"}, {"id", "file"}});
    const Json open =
        make("MenuItem", {{"text", "Open"}, {"id", "open"}, {"accelerator", "Ctrl+O"}});
    const Json wrap = make("Check", {{"text", "Wrap"}, {"checked", true}});
    const auto rid = [](const Json& made) { return made[0]; };
    EXPECT_EQ(file[1], "file");
    EXPECT_TRUE(wrap[1].get<std::string>().starts_with("frond-menu-"));

    EXPECT_EQ(value_of(run_ok("plugin:menu|append",
                              Json{{"rid", rid(menu)}, {"kind", "Menu"}, {"items", {rid(file)}}})),
              nullptr);
    EXPECT_EQ(value_of(run_ok("plugin:menu|append", Json{{"rid", rid(file)},
                                                         {"kind", "Submenu"},
                                                         {"items", {{rid(wrap), "Check"}}}})),
              nullptr);
    EXPECT_EQ(
        value_of(run_ok("plugin:menu|prepend",
                        Json{{"rid", rid(file)}, {"kind", "Submenu"}, {"items", {rid(open)}}})),
        nullptr);
    EXPECT_EQ(value_of(run_ok("plugin:menu|items", Json{{"rid", rid(file)}, {"kind", "Submenu"}})),
              Json::array({Json::array({rid(open), "open", "MenuItem"}),
                           Json::array({rid(wrap), wrap[1], "Check"})}));
    EXPECT_EQ(value_of(run_ok("plugin:menu|get",
                              Json{{"rid", rid(file)}, {"kind", "Submenu"}, {"id", "open"}})),
              Json::array({rid(open), "open", "MenuItem"}));
    EXPECT_EQ(value_of(run_ok("plugin:menu|get",
                              Json{{"rid", rid(file)}, {"kind", "Submenu"}, {"id", "nope"}})),
              nullptr);

    // A menu cannot contain itself, directly or through a submenu.
    EXPECT_EQ(
        error_text(run_ok("plugin:menu|append",
                          Json{{"rid", rid(file)}, {"kind", "Submenu"}, {"items", {rid(file)}}})),
        "a menu cannot contain itself");
    EXPECT_EQ(
        error_text(run_ok("plugin:menu|append",
                          Json{{"rid", rid(file)}, {"kind", "Submenu"}, {"items", {rid(menu)}}})),
        "a Menu cannot be an item; use a Submenu");

    EXPECT_EQ(value_of(run_ok("plugin:menu|text", Json{{"rid", rid(open)}, {"kind", "MenuItem"}})),
              "Open");
    run_ok("plugin:menu|set_text",
           Json{{"rid", rid(open)}, {"kind", "MenuItem"}, {"text", "Open…"}});
    EXPECT_EQ(value_of(run_ok("plugin:menu|text", Json{{"rid", rid(open)}, {"kind", "MenuItem"}})),
              "Open…");
    run_ok("plugin:menu|set_enabled",
           Json{{"rid", rid(open)}, {"kind", "MenuItem"}, {"enabled", false}});
    EXPECT_EQ(
        value_of(run_ok("plugin:menu|is_enabled", Json{{"rid", rid(open)}, {"kind", "MenuItem"}})),
        false);
    EXPECT_EQ(
        value_of(run_ok("plugin:menu|is_checked", Json{{"rid", rid(wrap)}, {"kind", "Check"}})),
        true);
    run_ok("plugin:menu|set_checked",
           Json{{"rid", rid(wrap)}, {"kind", "Check"}, {"checked", false}});
    EXPECT_EQ(
        value_of(run_ok("plugin:menu|is_checked", Json{{"rid", rid(wrap)}, {"kind", "Check"}})),
        false);
    EXPECT_EQ(error_text(
                  run_ok("plugin:menu|is_checked", Json{{"rid", rid(open)}, {"kind", "MenuItem"}})),
              "a MenuItem has no such property");
    EXPECT_EQ(
        value_of(run_ok("plugin:menu|set_accelerator",
                        Json{{"rid", rid(open)}, {"kind", "MenuItem"}, {"accelerator", nullptr}})),
        nullptr);

    EXPECT_EQ(value_of(run_ok("plugin:menu|remove_at",
                              Json{{"rid", rid(file)}, {"kind", "Submenu"}, {"position", 0}})),
              Json::array({rid(open), "open", "MenuItem"}));
    EXPECT_EQ(value_of(run_ok("plugin:menu|remove_at",
                              Json{{"rid", rid(file)}, {"kind", "Submenu"}, {"position", 5}})),
              nullptr);
    EXPECT_EQ(value_of(run_ok("plugin:menu|insert", Json{{"rid", rid(file)},
                                                         {"kind", "Submenu"},
                                                         {"items", {rid(open)}},
                                                         {"position", 1}})),
              nullptr);
    EXPECT_EQ(error_text(run_ok("plugin:menu|insert", Json{{"rid", rid(file)},
                                                           {"kind", "Submenu"},
                                                           {"items", {rid(open)}},
                                                           {"position", 9}})),
              "position 9 is out of range");
    EXPECT_EQ(value_of(run_ok(
                  "plugin:menu|remove",
                  Json{{"rid", rid(file)}, {"kind", "Submenu"}, {"item", {rid(wrap), "Check"}}})),
              nullptr);
    EXPECT_EQ(value_of(run_ok("plugin:menu|items", Json{{"rid", rid(file)}, {"kind", "Submenu"}})),
              Json::array({Json::array({rid(open), "open", "MenuItem"})}));

    const Json defaults = value_of(run_ok("plugin:menu|create_default"));
    EXPECT_EQ(
        value_of(run_ok("plugin:menu|items", Json{{"rid", defaults[0]}, {"kind", "Menu"}})).size(),
        2u);

    for (const char* shown : {"popup", "set_as_app_menu", "set_as_window_menu",
                              "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp"})
        EXPECT_EQ(error_text(run_ok(std::string("plugin:menu|") + shown, Json{{"rid", rid(menu)}})),
                  std::string("menus cannot be shown by this shell: plugin:menu|") + shown +
                      " is not supported");
}

TEST_F(Commands, WindowAndWebviewQueries) {
    EXPECT_EQ(value_of(run_ok("plugin:window|title")), "Vorlan");
    EXPECT_EQ(value_of(run_ok("plugin:window|title", Json{{"label", "main"}})), "Vorlan");
    EXPECT_EQ(value_of(run_ok("plugin:window|inner_size")),
              Json({{"width", 2560}, {"height", 1600}}));
    EXPECT_EQ(value_of(run_ok("plugin:window|outer_position")), Json({{"x", 100}, {"y", 100}}));
    EXPECT_EQ(value_of(run_ok("plugin:window|scale_factor")), 2.0);
    EXPECT_EQ(value_of(run_ok("plugin:window|is_focused")), true);
    EXPECT_EQ(value_of(run_ok("plugin:window|theme")), "dark");
    EXPECT_EQ(value_of(run_ok("plugin:window|available_monitors")).size(), 2u);
    EXPECT_EQ(value_of(run_ok("plugin:window|current_monitor"))["name"], "DP-1");
    EXPECT_EQ(
        value_of(run_ok("plugin:window|monitor_from_point", Json{{"x", 4000}, {"y", 10}}))["name"],
        "HDMI-1");
    EXPECT_EQ(value_of(run_ok("plugin:window|monitor_from_point", Json{{"x", -5}, {"y", 10}})),
              nullptr);
    EXPECT_EQ(value_of(run_ok("plugin:window|cursor_position")), Json({{"x", 500}, {"y", 600}}));
    EXPECT_EQ(value_of(run_ok("plugin:window|get_all_windows")), Json({"main"}));
    EXPECT_EQ(error_text(run_ok("plugin:window|title", Json{{"label", "other"}})),
              "window other is not accessible from window main");
    EXPECT_EQ(value_of(run_ok("plugin:window|internal_toggle_maximize")), nullptr);
    EXPECT_EQ(app->toggles, 1);
    EXPECT_EQ(value_of(run_ok("plugin:window|is_maximized")), true);

    EXPECT_EQ(value_of(run_ok("plugin:webview|get_all_webviews")),
              Json::array({{{"windowLabel", "main"}, {"label", "main"}}}));
    EXPECT_EQ(value_of(run_ok("plugin:webview|webview_size")),
              Json({{"width", 2560}, {"height", 1600}}));
    EXPECT_EQ(value_of(run_ok("plugin:webview|webview_position")), Json({{"x", 0}, {"y", 0}}));
}

} // namespace
} // namespace frond::testing
