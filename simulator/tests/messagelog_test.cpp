// The message log: the text model, posting from many threads, showing, and
// the stored geometry.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/clipboard.h"
#include "platform/help.h"
#include "platform/profile.h"
#include "simulator/app/messagelog.h"
#include "simulatortest.h"

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find("\r\n", from)) != std::string::npos; from = at + 2)
        lines.push_back(text.substr(from, at - from));
    return lines;
}

TEST(LogText, LineEndsBecomeCrLf)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\rb", "a\r\nb"}, {"a\nb", "a\r\nb"}, {"a\r\nb", "a\r\nb"}, {"a\n\rb", "a\r\n\r\nb"},
        {"a\r\rb", "a\r\n\r\nb"}, {"\n", "\r\n"}, {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(LogText::NormalizeLineEnds(c.in), c.out) << c.in;
}

TEST(LogText, ALineEqualToThePreviousOneIsDropped)
{
    LogText log;
    EXPECT_TRUE(log.AppendLine("x"));
    EXPECT_FALSE(log.AppendLine("x"));
    EXPECT_TRUE(log.AppendLine("y"));
    EXPECT_TRUE(log.AppendLine("x"));
    EXPECT_FALSE(log.AppendLine("x"));
    // The comparison is on the normalised line.
    EXPECT_TRUE(log.AppendLine("a\nb"));
    EXPECT_FALSE(log.AppendLine("a\rb"));
    EXPECT_EQ(log.Text(), "x\r\ny\r\nx\r\na\r\nb\r\n");
}

TEST(LogText, PastOneHundredFiftyLinesOnlyTheLastFifteenStay)
{
    LogText log;
    for (int i = 1; i <= 150; ++i) {
        log.AppendLine("line " + std::to_string(i));
        log.Refresh();
    }
    EXPECT_EQ(log.LineCount(), 150);
    log.AppendLine("line 151");
    log.Refresh();
    const auto lines = Lines(log.Text());
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines.front(), "line 137");
    EXPECT_EQ(lines.back(), "line 151");
    EXPECT_FALSE(log.Dirty());
    EXPECT_FALSE(log.AppendLine("line 151"));  // the last line is still known
}

// A cleared log has no line before the next one: the line that ended the
// text before the clear is shown again when it comes again (a run stopped
// twice the same way says so both times).
TEST(LogText, ClearEmptiesTheTextAndTheLineBeforeTheNext)
{
    LogText log;
    log.AppendLine("x");
    log.Clear();
    EXPECT_EQ(log.Text(), "");
    EXPECT_TRUE(log.AppendLine("x"));
    EXPECT_EQ(log.Text(), "x\r\n");
}

class MessageLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        simtest::UsePrivateProfile();
        ASSERT_TRUE(LogWindowsExist());
        // Shown first: showing a closed log re-creates it around its text.
        ASSERT_EQ(ShowLogWindow(), 1);
        ASSERT_TRUE(SendLogCommand(ID_LOG_CLEAR));
        // A line no test posts, so the first line is never a duplicate; new
        // for every test, since clearing keeps the last line and a test that
        // posts nothing leaves the marker as that line.
        static int tests = 0;
        marker_ = "-- start " + std::to_string(++tests) + " --";
        PostLogInfo(marker_.c_str());
    }
    LogSnapshot Snapshot()
    {
        LogSnapshot s;
        EXPECT_TRUE(GetLogSnapshot(s));
        return s;
    }
    std::vector<std::string> LoggedLines()
    {
        auto lines = Lines(Snapshot().text);
        if (!lines.empty() && lines.front() == marker_) lines.erase(lines.begin());
        return lines;
    }
    std::string marker_;
};

TEST_F(MessageLog, PostersPrefixTheirLinesAndTheEditShowsTheText)
{
    PostLogInfo("info");
    PostLogWarning("careful");
    PostLogError("broken");
    PostLogText("plain");
    PostLogText("plain");
    PostLogText(nullptr);
    const std::vector<std::string> expected = {"info", "Warning: careful", "Error: broken", "plain", ""};
    EXPECT_EQ(LoggedLines(), expected);
    const LogSnapshot s = Snapshot();
    EXPECT_EQ(s.editText, s.text);
    EXPECT_EQ(s.lastLine, "");
}

