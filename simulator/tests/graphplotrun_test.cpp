// A run of a model with a known solution, drawn through the exported plot
// functions and checked on the recording back end (ranges, ticks, value
// texts, curve pixels, clipping, layout) and on the raster back end (frame,
// grid, curve pixels).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>

#include "platform/draw/displaylist.h"
#include "platform/draw/rasterimage.h"
#include "platform/draw/screen.h"
#include "platform/draw/text.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/grid.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"
#include "simulatortest.h"
#include "plottest.h"

namespace {

std::atomic<int> runsDone{0};
void RunDone() { ++runsDone; }

using draw::DrawOp;
using plottest::ItemsOf;

class PlotRunTest : public simtest::EulerModelTest {
protected:
    PlotRunTest() { modelName = "decay"; }
    void SetUp() override
    {
        draw::ResetSysColors();
        ASSERT_NO_FATAL_FAILURE(EulerModelTest::SetUp());
        // x' = -x, x(0) = 1: Euler with step 0.01 gives x_n = 0.99^n.
        ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
        double* x0 = AddVariable(model, "x0", 'I', 0, nullptr, 0, nullptr, nullptr);
        *x0 = 1.0;
        AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
        AddVariable(model, "dx", 'R', 0, GetIndepRates(sim), 0, nullptr, nullptr);
        AddDynamicInstruction(sim, "inv", GetIndepRates(sim), GetIndepStates(sim), nullptr);
        pm = ModelFromIndex(model)->GetPlotManager();
        PlotManagerAcquireVariableData(pm, "x", GetMemorySpace(model, "x"));
        const int before = runsDone.load();
        StartSimulation(model, &RunDone);
        ASSERT_TRUE(simtest::WaitFor([&] { return runsDone.load() != before; }));
        ASSERT_TRUE(simtest::WaitFor([&] { return !ModelFromIndex(model)->IsRunUnderWay(); }));
        ASSERT_EQ(runsDone.load(), before + 1);

        // The plot as the model builds it: time on X (clip to bounds), x on Y.
        plot = PlotManagerCreateGraphPlot(pm);
        ASSERT_GE(plot, 0);
        SetPlotTitle(plot, "decay");
        curve = PlotAddCurve(plot);
        ASSERT_EQ(curve, 0);
        PlotSetCurveXVariable(plot, curve, "time", nullptr);
        PlotSetCurveXAxisScaling(plot, curve, Axis::ClipToBounds);
        PlotSetCurveYVariable(plot, curve, "x", nullptr);
        ASSERT_EQ(PlotSetCurveYAxisLabel(plot, curve, "x"), 1);
        PlotManagerAutoScale(pm);
        PlotSetBounds(plot, 0, 0, 480, 320);
        graph = GraphPlotFromIndex(plot);
        ASSERT_NE(graph, nullptr);
    }
    const SampleArray& Run(const char* name)
    {
        return *GetPlotManagerVariableDataList(pm)->Find(name)->GetRun(0);
    }

