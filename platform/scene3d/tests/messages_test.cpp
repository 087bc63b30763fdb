// The three report channels: default message boxes with their captions and
// icons, callbacks set and reset.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/messagebox.h"
#include "platform/scene3d/messages.h"

namespace scene3d {
namespace {

// Sends messages through the three report functions and records where they arrive, either in a
// host that stands in for real message boxes or in a log filled by a callback. The test checks the
// default route first, then sets and resets the error callback.
struct Box {
    std::string text, caption;
    unsigned style;
};

class RecordingHost : public platform::MessageHost {
public:
    int Show(const char* text, const char* caption, unsigned style) override
    {
        boxes.push_back({text, caption, style});
        return platform::IDOK;
    }
    std::vector<Box> boxes;
};

// The callback receives nothing but the text, so its log has to live outside the test and be
// cleared at the start.
std::vector<std::string> logged;
void Log(const char* text) { logged.push_back(std::string("log:") + text); }

TEST(Messages, DefaultBoxesThenCallbacks)
{
    logged.clear();
    RecordingHost host;
    platform::MessageHost* previous = platform::SetMessageHost(&host);
    D3DPlotMessage("m");
    D3DPlotErrorMessage("e");
    D3DPlotWarningMessage(nullptr);
    ASSERT_EQ(host.boxes.size(), 3u);
    EXPECT_EQ(host.boxes[0].caption, "3D Plot Message");
    EXPECT_EQ(host.boxes[0].style & platform::MB_ICONMASK, 0u);
    EXPECT_EQ(host.boxes[1].caption, "3D Plot Error Message");
    EXPECT_EQ(host.boxes[1].style & platform::MB_ICONMASK, unsigned(platform::MB_ICONERROR));
    EXPECT_EQ(host.boxes[2].caption, "3D Plot Warning Message");
    // A null text arrives as an empty string.
    EXPECT_EQ(host.boxes[2].text, "");
    for (const auto& b : host.boxes) EXPECT_TRUE(b.style & platform::MB_TOPMOST);

    SetD3DPlotErrorMessageCallback(Log);
    D3DPlotErrorMessage("to the log");
    D3DPlotMessage("still a box");
    EXPECT_EQ(logged, std::vector<std::string>{"log:to the log"});
    // Only the error channel was redirected, so the plain message adds the fourth box.
    EXPECT_EQ(host.boxes.size(), 4u);
    SetD3DPlotErrorMessageCallback(nullptr);
    D3DPlotErrorMessage("a box again");
    EXPECT_EQ(host.boxes.size(), 5u);
    // The host is a local object and must not stay registered after the test returns.
    platform::SetMessageHost(previous);
}

}  // namespace
}  // namespace scene3d
