// The plot specifications section: golden text, round trips, old and
// damaged files, and the plot tables around reading and clearing.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"
#include "kernel/tests/testdata.h"
#include "plottest.h"
#include "testfiles.h"
#include "simulatortest.h"

namespace {

// A plot block as the key table lays it out: a graph titled "Step" with one
// curve of "y" against "time".
const char kGolden[] =
    "1\n"
    "GraphPlot\n"
    "UseWindowsDefaultColors\t1\n"
    "BGColor\t12632256\n"
    "DrawGrid\t1\n"
    "GridColor\t15780518\n"
    "XTicks\t10\n"
    "YTicks\t10\n"
    "ZTicks\t10\n"
    "PlotBGColor\t16777215\n"
    "XLinear\t1\n"
    "YLinear\t1\n"
    "ZLinear\t1\n"
    "ShowPlotTitle\t1\n"
    "TitlePosition\t1\n"
    "ShowTitle\t1\n"
    "Title\t\"Step\"\n"
    "TitleColor\t0\n"
    "LabelColor\t0\n"
    "ValuesColor\t0\n"
    "ShowXValues\t1\n"
    "Use3DLook\t1\n"
    "TitleHeight\t16\n"
    "TitlePitchFamily\t34\n"
    "TitleFontName\t\"Arial\"\n"
    "TitleWeight\t400\n"
    "TitleItalic\t0\n"
    "TitleUnderline\t0\n"
    "TitleStrikeOut\t0\n"
    "ValuesHeight\t16\n"
    "ValuesPitchFamily\t34\n"
    "ValuesFontName\t\"Arial\"\n"
    "ValuesWeight\t400\n"
    "ValuesItalic\t0\n"
    "ValuesUnderline\t0\n"
    "ValuesStrikeOut\t0\n"
    "LabelHeight\t16\n"
    "LabelPitchFamily\t34\n"
    "LabelFontName\t\"Arial\"\n"
    "LabelWeight\t400\n"
    "LabelItalic\t0\n"
    "LabelUnderline\t0\n"
    "LabelStrikeOut\t0\n"
    "SharedXAxis\t1\n"
    "SharedYAxis\t1\n"
    "SharedZAxis\t0\n"
    "1\n"
    "Minimum\t0\n"
    "Maximum\t10\n"
    "Linear\t1\n"
    "Scaling\t3\n"
    "Label\t\"time\"\n"
    "1\n"
    "Minimum\t-0.5\n"
    "Maximum\t1.5\n"
    "Linear\t1\n"
    "Scaling\t1\n"
    "Label\t\"y\"\n"
    "0\n"
    "1\n"
    "LineColor\t16711680\n"
    "LineStyle\t0\n"
    "TickColor\t16711680\n"
    "TickStyle\t5\t10\n"
    "LineThickness\t1\n"
    "LineOrder\t1\n"
    "ShowYValues\t1\n"
    "ShowXUnit\t1\n"
    "ShowYUnit\t1\n"
    "TRUE\t\"time\"\n"
    "TRUE\t\"y\"\n"
    "FALSE\n";

// Each test gets an empty manager, named by its index in the plot table. Tests that read back what
// they wrote make a second manager and must clear it themselves, as TearDown clears only this one.
class PlotSpecTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        simtest::UsePrivateProfile();
        draw::ResetSysColors();
        pm = CreatePlotManager();
    }
    void TearDown() override { ClearPlotManager(pm); }
    // Takes the manager as an argument so that the text of a second manager can be compared with
    // the first. The check is an EXPECT because an ASSERT cannot be used in a function that
    // returns a value.
    std::string Write(int manager)
    {
        std::ostringstream out;
        EXPECT_EQ(PlotManagerWritePlots(manager, &out, 3.3, ""), 1);
        return out.str();
    }
    // Builds through the exported functions the plot that kGolden describes, so a change here
    // needs the same change there. ClipToBounds on the X axis is written as Scaling 3, and the Y
    // bounds appear as -0.5 and 1.5.
    int MakeStepPlot()
    {
        const int plot = PlotManagerCreateGraphPlot(pm);
        SetPlotTitle(plot, "Step");
        const int c = PlotAddCurve(plot);
        PlotSetCurveXVariable(plot, c, "time", nullptr);
        PlotSetCurveXAxisScaling(plot, c, Axis::ClipToBounds);
        PlotSetCurveYVariable(plot, c, "y", nullptr);
        PlotSetCurveYAxisBounds(plot, c, -0.5, 1.5);
        return plot;
    }
    int pm = -1;
};