    int pm = -1, plot = -1, curve = -1;
    GraphPlot* graph = nullptr;
};

TEST_F(PlotRunTest, RecordedRunIsTheKnownSolution)
{
    const SampleArray& t = Run("time");
    const SampleArray& x = Run("x");
    ASSERT_EQ(t.GetSize(), 101);
    ASSERT_EQ(x.GetSize(), 101);
    for (int n = 0; n <= 100; ++n) EXPECT_NEAR(x[n], std::pow(0.99, n), 1e-12);
}

TEST_F(PlotRunTest, AutomaticScalingRoundsTheRanges)
{
    // Time 0..1 clipped to its bounds; x from 0.99^100 = 0.366 to 1 on a
    // Post axis: step 1 with bottom 0, centred in steps of 0.1 -> 0.2..1.2.
    Axis* xAxis = graph->GetCurveXAxis(curve);
    Axis* yAxis = graph->GetCurveYAxis(curve);
    EXPECT_NEAR(xAxis->GetMinimum(), 0.0, 1e-12);
    EXPECT_NEAR(xAxis->GetMaximum(), 1.0, 1e-9);
    EXPECT_NEAR(yAxis->GetMinimum(), 0.2, 1e-12);
    EXPECT_NEAR(yAxis->GetMaximum(), 1.2, 1e-12);
}

TEST_F(PlotRunTest, RecordingShowsTicksTextsCurveAndLayout)
{
    auto list = std::make_shared<draw::DisplayList>();
    auto dc = draw::CreateRecordingDC(list, draw::DeviceKind::Screen);
    DrawFromDC(plot, dc.get());
    const draw::Rect area = graph->GetPlotArea();
    const draw::Rect rect = graph->GetRect();
    Axis& xAxis = *graph->GetCurveXAxis(curve);
    Axis& yAxis = *graph->GetCurveYAxis(curve);

    // The plot rectangle is filled first, in the system colour.
    ASSERT_FALSE(list->Items().empty());
    EXPECT_EQ(list->Items()[0].op, DrawOp::FillRect);
    EXPECT_EQ(list->Items()[0].rect, rect);
    EXPECT_EQ(list->Items()[0].color, draw::GetSysColor(draw::COLOR_BTNFACE));

    // Texts: the title centred over the area, X values 0 .. 1 in steps of
    // 0.2 under it, the X label, the rotated Y label and Y values.
    std::vector<std::string> texts;
    for (auto* t : ItemsOf(*list, DrawOp::Text)) texts.push_back(t->text);
    const std::vector<std::string> expected = {"decay", "0", "0.2", "0.4", "0.6", "0.8", "1", "time {second}", "x",
                                               "0.2",   "0.4", "0.6", "0.8", "1",   "1.2"};
    EXPECT_EQ(texts, expected);
    const auto textItems = ItemsOf(*list, DrawOp::Text);
    const draw::LOGFONT& valuesFont = graph->FontDescription(GraphPlot::kValuesFont);
    for (int i = 0; i <= 5; ++i) {
        const auto* item = textItems[1 + i];
        const int w = draw::MeasureText(valuesFont, valuesFont.lfHeight, item->text).cx;
        const int h = draw::MeasureText(valuesFont, valuesFont.lfHeight, "0").cy;
        EXPECT_EQ(item->points[0].x, static_cast<int>(std::trunc(i * (area.right - area.left) * 0.2 + area.left - w / 2)));
        EXPECT_EQ(item->points[0].y, area.bottom + h / 4);
    }
    const auto* title = textItems[0];
    const draw::LOGFONT& titleFont = graph->FontDescription(GraphPlot::kTitleFont);
    const draw::Size titleSize = draw::MeasureText(titleFont, titleFont.lfHeight, "decay");
    EXPECT_EQ(title->points[0].x, area.left + (area.right - area.left - titleSize.cx) / 2);
    EXPECT_EQ(title->points[0].y, rect.top + 10);
    EXPECT_EQ(area.top, rect.top + 10 + titleSize.cy + 5);
    // The Y label reads upwards, left of the area, with its colour mark.
    EXPECT_EQ(textItems[8]->state.font.lfEscapement, 900);
    EXPECT_EQ(textItems[8]->points[0].x, rect.left + 5);
    bool mark = false;
    for (auto* f : ItemsOf(*list, DrawOp::FillRect))
        mark |= f->color == kCurveColors[0] && f->rect.right - f->rect.left == 4 && f->rect.bottom - f->rect.top == 8;
    EXPECT_TRUE(mark);

    // The curve: its first and last vertex are samples 0 and 100, and every
    // vertex is the pixel of one sample.
    const SampleArray& t = Run("time");
    const SampleArray& x = Run("x");
    std::vector<draw::Point> samplePixels;
    for (int n = 0; n < t.GetSize(); ++n)
        samplePixels.push_back({plottest::PixelX(xAxis, area, t[n]), plottest::PixelY(yAxis, area, x[n])});
    const draw::DrawItem* line = nullptr;
    for (auto* p : ItemsOf(*list, DrawOp::Polyline))
        if (p->state.pen.color == kCurveColors[0]) line = p;
    ASSERT_NE(line, nullptr);
    ASSERT_GE(line->points.size(), 2u);
    EXPECT_EQ(line->points.front(), samplePixels.front());
    EXPECT_EQ(line->points.back(), samplePixels.back());
    for (const draw::Point& p : line->points)
        EXPECT_NE(std::find(samplePixels.begin(), samplePixels.end(), p), samplePixels.end()) << p.x << "," << p.y;
}

TEST_F(PlotRunTest, CurveIsClippedToThePlotArea)
{
    // A manual Y range of 0.5 .. 0.8 cuts the curve at top and bottom.
    PlotSetCurveYAxisBounds(plot, curve, 0.5, 0.8);
    graph->GetCurveYAxis(curve)->SetScaling(Axis::Manual);
    auto list = std::make_shared<draw::DisplayList>();
    auto dc = draw::CreateRecordingDC(list, draw::DeviceKind::Screen);
    DrawFromDC(plot, dc.get());
    const draw::Rect area = graph->GetPlotArea();
    const draw::DrawItem* line = nullptr;
    for (auto* p : ItemsOf(*list, DrawOp::Polyline))
        if (p->state.pen.color == kCurveColors[0]) line = p;
    ASSERT_NE(line, nullptr);
    int onTop = 0, onBottom = 0;
    for (const draw::Point& p : line->points) {
        EXPECT_GE(p.x, area.left);
        EXPECT_LE(p.x, area.right);
        EXPECT_GE(p.y, area.top);
        EXPECT_LE(p.y, area.bottom);
        onTop += p.y == area.top;
        onBottom += p.y == area.bottom;
    }
    EXPECT_GT(onTop, 0);
    EXPECT_GT(onBottom, 0);
    // x = 0.8 is crossed where 0.99^n = 0.8, n = ln 0.8 / ln 0.99 = 22.2.
    const double crossing = std::log(0.8) / std::log(0.99) * 0.01;
    const Axis& xAxis = *graph->GetCurveXAxis(curve);
    bool found = false;
    for (const draw::Point& p : line->points)
        found |= p.y == area.top && std::abs(p.x - plottest::PixelX(xAxis, area, crossing)) <= 1;
    EXPECT_TRUE(found);
}

TEST_F(PlotRunTest, RasterShowsFrameGridAndCurve)
{
    auto dc = draw::CreateImageDC(480, 320);
    DrawFromDC(plot, dc.get());
    draw::RasterImage& image = *dc->Raster();
    ASSERT_TRUE(image.SavePng(plottest::PictureDir() + "/graphplot_decay.png"));
    const draw::Rect a = graph->GetPlotArea();
    // The sunken frame: outer shadow two pixels outside the left edge, the
    // outer highlight two pixels below the bottom edge.
    EXPECT_EQ(image.Pixel(a.left - 2, (a.top + a.bottom) / 2), draw::GetSysColor(draw::COLOR_BTNSHADOW));
    EXPECT_EQ(image.Pixel(a.left - 1, (a.top + a.bottom) / 2), draw::GetSysColor(draw::COLOR_3DDKSHADOW));
    EXPECT_EQ(image.Pixel((a.left + a.right) / 2, a.bottom + 2), draw::GetSysColor(draw::COLOR_BTNHIGHLIGHT));
    // Vertical grid lines at the X ticks (fractions 0.2, 0.4, ...), probed
    // near the top where the curve does not pass; none between them.
    const draw::COLORREF gridColor = graph->GetGrid().GetGridColor();
    const int W = a.right - a.left;
    for (int k = 1; k < 5; ++k) {
        const int x = a.left + static_cast<int>(std::round(W * 0.2 * k));
        EXPECT_EQ(image.Pixel(x, a.top + 3), gridColor) << k;
        EXPECT_EQ(image.Pixel(x + 5, a.top + 3), graph->GetPlotBackgroundColor()) << k;
    }
    // The curve's pixel at t = 0.5 (x = 0.99^50).
    const Axis& xAxis = *graph->GetCurveXAxis(curve);
    const Axis& yAxis = *graph->GetCurveYAxis(curve);
    const int px = plottest::PixelX(xAxis, a, 0.5);
    const int py = plottest::PixelY(yAxis, a, std::pow(0.99, 50));
    bool blue = false;
    for (int dy = -1; dy <= 1; ++dy) blue |= image.Pixel(px, py + dy) == kCurveColors[0];
    EXPECT_TRUE(blue);
}

TEST_F(PlotRunTest, ClosestDataIsTheNearestSample)
{
    const draw::Rect a = graph->GetPlotArea();
    const Axis& xAxis = *graph->GetCurveXAxis(curve);
    const Axis& yAxis = *graph->GetCurveYAxis(curve);
    const SampleArray& t = Run("time");
    const SampleArray& x = Run("x");
    for (int qx = a.left; qx <= a.right; qx += 37) {
        for (int qy = a.top; qy <= a.bottom; qy += 29) {
            long long best = -1;
            for (int n = 0; n < t.GetSize(); ++n) {
                const long long dx = plottest::PixelX(xAxis, a, t[n]) - qx, dy = plottest::PixelY(yAxis, a, x[n]) - qy;
                if (best < 0 || dx * dx + dy * dy < best) best = dx * dx + dy * dy;
            }
            double tv = 0, xv = 0;
            int px = 0, py = 0;
            ASSERT_EQ(GetClosestData(plot, qx, qy, &tv, &xv, &px, &py), 1);
            const long long d = (long long)(px - qx) * (px - qx) + (long long)(py - qy) * (py - qy);
            EXPECT_EQ(d, best) << qx << "," << qy;
            EXPECT_EQ(px, plottest::PixelX(xAxis, a, tv));
            EXPECT_EQ(py, plottest::PixelY(yAxis, a, xv));
        }
    }
}

}  // namespace
