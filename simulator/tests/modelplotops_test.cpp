// The Model's own plot operations: drawing a plot under the simulation
// lock (skipped while a run step holds it), distributing the curves (with
// the log's note when a shared Y axis refuses), and the plot settings that
// "Set As Default" writes into the profile coming back in a new plot.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/draw/rasterimage.h"
#include "platform/draw/windowsurface.h"
#include "platform/profile.h"
#include "platform/simulationlock.h"
#include "platform/windows.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/grid.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plotpropertiessheet.h"
#include "platform/ui/driver.h"
#include "simulator/plots/plottables.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

class ModelPlotOpsTest : public simtest::EulerModelTest {
protected:
    ModelPlotOpsTest() { timed = false; }
    Model& M() { return *ModelFromIndex(model); }
    // A plot of two recorded curves in the model's manager.
    int TwoCurves()
    {
        const int plot = PlotManagerCreateGraphPlot(M().GetPlotManager());
        GraphPlot* g = GraphPlotFromIndex(plot);
        plottest::RecordRun(*GetPlotManager(M().GetPlotManager()), "time", "a", {0, 1, 2}, {0, 1, 2});
        plottest::RecordRun(*GetPlotManager(M().GetPlotManager()), "time", "b", {0, 1, 2}, {2, 1, 0});
        for (const char* y : {"a", "b"}) {
            const int id = g->AddCurve();
            g->SetXVariable(id, "time", nullptr);
            g->SetYVariable(id, y, nullptr);
        }
        return plot;
    }
};

TEST_F(ModelPlotOpsTest, DrawPlotDrawsUnderTheLockAndSkipsWhileARunStepHoldsIt)
{
    const int plot = TwoCurves();
    platform::WindowDesc desc;
    desc.className = "PlotWindow";
    desc.rect = {0, 0, 200, 120};
    desc.proc = [](platform::Message&) -> platform::LRESULT { return 0; };
    const platform::HWND window = platform::CreateWindow(desc);
    PlotRegisterWindowHandle(plot, window);
    PlotSetBounds(plot, 0, 0, 200, 120);

    simtest::WhileAnotherThreadHoldsTheLock([&] {
        M().DrawPlot(plot);
        EXPECT_EQ(draw::GetWindowSurface(window), nullptr);  // nothing drawn
    });
    M().DrawPlot(plot);
    auto surface = draw::GetWindowSurface(window);
    ASSERT_NE(surface, nullptr);
    const draw::Rect area = GraphPlotFromIndex(plot)->GetPlotArea();
    EXPECT_LT(area.left, area.right);
    // The frame of the plot area is drawn, so the surface is not one colour.
    EXPECT_NE(surface->Pixel(area.left - 1, area.top + 5), surface->Pixel(area.left + 5, area.top + 5));
    platform::DestroyWindow(window);
}

TEST_F(ModelPlotOpsTest, DistributeCurvesGivesEachCurveABandOrSaysWhyNot)
{
    const int plot = TwoCurves();
    GraphPlot* g = GraphPlotFromIndex(plot);
    g->SetSharedYAxis(1);
    PostLogInfo("-- before --");
    M().DistributeCurves(plot);
    EXPECT_EQ(simtest::LastLogLine(), "Distribute curves not possible: Maybe shared y-axis is enabled?");
    g->SetSharedYAxis(0);
    g->AutoScale();
    Axis* a = g->GetCurves()[0]->GetYAxis();
    Axis* b = g->GetCurves()[1]->GetYAxis();
    ASSERT_NE(a, b);
    const double lo = b->GetMinimum(), hi = b->GetMaximum();
    ASSERT_EQ(a->GetMinimum(), lo);
    ASSERT_EQ(a->GetMaximum(), hi);
    PostLogInfo("-- after --");
    M().DistributeCurves(plot);
    EXPECT_EQ(simtest::LastLogLine(), "-- after --");
    // Two bands: the last curve in the lower half of the area, the first in
    // the upper half, each axis twice as long as its data's range.
    EXPECT_DOUBLE_EQ(b->GetMinimum(), lo);
    EXPECT_DOUBLE_EQ(b->GetMaximum(), lo + 2 * (hi - lo));
    EXPECT_DOUBLE_EQ(a->GetMinimum(), lo - (hi - lo));
    EXPECT_DOUBLE_EQ(a->GetMaximum(), hi);
}