TEST_F(PlotSpecTest, GoldenTextAndRoundTrip)
{
    MakeStepPlot();
    const std::string text = Write(pm);
    EXPECT_EQ(text, kGolden);

    // The text goes into an empty second manager, and writing that one must give the same text
    // again. A value that was written but not read back would show up here, unless it equals the
    // default.
    const int other = CreatePlotManager();
    std::istringstream in(text);
    std::vector<int> indices;
    ASSERT_EQ(PlotManagerReadPlots(other, &indices, &in, 3.3), 1);
    ASSERT_EQ(indices.size(), 1u);
    EXPECT_EQ(GetGraphPlot(indices[0])->Title(), "Step");
    EXPECT_EQ(Write(other), text);
    ClearPlotManager(other);
    // Clearing the manager leaves its table entries invalid, not dangling.
    EXPECT_EQ(GetGraphPlot(indices[0]), nullptr);
    // A call with the index of a plot that is gone must do nothing and return normally.
    SetPlotTitle(indices[0], "ignored");
}

TEST_F(PlotSpecTest, OldBlockWithoutUse3DLookAndWithAMissingLine)
{
    std::string text = kGolden;
    // Removes the first match only. If the line is not in the text, find gives npos and erase
    // throws, so a renamed key fails the test instead of leaving the text unchanged.
    auto drop = [&text](const std::string& line) { text.erase(text.find(line), line.size()); };
    drop("Use3DLook\t1\n");
    drop("TitleColor\t0\n");
    // The changed value comes after both dropped lines. Reading back 1 shows that the reader found
    // its place again and did not simply keep the usual 0.
    text.replace(text.find("LabelStrikeOut\t0"), 16, "LabelStrikeOut\t1");
    std::istringstream in(text);
    std::vector<int> indices;
    ASSERT_EQ(PlotManagerReadPlots(pm, &indices, &in, 3.3), 1);
    ASSERT_EQ(indices.size(), 1u);
    auto* g = GraphPlotFromIndex(indices[0]);
    // The block no longer has this line, so 1 is the value a plot has when its file does not
    // mention it.
    EXPECT_EQ(g->GetUse3DLook(), 1);
    EXPECT_EQ(g->FontDescription(GraphPlot::kLabelFont).lfStrikeOut, 1);
    ASSERT_EQ(g->GetCurves().size(), 1u);
    EXPECT_EQ(g->GetCurveYAxis(0)->GetMaximum(), 1.5);
    EXPECT_EQ(g->GetCurveXAxis(0)->GetLabel(), "time");
}

TEST_F(PlotSpecTest, AbsurdValuesAreBounded)
{
    // A font height beyond those a font is made with is refused with its line.
    std::string text = kGolden;
    // The 14 characters replaced are the key, the tab and the old value. The line break stays, so
    // the line numbers do not move.
    text.replace(text.find("TitleHeight\t16"), 14, "TitleHeight\t99999999");
    std::istringstream in(text);
    std::vector<int> indices;
    EXPECT_EQ(PlotManagerReadPlots(pm, &indices, &in, 3.3), 0);
    EXPECT_NE(GetPlotManager(pm)->ReadRefused().find(": TitleHeight 99999999 is not -500 to 500"), std::string::npos)
        << GetPlotManager(pm)->ReadRefused();
    text = kGolden;
    // A count of curves far beyond the curves given reads no more than
    // there are: the block is refused, with the line the reader stopped at.
    text.replace(text.find("0\n1\nLineColor"), 3, "0\n2000000000\n");
    std::istringstream absurd(text);
    indices.clear();
    EXPECT_EQ(PlotManagerReadPlots(pm, &indices, &absurd, 3.3), 0);
    EXPECT_TRUE(indices.empty());
    // rfind from position 0 asks whether the message begins with this text. Which line it names is
    // left open.
    EXPECT_EQ(GetPlotManager(pm)->ReadRefused().rfind("line ", 0), 0u) << GetPlotManager(pm)->ReadRefused();
}

// A block word that names no kind of plot is refused with its line: the
// plots around it are not made.
TEST_F(PlotSpecTest, UnknownBlockIsRefused)
{
    std::string body = std::string(kGolden).substr(2);  // without the count line
    const std::string text = "2\nMysteryPlot\nSomeKey\t1\nOtherKey\t2\n" + body + "[Next Section]\n";
    std::istringstream in(text);
    std::vector<int> indices;
    ASSERT_EQ(PlotManagerReadPlots(pm, &indices, &in, 3.3), 0);
    EXPECT_TRUE(indices.empty());
    EXPECT_EQ(GetPlotManager(pm)->ReadRefused(), "line 2: \"MysteryPlot\" is no kind of plot block");
}

