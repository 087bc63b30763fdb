/*
 * Tests how a help request is composed, recorded and handed to an outside viewer. A test sets
 * KORVEX_HELP_VIEWER for its own duration, calls ShowHelpTopic and reads the outcome back from
 * HelpRequests, a list that outlives the single test. Where a viewer does run, it is a script that
 * writes its arguments to a file, which the test reads once the viewer has ended.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/help.h"
#include "platform/trace.h"
#include "testenv.h"

namespace platform {
namespace {

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Requests left by an earlier test of the process would upset the size checks.
        ClearHelpRequests();
        dir_ = std::filesystem::temp_directory_path() /
               ("korvex-help-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // A viewer that writes its argument count and arguments, a line each.
    std::string WriteViewer()
    {
        std::string path = (dir_ / "viewer.sh").string();
        // The script writes to its own path plus ".out", the argument count first, so an argument
        // split at a blank shows as a count above 1. The unnamed stream closes at the end of the
        // statement, so the script is complete before it is run.
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$0.out\"\n";
        ::chmod(path.c_str(), 0755);
        return path;
    }

    std::filesystem::path dir_;
};

TEST_F(HelpTest, WithoutAViewerTheRequestIsTracedAndRecorded)
{
    ScopedEnv env("KORVEX_HELP_VIEWER", nullptr);
    std::vector<std::string> lines;
    // The sink holds a reference to the local lines, so the previous sink must be back before they
    // go out of scope.
    TraceSink previous = SetTraceSink([&lines](const char* text) { lines.push_back(text); });
    EXPECT_TRUE(ShowHelpTopic("Help/Simulator.chm", "Standard_Program_Features/MessageLog.htm"));
    SetTraceSink(previous);

    std::vector<HelpRequest> requests = HelpRequests();
    // An ASSERT, since indexing an empty list below would be undefined.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].book, "Help/Simulator.chm");
    EXPECT_EQ(requests[0].topic, "Standard_Program_Features/MessageLog.htm");
    EXPECT_EQ(requests[0].argument, "Help/Simulator.chm::/Standard_Program_Features/MessageLog.htm");
    EXPECT_EQ(requests[0].viewer, "");
    EXPECT_FALSE(requests[0].started);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Help/Simulator.chm::/Standard_Program_Features/MessageLog.htm"),
              std::string::npos);
}

TEST_F(HelpTest, TheViewerGetsOneArgumentWithoutAShell)
{
    std::string viewer = WriteViewer();
    ScopedEnv env("KORVEX_HELP_VIEWER", viewer.c_str());
    // Blanks, quotes and shell syntax reach the viewer untouched.
    std::string marker = (dir_ / "touched").string();
    // A shell would run the touch and create the marker file, whose absence is checked below.
    std::string topic = "a b/it's \"x\";$(touch " + marker + ").htm";
    ASSERT_TRUE(ShowHelpTopic("Help/Korvex.chm", topic));
    ASSERT_TRUE(WaitForHelpViewers(10000));

    std::ifstream out(viewer + ".out");
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"1", "Help/Korvex.chm::/" + topic}));
    EXPECT_FALSE(std::filesystem::exists(marker));
    std::vector<HelpRequest> requests = HelpRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].started);
    EXPECT_EQ(requests[0].viewer, viewer);
}

TEST_F(HelpTest, AViewerThatCannotStartIsReported)
{
    std::string missing = (dir_ / "no-such-viewer").string();
    ScopedEnv env("KORVEX_HELP_VIEWER", missing.c_str());
    EXPECT_FALSE(ShowHelpTopic("Help/Simulator.chm", "index.htm"));
    std::vector<HelpRequest> requests = HelpRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].started);
}

TEST_F(HelpTest, KeepsTheLastRequests)
{
    ScopedEnv env("KORVEX_HELP_VIEWER", nullptr);
    // Topics 0 to 39 are requested and 32 are kept, so 0 to 7 drop out and the oldest left is 40 -
    // 32 = 8.
    for (int i = 0; i < 40; ++i) ShowHelpTopic("b", std::to_string(i));
    std::vector<HelpRequest> requests = HelpRequests();
    ASSERT_EQ(requests.size(), 32u);
    EXPECT_EQ(requests.front().topic, "8");
    EXPECT_EQ(requests.back().topic, "39");
}

}  // namespace
}  // namespace platform
