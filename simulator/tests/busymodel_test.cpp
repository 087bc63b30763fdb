// What the Model's interactive members do while a run holds it: the
// question about a changed experiment is not asked and the change stays to
// be saved, and the windows about the model (3-D window, plot properties,
// playback) are refused with the "still running" line; a save that does
// not happen keeps the change too.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "platform/testhosts.h"
#include "platform/ui/scriptedui.h"
#include "simulator/app/messagelog.h"
#include "simulator/dialogs/animationplaybackdialog.h"
#include "simulator/dialogs/d3dplotdialog.h"
#include "simulator/experiment/experimentexports.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotpropertiessheet.h"
#include "simulator/plots/plottables.h"
#include "simulator/scene3d/d3dplotexports.h"
#include "simulator/scene3d/modeld3dexports.h"
#include "simulatortest.h"

namespace {

using simtest::WaitFor;

constexpr const char* kStillRunning = "Error: Simulation Still running: Stop simulation first.";
constexpr const char* kQuestion = "The current experiment has changed.\r\nDo you wish to save the experiment?";

class BusyModelTest : public simtest::EulerModelTest {
protected:
    Model& M() { return *ModelFromIndex(model); }
    // x' = -x for a long time, so that the run is still going.
    void StartLongRun()
    {
        InitializeSimulatorTime(sim, 0.0, 1e6);
        ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
        *AddVariable(model, "x0", 'I', 0, nullptr, 0, nullptr, nullptr) = 1.0;
        AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
        AddVariable(model, "dx", 'R', 0, GetIndepRates(sim), 0, nullptr, nullptr);
        AddDynamicInstruction(sim, "inv", GetIndepRates(sim), GetIndepStates(sim), nullptr);
        StartSimulation(model, nullptr);
        ASSERT_TRUE(WaitFor([&] { return M().GetRunState() == RunRunning; }));
    }
    void StopRun()
    {
        EXPECT_EQ(StopSimulation(model), 1);
        // Until the run command has ended, not only until the stop is asked:
        // a stopping run is still busy for other threads.
        ASSERT_TRUE(WaitFor([&] { return !M().IsRunUnderWay(); }));
    }
};

TEST_F(BusyModelTest, ChangedExperimentIsNotAskedAboutDuringARunAndStaysChanged)
{
    platform::RecordingMessageHost boxes;
    ASSERT_NO_FATAL_FAILURE(StartLongRun());
    M().SetExperimentChanged(1);
    boxes.ScriptAnswer(platform::IDYES);
    EXPECT_EQ(CheckForExperimentSave(model), 0);
    EXPECT_TRUE(boxes.Messages().empty());
    EXPECT_EQ(M().GetExperimentChanged(), 1);
    // Loading is refused the same way, before any file is chosen.
    EXPECT_EQ(LoadExperiment(model, "never.exp"), -1);
    EXPECT_EQ(M().GetExperimentChanged(), 1);
    ASSERT_NO_FATAL_FAILURE(StopRun());
    // Afterwards the question comes; "No" forgets the change.
    boxes.Clear();
    boxes.ScriptAnswer(platform::IDNO);
    EXPECT_EQ(CheckForExperimentSave(model), 1);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Messages()[0].text, kQuestion);
    EXPECT_EQ(boxes.Messages()[0].caption, "Warning");
    EXPECT_EQ(M().GetExperimentChanged(), 0);
}

struct SaveAnswer {
    const char* name;
    int answer;
    int result;
    int changedAfter;
};

void PrintTo(const SaveAnswer& a, std::ostream* out) { *out << a.name; }

class SaveAnswers : public BusyModelTest, public ::testing::WithParamInterface<SaveAnswer> {};

// The save dialog of "Yes" is cancelled (the default chooser): nothing is
// written, so the change is kept and the caller is told.
TEST_P(SaveAnswers, KeepTheChangeUnlessItWasHandled)
{
    platform::RecordingMessageHost boxes;
    M().SetExperimentChanged(1);
    boxes.ScriptAnswer(GetParam().answer);
    EXPECT_EQ(CheckForExperimentSave(model), GetParam().result);
    EXPECT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(M().GetExperimentChanged(), GetParam().changedAfter);
}

INSTANTIATE_TEST_SUITE_P(Answers, SaveAnswers,
                         ::testing::Values(SaveAnswer{"YesButNotWritten", platform::IDYES, 0, 1},
                                           SaveAnswer{"No", platform::IDNO, 1, 0},
                                           SaveAnswer{"Cancel", platform::IDCANCEL, 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// "Yes" with a file that cannot be written: the change was not saved, so
// it stays marked (where the described behaviour clears the mark).
TEST_F(BusyModelTest, YesWithAFailedWriteKeepsTheChange)
{
    ui::ScriptedUi person;
    M().SetExperimentChanged(1);
    person.AnswerNextMessage(platform::IDYES);
    const std::filesystem::path missing = std::filesystem::temp_directory_path() / "no such folder" / "x.exp";
    person.AnswerNextFile({missing.string()});
    EXPECT_EQ(CheckForExperimentSave(model), 0);
    ASSERT_EQ(person.MessageTexts().size(), 1u);
    EXPECT_EQ(person.MessageTexts()[0], kQuestion);
    EXPECT_EQ(person.FileRequests().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(M().GetExperimentChanged(), 1);
}

TEST_F(BusyModelTest, ThreeDimensionalWindowIsRefusedDuringARun)
{
    const int plot = CreateD3DPlot(model);
    ASSERT_GE(plot, 0);
    ASSERT_NO_FATAL_FAILURE(StartLongRun());
    M().SetExperimentChanged(0);
    GetD3DPlotProperties(plot, model);
    EXPECT_EQ(simtest::LastLogLine(), kStillRunning);
    EXPECT_EQ(FindD3DPlotDialog(M()), nullptr);
    EXPECT_EQ(M().GetExperimentChanged(), 0);
    ASSERT_NO_FATAL_FAILURE(StopRun());
}

// Each refusal is logged, even right after another one (the log drops a
// line equal to the one before, hence the line between).
TEST_F(BusyModelTest, PlotPropertiesAndPlaybackAreRefusedWithTheLogLineDuringARun)
{
    Plot* plot = GetGraphPlot(M().CreateGraphPlot());
    ASSERT_NE(plot, nullptr);
    ASSERT_NO_FATAL_FAILURE(StartLongRun());
    const struct {
        const char* name;
        std::function<void()> open;
        std::function<bool()> opened;
    } commands[] = {
        {"plot properties", [&] { EXPECT_FALSE(ShowPlotProperties(plot, model)); },
         [] { return OpenPlotProperties() != nullptr; }},
        {"playback", [&] { ShowAnimationPlaybackDialog(M()); },
         [&] { return FindAnimationPlaybackDialog(M()) != nullptr; }},
    };
    for (const auto& c : commands) {
        PostLogInfo(c.name);
        c.open();
        EXPECT_EQ(simtest::LastLogLine(), kStillRunning) << c.name;
        EXPECT_FALSE(c.opened()) << c.name;
    }
    ASSERT_NO_FATAL_FAILURE(StopRun());
}

}  // namespace
