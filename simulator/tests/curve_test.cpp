// Curves: settings, reference counting, the curve block, ticks and the
// pixel mapping rules.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/draw/displaylist.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/plottext.h"
#include "simulator/plots/variabledata.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

class CurveTest : public ::testing::Test {
protected:
    void SetUp() override { simtest::UsePrivateProfile(); }
    // Curves release their variables from this list when they are destroyed, so it must outlive
    // them. As a fixture member it does, both for curves local to a test and for those of derived
    // fixtures.
    VariableDataList list;
};

TEST_F(CurveTest, TickDistanceIsClamped)
{
    Curve c(0);
    // Values are held to 1 to 1024: 0 and -5 become 1, 5000 becomes 1024, and 17 passes through.
    const int in[] = {0, -5, 1024, 5000, 17};
    const int out[] = {1, 1, 1024, 1024, 17};
    for (int i = 0; i < 5; ++i) {
        c.SetTickDistance(in[i]);
        EXPECT_EQ(c.GetTickDistance(), out[i]);
    }
}

TEST_F(CurveTest, OldRunsPenIsHalfTheColour)
{
    Curve c(0);
    c.SetLineColor(0x00FF8040);
    // Each colour byte is halved on its own and rounded down: FF gives 7F, 80 gives 40, and 40
    // gives 20.
    EXPECT_EQ(c.OldRunsPen().color, 0x007F4020u);
    c.SetLineStyle(2);
    EXPECT_EQ(c.LinePen().style, draw::PS_DOT);
    EXPECT_EQ(c.LinePen().width, 1);
}

TEST_F(CurveTest, TickCodesPairBothWays)
{
    // Coming back to the same style for all twelve proves that no two styles share a file code.
    for (int style = 0; style < 12; ++style) EXPECT_EQ(TickStyleFromCode(TickStyleToCode(style)), style);
    EXPECT_EQ(TickStyleFromCode(5), 11);
    EXPECT_EQ(TickStyleFromCode(8), 2);
    // A code far out of range ends at style 11 instead of failing.
    EXPECT_EQ(TickStyleFromCode(99), 11);
}

TEST_F(CurveTest, SharedVariableSurvivesOneCurve)
{
    auto* a = new Curve(0);
    Curve b(1);
    a->SetYVariable(list, "v", nullptr);
    b.SetYVariable(list, "v", nullptr);
    VariableData* v = list.Find("v");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->referenceCount, 4);  // two per binding
    // Deleting one curve gives back only its own two references, so the entry and its address stay
    // valid for the other.
    delete a;
    EXPECT_EQ(list.Find("v"), v);
    EXPECT_EQ(v->referenceCount, 2);
    // Rebinding the same variable keeps its data.
    v->NewRun();
    v->Record(1.5);
    // Curve b is now the sole user. Giving up the old binding before taking the new one would drop
    // the count to zero and lose the sample 1.5.
    b.SetYVariable(list, "v", nullptr);
    ASSERT_EQ(list.Find("v"), v);
    EXPECT_EQ(v->GetRun(0)->GetSize(), 1);
    // With the last references gone, the variable leaves the list as well.
    b.DeleteYData();
    EXPECT_EQ(list.Find("v"), nullptr);
}

struct BlockCase {
    const char* name;
    double version;
    const char* text;
};