TEST_F(MessageLog, AWarningDoesNotShowTheLogAndAnErrorDoes)
{
    ASSERT_TRUE(CloseLogDialog());
    EXPECT_FALSE(Snapshot().visible);
    PostLogWarning("w");
    PostLogInfo("i");
    EXPECT_FALSE(Snapshot().visible);
    PostLogError("e");
    const LogSnapshot s = Snapshot();
    EXPECT_TRUE(s.visible);
    EXPECT_TRUE(s.topmost);
    // Re-created around the kept text.
    const auto lines = LoggedLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Warning: w");
    EXPECT_EQ(lines[1], "i");
}

TEST_F(MessageLog, ShowLogWindowShowsAClosedLogWithItsText)
{
    PostLogInfo("kept");
    ASSERT_TRUE(CloseLogDialog());
    EXPECT_EQ(ShowLogWindow(), 1);
    LogSnapshot s = Snapshot();
    EXPECT_TRUE(s.visible);
    EXPECT_NE(s.text.find("kept\r\n"), std::string::npos);
    EXPECT_EQ(ShowLogWindow(), 1);  // already visible: unchanged
    EXPECT_EQ(Snapshot().text, s.text);
}

TEST_F(MessageLog, LinesFromManyThreadsAllArriveInOrderPerThread)
{
    constexpr int kThreads = 6;
    constexpr int kLinesEach = 24;  // 144 lines: below the cut
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLinesEach; ++i) {
                const std::string line = "t" + std::to_string(t) + " " + std::to_string(i);
                if (i % 3 == 0)
                    PostLogWarning(line.c_str());
                else
                    PostLogInfo(line.c_str());
            }
        });
    }
    for (auto& th : threads) th.join();
    const auto lines = LoggedLines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLinesEach));
    std::vector<int> next(kThreads, 0);
    for (std::string line : lines) {
        if (line.rfind("Warning: ", 0) == 0) line = line.substr(9);
        const int t = std::stoi(line.substr(1));
        const int i = std::stoi(line.substr(line.find(' ') + 1));
        EXPECT_EQ(i, next[t]) << line;
        next[t] = i + 1;
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLinesEach);
}

TEST_F(MessageLog, WorkGivenUpByItsCallerNeverRuns)
{
    PostLogInfo("held work");  // the next start marker is no duplicate
    // The log thread is held inside earlier work past the callers' timeouts.
    std::atomic<bool> holding{false}, release{false};
    std::thread holder([&] {
        EXPECT_TRUE(RunOnLogThread([&] {
            holding = true;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }));
    });
    ASSERT_TRUE(platform::WaitFor([&] { return holding.load(); }));
    auto ranLate = std::make_shared<std::atomic<bool>>(false);
    EXPECT_FALSE(RunOnLogThread([ranLate] { *ranLate = true; }, 20));
    LogSnapshot late;
    late.text = "untouched";
    EXPECT_FALSE(GetLogSnapshot(late, 20));
    release = true;
    holder.join();
    Snapshot();  // everything queued before has been handled
    EXPECT_FALSE(*ranLate);
    EXPECT_EQ(late.text, "untouched");
    // Work started in time still finishes and reports success.
    bool ran = false;
    EXPECT_TRUE(RunOnLogThread([&ran] { ran = true; }, 1000));
    EXPECT_TRUE(ran);
}

TEST_F(MessageLog, TheLogIsCutWhenPostedPastItsLimit)
{
    for (int i = 0; i < 160; ++i) PostLogInfo(("n" + std::to_string(i)).c_str());
    const auto lines = LoggedLines();
    // The 151st line (the start marker is the first) cut to 15; ten more follow.
    ASSERT_EQ(lines.size(), 15u + 10u);
    EXPECT_EQ(lines.back(), "n159");
}

