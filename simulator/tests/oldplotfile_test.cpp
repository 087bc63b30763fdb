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

// A curve without Y data gives an empty name, so the caller's comparison fails instead of a null
// pointer being read.
std::string YName(const Curve& c)
{
    std::string name;
    if (c.GetYData()) c.GetYData()->GetVariableName(name);
    return name;
}

// Gives the tests a model with just two variables of their own to plot: x, which is a state of the
// simulator, and ghost, which is backed by a cell of the fixture. A plot file that names something
// else, such as speed or y, can then be refused as unknown.
class OldPlotFileTest : public simtest::EulerModelTest {
protected:
    void SetUp() override
    {
        // The base class goes first, since the lines below use its model and sim.
        EulerModelTest::SetUp();
        // The state has to exist before x is added, because x is given the address of the state
        // array. If this fails, googletest skips the test body.
        ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
        AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
        AddVariable(model, "ghost", 'V', 0, &ghostCell, 0, nullptr, nullptr);
    }
    Model& M() { return *ModelFromIndex(model); }
    // Its address is handed to the model in SetUp; as a fixture member it stays valid through the
    // test body and TearDown.
    double ghostCell = 0.0;
    // The file text written to a temporary file, read.
    int ReadText(const std::string& text)
    {
        const std::string file = ::testing::TempDir() + "oldplot_" + std::to_string(::getpid()) + ".u";
        // Binary mode keeps the line ends exactly as the test wrote them, and the unnamed stream
        // is closed at the end of the statement, before the file is read.
        std::ofstream(file, std::ios::binary) << text;
        // The result is kept so that the temporary file can be removed whether the reading gave a
        // plot or -1.
        const int plot = ReadOldPlotFile(M(), file);
        std::remove(file.c_str());
        return plot;
    }
};

TEST_F(OldPlotFileTest, TwoCurvesWithTheirBoundsColoursStylesAndLabels)
{
    const int plot = ReadOldPlotFile(M(), TestData("experiments/twocurves_old.u"));
    ASSERT_GE(plot, 0);
    // The new plot is appended, so the model's last entry is the index just returned.
    EXPECT_EQ(M().GetGraphPlots().back(), plot);
    GraphPlot* g = GraphPlotFromIndex(plot);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->Title(), "m");
    EXPECT_EQ(g->GetSharedYAxis(), 0);
    ASSERT_EQ(g->GetCurves().size(), 2u);
    const Curve& x = *g->GetCurves()[0];
    const Curve& ghost = *g->GetCurves()[1];
    std::string xName;
    // Fatal, since the next line goes through the pointer.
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
    // The colour number wraps round the table: 19 with 18 colours leaves 1, and the tick colour
    // follows the line colour.
    EXPECT_EQ(x.GetLineColor(), kCurveColors[1]);  // colour 19 of 18
    EXPECT_EQ(x.GetTickColor(), kCurveColors[1]);
    EXPECT_EQ(x.GetLineStyle(), 5);  // line flag 0
    EXPECT_EQ(YName(ghost), "ghost");
    EXPECT_EQ(ghost.GetLineColor(), kCurveColors[2]);
    EXPECT_NE(ghost.GetLineStyle(), 5);
    EXPECT_EQ(ghost.GetYAxis()->GetMaximum(), 4.0);
    EXPECT_EQ(ghost.GetYAxis()->GetLabel(), "Ghost Value");
    // The second curve's source is 1, a file: read as the model, said with its line.
    EXPECT_EQ(simtest::LastLogLine().rfind("Warning: Reading from file not supported for old style experiments (the "
                                           "plot file \"",
                                           0),
              0u)
        << simtest::LastLogLine();
    // The number is that of the line in the plot file, so a user can find the curve whose source
    // was not honoured.
    EXPECT_NE(simtest::LastLogLine().find("at line 4"), std::string::npos) << simtest::LastLogLine();
}

// One refused file. The name also becomes part of the test's name, so it must be unique and hold
// only letters and digits.
struct BadFile {
    const char* name;
    const char* text;  // null: no file
    const char* log;   // the message, then the place
    const char* line;
};

// WithParamInterface adds the parameter to the existing fixture, so the refused files are read
// against the same x and ghost.
class OldPlotFileRefusedTest : public OldPlotFileTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(OldPlotFileRefusedTest, NoPlotIsMade)
{
    // Counted before the reading, so a plot left half built by a late error, as in BadSecondCurve,
    // shows up as a difference.
    const std::size_t before = M().GetGraphPlots().size();
    const BadFile& c = GetParam();
    const int plot = c.text ? ReadText(c.text) : ReadOldPlotFile(M(), TestData("experiments/none.u"));
    EXPECT_EQ(plot, -1);
    EXPECT_EQ(M().GetGraphPlots().size(), before);
    const std::string last = simtest::LastLogLine();
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the expected text.
    EXPECT_EQ(last.rfind(c.log, 0), 0u) << last;
    EXPECT_NE(last.find(c.line), std::string::npos) << last;
}

