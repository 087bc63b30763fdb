// The Plot base: background fill, its key lines, default titles; and the
// zero-order steps and arrow heads of curves.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/draw/displaylist.h"
#include "platform/draw/screen.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/plot.h"
#include "simulator/plots/plottext.h"
#include "simulator/plots/variabledata.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

// Each test starts from its own profile and reset system colours, so that a colour set elsewhere
// can't change the fills compared here.
class PlotBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        simtest::UsePrivateProfile();
        draw::ResetSysColors();
    }
    VisualPlot plot{nullptr};
};

TEST_F(PlotBaseTest, FillsPrintingContextsWhite)
{
    plot.SetBounds(0, 0, 50, 40);
    plot.SetBackgroundColor(draw::RGB(1, 2, 3));
    auto list = std::make_shared<draw::DisplayList>();
    auto dc = draw::CreateRecordingDC(list, draw::DeviceKind::Screen);
    plot.Draw(*dc, nullptr, 1);
    // The system colour wins over the background set above as long as the default colours are in
    // use. The list keeps growing from draw to draw, so each check looks at its last item.
    EXPECT_EQ(list->Items().back().color, draw::GetSysColor(draw::COLOR_BTNFACE));
    plot.SetUseWindowsDefaultColors(0);
    plot.Draw(*dc, nullptr, 1);
    EXPECT_EQ(list->Items().back().color, draw::RGB(1, 2, 3));
    dc->SetPrinting(true);
    plot.SetUseWindowsDefaultColors(1);
    plot.Draw(*dc, nullptr, 1);
    // Printing overrides the system colour too: the default colours are switched on again just
    // before this draw.
    EXPECT_EQ(list->Items().back().color, 0xFFFFFFu);
}

TEST_F(PlotBaseTest, KeyLinesAndAFirstBGColor)
{
    std::istringstream in("BGColor\t255\n");
    PlotTextReader r(in);
    // The text holds no line for this setting, so the 0 must survive the read and come out again
    // in the written text.
    plot.SetUseWindowsDefaultColors(0);
    ASSERT_EQ(plot.Read(r, 3.3), 1);
    EXPECT_EQ(plot.GetBackgroundColor(), 255u);
    EXPECT_EQ(plot.GetUseWindowsDefaultColors(), 0);
    std::ostringstream out;
    PlotTextWriter w(out);
    plot.Write(w, 3.3);
    EXPECT_EQ(out.str(), "VisualPlot\nUseWindowsDefaultColors\t0\nBGColor\t255\n");
}

TEST_F(PlotBaseTest, DefaultTitleFollowsTheFileName)
{
    struct Case {
        const char* title;
        const char* result;
    };
    // An empty title, or one equal to the old file's name without folder and extension, follows
    // the new file; any other title is kept. The two paths use different separators, and both must
    // be cut correctly.
    const Case cases[] = {{"", "new"}, {"old", "new"}, {"mine", "mine"}};
    for (const Case& c : cases) {
        plot.SetTitle(c.title);
        plot.UpdateDefaultTitle("C:\\exp\\new.exp", "/home/x/old.exp");
        EXPECT_EQ(plot.Title(), c.result) << c.title;
    }
}

class CurveShapeTest : public PlotBaseTest {
protected:
    void SetUp() override
    {
        PlotBaseTest::SetUp();
        curve.SetXVariable(list, "t", nullptr)->SetAxis(&x);
        curve.SetYVariable(list, "y", nullptr)->SetAxis(&y);
        // With both maxima at 100 and a plot area of 100 by 100, one unit is one pixel. Rows count
        // downwards, so a value of 30 lands on row 70.
        x.SetMaximum(100);
        y.SetMaximum(100);
    }
    // Records one new run and returns the first polyline drawn for it, or null if there is none.
    // Both variables start their run together and ts and ys must be equally long, as ts sets the
    // number of pairs. The list is cleared on each call, so don't use a returned pointer after the
    // next one.
    const draw::DrawItem* Line(const std::vector<double>& ts, const std::vector<double>& ys)
    {
        VariableData* t = list.Find("t");
        VariableData* v = list.Find("y");
        t->NewRun();
        v->NewRun();
        for (std::size_t i = 0; i < ts.size(); ++i) t->Record(ts[i]), v->Record(ys[i]);
        drawn->Clear();
        curve.Draw(draw::Rect{0, 0, 100, 100}, nullptr, *dc);
        for (auto* p : plottest::ItemsOf(*drawn, draw::DrawOp::Polyline)) return p;
        return nullptr;
    }
    // The curve is declared after the list and axes it is tied to, so it is destroyed before them;
    // dc likewise follows the list it is created from.
    VariableDataList list;
    Axis x, y;
    Curve curve{0};
    std::shared_ptr<draw::DisplayList> drawn = std::make_shared<draw::DisplayList>();
    std::unique_ptr<draw::DeviceContext> dc = draw::CreateRecordingDC(drawn, draw::DeviceKind::Screen);
};

TEST_F(CurveShapeTest, ZeroOrderStepsAcrossThenUp)
{
    curve.lineOrder = 0;
    const draw::DrawItem* line = Line({0, 10, 20}, {0, 30, 60});
    ASSERT_NE(line, nullptr);
    // Each step holds the old value up to the new time and then jumps: from (0, 100) across to
    // (10, 100), then up to (10, 70). Three samples thus give five points.
    EXPECT_EQ(line->points, (std::vector<draw::Point>{{0, 100}, {10, 100}, {10, 70}, {20, 70}, {20, 40}}));
}

TEST_F(CurveShapeTest, ArrowHeadOnlyForRunsReachingFiftyPixels)
{
    curve.arrow = 1;
    // This run is 40 pixels long and gets no head; the next one is 80 and does.
    Line({0, 40}, {50, 50});
    EXPECT_TRUE(plottest::ItemsOf(*drawn, draw::DrawOp::Polygon).empty());
    Line({0, 80}, {50, 50});
    const auto heads = plottest::ItemsOf(*drawn, draw::DrawOp::Polygon);
    ASSERT_EQ(heads.size(), 2u);
    // Pointing right from the midpoint (40, 50): tip 10 pixels further.
    EXPECT_EQ(heads[0]->points[2], (draw::Point{50, 50}));
    EXPECT_EQ(heads[0]->points[1], (draw::Point{40, 50}));
}

}  // namespace