TEST_F(MessageLog, CopyPutsTheSelectionOnTheClipboard)
{
    PostLogInfo("copy me");
    const std::string text = Snapshot().text;
    const int at = static_cast<int>(text.find("copy me"));
    ASSERT_TRUE(SetLogSelection(at, at + 7));
    ASSERT_TRUE(SendLogCommand(ID_LOG_COPY));
    std::string clip;
    ASSERT_TRUE(platform::GetClipboardData(platform::CF_TEXT, clip));
    EXPECT_EQ(clip, "copy me");
}

TEST_F(MessageLog, HelpOpensTheLogTopicInTheSimulatorBook)
{
    platform::ClearHelpRequests();
    ASSERT_TRUE(SendLogCommand(ID_LOG_HELP));
    const auto requests = platform::HelpRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].topic, "Standard_Program_Features/MessageLog.htm");
    EXPECT_NE(requests[0].book.find("/Help/Simulator.chm"), std::string::npos);
}

// A reader tells its caller what it refused: the error lines of its own
// thread while the capture lives, the innermost capture taking them.
TEST_F(MessageLog, ACaptureCollectsTheErrorsOfItsThreadWhileItLives)
{
    std::vector<std::string> outer, inner;
    PostLogError("before");
    {
        LogErrorCapture a;
        PostLogError("one");
        PostLogWarning("a warning");
        PostLogInfo("an information line");
        PostLogText("a message");
        {
            LogErrorCapture b;
            PostLogError("two");
            std::thread([] { PostLogError("another thread's"); }).join();
            inner = b.Errors();
        }
        PostLogError("three");
        outer = a.Errors();
    }
    PostLogError("after");
    EXPECT_EQ(outer, (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(inner, (std::vector<std::string>{"two"}));
}

// A program without a log window asks for the lines on stderr; "errors"
// leaves out only the information lines.
TEST_F(MessageLog, TheEchoOfErrorsLeavesOutOnlyInformationLines)
{
    const char* was = std::getenv("KORVEX_LOG_STDERR");
    const std::string saved = was ? was : "";
    for (const char* level : {"errors", "1"}) {
        ::setenv("KORVEX_LOG_STDERR", level, 1);
        ::testing::internal::CaptureStderr();
        PostLogInfo("an information line");
        PostLogWarning("a warning");
        PostLogError("an error");
        PostLogText("a message");
        // The engine's texts end their lines with CR LF, the last one too:
        // each is a line of its own, no empty one after it.
        PostLogError("a solver's line\r\n");
        PostLogWarning("first line\r\nsecond line\r\n");
        const std::string echoed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(echoed, std::string(level[0] == '1' ? "an information line\n" : "") +
                              "Warning: a warning\nError: an error\na message\nError: a solver's line\n"
                              "Warning: first line\nsecond line\n")
            << level;
    }
    if (was)
        ::setenv("KORVEX_LOG_STDERR", saved.c_str(), 1);
    else
        ::unsetenv("KORVEX_LOG_STDERR");
}

TEST(LogGeometry, StoredGeometryIsReadAndOffScreenValuesFallBack)
{
    simtest::UsePrivateProfile();
    // Rect order: left, top, right, bottom.
    const struct {
        int left, right, top, bottom;
        platform::Rect expected;
    } cases[] = {
        {1000, 5000, 2000, 4000, {100, 200, 500, 400}},
        {10020, 5000, 2000, 4000, {300, 650, 700, 900}},  // left beyond the width
        {1000, -20, 2000, 4000, {300, 650, 700, 900}},    // right before the screen's left edge
        {1000, 5000, 10020, 4000, {300, 650, 700, 900}},
        {1000, 5000, 2000, -20, {300, 650, 700, 900}},
        {-500, 10500, -500, 10500, {-50, -50, 1050, 1050}},  // partly off the screen: kept
    };
    for (const auto& c : cases) {
        platform::WriteProfileInt("DialogProps", "LogDialogXLeft", c.left);
        platform::WriteProfileInt("DialogProps", "LogDialogXRight", c.right);
        platform::WriteProfileInt("DialogProps", "LogDialogYTop", c.top);
        platform::WriteProfileInt("DialogProps", "LogDialogYBottom", c.bottom);
        EXPECT_EQ(ReadLogDialogRect(1000, 1000), c.expected) << c.left << " " << c.right;
    }
    WriteLogDialogRect({-20, 100, 30, 250}, 1000, 500);  // left -20, top 100, right 30, bottom 250
    EXPECT_EQ(platform::GetProfileInt("DialogProps", "LogDialogXLeft", -1), 0);
    EXPECT_EQ(platform::GetProfileInt("DialogProps", "LogDialogXRight", -1), 300);
    EXPECT_EQ(platform::GetProfileInt("DialogProps", "LogDialogYTop", -1), 2000);
    EXPECT_EQ(platform::GetProfileInt("DialogProps", "LogDialogYBottom", -1), 5000);
}

}  // namespace

// A fresh log (as the library opens it) whose lines only append starts no
// thread for them; whatever needs the thread finds them all, in order.
class FreshMessageLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        simtest::UsePrivateProfile();
        ASSERT_TRUE(CreateLogWindows());
        ASSERT_FALSE(LogThreadStarted());
    }
    std::vector<std::string> LoggedLines()
    {
        LogSnapshot s;
        EXPECT_TRUE(GetLogSnapshot(s));
        return Lines(s.text);
    }
};

