/*
 * Checks that trace lines reach the installed sink, and that with an empty sink they appear on
 * stderr only when KORVEX_TRACE asks for them. A sink stays in place after the call, so the tests
 * that install one replace it before they end, which the last test relies on.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/trace.h"
#include "testenv.h"

namespace platform {
namespace {

TEST(TraceTest, SinkReceivesTheLines)
{
    std::vector<std::string> lines;
    TraceSink previous = SetTraceSink([&lines](const char* text) { lines.push_back(text); });
    Trace("plain");
    TraceFormat("step %d at t=%.2f", 3, 0.5);
    Trace(nullptr);
    SetTraceSink(previous);
    EXPECT_EQ(lines, (std::vector<std::string>{"plain", "step 3 at t=0.50", ""}));
}

TEST(TraceTest, SetTraceSinkReturnsThePreviousSink)
{
    int calls = 0;
    SetTraceSink([&calls](const char*) { ++calls; });
    TraceSink previous = SetTraceSink(TraceSink());
    ASSERT_TRUE(static_cast<bool>(previous));
    previous("x");
    EXPECT_EQ(calls, 1);
}

TEST(TraceTest, DefaultDropsLinesUnlessAskedFor)
{
    {
        ScopedEnv env("KORVEX_TRACE", nullptr);
        testing::internal::CaptureStderr();
        Trace("dropped");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    {
        ScopedEnv env("KORVEX_TRACE", "1");
        testing::internal::CaptureStderr();
        Trace("shown");
        // Text that already ends in a newline gets no second one, while "shown" above has one
        // added.
        TraceFormat("value %d\n", 5);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown\nvalue 5\n");
    }
}

}  // namespace
}  // namespace platform
