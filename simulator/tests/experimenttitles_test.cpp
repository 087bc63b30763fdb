// Plots titled by the experiment follow its name when it is saved under a
// new one or another experiment is loaded; titles of their own stay.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "simulator/experiment/experimentfile.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plot.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plottables.h"
#include "simulatortest.h"

namespace fs = std::filesystem;

namespace {

// Two graph plots in the model's plot manager serve as probe and control: one carries the
// experiment's name as its title, the other an unrelated title. Each test saves or loads an
// experiment file and then reads titles back through the plot index. The path first.exp is only
// set as the experiment's name and is not written here.
class ExperimentTitlesTest : public simtest::EulerModelTest {
protected:
    void SetUp() override
    {
        simtest::EulerModelTest::SetUp();
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        dir = fs::path(::testing::TempDir()) / ("experimenttitles_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        M().SetExperimentName((dir / "first.exp").c_str());
        named = PlotManagerCreateGraphPlot(M().GetPlotManager());
        own = PlotManagerCreateGraphPlot(M().GetPlotManager());
        // The title equals first.exp without directory and extension, which ties this plot to the
        // experiment.
        SetPlotTitle(named, "first");
        SetPlotTitle(own, "Pressures");
    }
    void TearDown() override
    {
        simtest::EulerModelTest::TearDown();
        fs::remove_all(dir);
    }
    Model& M() { return *ModelFromIndex(model); }
    static std::string Title(int plot)
    {
        std::string title;
        GetGraphPlot(plot)->GetTitle(title);
        return title;
    }
    fs::path dir;
    int named = -1, own = -1;
};

TEST_F(ExperimentTitlesTest, SavingUnderANewNameRetitlesThePlotsOfTheOldName)
{
    ASSERT_EQ(WriteExperimentFile(M(), (dir / "second.exp").string(), kExperimentVersion), 1);
    EXPECT_EQ(Title(named), "second");
    EXPECT_EQ(Title(own), "Pressures");
}

TEST_F(ExperimentTitlesTest, AFailedSaveGivesTheOldTitlesBack)
{
    // The directory "missing" is not created, so the file cannot be opened and the save returns 0.
    EXPECT_EQ(WriteExperimentFile(M(), (dir / "missing" / "second.exp").string(), kExperimentVersion), 0);
    EXPECT_EQ(Title(named), "first");
    std::string name;
    M().GetExperimentFileName(name);
    EXPECT_EQ(name, (dir / "first.exp").string());
}

TEST_F(ExperimentTitlesTest, LoadingAWholeExperimentRetitlesAndAPartialLoadDoesNot)
{
    const std::string other = (dir / "other.exp").string();
    ASSERT_EQ(WriteExperimentFile(M(), other, kExperimentVersion), 1);  // titles now "other"
    // The save left name and title at "other"; without resetting both, the checks below would pass
    // even if no load retitled anything.
    M().SetExperimentName((dir / "first.exp").c_str());
    SetPlotTitle(named, "first");
    // The last argument selects what is loaded: 2 a part, 0 below the whole experiment.
    ASSERT_EQ(LoadExperimentFile(M(), other, 2), 1);
    EXPECT_EQ(Title(named), "first");
    ASSERT_EQ(LoadExperimentFile(M(), other, 0), 1);
    EXPECT_EQ(Title(named), "other");
    EXPECT_EQ(Title(own), "Pressures");
}

}  // namespace