// A text that ends inside the plots, cut after any of its lines, is
// refused at its last line (a file cut inside a block was refused at
// "line 1").
TEST_F(PlotSpecTest, ATextCutAnywhereIsRefusedAtItsEnd)
{
    const std::string golden = kGolden;
    int cuts = 0;
    // Each pass cuts after the next line break. The condition stops the loop at the last one,
    // where the text would be whole, so every text tried lacks at least one line. The first is
    // just the count line.
    for (std::size_t at = golden.find('\n'); at + 1 < golden.size(); at = golden.find('\n', at + 1)) {
        const std::string text = golden.substr(0, at + 1);
        // Every cut text ends with a line break, so the number of breaks is also the number of its
        // last line.
        const long last = static_cast<long>(std::count(text.begin(), text.end(), '\n'));
        std::istringstream in(text);
        std::vector<int> indices;
        EXPECT_EQ(PlotManagerReadPlots(pm, &indices, &in, 3.3), 0) << "cut after line " << last;
        EXPECT_TRUE(indices.empty());
        const std::string refused = GetPlotManager(pm)->ReadRefused();
        EXPECT_EQ(refused.rfind("line " + std::to_string(last) + " ", 0) == 0 ||
                      refused.rfind("line " + std::to_string(last) + ":", 0) == 0,
                  true)
            << "cut after line " << last << ": " << refused;
        ++cuts;
    }
    // Guards against a loop that ends early and so tests next to nothing.
    EXPECT_GT(cuts, 40);
}

// The graph plot block of docs/model-files.md reads as the page says: the
// title, an X axis, a Y axis for each curve whose label the legend shows.
TEST_F(PlotSpecTest, TheDocumentedBlockReads)
{
    const std::string page = testfiles::ReadAll((testdata::Folder("..") / "docs/model-files.md").string());
    std::string section;
    {
        std::istringstream lines(page);
        std::string line;
        bool inSection = false;
        while (std::getline(lines, line)) {
            // Any heading of this level sets the flag afresh, so the next one ends the section.
            // Lines indented by four spaces are the page's code blocks, and they are collected
            // without the indent.
            if (line.rfind("### ", 0) == 0) inSection = line == "### The plot blocks";
            if (inSection && line.rfind("    ", 0) == 0) section += line.substr(4) + "\n";
        }
    }
    // Fails if the page could not be read or the heading was renamed, before the parsing below
    // meets an empty text.
    ASSERT_EQ(section.rfind("[Plot Specifications]\n", 0), 0u) << section;
    // The recorded names are the experiment reader's; the plots follow.
    std::istringstream in(section);
    std::string line;
    // The first getline takes the section's heading and the second the number of names. Once the
    // names are read too, the stream stands at the count of plots, where the plot reader must
    // start.
    std::getline(in, line);
    std::getline(in, line);
    const int names = std::stoi(line);
    std::vector<std::string> recorded;
    for (int i = 0; i < names; ++i) std::getline(in, line), recorded.push_back(line);
    // The names are compared as they stand in the file, with their quotation marks.
    EXPECT_EQ(recorded, (std::vector<std::string>{"\"time\"", "\"T\"", "\"excess\""}));
    std::vector<int> indices;
    ASSERT_EQ(PlotManagerReadPlots(pm, &indices, &in, 3.3), 1) << GetPlotManager(pm)->ReadRefused();
    ASSERT_EQ(indices.size(), 1u);
    auto* g = GraphPlotFromIndex(indices[0]);
    EXPECT_EQ(g->Title(), "cooling");
    // With the Y axis not shared, each curve has its own, so the labels and the maximum below are
    // asked of the curves one by one.
    EXPECT_EQ(g->GetSharedYAxis(), 0);
    ASSERT_EQ(g->GetCurves().size(), 2u);
    EXPECT_EQ(g->GetCurveXAxis(g->GetCurves()[0]->GetId())->GetLabel(), "time");
    EXPECT_EQ(g->GetCurves()[0]->GetYAxis()->GetLabel(), "T");
    EXPECT_EQ(g->GetCurves()[1]->GetYAxis()->GetLabel(), "excess");
    EXPECT_EQ(g->GetCurves()[1]->GetYAxis()->GetMaximum(), 70);
    EXPECT_EQ(g->GetCurves()[1]->GetLineColor(), 16711680u);
}

TEST_F(PlotSpecTest, TwoCurvesGiveTwoYBlocks)
{
    const int plot = MakeStepPlot();
    const int second = PlotAddCurve(plot);
    PlotSetCurveYVariable(plot, second, "z", nullptr);
    PlotSetCurveYAxisBounds(plot, second, 3, 4);
    // Once the axis is no longer shared, the text must carry a Y axis for each curve. Different
    // labels and bounds, -0.5 to 1.5 against 3 to 4, would show it if the two were swapped or
    // merged on reading.
    PlotSetSharedYAxis(plot, 0);
    const std::string text = Write(pm);
    const int other = CreatePlotManager();
    std::istringstream in(text);
    std::vector<int> indices;
    ASSERT_EQ(PlotManagerReadPlots(other, &indices, &in, 3.3), 1);
    auto* g = GraphPlotFromIndex(indices[0]);
    ASSERT_EQ(g->GetCurves().size(), 2u);
    EXPECT_EQ(g->GetCurveYAxis(0)->GetLabel(), "y");
    EXPECT_EQ(g->GetCurveYAxis(1)->GetLabel(), "z");
    EXPECT_EQ(g->GetCurveYAxis(1)->GetMaximum(), 4);
    EXPECT_EQ(Write(other), text);
    ClearPlotManager(other);
}

