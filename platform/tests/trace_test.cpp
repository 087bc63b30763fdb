#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/trace.h"

namespace platform {
namespace {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had_)
            ::setenv(name_.c_str(), old_.c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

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
        TraceFormat("value %d\n", 5);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown\nvalue 5\n");
    }
}

}  // namespace
}  // namespace platform
