// The plot manager around its plots: a plot that fails to draw costs no
// recorded data, and drawing from the front end waits for a run step only
// briefly.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/draw/displaylist.h"
#include "platform/simulationlock.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

// Stands for a plot whose drawing throws. The counter goes up before the throw, so a test can tell
// a plot that was tried and failed from one that was never reached.
class FailingPlot : public Plot {
public:
    explicit FailingPlot(PlotManager* owner) : Plot(owner) {}
    void Redraw() override
    {
        ++redraws;
        throw std::runtime_error("no surface");
    }
    void DrawLastPoints(int, draw::DeviceContext&) override {}
    void DrawNewPoints(draw::DeviceContext&) override {}
    int redraws = 0;
};

// Keeps the counter and the empty draw methods of its base but draws without throwing, so it can
// show whether the manager went on after a failure.
class CountingPlot : public FailingPlot {
public:
    using FailingPlot::FailingPlot;
    void Redraw() override { ++redraws; }
};

TEST(PlotManagerDrawing, AFailingPlotIsSkippedAndTheRunsStay)
{
    simtest::UsePrivateProfile();
    PlotManager m;
    plottest::RecordRun(m, "t", "y", {0, 1, 2}, {3, 4, 5});
    auto* failing = static_cast<FailingPlot*>(m.AddPlot(new FailingPlot(&m)));
    auto* after = static_cast<CountingPlot*>(m.AddPlot(new CountingPlot(&m)));
    // The failing plot was added first, so a count of 1 on the plot behind it shows that the
    // exception stopped neither the loop nor the caller.
    EXPECT_EQ(m.Redraw(), 0);
    EXPECT_EQ(failing->redraws, 1);
    EXPECT_EQ(after->redraws, 1);
    ASSERT_NE(m.GetVariableDataList().Find("y")->GetRun(0), nullptr);
    EXPECT_EQ(m.GetVariableDataList().Find("y")->GetRun(0)->GetSize(), 3);
}

TEST(PlotManagerDrawing, DrawFromDCWaitsForARunStepOnlyBriefly)
{
    simtest::UsePrivateProfile();
    const int pm = CreatePlotManager();
    const int plot = PlotManagerCreateGraphPlot(pm);
    PlotSetBounds(plot, 0, 0, 200, 100);
    auto list = std::make_shared<draw::DisplayList>();
    auto dc = draw::CreateRecordingDC(list, draw::DeviceKind::Screen);
    // The same call is made twice, first while another thread has the lock and then after it is
    // released. Only the second may record items, so the empty list comes from the lock and not
    // from a plot with nothing to draw.
    simtest::WhileAnotherThreadHoldsTheLock([&] {
        DrawFromDC(plot, dc.get());
        EXPECT_TRUE(list->Items().empty());
    });
    DrawFromDC(plot, dc.get());
    EXPECT_FALSE(list->Items().empty());
    ClearPlotManager(pm);
}

}  // namespace