TEST_F(PlotSpecTest, CurveWithoutAnyYAxisStillWritesItsBlock)
{
    const int plot = PlotManagerCreateGraphPlot(pm);
    GraphPlotFromIndex(plot)->AddCurve();
    // Takes the axis away, so the writer meets a curve that has none. Reading the text and writing
    // it again must give the same text, which shows that the writer and the reader agree on how
    // this case looks.
    GraphPlotFromIndex(plot)->SetYAxis(nullptr);
    const std::string text = Write(pm);
    const int other = CreatePlotManager();
    std::istringstream in(text);
    std::vector<int> indices;
    ASSERT_EQ(PlotManagerReadPlots(other, &indices, &in, 3.3), 1);
    EXPECT_EQ(Write(other), text);
    ClearPlotManager(other);
}

TEST_F(PlotSpecTest, TableRules)
{
    const int p0 = PlotManagerCreateGraphPlot(pm);
    const int p1 = PlotManagerCreateGraphPlot(pm);
    PlotManagerClearGraphPlot(pm, p0);
    EXPECT_EQ(GetGraphPlot(p0), nullptr);
    EXPECT_NE(GetGraphPlot(p1), nullptr);
    const int p2 = PlotManagerCreateGraphPlot(pm);
    // The entry freed by p0 is not used again: the new plot gets the next number. An old index
    // therefore cannot come to name a different plot.
    EXPECT_EQ(p2, p1 + 1);
    // Here the second argument is a position among the plots the manager still has, not a table
    // index. With p0 gone, position 0 is p1, position 1 is p2, and a position past the end gives
    // -1.
    EXPECT_EQ(PlotManagerGraphPlotIndex(pm, 0), p1);
    EXPECT_EQ(PlotManagerGraphPlotIndex(pm, 1), p2);
    EXPECT_EQ(PlotManagerGraphPlotIndex(pm, 2), -1);
    // An index that names no manager, or a plot already cleared, is answered with -1.
    EXPECT_EQ(PlotManagerCreateGraphPlot(-5), -1);
    EXPECT_EQ(PlotAddCurve(p0), -1);
    std::ostringstream out;
    EXPECT_EQ(PlotManagerWritePlots(-5, &out, 3.3, ""), -1);
}

TEST_F(PlotSpecTest, LineStylesThreeAndFourSwap)
{
    const int plot = MakeStepPlot();
    const int in[] = {0, 1, 2, 3, 4, 5, 6, -1};
    // Styles 3 and 4 change places, and values outside the range, here 6 and -1, are stored as 5.
    const int stored[] = {0, 1, 2, 4, 3, 5, 5, 5};
    for (int i = 0; i < 8; ++i) {
        PlotSetCurveLineStyle(plot, 0, in[i]);
        EXPECT_EQ(GraphPlotFromIndex(plot)->GetCurve(0)->GetLineStyle(), stored[i]) << in[i];
    }
}

TEST_F(PlotSpecTest, RecordedVariableNamesPrecedeThePlots)
{
    MakeStepPlot();
    std::ostringstream out;
    // No run was recorded in this test. The names are there because binding the curve to its
    // variables entered them in the manager's list, in the order of binding.
    WriteRecordedVariableNames(out, GetPlotManager(pm)->GetVariableDataList());
    EXPECT_EQ(out.str(), "2\n\"time\"\n\"y\"\n");
}

TEST_F(PlotSpecTest, StoredFlagAndTrailingText)
{
    PlotManager* m = GetPlotManager(pm);
    m->CreateGraphPlot();
    m->CreateGraphPlot()->SetStored(0);
    m->CreateGraphPlot();
    std::ostringstream out;
    ASSERT_EQ(m->WritePlots(out, 3.3, "D3DPlot\nKept\t1"), 1);
    std::istringstream counted(out.str());
    int count = 0;
    counted >> count;
    // The count fits the two plots still marked as stored plus the block passed in as text, which
    // a reader also has to count.
    EXPECT_EQ(count, 3);
    // The text was passed in without a final line break, so the writer has to add it, or whatever
    // is written next would run into its last line.
    EXPECT_NE(out.str().find("D3DPlot\nKept\t1\n"), std::string::npos);
}

}  // namespace
