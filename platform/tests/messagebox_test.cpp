#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/messagebox.h"
#include "platform/testhosts.h"

namespace platform {
namespace {

struct DefaultCase {
    unsigned style;
    int answer;
};

TEST(MessageBoxTest, DefaultButtonOfEveryButtonSet)
{
    // MB_DEFBUTTON2 and MB_DEFBUTTON3 count positions within the set, so the same flag gives IDNO
    // for MB_YESNO and IDCANCEL for MB_OKCANCEL. A position the set lacks falls back to the first
    // button, and icon or modality flags do not change the answer.
    const DefaultCase cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_DEFBUTTON2, IDOK},  // beyond the set: the first button
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_YESNOCANCEL, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION | MB_TOPMOST, IDNO},
        {MB_YESNO | MB_DEFBUTTON3, IDYES},
        {MB_RETRYCANCEL | MB_ICONERROR, IDRETRY},
        {MB_RETRYCANCEL | MB_DEFBUTTON2 | MB_SYSTEMMODAL, IDCANCEL},
    };
    for (const DefaultCase& c : cases)
        EXPECT_EQ(DefaultButton(c.style), c.answer) << "style 0x" << std::hex << c.style;
}

TEST(MessageBoxTest, DefaultHostWritesOneLineAndAnswersTheDefault)
{
    testing::internal::CaptureStderr();
    int answer = MessageBox("Continue the run?", "BDF-Message", MB_YESNO | MB_DEFBUTTON2 | MB_TOPMOST);
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(written, "BDF-Message: Continue the run?\n");
}

TEST(MessageBoxTest, NullTextsCountAsEmpty)
{
    RecordingMessageHost host;
    EXPECT_EQ(MessageBox(nullptr, nullptr, MB_OK), IDOK);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "");
    EXPECT_EQ(host.Messages()[0].caption, "");
}

TEST(MessageBoxTest, RecordingHostRecordsAndAnswersAsScripted)
{
    RecordingMessageHost host;
    // Scripted answers are used up in the order given, one for each box.
    host.ScriptAnswer(IDRETRY);
    host.ScriptAnswer(IDIGNORE);
    EXPECT_EQ(MessageBox("a", "A", MB_ABORTRETRYIGNORE), IDRETRY);
    EXPECT_EQ(MessageBox("b", "B", MB_ABORTRETRYIGNORE), IDIGNORE);
    // Script used up: the default button answers.
    EXPECT_EQ(MessageBox("c", "C", MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);

    std::vector<RecordedMessage> messages = host.Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].text, "a");
    EXPECT_EQ(messages[1].caption, "B");
    EXPECT_EQ(messages[2].style, unsigned(MB_YESNOCANCEL | MB_DEFBUTTON3));

    // Clear must drop the unused answer as well as the messages: a leftover IDOK would answer the
    // next box in place of its default, IDCANCEL.
    host.ScriptAnswer(IDOK);
    host.Clear();
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_EQ(MessageBox("d", "D", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
}

TEST(MessageBoxTest, NestedHostsRestoreThePreviousOne)
{
    RecordingMessageHost outer;
    {
        RecordingMessageHost inner;
        MessageBox("to inner", "", MB_OK);
        EXPECT_EQ(inner.Messages().size(), 1u);
        EXPECT_TRUE(outer.Messages().empty());
    }
    MessageBox("to outer", "", MB_OK);
    ASSERT_EQ(outer.Messages().size(), 1u);
    EXPECT_EQ(outer.Messages()[0].text, "to outer");
}

TEST(MessageBoxTest, SetMessageHostReturnsThePreviousHost)
{
    RecordingMessageHost host;  // installed
    EXPECT_EQ(SetMessageHost(nullptr), &host);
    EXPECT_EQ(SetMessageHost(&host), nullptr);  // the default was installed
}

TEST(MessageBoxTest, HostsAreSwappedSafelyWhileOtherThreadsShowBoxes)
{
    // Made before the threads start, so that no box reaches the default host, which would write it
    // to stderr and leave it out of the sum below.
    RecordingMessageHost first;
    std::atomic<int> shown{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                if (MessageBox("x", "y", MB_OKCANCEL) == IDOK) ++shown;
            }
        });
    }
    {
        RecordingMessageHost second;
        for (int i = 0; i < 100; ++i) {
            SetMessageHost(&first);
            SetMessageHost(&second);
        }
        // The threads may be using either host until they end, so they are joined while second
        // still exists and before the messages are counted.
        for (std::thread& t : threads) t.join();
        SetMessageHost(&first);
        // How the boxes divide between the hosts depends on timing; the sum is fixed at 4 threads
        // times 2000 boxes.
        EXPECT_EQ(first.Messages().size() + second.Messages().size(), 8000u);
    }
    EXPECT_EQ(shown.load(), 8000);
}

}  // namespace
}  // namespace platform