TEST_F(ModelPlotOpsTest, GetPlotPropertiesOpensOneSheetForThePlotOfAModel)
{
    const int plot = TwoCurves();
    EXPECT_EQ(GetPlotProperties(plot, model + 1000), 0);
    EXPECT_EQ(OpenPlotProperties(), nullptr);
    EXPECT_EQ(GetPlotProperties(plot, model), 1);
    CPlotPropertiesSheet* sheet = OpenPlotProperties();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->ModelIndex(), model);
    EXPECT_EQ(sheet->GetPageCount(), 3);  // plot, X axis, Y axis
    EXPECT_TRUE(sheet->IsWindowVisible());
    EXPECT_EQ(sheet->axisPages[1].RecordCount(), 2);
    // A second request replaces it; OK on the open sheet writes the plot and
    // marks the experiment changed.
    EXPECT_EQ(GetPlotProperties(plot, model), 1);
    sheet = OpenPlotProperties();
    ASSERT_NE(sheet, nullptr);
    M().SetExperimentChanged(0);
    ui::DialogDriver person(*sheet);
    ASSERT_TRUE(person.SelectPage(0));
    ASSERT_TRUE(person.Enter(CGraphPlotPage::kTitleId, "Renamed"));
    ASSERT_TRUE(person.Click(ui::IDOK));
    EXPECT_EQ(GraphPlotFromIndex(plot)->Title(), "Renamed");
    EXPECT_FALSE(sheet->IsWindowVisible());
    EXPECT_EQ(M().GetExperimentChanged(), 1);
    M().ClearGraphPlot(plot);
    EXPECT_EQ(OpenPlotProperties(), nullptr);
}

TEST(PlotDefaults, WrittenSettingsComeBackInANewPlot)
{
    simtest::UsePrivateProfile();
    PlotManager manager;
    auto* written = static_cast<GraphPlot*>(manager.CreateGraphPlot());
    written->SetShowTitle(0);
    written->SetTitlePosition(2);
    written->SetXLinear(0);
    written->SetShowXValues(0);
    written->SetUse3DLook(0);
    written->SetPlotBackgroundColor(draw::RGB(10, 20, 30));
    written->SetUseWindowsDefaultColors(0);
    written->SetBackgroundColor(draw::RGB(40, 50, 60));
    written->GetGrid().SetShowGrid(0);
    written->GetGrid().SetGridColor(draw::RGB(70, 80, 90));
    draw::LOGFONT font = written->FontDescription(GraphPlot::kLabelFont);
    font.lfHeight = -19;
    written->SetLabelFont(font, draw::RGB(1, 2, 3));
    written->WriteDefaults();

    auto* read = static_cast<GraphPlot*>(manager.CreateGraphPlot());
    read->ReadDefaults();
    EXPECT_EQ(read->GetShowTitle(), 0);
    EXPECT_EQ(read->GetTitlePosition(), 2);
    EXPECT_EQ(read->GetXLinear(), 0);
    EXPECT_EQ(read->GetYLinear(), 1);
    EXPECT_EQ(read->GetShowXValues(), 0);
    EXPECT_EQ(read->GetUse3DLook(), 0);
    EXPECT_EQ(read->GetPlotBackgroundColor(), draw::RGB(10, 20, 30));
    EXPECT_EQ(read->GetUseWindowsDefaultColors(), 0);
    EXPECT_EQ(read->GetBackgroundColor(), draw::RGB(40, 50, 60));
    EXPECT_EQ(read->GetGrid().GetShowGrid(), 0);
    EXPECT_EQ(read->GetGrid().GetGridColor(), draw::RGB(70, 80, 90));
    EXPECT_EQ(read->FontDescription(GraphPlot::kLabelFont).lfHeight, -19);
    EXPECT_EQ(read->labelColor, draw::RGB(1, 2, 3));
    // Leave the process's profile as the other tests expect it.
    platform::WriteProfileString("GraphPlot", nullptr, nullptr);
    platform::WriteProfileString("Fonts", nullptr, nullptr);
}

}  // namespace