TEST_F(CurveTest, BlockByVersion)
{
    Curve c(0);
    c.SetLineColor(255);
    c.SetTickStyle(8);
    c.SetTickDistance(25);
    c.SetXVariable(list, "time", nullptr);
    c.SetYVariable(list, "my var", nullptr);
    // The version decides which lines exist: 3.1 adds the two unit lines, and 3.3 also puts the
    // tick distance 25 behind the tick style. Style 8 is written as its file code 4. The last
    // three lines are the X, Y and Z variables, with FALSE for the unset Z.
    const BlockCase cases[] = {
        {"3.0", 3.0,
         "LineColor\t255\nLineStyle\t0\nTickColor\t16711680\nTickStyle\t4\nLineThickness\t1\nLineOrder\t1\n"
         "ShowYValues\t1\nTRUE\t\"time\"\nTRUE\t\"my var\"\nFALSE\n"},
        {"3.1", 3.1,
         "LineColor\t255\nLineStyle\t0\nTickColor\t16711680\nTickStyle\t4\nLineThickness\t1\nLineOrder\t1\n"
         "ShowYValues\t1\nShowXUnit\t1\nShowYUnit\t1\nTRUE\t\"time\"\nTRUE\t\"my var\"\nFALSE\n"},
        {"3.3", 3.3,
         "LineColor\t255\nLineStyle\t0\nTickColor\t16711680\nTickStyle\t4\t25\nLineThickness\t1\nLineOrder\t1\n"
         "ShowYValues\t1\nShowXUnit\t1\nShowYUnit\t1\nTRUE\t\"time\"\nTRUE\t\"my var\"\nFALSE\n"},
    };
    for (const BlockCase& k : cases) {
        std::ostringstream out;
        PlotTextWriter w(out);
        c.Write(w, k.version);
        EXPECT_EQ(out.str(), k.text) << k.name;
        std::istringstream in(out.str());
        PlotTextReader r(in);
        // The text is read into a second curve and written again, so a setting that Read drops or
        // misplaces changes the bytes. The distance 25 is compared only for 3.3, as the older
        // forms do not carry it.
        Curve back(1);
        back.Read(list, r);
        std::ostringstream again;
        PlotTextWriter w2(again);
        back.Write(w2, k.version);
        EXPECT_EQ(again.str(), k.text) << k.name;
    }
}

TEST_F(CurveTest, ReadsLegacyAndLooseLines)
{
    // The empty first line is passed over, tick code 8 is turned into style 2, and the
    // "PixelThreshold" line sets the tick distance.
    const char* text =
        "\nLineColor\t1\nTickStyle\t8\nPixelThreshold\t30\nLineStyle\tdashed\n"
        "TRUE  \t unquoted name\nFALSE\nTRUE\t\"z var\"\n";
    std::istringstream in(text);
    PlotTextReader r(in);
    Curve c(0);
    c.Read(list, r);
    EXPECT_EQ(c.GetLineColor(), 1u);
    EXPECT_EQ(c.GetTickStyle(), 2);
    EXPECT_EQ(c.GetTickDistance(), 30);
    // The "LineStyle" line without a number ended the key lines: it was
    // taken as the X line, which is not "TRUE".
    EXPECT_EQ(c.GetXData(), nullptr);
}

TEST_F(CurveTest, ReadsNamesWithAndWithoutQuotes)
{
    // Blanks around a bare name are dropped, while those inside quotes belong to the name. FALSE
    // in the second place leaves Y unset without shifting Z.
    const char* text = "LineColor\t1\nTRUE  \t unquoted name\nFALSE\nTRUE\t\" z var \"\n";
    std::istringstream in(text);
    PlotTextReader r(in);
    Curve c(0);
    c.Read(list, r);
    std::string name;
    ASSERT_NE(c.GetXData(), nullptr);
    c.GetXData()->GetVariableName(name);
    EXPECT_EQ(name, "unquoted name");
    EXPECT_EQ(c.GetYData(), nullptr);
    ASSERT_NE(c.GetZData(), nullptr);
    c.GetZData()->GetVariableName(name);
    EXPECT_EQ(name, " z var ");
}

// A curve with axes 0..10 and samples, in a 100 x 100 area at (0, 0).
class CurveDrawTest : public CurveTest {
protected:
    void SetUp() override
    {
        CurveTest::SetUp();
        curve.SetXVariable(list, "t", nullptr)->SetAxis(&x);
        curve.SetYVariable(list, "y", nullptr)->SetAxis(&y);
    }
    // Adds one run to both variables, so their run numbers stay in step. The loop counts by ts, so
    // ys must be at least as long.
    void Record(const std::vector<double>& ts, const std::vector<double>& ys)
    {
        VariableData* t = list.Find("t");
        VariableData* v = list.Find("y");
        t->NewRun();
        v->NewRun();
        for (std::size_t i = 0; i < ts.size(); ++i) t->Record(ts[i]), v->Record(ys[i]);
    }
    Axis x, y;
    // Declared after the axes it points to, so it is destroyed before them.
    Curve curve{0};
    const draw::Rect area{0, 0, 100, 100};
};

TEST_F(CurveDrawTest, TinyValuesLandOnTheZeroLine)
{
    y.SetMinimum(-5);
    y.SetMaximum(5);
    Record({0, 10}, {1e-20, 1e-20});
    draw::Point p;
    ASSERT_EQ(curve.GetSamplePoint(area, nullptr, 0, 0, p), 1);
    // With Y from -5 to 5 over 100 pixels, zero lies at pixel 50, and 1e-20 must not be pushed off
    // it.
    EXPECT_EQ(p, (draw::Point{0, 50}));
}

