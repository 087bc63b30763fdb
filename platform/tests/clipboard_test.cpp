/*
 * Drives the clipboard calls in the order they depend on: open for an owner, empty, set data by
 * format, close, then read back. The addresses of two int members stand in for owners, since the
 * tests only compare them. An open clipboard and an injected failure both outlast a single test,
 * so the fixture's teardown resets them and a test may end with the clipboard still open.
 */
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/clipboard.h"

namespace platform {
namespace {

class ClipboardTest : public testing::Test {
protected:
    // Runs after a failed ASSERT too. The result of the close is ignored because most tests have
    // already closed, and a second close returns false.
    void TearDown() override
    {
        InjectClipboardFailure(ClipboardFailure::None);
        CloseClipboard();
    }
    int window_ = 0;
    int otherWindow_ = 0;
};

TEST_F(ClipboardTest, TextPutOnTheClipboardCanBeReadBack)
{
    ASSERT_TRUE(OpenClipboard(&window_));
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardOwner(), &window_);
    // The length 14 is 6 + 2 + 6 characters, without the terminating zero.
    ASSERT_TRUE(SetClipboardData(CF_TEXT, std::string("line 1\r\nline 2", 14)));
    // These two bytes are one character in UTF-8.
    ASSERT_TRUE(SetClipboardData(CF_UNICODETEXT, "\xC3\xA4"));
    ASSERT_TRUE(CloseClipboard());

    // Reading happens after the close, with no open of its own.
    std::string text;
    ASSERT_TRUE(GetClipboardData(CF_TEXT, text));
    EXPECT_EQ(text, "line 1\r\nline 2");
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
    EXPECT_FALSE(GetClipboardData(CF_ENHMETAFILE, text));
    EXPECT_EQ(text, "line 1\r\nline 2");  // unchanged on failure

    // Emptying takes every format away and makes the emptier the owner.
    ASSERT_TRUE(OpenClipboard(&otherWindow_));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_TRUE(CloseClipboard());
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(GetClipboardOwner(), &otherWindow_);
}

TEST_F(ClipboardTest, OnlyTheOpenerMayUseAnOpenClipboard)
{
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(SetClipboardData(CF_TEXT, "x"));
    EXPECT_FALSE(CloseClipboard());

    ASSERT_TRUE(OpenClipboard(&window_));
    EXPECT_TRUE(OpenClipboard(&window_));  // again by the same owner
    EXPECT_FALSE(OpenClipboard(&otherWindow_));
    // Starts true so that only the thread can clear it. The || chain goes on only after a refusal,
    // so false means all three calls were refused, although the thread passes the same owner.
    bool otherThread = true;
    std::thread([&] {
        otherThread = OpenClipboard(&window_) || EmptyClipboard() || CloseClipboard();
    }).join();
    EXPECT_FALSE(otherThread);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_TRUE(OpenClipboard(&otherWindow_));
}

TEST_F(ClipboardTest, InjectedFailuresLastUntilCleared)
{
    InjectClipboardFailure(ClipboardFailure::Open);
    EXPECT_FALSE(OpenClipboard(&window_));
    EXPECT_FALSE(OpenClipboard(&window_));

    InjectClipboardFailure(ClipboardFailure::Empty);
    ASSERT_TRUE(OpenClipboard(&window_));
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_FALSE(EmptyClipboard());
    EXPECT_TRUE(CloseClipboard());

    InjectClipboardFailure(ClipboardFailure::None);
    ASSERT_TRUE(OpenClipboard(&window_));
    EXPECT_TRUE(EmptyClipboard());
}

TEST_F(ClipboardTest, RegisteredFormatsAreNamedIdsFromC000)
{
    unsigned a = RegisterClipboardFormat("Korvex Experiment");
    unsigned b = RegisterClipboardFormat("Korvex Plot");
    EXPECT_GE(a, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_GE(b, 0xC000u);
    EXPECT_NE(a, b);
    EXPECT_EQ(RegisterClipboardFormat("Korvex Experiment"), a);
    EXPECT_EQ(RegisterClipboardFormat("korvex experiment"), a);
    EXPECT_EQ(RegisterClipboardFormat(""), 0u);
    EXPECT_EQ(RegisterClipboardFormat(nullptr), 0u);

    ASSERT_TRUE(OpenClipboard(&window_));
    ASSERT_TRUE(EmptyClipboard());
    // The explicit length keeps the leading zero byte; the bare literal would give an empty
    // string.
    ASSERT_TRUE(SetClipboardData(a, std::string("\0\1\2", 3)));
    ASSERT_TRUE(CloseClipboard());
    std::string data;
    ASSERT_TRUE(GetClipboardData(a, data));
    EXPECT_EQ(data, std::string("\0\1\2", 3));
}

}  // namespace
}  // namespace platform
