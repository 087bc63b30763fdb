// GraphPlot operations: curves and their colours, axes per variable,
// distribution, zoom and pan, incremental drawing, double-buffered redraw,
// the measuring layout pass and the drag rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/draw/displaylist.h"
#include "platform/draw/rasterimage.h"
#include "platform/draw/windowsurface.h"
#include "platform/windows.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/grid.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plotmarkers.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

class GraphPlotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        simtest::UsePrivateProfile();
        draw::ResetSysColors();
        graph = static_cast<GraphPlot*>(manager.CreateGraphPlot());
        graph->SetBounds(0, 0, 400, 300);
    }
    // A curve showing `name` against "t".
    int CurveFor(const char* name)
    {
        const int id = graph->AddCurve();
        graph->SetXVariable(id, "t", nullptr);
        graph->SetYVariable(id, name, nullptr);
        return id;
    }
    PlotManager manager;
    GraphPlot* graph = nullptr;
};

TEST_F(GraphPlotTest, NewPlotDefaults)
{
    GraphPlot fresh(&manager);
    EXPECT_EQ(fresh.XAxes().size(), 1u);
    EXPECT_EQ(fresh.XAxes()[0]->GetLabel(), "X");
    EXPECT_EQ(fresh.YAxes()[0]->GetLabel(), "Y");
    EXPECT_EQ(fresh.GetPlotArea(), (draw::Rect{0, 0, 200, 100}));
    EXPECT_EQ(fresh.GetSharedYAxis(), 1);
    EXPECT_EQ(fresh.GetGrid().GetGridColor(), draw::RGB(166, 202, 240));
    EXPECT_EQ(fresh.FontDescription(GraphPlot::kVerticalLabelFont).lfEscapement, 900);
    EXPECT_STREQ(fresh.FontDescription(GraphPlot::kTitleFont).lfFaceName, "Arial");
    fresh.SetRect(draw::Rect{10, 10, 40, 40});
    EXPECT_EQ(fresh.GetPlotArea(), (draw::Rect{30, 30, 31, 31}));
}

TEST_F(GraphPlotTest, CurveIdsAndColours)
{
    EXPECT_EQ(graph->AddCurve(), 0);
    EXPECT_EQ(graph->GetCurve(0)->GetLineColor(), 0x00FF0000u);
    EXPECT_EQ(graph->AddCurve(), 0);  // the only curve has no Y data yet
    EXPECT_EQ(graph->GetCurves().size(), 1u);
    graph->SetYVariable(0, "a", nullptr);
    EXPECT_EQ(graph->AddCurve(), 1);
    EXPECT_EQ(graph->GetCurve(1)->GetLineColor(), 0x00FF00FFu);
    for (int i = 2; i < 19; ++i) graph->AddCurve();
    EXPECT_EQ(graph->GetCurve(18)->GetLineColor(), kCurveColors[0]);
}

TEST_F(GraphPlotTest, EachYVariableGetsItsAxis)
{
    const int a = CurveFor("a");
    const int b = CurveFor("b");
    ASSERT_EQ(graph->YAxes().size(), 2u);  // the default "Y" axis went
    EXPECT_EQ(graph->GetCurveYAxis(a)->GetLabel(), "a");
    EXPECT_EQ(graph->GetCurveXAxis(b), graph->XAxes()[0]);
    EXPECT_EQ(graph->XAxes()[0]->GetLabel(), "t");
    graph->DeleteCurveById(a);
    ASSERT_EQ(graph->YAxes().size(), 1u);
    EXPECT_EQ(graph->YAxes()[0]->GetLabel(), "b");
    EXPECT_EQ(graph->FindCurveByVariable("b"), 0);
    EXPECT_EQ(graph->MoveCurveUp(42), 1);
}

TEST_F(GraphPlotTest, PlotAreaColourPicksTheLineColour)
{
    graph->SetPlotBackgroundColor(draw::RGB(128, 128, 127));
    EXPECT_EQ(graph->GetGrid().GetLineColor(), 0xFFFFFFu);
    graph->SetPlotBackgroundColor(draw::RGB(128, 128, 128));
    EXPECT_EQ(graph->GetGrid().GetLineColor(), 0u);
}

