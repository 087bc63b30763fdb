// The plot file of the older experiment set: the curves, bounds, colours,
// line styles and labels it names, and files that give no plot at all.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "simulator/experiment/oldplotfile.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"
#include "simulatortest.h"
#include "kernel/tests/testdata.h"

namespace {

std::string TestData(const std::string& relative) { return testdata::Folder(relative.c_str()).string(); }

std::string YName(const Curve& c)
{
    std::string name;
    if (c.GetYData()) c.GetYData()->GetVariableName(name);
    return name;
}

class OldPlotFileTest : public simtest::EulerModelTest {
protected:
    void SetUp() override
    {
        EulerModelTest::SetUp();
        ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
        AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
    }
    Model& M() { return *ModelFromIndex(model); }
    // The file text written to a temporary file, read.
    int ReadText(const std::string& text)
    {
        const std::string file = ::testing::TempDir() + "oldplot_" + std::to_string(::getpid()) + ".u";
        std::ofstream(file, std::ios::binary) << text;
        const int plot = ReadOldPlotFile(M(), file);
        std::remove(file.c_str());
        return plot;
    }
};

TEST_F(OldPlotFileTest, TwoCurvesWithTheirBoundsColoursStylesAndLabels)
{
    const int plot = ReadOldPlotFile(M(), TestData("experiments/twocurves_old.u"));
    ASSERT_GE(plot, 0);
    EXPECT_EQ(M().GetGraphPlots().back(), plot);
    GraphPlot* g = GraphPlotFromIndex(plot);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Title(), "m");
    EXPECT_EQ(g->GetSharedYAxis(), 0);
    ASSERT_EQ(g->GetCurves().size(), 2u);
    const Curve& x = *g->GetCurves()[0];
    const Curve& ghost = *g->GetCurves()[1];
    std::string xName;
    ASSERT_NE(x.GetXData(), nullptr);
    x.GetXData()->GetVariableName(xName);
    EXPECT_EQ(xName, "time");
    EXPECT_EQ(x.GetXAxis()->GetMinimum(), 0.0);
    EXPECT_EQ(x.GetXAxis()->GetMaximum(), 5.0);
    EXPECT_EQ(x.GetXAxis()->GetScaling(), 3);
    EXPECT_EQ(YName(x), "x");
    EXPECT_EQ(x.GetYAxis()->GetMinimum(), -1.0);
    EXPECT_EQ(x.GetYAxis()->GetMaximum(), 1.0);
    EXPECT_EQ(x.GetYAxis()->GetScaling(), 3);
    EXPECT_EQ(x.GetYAxis()->GetLabel(), "metres");
    EXPECT_EQ(x.GetLineColor(), kCurveColors[1]);  // colour 19 of 18
    EXPECT_EQ(x.GetTickColor(), kCurveColors[1]);
    EXPECT_EQ(x.GetLineStyle(), 5);  // line flag 0
    EXPECT_EQ(YName(ghost), "ghost");
    EXPECT_EQ(ghost.GetLineColor(), kCurveColors[2]);
    EXPECT_NE(ghost.GetLineStyle(), 5);
    EXPECT_EQ(ghost.GetYAxis()->GetMaximum(), 4.0);
    EXPECT_EQ(ghost.GetYAxis()->GetLabel(), "Ghost Value");
    EXPECT_EQ(simtest::LastLogLine(), "Plot Variable : ghost not in model");
}

TEST_F(OldPlotFileTest, ABadCurveBlockEndsTheReadingAndKeepsTheCurvesBefore)
{
    const int plot = ReadText("a b c d #Oxaxis #Otime 0 1 0\n#Oyaxis 0 x 0 1 0 1 0 0 0\n#Oyaxis 0 x 0 one\n");
    ASSERT_GE(plot, 0);
    EXPECT_EQ(GraphPlotFromIndex(plot)->GetCurves().size(), 1u);
    EXPECT_EQ(simtest::LastLogLine(), "Error: Error reading y-axis values");
}

struct BadFile {
    const char* name;
    const char* text;  // null: no file
    const char* log;
};

class OldPlotFileRefusedTest : public OldPlotFileTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(OldPlotFileRefusedTest, NoPlotIsMade)
{
    const std::size_t before = M().GetGraphPlots().size();
    const BadFile& c = GetParam();
    const int plot = c.text ? ReadText(c.text) : ReadOldPlotFile(M(), TestData("experiments/none.u"));
    EXPECT_EQ(plot, -1);
    EXPECT_EQ(M().GetGraphPlots().size(), before);
    EXPECT_EQ(simtest::LastLogLine(), c.log);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OldPlotFileRefusedTest,
    ::testing::Values(BadFile{"Missing", nullptr, "Error: Could not open file"},
                      BadFile{"NoXAxisWord", "a b c d #Oyaxis #Otime 0 1 0\n", "Error: Error reading x-axis values"},
                      BadFile{"ShortXAxis", "a b c d #Oxaxis #Otime 0\n", "Error: Error reading x-axis values"},
                      BadFile{"NanBound", "a b c d #Oxaxis #Otime nan 1 0\n", "Error: Error reading x-axis values"},
                      BadFile{"UnknownX", "a b c d #Oxaxis speed 0 1 0\n", "Error: Variable not in model"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return info.param.name; });

// Read again and again into one model, the file leaves one plot, that of
// the last reading; a plot made through the exports stays.
TEST_F(OldPlotFileTest, EachReadingReplacesThePlotOfTheOneBefore)
{
    const int own = M().CreateGraphPlot();
    ASSERT_GE(own, 0);
    int last = -1;
    for (int i = 0; i < 50; ++i) {
        last = ReadOldPlotFile(M(), TestData("experiments/twocurves_old.u"));
        ASSERT_GE(last, 0);
    }
    EXPECT_EQ(M().GetGraphPlots(), (std::vector<int>{own, last}));
    EXPECT_EQ(M().GetBoundPlotManager()->GetPlotCount(), 2);
}

}  // namespace
