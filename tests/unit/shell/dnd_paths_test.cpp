// The paths reported for files dropped onto the web view, from the URIs of the drag.
#include "shell/gtk/dnd_gtk.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One table row: the URIs of a drag and the local paths expected from them, in the same order.
struct Case {
    const char* name;
    std::vector<std::string> uris;
    std::vector<std::string> paths;
};

// Builds the null-terminated array of C strings that paths_of_uris takes. The pointers refer into
// uris, which outlives the call.
std::vector<std::string> paths_of(const std::vector<std::string>& uris) {
    std::vector<const char*> list;
    for (const auto& uri : uris)
        list.push_back(uri.c_str());
    list.push_back(nullptr);
    return frond::gtk::paths_of_uris(list.data());
}

TEST(DroppedPaths, FromUriList) {
    // The machine's own host name counts as local, so that URI is built at run time.
    const std::string own_host = g_get_host_name();
    const Case cases[] = {
        {"plain file", {"file:///tmp/a.txt"}, {"/tmp/a.txt"}},
        {"escaped space and non-ASCII",
         {"file:///tmp/first%20file.txt", "file:///tmp/zweite-%C3%A4.png"},
         {"/tmp/first file.txt", "/tmp/zweite-ä.png"}},
        {"localhost and this machine",
         {"file://localhost/tmp/a", "file://" + own_host + "/tmp/b"},
         {"/tmp/a", "/tmp/b"}},
        {"another machine, other schemes and junk left out",
         {"file://elsewhere.example/tmp/a", "https://example.test/x", "not a uri",
          "file:///tmp/kept"},
         {"/tmp/kept"}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paths_of(c.uris), c.paths) << c.name;
    // A null list gives no paths rather than failing.
    EXPECT_TRUE(frond::gtk::paths_of_uris(nullptr).empty());
}

} // namespace
