// The Model's 2-D plots: the automatic choice of curves by names ending in
// "plot", element curves of matrices, and the lock-bound plot operations.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/simulationlock.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/model/variable.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plottables.h"
#include "simulatortest.h"

namespace {

// Checks how a model builds and changes its own plots, starting from the model the base fixture
// sets up. Variables are registered first, because the curves are chosen from them when the plot
// is created. The tests then look the plot up by its index and read its curves, labels and axes.
// The remaining cases add variables to an existing plot, zoom while the simulation lock is held
// elsewhere, and create a 3-D plot.
class ModelPlotsTest : public simtest::EulerModelTest {
protected:
    ModelPlotsTest() { timed = false; }
    // Gives "variable:axis label" per curve in curve order. Curves with no Y data, or whose data
    // yields no name, are left out, so the list can be shorter than GetCurves().
    std::vector<std::string> YNames(GraphPlot& g)
    {
        std::vector<std::string> names;
        for (Curve* c : g.GetCurves()) {
            std::string n;
            if (c->GetYData() && c->GetYData()->GetVariableName(n)) names.push_back(n + ":" + c->GetYAxis()->GetLabel());
        }
        return names;
    }
    Model& M() { return *ModelFromIndex(model); }
};

TEST_F(ModelPlotsTest, WithoutPlotNamesOneEmptyCurveAgainstTime)
{
    AddVariable(model, "speed", 'V', 0, nullptr, 0, nullptr, nullptr);
    const int plot = M().CreateGraphPlot();
    ASSERT_GE(plot, 0);
    GraphPlot* g = GraphPlotFromIndex(plot);
    ASSERT_EQ(g->GetCurves().size(), 1u);
    EXPECT_EQ(g->GetCurves()[0]->GetYData(), nullptr);
    std::string x;
    ASSERT_NE(g->GetCurves()[0]->GetXData(), nullptr);
    g->GetCurves()[0]->GetXData()->GetVariableName(x);
    EXPECT_EQ(x, "time");
    EXPECT_EQ(g->GetCurveXAxis(0)->GetScaling(), Axis::ClipToBounds);
    EXPECT_EQ(g->Title(), "m");
    EXPECT_EQ(M().GetGraphPlots(), std::vector<int>{plot});
    EXPECT_EQ(M().GetNthPlotId(0), plot);
    // Clearing must remove the plot both from the model's own list and from the lookup by index.
    M().ClearGraphPlot(plot);
    EXPECT_TRUE(M().GetGraphPlots().empty());
    EXPECT_EQ(GetGraphPlot(plot), nullptr);
}

TEST_F(ModelPlotsTest, PlotNamesGiveCurvesWithShortenedLabels)
{
    double scalars[3] = {};
    AddVariable(model, "xplot", 'V', 0, &scalars[0], 0, nullptr, nullptr);
    AddVariable(model, "speed_PLOT", 'V', 0, &scalars[1], 0, nullptr, nullptr);
    AddVariable(model, "other", 'V', 0, &scalars[2], 0, nullptr, nullptr);
    double cells[4] = {1, 2, 3, 4};
    AddVariable(model, "mplot", 'V', 0, cells, 0, nullptr, nullptr);
    // AddVariable takes no dimensions, so the shape is set on the variable itself. It has to be 2
    // by 2 before the plot is created, matching the four values in cells.
    for (Variable* v : M().GetList(Model::PlainVariables))
        if (v->HasName("mplot")) v->rows = v->cols = 2;
    const int plot = M().CreateGraphPlot();
    GraphPlot* g = GraphPlotFromIndex(plot);
    ASSERT_NE(g, nullptr);
    // The ending matches in either case and is cut from the label together with a joining
    // underscore: speed_PLOT becomes speed. Matrix elements keep their full name, and "other" gets
    // no curve, which leaves 2 + 4 = 6.
    const std::vector<std::string> expected = {"xplot:x",          "speed_PLOT:speed",          "mplot[1,1]:mplot[1,1]",
                                               "mplot[1,2]:mplot[1,2]", "mplot[2,1]:mplot[2,1]", "mplot[2,2]:mplot[2,2]"};
    EXPECT_EQ(YNames(*g), expected);
    // The index -1 names no particular plot, yet the variable still reaches the one that exists: 6
    // + 1 = 7 curves.
    M().AddVariableToPlot("other", -1);
    EXPECT_EQ(g->GetCurves().size(), 7u);
    AddVariableToPlot("mplot", model, plot);  // the export: one curve per element
    EXPECT_EQ(g->GetCurves().size(), 11u);
    // No plot has index 1000, so the request changes nothing and the count stays at 7 + 4 = 11.
    AddVariableToPlot("mplot", model, 1000);
    EXPECT_EQ(g->GetCurves().size(), 11u);
}

TEST_F(ModelPlotsTest, ZoomIsSkippedWhileARunStepHoldsTheLock)
{
    const int plot = M().CreateGraphPlot();
    Axis* x = GraphPlotFromIndex(plot)->XAxes()[0];
    const double before = x->GetMaximum();
    simtest::WhileAnotherThreadHoldsTheLock([&] {
        M().ZoomOut(plot);
        EXPECT_EQ(x->GetMaximum(), before);
    });
    // The same call now widens the axis, which shows that the held lock alone stopped the first
    // one.
    M().ZoomOut(plot);
    EXPECT_GT(x->GetMaximum(), before);
}

TEST_F(ModelPlotsTest, CreatesAThreeDimensionalPlot)
{
    const int plot = M().CreateD3DPlot();
    ASSERT_GE(plot, 0);
    ASSERT_NE(GetD3DPlot(plot), nullptr);
    EXPECT_EQ(GetD3DPlot(plot)->GetKind(), Plot::k3D);
}

}  // namespace
