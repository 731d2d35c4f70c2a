// The desktop file chooser runs beside the host and is polled: its answer,
// a cancel, its arguments, and closing one still open, with a stand-in
// program in place of zenity.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "host/file_chooser.h"

namespace tf {
namespace {

class FileChooserTest : public ::testing::Test {
protected:
    // `dir` is a path prefix, not a directory: the script goes to dir + ".sh" and its record to
    // dir + ".args"; the process id keeps parallel test runs apart.
    void SetUp() override { dir = ::testing::TempDir() + "tf_file_chooser_" + std::to_string(getpid()); }
    void TearDown() override { FileChooser::program_override().clear(); }
    // A stand-in chooser: a shell script with the given body.
    void program(const std::string& body) {
        const std::string path = dir + ".sh";
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
        FileChooser::program_override() = path;
    }
    // Polls up to 500 times, 10 ms apart (about 5 s), and gives nullopt if no answer came.
    static std::optional<FileChooser::Result> wait(FileChooser& c) {
        for (int i = 0; i < 500; ++i) {
            if (auto r = c.poll()) return r;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
    std::string dir;
};

TEST_F(FileChooserTest, TheChosenPathComesBackThroughPolling) {
    // The script saves its arguments, then prints a path on stdout, which the chooser is expected
    // to return as the answer.
    program("echo \"$@\" > " + dir + ".args\necho /home/user/bank.fxb");
    FileChooser c;
    ASSERT_TRUE(c.start(FileChooser::Mode::SAVE, "Save Bank", "*.fxb"));
    EXPECT_FALSE(c.start(FileChooser::Mode::OPEN, "again", "*")) << "one chooser at a time";
    const auto r = wait(c);
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->chosen);
    EXPECT_EQ(r->path, "/home/user/bank.fxb");
    EXPECT_FALSE(c.running());
    std::string args;
    std::getline(std::ifstream(dir + ".args"), args);
    // Save mode adds --save and --confirm-overwrite after the filter.
    EXPECT_EQ(args, "--file-selection --title=Save Bank --file-filter=*.fxb --save --confirm-overwrite");
}

TEST_F(FileChooserTest, ACancelOrAFailureChoosesNothing) {
    // A failing exit, a clean exit with no output, and output followed by a failing exit must all
    // count as nothing chosen.
    for (const char* body : {"exit 1", "exit 0", "echo /x; exit 5"}) {
        program(body);
        FileChooser c;
        ASSERT_TRUE(c.start(FileChooser::Mode::OPEN, "Load Bank", "*.fxb"));
        const auto r = wait(c);
        ASSERT_TRUE(r.has_value()) << body;
        EXPECT_FALSE(r->chosen) << body;
    }
}

TEST_F(FileChooserTest, AChooserStillOpenIsClosedWithTheEditor) {
    program("sleep 30");
    FileChooser c;
    ASSERT_TRUE(c.start(FileChooser::Mode::OPEN, "Load Inst", "*.fxp"));
    EXPECT_FALSE(c.poll().has_value()) << "still open: nothing yet";
    const auto before = std::chrono::steady_clock::now();
    c.cancel();
    EXPECT_FALSE(c.running());
    // `cancel` must not wait out the 30 s sleep.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
}

TEST_F(FileChooserTest, NoProgramMeansNoChooser) {
    FileChooser::program_override() = "/nonexistent/chooser";
    FileChooser c;
    EXPECT_FALSE(c.start(FileChooser::Mode::OPEN, "Load Bank", "*.fxb"));
    EXPECT_FALSE(c.running());
}

}  // namespace
}  // namespace tf