TEST_F(GraphPlotTest, DistributeGivesBandsFromTheBottom)
{
    for (const char* n : {"a", "b", "c"}) {
        plottest::RecordRun(manager, "t", n, {0, 1}, {0, 10});
        CurveFor(n);
    }
    graph->SetSharedYAxis(1);
    EXPECT_EQ(graph->DistributeCurves(), 0);
    graph->SetSharedYAxis(0);
    graph->AutoScale();  // -6 .. 14 each
    ASSERT_EQ(graph->DistributeCurves(), 1);
    // Curve c (last) in 0..1/3: the data range -6..14 fills the lowest third.
    const Axis* c = graph->GetCurveYAxis(2);
    const Axis* a = graph->GetCurveYAxis(0);
    EXPECT_NEAR(c->GetMinimum(), -6, 1e-9);
    EXPECT_NEAR(c->GetMaximum(), 54, 1e-9);
    EXPECT_NEAR(a->GetMinimum(), -46, 1e-9);
    EXPECT_NEAR(a->GetMaximum(), 14, 1e-9);
    graph->ZoomNormal();
    EXPECT_NEAR(a->GetMinimum(), -6, 1e-9);
}

// Zoom and pan operations on a plot with X 0..100 and Y 0..10 in the area
// (20, 20) - (380, 280), and the ranges after each.
TEST_F(GraphPlotTest, ZoomPanTable)
{
    const int id = CurveFor("y");
    Axis* x = graph->GetCurveXAxis(id);
    Axis* y = graph->GetCurveYAxis(id);
    struct Step {
        const char* op;
        draw::Rect r;
        double x0, x1, y0, y1;
    };
    const Step steps[] = {
        // A drag from (110, 85) to (200, 150): x 25..50, y 5..7.5.
        {"zoom", {200, 150, 110, 85}, 25, 50, 5, 7.5},
        {"out", {}, 0, 100, 0, 10},
        {"out", {}, -25, 125, -2.5, 12.5},
        {"undo", {}, 0, 100, 0, 10},
        // A click at (200, 150): half the area's width and height around it.
        {"zoom", {200, 150, 200, 150}, 25, 75, 2.5, 7.5},
        {"normal", {}, 0, 100, 0, 10},
        {"pan", {90, 26, 0, 0}, 25, 125, 1, 11},
        {"zoom", {500, 500, 600, 600}, 25, 125, 1, 11},  // outside: nothing
    };
    x->SetMaximum(100);
    for (const Step& s : steps) {
        const std::string op = s.op;
        graph->SetRect(draw::Rect{0, 0, 400, 300});
        graph->SetPlotArea(draw::Rect{20, 20, 380, 280});
        if (op == "zoom")
            graph->ZoomInArea(s.r);
        else if (op == "out")
            graph->ZoomOut();
        else if (op == "undo")
            graph->UndoZoomOut(draw::Point{});
        else if (op == "normal")
            graph->ZoomNormal();
        else if (op == "pan")
            graph->Pan(s.r.left, s.r.top);
        EXPECT_NEAR(x->GetMinimum(), s.x0, 1e-9) << op;
        EXPECT_NEAR(x->GetMaximum(), s.x1, 1e-9) << op;
        EXPECT_NEAR(y->GetMinimum(), s.y0, 1e-9) << op;
        EXPECT_NEAR(y->GetMaximum(), s.y1, 1e-9) << op;
    }
}

TEST_F(GraphPlotTest, MeasuringPassGivesTheDrawingPassArea)
{
    plottest::RecordRun(manager, "t", "y", {0, 5, 10}, {-3, 4, 2});
    CurveFor("y");
    CurveFor("z");
    graph->SetTitle("Title");
    graph->AutoScale();
    auto list = std::make_shared<draw::DisplayList>();
    auto dc = draw::CreateRecordingDC(list, draw::DeviceKind::Screen);
    draw::Rect measured;
    graph->ComputeLayout(*dc, nullptr, measured);
    EXPECT_TRUE(list->Items().empty());
    graph->SetPlotArea(graph->GetRect());
    draw::Rect drawn = graph->GetRect();
    graph->Layout(drawn, *dc, nullptr);
    EXPECT_EQ(drawn, measured);
    EXPECT_FALSE(list->Items().empty());
}

