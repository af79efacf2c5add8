// Default-handler open against real GIO, with a private XDG home whose handlers record what they
// are given (no desktop needed).
#include "window/default_open.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

class DefaultOpen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("frond-default-open-" + std::to_string(getpid()));
        fs::create_directories(root_ / "config");
        fs::create_directories(root_ / "data" / "applications");
        log_ = root_ / "handled.log";
        const fs::path recorder = root_ / "record.sh";
        std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log_.string()
                                << "'\n";
        fs::permissions(recorder, fs::perms::owner_all);
        std::ofstream(root_ / "data" / "applications" / "recorder.desktop")
            << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder.string()
            << " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/mailto;inode/directory;\n";
        std::ofstream(root_ / "config" / "mimeapps.list")
            << "[Default Applications]\nx-scheme-handler/https=recorder.desktop\n"
               "x-scheme-handler/mailto=recorder.desktop\ninode/directory=recorder.desktop\n";
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        // No session bus: the folder branch falls back to the default handler at once.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root_ / "no-bus").string()).c_str(), 1);
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    void SetUp() override { fs::remove(log_); }

    // Waits for the handler (started without waiting) to have written `lines` lines.
    static std::string handled(std::size_t lines) {
        for (int i = 0; i < 200; ++i) {
            std::ifstream in(log_);
            std::stringstream text;
            text << in.rdbuf();
            const std::string s = text.str();
            if (static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')) >= lines) return s;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return "(nothing handled)";
    }

    static inline fs::path root_;
    static inline fs::path log_;
};

TEST_F(DefaultOpen, HandsTheAddressOverWhole) {
    ASSERT_TRUE(vorlan::open_with_default_handler("https://example.org/a?b=c&d=e#frag"));
    EXPECT_EQ(handled(1), "https://example.org/a?b=c&d=e#frag\n");
}

TEST_F(DefaultOpen, WorksFromAnotherThread) {
    std::expected<void, vorlan::OsError> result;
    std::thread([&] {
        result = vorlan::open_with_default_handler("mailto:hello@example.org");
    }).join();
    ASSERT_TRUE(result);
    EXPECT_EQ(handled(1), "mailto:hello@example.org\n");
}

TEST_F(DefaultOpen, AFolderGoesToTheFolderHandler) {
    // Without a file manager on the bus, the folder's file:// address goes to the default handler
    // for folders (GIO gives a local file to the handler as its path).
    ASSERT_TRUE(vorlan::open_with_default_handler(root_.string()));
    EXPECT_EQ(handled(1), root_.string() + "\n");
}

TEST_F(DefaultOpen, ASchemeWithoutHandlerFailsWithTheSystemsError) {
    auto result = vorlan::open_with_default_handler("frond-no-such-scheme:x");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().code, G_IO_ERROR_NOT_SUPPORTED);
    EXPECT_FALSE(result.error().message.empty());
    EXPECT_EQ(result.error().text(), result.error().message + " (os error " +
                                         std::to_string(G_IO_ERROR_NOT_SUPPORTED) + ")");
}

} // namespace
