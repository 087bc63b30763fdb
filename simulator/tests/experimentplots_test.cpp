// The plots of an experiment: plots read from its plot specifications join
// the model's plot list, and a 3D animation plot closed in this session is
// saved only when the user says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "platform/messagebox.h"
#include "simulator/experiment/experimentexports.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulatortest.h"

namespace fs = std::filesystem;

namespace {

// Answers every box with one answer and keeps what it was asked.
class AnsweringHost : public platform::MessageHost {
public:
    explicit AnsweringHost(int answer) : answer(answer) { previous = platform::SetMessageHost(this); }
    ~AnsweringHost() override { platform::SetMessageHost(previous); }
    int Show(const char* text, const char* caption, unsigned) override
    {
        asked.push_back(std::string(caption) + ": " + text);
        return answer;
    }
    int answer;
    std::vector<std::string> asked;
    platform::MessageHost* previous = nullptr;
};

class ExperimentPlotsTest : public simtest::EulerModelTest {
protected:
    Model& M() { return *ModelFromIndex(model); }
    std::string Written()
    {
        std::ostringstream out;
        EXPECT_EQ(WriteExperimentText(M(), out, 3.3), 1);
        return out.str();
    }
};

TEST_F(ExperimentPlotsTest, PlotsReadFromTheExperimentJoinTheModelsPlots)
{
    const int plot = M().CreateGraphPlot();
    ASSERT_GE(plot, 0);
    const fs::path file = fs::path(::testing::TempDir()) / ("plots_" + std::to_string(::getpid()) + ".exp");
    {
        std::ofstream out(file, std::ios::binary);
        out << Written();
    }
    M().ClearGraphPlot(plot);
    ASSERT_TRUE(M().GetGraphPlots().empty());
    ASSERT_EQ(LoadExperiment(model, file.string().c_str()), 1);
    ASSERT_EQ(M().GetGraphPlots().size(), 1u);
    // The model's own operations reach the plot read.
    EXPECT_EQ(M().GetNthPlotId(0), M().GetGraphPlots()[0]);
    fs::remove(file);
}

// A block word that names no kind of plot (misspelt, cut, or a newer
// file's) is refused wherever it stands, naming its line: skipping it would
// drop that plot with all it holds. None of the section's plots is made.
TEST_F(ExperimentPlotsTest, APlotOfAnUnknownKindIsRefusedWhereverItStands)
{
    ASSERT_GE(M().CreateGraphPlot(), 0);
    const std::string written = Written();
    const std::size_t graph = written.find("GraphPlot\n");
    const std::size_t next = written.find("\n[", graph);
    ASSERT_NE(graph, std::string::npos);
    ASSERT_NE(next, std::string::npos);
    const std::size_t count = written.rfind("\n1\n", graph);
    ASSERT_NE(count, std::string::npos);
    // The count of plots, the graph plot's text and what follows the section.
    const std::string head = written.substr(0, count + 1);
    const std::string plot = written.substr(graph, next - graph + 1);
    const std::string tail = written.substr(next + 1);
    const std::string foo = "FooPlot\nTitle\t\"new\"\nBGColor\t5\n";
    struct Case {
        std::string plots;
        std::size_t graphPlots;
    };
    const Case cases[] = {
        {"1\n" + foo, 0}, {"2\n" + foo + plot, 1}, {"2\n" + plot + foo, 1}, {"3\n" + plot + foo + plot, 2}};
    const fs::path file = fs::path(::testing::TempDir()) / ("plotkinds_" + std::to_string(::getpid()) + ".exp");
    for (const Case& c : cases) {
        std::ofstream(file, std::ios::binary) << head + c.plots + tail;
        ASSERT_EQ(LoadExperiment(model, file.string().c_str()), 1);
        std::string errors;
        for (int i = 0; i < GetModelErrorCount(model); ++i) errors += std::string(GetModelError(model, i)) + "\n";
        EXPECT_NE(errors.find("\"FooPlot\" is no kind of plot block"), std::string::npos) << c.plots << errors;
        const long line = static_cast<long>(std::count(head.begin(), head.end(), '\n')) + 1 +
                          static_cast<long>(c.plots.find("FooPlot") == c.plots.find('\n') + 1
                                                ? 1
                                                : std::count(c.plots.begin(),
                                                             c.plots.begin() + static_cast<long>(c.plots.find("FooPlot")),
                                                             '\n'));
        EXPECT_NE(errors.find("at line " + std::to_string(line) + ":"), std::string::npos) << c.plots << errors;
        // The plot made before the loads, and none of this section.
        EXPECT_EQ(M().GetGraphPlots().size(), 1u) << c.plots << c.graphPlots;
    }
    fs::remove(file);
}

// A load that reads no plot specifications leaves the plots of the load
// before it, and the next save keeps them.
TEST_F(ExperimentPlotsTest, ALoadWithoutPlotSpecificationsKeepsThePlotsOfTheLoadBefore)
{
    const int plot = M().CreateGraphPlot();
    ASSERT_GE(plot, 0);
    const fs::path file = fs::path(::testing::TempDir()) / ("keepplots_" + std::to_string(::getpid()) + ".exp");
    std::ofstream(file, std::ios::binary) << Written();
    M().ClearGraphPlot(plot);
    ASSERT_EQ(LoadExperiment(model, file.string().c_str()), 1);
    ASSERT_EQ(M().GetGraphPlots().size(), 1u);
    for (int part : {ExperimentAll, ExperimentParameters, ExperimentPlots}) {
        std::ofstream(file, std::ios::binary) << "[Parameters]\n";
        ASSERT_EQ(LoadExperimentFile(M(), file.string(), part), 1);
        EXPECT_EQ(M().GetGraphPlots().size(), 1u) << part;
        EXPECT_NE(Written().find("GraphPlot"), std::string::npos) << part;
    }
    // A section read, even an empty one, replaces them.
    std::ofstream(file, std::ios::binary) << "[Plot Specifications]\n0\n0\n";
    ASSERT_EQ(LoadExperiment(model, file.string().c_str()), 1);
    EXPECT_TRUE(M().GetGraphPlots().empty());
    fs::remove(file);
}

TEST_F(ExperimentPlotsTest, AClosed3DPlotIsSavedOnlyWhenTheUserSaysYes)
{
    const int plot = M().CreateD3DPlot();
    ASSERT_GE(plot, 0);
    M().ClearD3DPlot(plot);
    ASSERT_FALSE(M().GetLastD3DPlotSettings().empty());
    {
        AnsweringHost no(platform::IDNO);
        EXPECT_EQ(Written().find("D3DPlot"), std::string::npos);
        ASSERT_EQ(no.asked.size(), 1u);
        EXPECT_EQ(no.asked[0],
                  "Korvex Question: Korvex found a closed 3D Animation Plot,\nshould this plot also be saved in the "
                  "experiment?");
    }
    {
        AnsweringHost yes(platform::IDYES);
        EXPECT_NE(Written().find("D3DPlot"), std::string::npos);
        EXPECT_EQ(yes.asked.size(), 1u);
    }
}

TEST_F(ExperimentPlotsTest, NoQuestionWithoutAClosed3DPlot)
{
    AnsweringHost host(platform::IDYES);
    Written();
    EXPECT_TRUE(host.asked.empty());
}

}  // namespace
