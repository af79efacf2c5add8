// reveal_item_in_dir against a real D-Bus: a private session bus (dbus-daemon) and the stand-in
// file manager from tests/e2e/fixtures/file-manager, which records every call it answers.
#include "window/opener/reveal.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A child process started with its standard output on a pipe; ended with SIGTERM and reaped.
class Child {
public:
    // argv is taken by value so that the data() pointers passed to the spawn stay valid for the
    // whole call. Each extra entry is a "NAME=value" text set over a copy of this process's
    // environment. G_SPAWN_DO_NOT_REAP_CHILD leaves reaping to the destructor's waitpid. If the
    // spawn fails, the error text is kept and no pipe is opened, so read_line answers empty.
    Child(std::vector<std::string> argv, const std::vector<std::string>& extra_env) {
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        gchar** env = g_get_environ();
        for (const auto& entry : extra_env) {
            const auto eq = entry.find('=');
            env = g_environ_setenv(env, entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(),
                                   TRUE);
        }
        GError* error = nullptr;
        int out = -1;
        const bool spawned = g_spawn_async_with_pipes(
            nullptr, args.data(), env,
            static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH), nullptr,
            nullptr, &pid_, nullptr, &out, nullptr, &error);
        g_strfreev(env);
        if (!spawned) {
            start_error_ = error->message;
            g_error_free(error);
            return;
        }
        out_ = fdopen(out, "r");
    }
    // The pipe is closed first; the child is then sent SIGTERM and waited for, so it has exited
    // before the next test starts.
    ~Child() {
        if (out_) std::fclose(out_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // The child's next line of output (blocks until it comes), without its line end.
    std::string read_line() {
        // An empty string is returned both when the start failed and when the output ended.
        if (!out_) return {};
        char buffer[4096];
        // fgets reads at most 4095 characters, so a longer line comes back in parts; both '\n' and
        // '\r' are stripped from the end.
        if (!std::fgets(buffer, sizeof buffer, out_)) return {};
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        return line;
    }
    const std::string& start_error() const { return start_error_; }

private:
    GPid pid_ = -1;
    FILE* out_ = nullptr;
    std::string start_error_;
};

// mkdtemp replaces the X's with a unique suffix and creates the folder, accessible to the owner
// only.
fs::path make_work_folder() {
    char pattern[] = "/tmp/frond-reveal-dbus-XXXXXX";
    return fs::path(mkdtemp(pattern));
}

// Each log line holds one JSON record. parse throws on a malformed line, which fails the test.
std::vector<nlohmann::json> read_records(const fs::path& log) {
    std::vector<nlohmann::json> records;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
        records.push_back(nlohmann::json::parse(line));
    return records;
}

// g_filename_to_uri percent-escapes the path, so a space becomes %20, which the test checks. A
// failed conversion gives an empty string.
std::string file_uri(const fs::path& path) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string text = uri ? uri : "";
    g_free(uri);
    return text;
}

class RevealOverDbus : public ::testing::Test {
protected:
    // SetUp first starts a private dbus-daemon listening on a socket in the work folder and takes
    // the bus address from the first line of its output. It then starts the file manager on that
    // bus with a log path and waits for its "ready" line. Finally it points this process at the
    // bus and creates two folders holding three files.
    void SetUp() override {
        work_ = make_work_folder();
        const fs::path config = work_ / "bus.conf";
        // The default policy lets any connection own any name and send to any destination, so the
        // file manager can claim its name with no further configuration.
        std::ofstream(config)
            << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)"
            << (work_ / "bus").string() << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
        // No service directories: nothing on this bus is started on demand.
        bus_ = std::make_unique<Child>(std::vector<std::string>{"dbus-daemon",
                                                                "--config-file=" + config.string(),
                                                                "--nofork", "--print-address=1"},
                                       std::vector<std::string>{});
        ASSERT_EQ(bus_->start_error(), "");
        // --print-address=1 sends the address to standard output, which is the pipe this line
        // reads.
        address_ = bus_->read_line();
        ASSERT_FALSE(address_.empty()) << "dbus-daemon printed no address";

        log_ = work_ / "file-manager.jsonl";
        file_manager_ = std::make_unique<Child>(
            std::vector<std::string>{FROND_TEST_FILE_MANAGER},
            std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + address_,
                                     "FROND_TEST_FILE_MANAGER_LOG=" + log_.string()});
        ASSERT_EQ(file_manager_->start_error(), "");
        // The test goes on only after the file manager's first line is exactly "ready". Any other
        // first line, or none, stops the test here.
        ASSERT_EQ(file_manager_->read_line(), "ready");

        // This process's session bus is the private one; GIO connects on first use.
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);

        fs::create_directories(work_ / "one");
        fs::create_directories(work_ / "two");
        for (const char* name : {"one/a.txt", "one/b c.txt", "two/d.txt"})
            std::ofstream(work_ / name) << name;
    }
    // The file manager is stopped before the bus it is connected to. Then the folder holding the
    // socket, the log and the files is removed.
    void TearDown() override {
        file_manager_.reset();
        bus_.reset();
        fs::remove_all(work_);
    }

    fs::path work_;
    fs::path log_;
    std::string address_;
    std::unique_ptr<Child> bus_;
    std::unique_ptr<Child> file_manager_;
};

// Three files in two folders are given, with the second folder's file placed between the first
// folder's two. This must give exactly two ShowItems calls: one per folder, in the order each
// folder first appears. Each call carries that folder's items in the given order and an empty
// startup id.
TEST_F(RevealOverDbus, FoldersAreShownWithOneShowItemsCallEach) {
    const std::vector<std::string> paths = {(work_ / "one" / "a.txt").string(),
                                            (work_ / "two" / "d.txt").string(),
                                            (work_ / "one" / "b c.txt").string()};
    const auto result = vorlan::opener::reveal_items_in_dir(paths);
    ASSERT_TRUE(result.has_value()) << result.error();

    // ShowItems is answered only after the stand-in wrote its line, so the lines are there now.
    const auto records = read_records(log_);
    ASSERT_EQ(records.size(), 2u);
    for (const auto& record : records) {
        EXPECT_EQ(record["method"], "ShowItems");
        EXPECT_EQ(record["startup_id"], "");
    }
    // Folders in path order; items in the order given, as file:// URIs.
    EXPECT_EQ(records[0]["uris"], nlohmann::json::array({file_uri(work_ / "one" / "a.txt"),
                                                         file_uri(work_ / "one" / "b c.txt")}));
    EXPECT_EQ(records[1]["uris"], nlohmann::json::array({file_uri(work_ / "two" / "d.txt")}));
    // The space in "b c.txt" must travel escaped as %20 inside the URI.
    EXPECT_NE(records[0]["uris"][1].get<std::string>().find("b%20c.txt"), std::string::npos);
}

} // namespace
