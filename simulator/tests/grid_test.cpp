// Grid and frame: line positions in closed form, decades, zero lines and
// the frame on screen and on printers.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "platform/draw/displaylist.h"
#include "platform/draw/screen.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/grid.h"
#include "plottest.h"

namespace {

using draw::DrawOp;

// The x positions of vertical segments drawn in a pen colour.
std::multiset<int> VerticalAt(const draw::DisplayList& list, draw::COLORREF color)
{
    // A multiset keeps repeats, so a test can tell a line drawn once at some x from one drawn
    // twice there.
    std::multiset<int> xs;
    for (auto* p : plottest::ItemsOf(list, DrawOp::Polyline))
        if (p->state.pen.color == color && p->points.size() == 2 && p->points[0].x == p->points[1].x)
            xs.insert(p->points[0].x);
    return xs;
}

// Each test draws into a fresh recording and reads positions back from it. The area is 200 pixels
// wide from x = 10, so a fraction f of the width falls at 10 + 200 * f.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override { draw::ResetSysColors(); }
    std::shared_ptr<draw::DisplayList> list = std::make_shared<draw::DisplayList>();
    // Built from the list above, so the list must stay declared first: members are initialised in
    // declaration order.
    std::unique_ptr<draw::DeviceContext> dc = draw::CreateRecordingDC(list, draw::DeviceKind::Screen);
    Grid grid;
    const draw::Rect area{10, 20, 210, 120};
};

TEST_F(GridTest, HiddenGridGivesEdgeMarksEveryTwentyPixels)
{
    Axis x, y;
    grid.SetShowGrid(0);
    grid.Draw(area, *dc, 0, &x, &y);
    std::multiset<int> xs = VerticalAt(*list, 0);  // the context's own pen
    // Two marks share each x from 10 to 210, both edges of the area included.
    for (int k = 0; k <= 10; ++k) EXPECT_EQ(xs.count(10 + 20 * k), 2u) << k;
    for (auto* p : plottest::ItemsOf(*list, DrawOp::Polyline)) {
        if (p->points.size() == 2 && p->points[0].x == p->points[1].x && p->state.pen.color == 0) {
            EXPECT_EQ(std::abs(p->points[1].y - p->points[0].y), 3);
        }
    }
}

TEST_F(GridTest, DecadesOfALogarithmicAxis)
{
    Axis x, y;
    x.linear = 0;
    x.SetMinimum(1);
    x.SetMaximum(1000);
    grid.Draw(area, *dc, 0, &x, &y);
    const std::multiset<int> major = VerticalAt(*list, grid.GetGridColor());
    const std::multiset<int> minor = VerticalAt(*list, grid.GetMinorColor());
    // Decade lines at 1/3 and 2/3 (the one at 0 lies on the edge), subdivisions
    // at log10(i) of each decade's 66.67 pixels.
    for (int d : {1, 2}) EXPECT_EQ(major.count(10 + static_cast<int>(std::round(200.0 * d / 3))), 1u) << d;
    const double s = 200.0 / 3;
    for (int decade = 0; decade < 3; ++decade)
        for (int i = 2; i <= 9; ++i) {
            // The decade's start is rounded before the subdivision is added, and the sum is
            // rounded again. For decade 1 and i = 3 that is 77 + 31.81, pixel 109; rounding only
            // once would give 76.67 + 31.81, pixel 108.
            const int start = 10 + static_cast<int>(std::round(s * decade));
            EXPECT_EQ(minor.count(static_cast<int>(std::round(std::log10(i) * s + start))), 1u) << decade << " " << i;
        }
    // Three decades of eight subdivisions, so nothing else vertical may use the minor colour.
    EXPECT_EQ(minor.size(), 24u);
}

TEST_F(GridTest, ZeroLinesOnlyForASharedAxisAcrossZero)
{
    Axis x, y;
    x.SetMinimum(-5);
    x.SetMaximum(5);
    grid.Draw(area, *dc, 0, &x, &y);
    // Zero is halfway through -5 .. 5, hence 10 + 200 / 2 = 110.
    EXPECT_EQ(VerticalAt(*list, grid.GetLineColor()).count(110), 0u);
    // Without this the second count would also include what the first drawing recorded.
    list->Clear();
    grid.Draw(area, *dc, 1, &x, &y);
    EXPECT_EQ(VerticalAt(*list, grid.GetLineColor()).count(110), 1u);
}

TEST_F(GridTest, FrameIsSunkenOnScreenAndPlainOnPrinters)
{
    grid.Draw(area, *dc, 0, nullptr, nullptr);
    int frameLines = 0;
    for (auto* p : plottest::ItemsOf(*list, DrawOp::Polyline)) frameLines += p->points.size() == 3;
    EXPECT_EQ(frameLines, 4);
    auto printed = std::make_shared<draw::DisplayList>();
    auto printer = draw::CreateRecordingDC(printed, draw::DeviceKind::Printer);
    grid.Draw(area, *printer, 0, nullptr, nullptr);
    const auto polylines = plottest::ItemsOf(*printed, DrawOp::Polyline);
    ASSERT_FALSE(polylines.empty());
    // Taking the last polyline also requires that the frame is drawn after the grid lines.
    const auto* frame = polylines.back();
    ASSERT_EQ(frame->points.size(), 5u);
    EXPECT_EQ(frame->points[0], (draw::Point{10, 20}));
    EXPECT_EQ(frame->points[2], (draw::Point{210, 120}));
}

TEST_F(GridTest, DivisionsWithoutAxesAndTheirMinimum)
{
    grid.SetXTicks(4);
    grid.SetYTicks(1);
    grid.Draw(area, *dc, 0, nullptr, nullptr);
    // Four divisions are 50 pixels apart. Comparing the whole multiset also rules out repeated
    // lines and grid-coloured ones on the edges at 10 and 210.
    EXPECT_EQ(VerticalAt(*list, grid.GetGridColor()), (std::multiset<int>{60, 110, 160}));
    grid.SetXTicks(0);
    EXPECT_EQ(grid.GetXTicks(), 1);
}

TEST_F(GridTest, FrameColoursFollowTheBackground)
{
    grid.SetFrameColors(draw::RGB(100, 50, 200));
    EXPECT_EQ(grid.FrameColor(0), draw::RGB(50, 25, 100));
    EXPECT_EQ(grid.FrameColor(1), 0u);
    // Halfway from the background to white, rounded down: 100 + 155 / 2 = 177.
    EXPECT_EQ(grid.FrameColor(2), draw::RGB(177, 152, 227));
    EXPECT_EQ(grid.FrameColor(3), draw::RGB(100, 50, 200));
    grid.SetFrameColors(draw::GetSysColor(draw::COLOR_BTNFACE));
    // The button face colour takes the system shadow colour rather than a halved background.
    EXPECT_EQ(grid.FrameColor(0), draw::GetSysColor(draw::COLOR_BTNSHADOW));
}

}  // namespace