// Most cases change one thing in a good file, which has four heading words, the #Oxaxis block,
// then #Oyaxis blocks. The C function strtod would accept nan and 0x10, yet both are refused here
// as bounds; 1e400 is beyond the largest double, about 1.8e308. FlaggedLabelMissing ends its curve
// with 1 but gives no label, while WordOfNoBlock ends with 0 and has words left over.
INSTANTIATE_TEST_SUITE_P(
    Cases, OldPlotFileRefusedTest,
    ::testing::Values(
        BadFile{"Missing", nullptr, "Error: Could not open file (the plot file \"", "none.u"},
        BadFile{"NoXAxisWord", "a b c d #Oyaxis #Otime 0 1 0\n", "Error: Error reading x-axis values (", "line 1)"},
        BadFile{"ShortHeading", "a b c\n#Oxaxis #Otime 0 1 0\n", "Error: Error reading x-axis values (", "line 2)"},
        BadFile{"ShortXAxis", "a b c d #Oxaxis #Otime 0\n", "Error: Error reading x-axis values (", "line 1)"},
        BadFile{"NanBound", "a b c d #Oxaxis #Otime nan 1 0\n", "Error: Error reading x-axis values (", "line 1)"},
        BadFile{"HexBound", "a b c d\n#Oxaxis\n#Otime 0 0x10 0\n", "Error: Error reading x-axis values (",
                "line 3)"},
        BadFile{"CommaInteger", "a b c d #Oxaxis #Otime 0 1 1,5\n", "Error: Error reading x-axis values (", "line 1)"},
        BadFile{"UnknownX", "a b c d #Oxaxis speed 0 1 0\n", "Error: Variable not in model (the X variable \"speed\"",
                "line 1)"},
        // A bad curve leaves no plot with the curves before it.
        BadFile{"BadSecondCurve", "a b c d #Oxaxis #Otime 0 1 0\n#Oyaxis 0 x 0 1 0 1 0 0 0\n#Oyaxis 0 x 0 one\n",
                "Error: Error reading y-axis values (", "line 3)"},
        BadFile{"UnknownY", "a b c d #Oxaxis #Otime 0 1 0\n#Oyaxis 0 x 0 1 0 1 0 0 0\n#Oyaxis 0 y 0 1 0 1 0 0 0\n",
                "Error: Plot Variable : y not in model (", "line 3)"},
        BadFile{"OverflowingBound", "a b c d #Oxaxis #Otime 0 1 0\n#Oyaxis 0 x 0 1e400 0 1 0 0 0\n",
                "Error: Error reading y-axis values (", "line 2)"},
        BadFile{"ScalingOutOfRange", "a b c d #Oxaxis #Otime 0 1 0\n#Oyaxis 0 x 0 1 0 1 0 4 0\n",
                "Error: Error reading y-axis values (", "line 2)"},
        BadFile{"FlaggedLabelMissing", "a b c d #Oxaxis #Otime 0 1 0\n#Oyaxis 0 x 0 1 0 1 0 0 1\n",
                "Error: Error reading y-axis values (", "line 2)"},
        BadFile{"WordOfNoBlock", "a b c d #Oxaxis #Otime 0 1 0\n#Oyaxis 0 x 0 1 0 1 0 0 0\nlabel\nextra\n",
                "Error: Error reading y-axis values (", "line 3)"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return info.param.name; });

// Read again and again into one model, the file leaves one plot, that of
// the last reading; a plot made through the exports stays.
TEST_F(OldPlotFileTest, EachReadingReplacesThePlotOfTheOneBefore)
{
    // Made before the readings, so it would be lost if a reading cleared the model's whole list
    // instead of only the plot of the previous reading.
    const int own = M().CreateGraphPlot();
    ASSERT_GE(own, 0);
    int last = -1;
    for (int i = 0; i < 50; ++i) {
        last = ReadOldPlotFile(M(), TestData("experiments/twocurves_old.u"));
        ASSERT_GE(last, 0);
    }
    // Compares order as well as content: the plot made by hand keeps its place and only the
    // fiftieth reading's plot follows it.
    EXPECT_EQ(M().GetGraphPlots(), (std::vector<int>{own, last}));
    // The manager is checked separately from the model's list, because a replaced plot has to
    // disappear from both; plots that piled up would give 51 here.
    EXPECT_EQ(M().GetBoundPlotManager()->GetPlotCount(), 2);
}

}  // namespace
