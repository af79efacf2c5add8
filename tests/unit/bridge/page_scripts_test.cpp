/*
 * Tests that the page scripts are built with their placeholders filled for the chosen platform.
 * One settings object is used for a Linux build and then changed for a Windows build. The checks
 * cover the script list, the quoted invoke key, path separators, and a window label that needs
 * quote escaping.
 */
#include "bridge/page_scripts.h"

#include <gtest/gtest.h>

namespace frond::bridge {
namespace {

// Counts overlapping occurrences, because each search resumes one character past the previous hit
// rather than past the whole needle.
std::size_t count(std::string_view text, std::string_view needle) {
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

TEST(PageScripts, PlaceholdersAreFilledPerPlatform) {
    PageScriptSettings settings;
    settings.invoke_key = "ABCDEFGHIJ0123456789";
    settings.window_label = "main";
    settings.webview_label = "main";
    settings.platform = Platform::Linux;
    const auto scripts = bridge_page_scripts(settings);
    ASSERT_EQ(scripts.size(), 4u);
    EXPECT_EQ(scripts[0].name, "bridge.js");
    EXPECT_EQ(scripts[3].world, ScriptWorld::Relay);
    const std::string& bridge = scripts[0].source;
    // The key appears exactly once and in quotes, and no placeholder tail ending in _VALUE__' is
    // left behind.
    EXPECT_EQ(count(bridge, "\"ABCDEFGHIJ0123456789\""), 1u);
    EXPECT_EQ(count(bridge, "_VALUE__'"), 0u);
    EXPECT_NE(bridge.find("const PATH_SEP = \"/\";"), std::string::npos);
    EXPECT_NE(bridge.find("const PATH_DELIMITER = \":\";"), std::string::npos);
    EXPECT_NE(bridge.find("const PLATFORM = \"linux\";"), std::string::npos);

    settings.platform = Platform::Windows;
    // A label with a double quote checks that values are escaped as string literals, not pasted
    // raw.
    settings.window_label = "we\"ird";
    const auto windows = bridge_page_scripts(settings)[0].source;
    EXPECT_NE(windows.find(R"(const PATH_SEP = "\\";)"), std::string::npos);
    EXPECT_NE(windows.find("const PATH_DELIMITER = \";\";"), std::string::npos);
    EXPECT_NE(windows.find(R"(const WINDOW_LABEL = "we\"ird";)"), std::string::npos);
    // Loops over the four Linux scripts from the first build, so no script in that set keeps the
    // invoke key placeholder.
    for (const auto& script : scripts)
        EXPECT_EQ(count(script.source, "__FROND_INVOKE_KEY_VALUE__"), 0u);
}

} // namespace
} // namespace frond::bridge