TEST_F(FreshMessageLog, LinesThatOnlyAppendWaitUntilALineShowsTheLog)
{
    PostLogInfo("a");
    PostLogWarning("b");
    PostLogInfo("a");
    PostLogInfo("a");  // a duplicate, dropped when appended
    EXPECT_FALSE(LogThreadStarted());
    PostLogError("c");
    EXPECT_TRUE(LogThreadStarted());
    // Shown, the log is re-created around its text, which then ends in an
    // empty line.
    const std::vector<std::string> expected = {"a", "Warning: b", "a", "Error: c", ""};
    EXPECT_EQ(LoggedLines(), expected);
    LogSnapshot s;
    ASSERT_TRUE(GetLogSnapshot(s));
    EXPECT_TRUE(s.visible);
}

TEST_F(FreshMessageLog, ALookAtTheLogFindsTheLinesHeldBeforeIt)
{
    PostLogInfo("one");
    PostLogText("shown");  // the thread starts with the lines before it
    EXPECT_TRUE(LogThreadStarted());
    PostLogInfo("two");
    const std::vector<std::string> expected = {"one", "shown", "", "two"};
    EXPECT_EQ(LoggedLines(), expected);

    ASSERT_TRUE(CreateLogWindows());
    PostLogInfo("three");
    LogSnapshot s;
    ASSERT_TRUE(GetLogSnapshot(s));
    EXPECT_TRUE(LogThreadStarted());
    EXPECT_EQ(s.text, "three\r\n");
    EXPECT_FALSE(s.visible);
}

TEST_F(FreshMessageLog, NoMoreLinesAreHeldThanTheLogKeeps)
{
    for (int i = 1; i <= LogText::kMaxLines; ++i) PostLogInfo(("n" + std::to_string(i)).c_str());
    EXPECT_FALSE(LogThreadStarted());
    PostLogInfo("n151");
    EXPECT_TRUE(LogThreadStarted());
    const auto lines = LoggedLines();
    // Appended one by one, the 151st line cut the log to its last 15.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines.front(), "n137");
    EXPECT_EQ(lines.back(), "n151");
}

TEST_F(FreshMessageLog, HeldLinesGoWithTheLog)
{
    PostLogInfo("gone");
    DestroyLogWindows();
    EXPECT_FALSE(LogWindowsExist());
    PostLogInfo("lost");
    ASSERT_TRUE(CreateLogWindows());
    PostLogInfo("kept");
    EXPECT_EQ(LoggedLines(), std::vector<std::string>{"kept"});
}