// Drawing the samples one by one while they are recorded, with automatic
// axes that widen, ends in the same picture as drawing the run at once.
TEST_F(GraphPlotTest, IncrementalDrawingEqualsDrawingAtOnce)
{
    const int id = CurveFor("y");
    graph->GetCurveXAxis(id)->SetScaling(Axis::Automatic);
    graph->GetCurveYAxis(id)->SetScaling(Axis::Automatic);
    graph->GetCurveXAxis(id)->SetMaximum(1);
    graph->GetCurveYAxis(id)->SetMaximum(1);
    auto live = draw::CreateImageDC(400, 300);
    graph->Draw(*live, nullptr, 1);
    VariableData* t = manager.GetVariableDataList().Find("t");
    VariableData* y = manager.GetVariableDataList().Find("y");
    t->NewRun();
    y->NewRun();
    int redraws = 0;
    for (int i = 0; i <= 200; ++i) {
        t->Record(i * 0.05);
        y->Record(std::sin(i * 0.05) * (1 + i * 0.02));
        const double before = graph->GetCurveYAxis(id)->GetMaximum() + graph->GetCurveXAxis(id)->GetMaximum();
        graph->DrawNewPoints(*live);
        redraws += before != graph->GetCurveYAxis(id)->GetMaximum() + graph->GetCurveXAxis(id)->GetMaximum();
    }
    EXPECT_GT(redraws, 2);
    auto once = draw::CreateImageDC(400, 300);
    graph->Draw(*once, nullptr, 1);
    live->Raster()->SavePng(plottest::PictureDir() + "/graphplot_incremental.png");
    once->Raster()->SavePng(plottest::PictureDir() + "/graphplot_at_once.png");
    int differing = 0;
    for (int py = 0; py < 300; ++py)
        for (int px = 0; px < 400; ++px) differing += live->Raster()->Pixel(px, py) != once->Raster()->Pixel(px, py);
    EXPECT_EQ(differing, 0);
}

TEST_F(GraphPlotTest, RedrawChangesOnlyThePlotRectangle)
{
    platform::WindowDesc desc;
    desc.rect = platform::Rect{0, 0, 300, 200};
    const platform::HWND window = platform::CreateWindow(desc);
    ASSERT_NE(window, 0u);
    {
        auto dc = draw::GetDC(window);
        dc->FillSolidRect(draw::Rect{0, 0, 300, 200}, draw::RGB(1, 2, 3));
        draw::ReleaseDC(window, dc);
    }
    graph->SetBounds(50, 40, 250, 180);
    graph->Redraw();  // no window yet: nothing
    graph->SetWindowHandle(window);
    graph->Redraw();
    auto surface = draw::GetWindowSurface(window);
    ASSERT_NE(surface, nullptr);
    int outsideChanged = 0, insideChanged = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            const bool inside = x >= 50 && x < 250 && y >= 40 && y < 180;
            const bool changed = surface->Pixel(x, y) != draw::RGB(1, 2, 3);
            (inside ? insideChanged : outsideChanged) += changed;
        }
    EXPECT_EQ(outsideChanged, 0);
    EXPECT_GT(insideChanged, 200 * 140 / 2);

    // The drag frame drawn twice restores the surface bit for bit.
    std::vector<draw::COLORREF> before;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) before.push_back(surface->Pixel(x, y));
    StartDragRectangle(window, 60, 50, 160, 120);
    DragRectangle(window, 60, 50, 200, 150);
    DragRectangle(window, 60, 50, 160, 120);
    StartDragRectangle(window, 60, 50, 160, 120);
    surface = draw::GetWindowSurface(window);
    std::size_t i = 0, same = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x) same += surface->Pixel(x, y) == before[i++];
    EXPECT_EQ(same, before.size());
    platform::DestroyWindow(window);
}

TEST_F(GraphPlotTest, DescribeListsScalingAndCurves)
{
    plottest::RecordRun(manager, "t", "y", {0, 10}, {0, 1});
    CurveFor("y");
    graph->SetTitle("T");
    std::vector<std::string> lines;
    graph->Describe(lines);
    const std::vector<std::string> expected = {"GraphPlot Specifications", "Plot Title:\t\"T\"", "X Scaling:\tLinear",
                                               "Y Scaling:\tLinear", "Shared Y-Axis:\tTRUE", "", "", "Curve :\ty",
                                               "X-Axis:", "t\t0\t10", "Y-Axes:", "y\t0\t10"};
    EXPECT_EQ(lines, expected);
}

TEST(PlaceLabel, FreePlaceStaysAndFullAreaFails)
{
    const draw::Rect area{0, 0, 100, 100};
    draw::Rect label{40, 40, 50, 45};
    EXPECT_EQ(PlaceLabelRect({}, label, area, 3), 1);
    EXPECT_EQ(label, (draw::Rect{40, 40, 50, 45}));
    std::vector<draw::Rect> placed{{40, 40, 50, 45}};
    EXPECT_EQ(PlaceLabelRect(placed, label, area, 3), 1);
    EXPECT_LT(FindOverlappingRect(placed, label, 3), 0);
    std::vector<draw::Rect> full{{0, 0, 100, 100}};
    draw::Rect kept{40, 40, 50, 45};
    EXPECT_EQ(PlaceLabelRect(full, kept, area, 3), 0);
    EXPECT_EQ(kept, (draw::Rect{40, 40, 50, 45}));
    EXPECT_EQ(PlaceLabelRect(full, kept, area, 0), 0);
}


