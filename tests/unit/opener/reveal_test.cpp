/*
 * Tests that reveal paths are checked and then grouped under their parent folders, and that
 * reveal_items_in_dir fails with the same text as group_reveal_paths. The fixture builds a
 * temporary folder holding a.txt, b.txt and sub/c.txt and makes it the current folder for each
 * test, so relative inputs resolve against it. TearDown switches back before deleting the tree.
 * Error cases pass through both functions in turn, while the grouping cases compare each parent
 * folder with the items listed under it.
 */
#include "window/opener/reveal.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vorlan::opener::group_reveal_paths;
using vorlan::opener::reveal_items_in_dir;

// A fresh folder with two files and a sub-folder, removed afterwards. The test runs inside it so
// that relative paths have a known base.
class RevealPaths : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the run's random seed with the test name, so each test of a run
        // gets its own folder.
        root_ =
            fs::temp_directory_path() /
            ("frond-reveal-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left from an earlier run with the same seed and name, so each test
        // starts with exactly the three files.
        fs::remove_all(root_);
        fs::create_directories(root_ / "sub");
        std::ofstream(root_ / "a.txt") << "a";
        std::ofstream(root_ / "b.txt") << "b";
        std::ofstream(root_ / "sub" / "c.txt") << "c";
        previous_ = fs::current_path();
        // Switched last, after the old folder is saved, so TearDown can return to it before root_
        // is removed.
        fs::current_path(root_);
    }
    void TearDown() override {
        fs::current_path(previous_);
        fs::remove_all(root_);
    }
    fs::path root_;
    fs::path previous_;
};

TEST_F(RevealPaths, EmptyListSucceedsWithoutShowingAnything) {
    // An empty list gives a successful result rather than an error.
    EXPECT_TRUE(reveal_items_in_dir({}));
}

TEST_F(RevealPaths, ErrorsEndTheCallAtTheFirstFailingPath) {
    struct Case {
        std::vector<std::string> paths;
        std::string error;
    } cases[] = {
        {{""}, "cannot make an empty path absolute"},
        {{std::string("a.txt\0b", 7)}, "strings passed to WinAPI cannot contain NULs"},
        {{"missing.txt"}, "path doesn't exist"},
        {{(root_ / "missing" / "a.txt").string()}, "path doesn't exist"},
        {{"/"}, "Path doesn't have a parent: /"},
        // The first failing path decides, even after good ones.
        {{"a.txt", "", "missing.txt"}, "cannot make an empty path absolute"},
        {{"a.txt", "missing.txt", ""}, "path doesn't exist"},
        // Every path is made absolute before the grouping finds the root.
        {{"/", "missing.txt"}, "path doesn't exist"},
    };
    // ASSERT ends the test before error() is read from a result that holds a value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const auto groups = group_reveal_paths(c.paths);
        ASSERT_FALSE(groups.has_value());
        EXPECT_EQ(groups.error(), c.error);
        // The whole command reports the same text.
        const auto revealed = reveal_items_in_dir(c.paths);
        ASSERT_FALSE(revealed.has_value());
        EXPECT_EQ(revealed.error(), c.error);
    }
}

TEST_F(RevealPaths, RelativePathsAreCompletedAgainstTheCurrentFolder) {
    // "./sub/../b.txt" normalises to root/b.txt and "sub/" loses its trailing slash, so sub
    // becomes an item of root, while sub/c.txt forms its own group under root/sub.
    const std::vector<std::string> paths = {"a.txt", "./sub/../b.txt", "sub/", "sub/c.txt"};
    const auto groups = group_reveal_paths(paths);
    ASSERT_TRUE(groups.has_value()) << groups.error();
    // Read from the process after SetUp switched folder, so the expectation uses the same base
    // that relative inputs are completed against.
    const fs::path root = fs::current_path();
    const vorlan::opener::RevealGroups expected = {
        {root, {root / "a.txt", root / "b.txt", root / "sub"}},
        {root / "sub", {root / "sub" / "c.txt"}},
    };
    EXPECT_EQ(*groups, expected);
}

TEST_F(RevealPaths, TwoFilesOfOneFolderMakeOneGroupWithBoth) {
    const std::vector<std::string> paths = {(root_ / "b.txt").string(), (root_ / "a.txt").string()};
    const auto groups = group_reveal_paths(paths);
    ASSERT_TRUE(groups.has_value()) << groups.error();
    // Both files have root_ as their parent, so there is exactly one group.
    ASSERT_EQ(groups->size(), 1u);
    EXPECT_EQ(groups->begin()->first, root_);
    // The items keep the order in which they were given.
    EXPECT_EQ(groups->begin()->second, (std::vector<fs::path>{root_ / "b.txt", root_ / "a.txt"}));
}

} // namespace
