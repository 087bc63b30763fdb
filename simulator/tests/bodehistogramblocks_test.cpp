// The Bode and histogram blocks of an experiment's plot specifications,
// which the system reads but never writes: every line of a made section
// holding one block of each (the 2-D block a graph of two curves writes,
// every key of their reader in it), mutated (deleted, doubled, swapped with the next, cut, with text
// appended, each number replaced by 1e400, nan, nothing, 0x10 and 1,5).
// Each mutant is refused naming its line, read to the same plots, or is the
// deletion of a key line the block may go without.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/tests/linemutants.h"
#include "simulator/experiment/experimentexports.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plot.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottext.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/model/modelplotexports.h"
#include "simulatortest.h"

namespace {

namespace fs = std::filesystem;

// Keys of a 2-D block whose line a block may go without (older files lack
// some): each keeps its value.
const char* const kOptionalKeys[] = {
    "UseWindowsDefaultColors", "DrawGrid", "GridColor", "XTicks", "YTicks", "ZTicks", "PlotBGColor", "XLinear",
    "YLinear", "ZLinear", "ShowPlotTitle", "TitlePosition", "ShowTitle", "Title", "TitleColor", "LabelColor",
    "ValuesColor", "ShowXValues", "Use3DLook", "SharedXAxis", "SharedYAxis", "SharedZAxis", "TitleHeight",
    "TitlePitchFamily", "TitleFontName", "TitleWeight", "TitleItalic", "TitleUnderline", "TitleStrikeOut",
    "LabelHeight", "LabelPitchFamily", "LabelFontName", "LabelWeight", "LabelItalic", "LabelUnderline",
    "LabelStrikeOut", "ValuesHeight", "ValuesPitchFamily", "ValuesFontName", "ValuesWeight", "ValuesItalic",
    "ValuesUnderline", "ValuesStrikeOut"};

// A line's key; the axis variables of a curve (TRUE with a name, or FALSE)
// are one kind.
std::string FirstWord(const std::string& line)
{
    const std::string word = line.substr(0, line.find_first_of(" \t"));
    return word == "FALSE" ? "TRUE" : word;
}

class BodeHistogramBlocks : public simtest::EulerModelTest {
protected:
    void SetUp() override
    {
        EulerModelTest::SetUp();
        ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
        AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
    }
    void TearDown() override
    {
        fs::remove(file);
        EulerModelTest::TearDown();
    }
    Model& M() { return *ModelFromIndex(model); }
    // The section with a Bode block and a histogram block, each the text a
    // graph of two curves writes, every key of the 2-D block's reader in it.
    std::string Section()
    {
        const int plot = CreateGraphPlot(model);
        EXPECT_GE(plot, 0);
        for (const char* name : {"x", "time"}) {
            const int curve = PlotAddCurve(plot);
            PlotSetCurveXVariable(plot, curve, "time", M().FindStorage("time"));
            PlotSetCurveYVariable(plot, curve, name, M().FindStorage(name));
        }
        std::ostringstream out;
        EXPECT_EQ(WriteExperimentText(M(), out, 3.3), 1);
        const std::string written = out.str();
        const std::size_t from = written.find("[Plot Specifications]\n");
        const std::size_t graph = written.find("\nGraphPlot\n", from);
        const std::size_t to = written.find("\n[", graph);
        EXPECT_NE(graph, std::string::npos);
        const std::string head = written.substr(from, written.rfind("\n1\n", graph) + 1 - from);
        const std::string body = written.substr(graph + 11, (to == std::string::npos ? written.size() : to + 1) -
                                                                 graph - 11);
        return head + "2\nBodePlot\n" + body + "Histogram\n" + body;
    }
    // The plots a load of the text leaves, each with its kind and the text
    // of its 2-D block, and the errors of the load.
    std::string Load(const std::string& text, std::vector<std::string>& errors)
    {
        PlotManager& plots = *M().GetBoundPlotManager();
        plots.DeleteAllPlots();
        std::ofstream(file, std::ios::binary) << text;
        EXPECT_EQ(LoadExperiment(model, file.string().c_str()), 1);
        errors.clear();
        for (int i = 0; i < GetModelErrorCount(model); ++i) errors.push_back(GetModelError(model, i));
        std::ostringstream state;
        PlotTextWriter writer(state);
        for (int i = 0; i < plots.GetPlotCount(); ++i) {
            state << "kind " << plots.GetPlot(i)->GetKind() << "\n";
            plots.GetPlot(i)->Write(writer, 3.3);
        }
        return state.str();
    }
    fs::path file = fs::path(::testing::TempDir()) / ("bodehistogram_" + std::to_string(::getpid()) + ".exp");
};

TEST_F(BodeHistogramBlocks, EveryMutatedLineIsRefusedNamingItOrReadTheSame)
{
    const std::string section = Section();
    std::vector<std::string> errors;
    const std::string expected = Load(section, errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(M().GetBoundPlotManager()->GetPlotCount(), 2) << section;
    const std::vector<std::string> lines = linemutants::Lines(section);
    int refused = 0;
    for (const linemutants::Mutant& m : linemutants::Mutants(section)) {
        const std::string& line = lines[static_cast<std::size_t>(m.line - 1)];
        SCOPED_TRACE("line " + std::to_string(m.line) + " " + m.what + ": " + line);
        const std::string state = Load(m.text, errors);
        const bool moved = m.what == "deleted" || m.what == "doubled" || m.what == "swapped with the next";
        const bool count = !line.empty() && line.find_first_not_of("0123456789") == std::string::npos;
        if (!errors.empty()) {
            ++refused;
            // A line that goes or moves is found at a line after it that no
            // longer fits; a count that does not match, where the lines it
            // counts do not.
            bool named = count, inPlots = false;
            for (std::string e : errors) {
                inPlots = inPlots || e.find("plot specifications") != std::string::npos;
                if (e.rfind("Line ", 0) == 0) e[0] = 'l';
                for (int l = m.line - (moved ? 1 : 0); l <= m.line + (moved ? 5 : 0); ++l)
                    named = named || linemutants::NamesLine(e, l);
            }
            EXPECT_TRUE(named) << errors.front();
            // A block refused leaves none of the section's plots.
            if (inPlots) {
                EXPECT_EQ(M().GetBoundPlotManager()->GetPlotCount(), 0) << errors.front();
            }
            continue;
        }
        if (state == expected) continue;
        const std::string key = FirstWord(line);
        if (m.what == "deleted" &&
            std::find(std::begin(kOptionalKeys), std::end(kOptionalKeys), key) != std::end(kOptionalKeys))
            continue;
        // Two curves' names or two keys in another order: another block as good.
        if (m.what == "swapped with the next" && FirstWord(lines[static_cast<std::size_t>(m.line)]) == key) continue;
        ADD_FAILURE() << "read silently to another state:\n" << state << "expected:\n" << expected;
    }
    EXPECT_GT(refused, 200);
}

}  // namespace