TEST_F(CurveDrawTest, TicksKeepTheirDistance)
{
    std::vector<double> ts, ys;
    // A step of 0.1 on an axis of 0 to 10 over 100 pixels is one pixel, so the samples reach from
    // pixel 0 to 40 and a tick after 33 would fall outside.
    for (int i = 0; i <= 40; ++i) ts.push_back(i * 0.1), ys.push_back(5);
    Record(ts, ys);
    curve.SetLineStyle(Curve::kNoLine);
    curve.SetTickStyle(6);  // small dot
    curve.SetTickDistance(10);
    // This display list hides the fixture's variable list of the same name for the rest of the
    // test.
    auto list = std::make_shared<draw::DisplayList>();
    auto dc = draw::CreateRecordingDC(list, draw::DeviceKind::Screen);
    curve.Draw(area, nullptr, *dc);
    std::vector<int> xs;
    // The small dot's picture starts three pixels left of its sample, so adding 3 gives the
    // sample's own pixel.
    for (auto* b : plottest::ItemsOf(*list, draw::DrawOp::BitBlt)) xs.push_back(b->rect.left + 3);
    // One pixel per sample: the first tick, then every 11th pixel.
    EXPECT_EQ(xs, (std::vector<int>{0, 11, 22, 33}));
}

TEST_F(CurveDrawTest, ShortNewestRunDoesNotHideOlderRuns)
{
    Record({0, 5, 10}, {0, 5, 10});
    Record({0}, {0});
    draw::Point p;
    int run = -1;
    // The sample (5, 5) of the older run lies at pixel (50, 50), close to the point asked for. The
    // newest run has no sample there, so the search must go on to run 1, as runs count back from
    // the newest at 0.
    EXPECT_EQ(curve.FindClosestSample(area, nullptr, draw::Point{52, 48}, p, run), 1);
    EXPECT_EQ(run, 1);
    curve.SetLineStyle(Curve::kNoLine);
    curve.SetTickStyle(Curve::kNoTick);
    // With neither line nor ticks the curve shows nothing, so there is nothing to find.
    EXPECT_EQ(curve.FindClosestSample(area, nullptr, draw::Point{52, 48}, p, run), -1);
}

TEST_F(CurveDrawTest, ManualAxisKeepsNewPointsOnTheBorder)
{
    Record({0, 5}, {0, 20});
    y.SetScaling(Axis::Manual);
    auto list = std::make_shared<draw::DisplayList>();
    auto dc = draw::CreateRecordingDC(list, draw::DeviceKind::Screen);
    // The sample 20 lies above the axis end of 10. A manual axis keeps its range and the call
    // returns 0; the automatic one below grows to hold the sample and returns 1.
    EXPECT_EQ(curve.DrawNewPoints(area, nullptr, *dc), 0);
    EXPECT_EQ(y.GetMaximum(), 10);
    y.SetScaling(Axis::Automatic);
    EXPECT_EQ(curve.DrawNewPoints(area, nullptr, *dc), 1);
    EXPECT_GE(y.GetMaximum(), 20);
}

TEST_F(CurveDrawTest, TickShapesOnScreenAndPrinter)
{
    auto list = std::make_shared<draw::DisplayList>();
    auto dc = draw::CreateRecordingDC(list, draw::DeviceKind::Screen);
    curve.SetTickStyle(9);  // cross: both diagonals, 13 pixels
    curve.DrawTick(*dc, 10, 20, false);
    // Two diagonals of seven pixels share their centre, so 7 + 7 - 1 = 13 are set.
    EXPECT_EQ(plottest::ItemsOf(*list, draw::DrawOp::SetPixel).size(), 13u);
    list->Clear();
    curve.SetTickStyle(3);  // rectangle open
    curve.DrawTick(*dc, 10, 20, true);
    auto rects = plottest::ItemsOf(*list, draw::DrawOp::Rectangle);
    ASSERT_EQ(rects.size(), 1u);
    // With the last argument true the tick is drawn as a shape, seven units wide and high, with
    // its upper left corner at the given point. The hollow brush keeps it open.
    EXPECT_EQ(rects[0]->rect, (draw::Rect{10, 20, 17, 27}));
    EXPECT_EQ(rects[0]->state.brush.style, draw::BS_HOLLOW);
}

}  // namespace