// A marker's label goes to the free place nearest its dot. The scene of a
// Bode gain half: the curve falls through the dot and the label of a
// neighbouring marker sits just above it; the place under the curve left
// of the dot is free, 3 pixels off, where the circles around the label's
// corner only reached a place about 45 pixels away.
TEST(PlaceLabel, MarkerLabelGoesToTheFreePlaceNearestItsDot)
{
    const draw::Rect area{0, 0, 400, 200};
    auto dc = draw::CreateImageDC(400, 200);
    MarkerPainter painter(*dc, nullptr, draw::HGDIOBJ{}, area);
    painter.OccupyPolyline({{0, 0}, {400, 200}});
    painter.Occupy({190, 60, 340, 96});
    painter.Dot(200, 100);
    const std::size_t before = painter.Occupied().size();
    ASSERT_TRUE(painter.Label("MM = 7.28; freq = 0.93", {200, 100, 350, 114}));
    ASSERT_EQ(painter.Occupied().size(), before + 1);
    const draw::Rect r = painter.Occupied().back();
    EXPECT_EQ(r.right - r.left, 150);
    EXPECT_EQ(r.bottom - r.top, 14);
    const int dx = std::max({r.left - 200, 0, 200 - r.right}), dy = std::max({r.top - 100, 0, 100 - r.bottom});
    EXPECT_LE(std::hypot(dx, dy), 6.0) << r.left << "," << r.top;
    std::vector<draw::Rect> others(painter.Occupied().begin(), painter.Occupied().end() - 1);
    EXPECT_LT(FindOverlappingRect(others, r, 3), 0);
    EXPECT_TRUE(RectInsideWithMargin(r, area, 3));
    // No free place: the label is left out and nothing is added.
    painter.Occupy(area);
    const std::size_t full = painter.Occupied().size();
    EXPECT_FALSE(painter.Label("GM = 3", {100, 100, 140, 114}));
    EXPECT_EQ(painter.Occupied().size(), full);
}

// Two markers on a strip along the bottom (room for two rows of labels),
// the first inside a block of
// taken places that reaches just short of the second. The first label's
// nearest free place is right beside the second dot; it goes to the far
// side of the block instead, nearer its own dot. With no such place (the
// block reaching the left edge) it still takes the nearest free one rather
// than being left out.
TEST(PlaceLabel, MarkerLabelKeepsNearerItsOwnDot)
{
    const draw::Rect area{0, 0, 400, 200};
    auto dc = draw::CreateImageDC(400, 200);
    const struct {
        int blockLeft;
        bool ownSide;
    } cases[] = {{60, true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blockLeft);
        MarkerPainter painter(*dc, nullptr, draw::HGDIOBJ{}, area);
        painter.Occupy({0, 0, 400, 150});
        painter.Occupy({c.blockLeft, 150, 190, 200});
        painter.Add({{150, 180}}, "GM = 3", {150, 180, 190, 194});
        painter.Add({{200, 185}}, "PM = 45", {200, 185, 250, 199});
        painter.DrawMarkers();
        const std::vector<draw::Rect>& taken = painter.Occupied();
        ASSERT_GE(taken.size(), 6u);
        const draw::Rect first = taken[taken.size() - 2];
        EXPECT_EQ(first.right - first.left, 40);
        if (c.ownSide)
            EXPECT_LE(first.right, c.blockLeft - 3) << first.left;
        else
            EXPECT_GE(first.left, 193) << first.left;  // beside the block, by the other dot
    }
}

// On a picture the size of a page printed at a high resolution the search
// for a free place stays bounded: a full area leaves the label out, and a
// free place near the dot is still found within a few pixels.
TEST(PlaceLabel, LargePicturesSearchABoundedGrid)
{
    const draw::Rect area{0, 0, 20000, 15000};
    auto dc = draw::CreateImageDC(16, 16);
    MarkerPainter painter(*dc, nullptr, draw::HGDIOBJ{}, area);
    painter.Occupy({0, 0, 20000, 7000});
    painter.Dot(10000, 6990);
    ASSERT_TRUE(painter.Label("PM = 45; freq = 1.2", {10000, 6990, 10600, 7040}));
    const draw::Rect r = painter.Occupied().back();
    EXPECT_GE(r.top, 7003);
    EXPECT_LE(r.top - 7003, 100);
    EXPECT_LE(std::abs(r.left - 10000), 100);
    painter.Occupy(area);
    EXPECT_FALSE(painter.Label("GM = 3", {100, 100, 700, 150}));
}

}  // namespace
