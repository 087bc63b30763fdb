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
