// The model's modeless editors and notices: clearing runs refreshes the
// visible editors, taking over the states
// and loading an experiment close them, a load tells the values-changed
// window, and a change of settings resets a finished run unless the model
// keeps it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/threads.h"
#include "platform/ui/driver.h"
#include "platform/ui/scriptedui.h"
#include "platform/windows.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/experiment/experimentsession.h"
#include "simulator/model/model.h"
#include "simulator/model/modeleditor.h"
#include "simulator/model/tables.h"
#include "simulatortest.h"

namespace {

// Tests what a Model does with its editors, its values-changed window and its run state when runs
// are cleared, states are taken over, experiments are loaded or settings change. FakeEditor stands
// in for a real editor and counts what happens to it in an EditorLog of the fixture, which can
// still be read once the model has dropped the editor. Runs start with Completed as their
// callback, and RunToTheEnd waits for this counter and then for the finished state. Declare has to
// come before a run, and the point at which editors are installed decides which refreshes are
// counted.
std::atomic<int> completions{0};
void Completed() { ++completions; }

using simtest::WaitFor;

// What happened to one editor.
struct EditorLog {
    // A call of RefreshValues and a RefreshValuesMessage reaching the window are counted apart, so
    // a test can tell which way a refresh came.
    int directRefreshes = 0;
    int messageRefreshes = 0;
    int closes = 0;
};

class FakeEditor : public ModelEditor {
public:
    FakeEditor(EditorLog& log, bool visible) : log_(log)
    {
        platform::WindowDesc desc;
        desc.className = "FakeEditor";
        // Capturing the reference parameter binds to the EditorLog itself, so the procedure stays
        // valid after the constructor returns, for as long as the log lives.
        desc.proc = [&log](platform::Message& m) -> platform::LRESULT {
            if (m.message == RefreshValuesMessage) ++log.messageRefreshes;
            return 0;
        };
        window_ = platform::CreateWindow(desc);
        platform::ShowWindow(window_, visible);
    }
    ~FakeEditor() override
    {
        // Close may have destroyed the window already; the check prevents a second DestroyWindow
        // on the same handle.
        if (platform::IsWindow(window_)) platform::DestroyWindow(window_);
    }
    platform::HWND GetWindow() const override { return window_; }
    void RefreshValues() override { ++log_.directRefreshes; }
    // Only the window goes here. The object stays with its owner and keeps the old handle, which
    // the destructor tests before using it.
    void Close() override
    {
        ++log_.closes;
        platform::DestroyWindow(window_);
    }

private:
    EditorLog& log_;
    platform::HWND window_ = 0;
};

class ModelWindowsTest : public simtest::EulerModelTest {
protected:
    Model& M() { return *ModelFromIndex(model); }
    // dx/dt = 1 from x0 = 1, recorded.
    void Declare()
    {
        ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
        *AddVariable(model, "x0", 'I', 0, nullptr, 0, nullptr, nullptr) = 1.0;
        // x and dx are bound to the simulator's own state and rate storage, so the allocation
        // above must come first.
        AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
        AddVariable(model, "dx", 'R', 0, GetIndepRates(sim), 0, nullptr, nullptr);
        AddDynamicInstruction(sim, "inv", GetIndepRates(sim), GetIndepStates(sim), nullptr);
    }
    void RunToTheEnd()
    {
        // The counter runs on through all tests of the process, so the wait is for one more than
        // now: a second run waits for 2, not for 1.
        const int before = completions.load();
        StartSimulation(model, &Completed);
        ASSERT_TRUE(WaitFor([&] { return completions.load() == before + 1; }));
        // The callback alone isn't taken as the end, since the tests go on to look at the run
        // state.
        ASSERT_TRUE(WaitFor([&] { return M().GetRunState() == RunFinished; }));
    }
    void InstallEditors(bool visible)
    {
        M().SetParameterEditor(std::make_unique<FakeEditor>(parameters, visible));
        M().SetVariableWindow(std::make_unique<FakeEditor>(variables, visible));
    }
    EditorLog parameters, variables, second;
};

// viaMessage is handed to RefreshEditors; direct and messages are the counts expected of each
// editor. VisibleByMessage, for example, expects 0 direct refreshes and 1 by message.
struct RefreshCase {
    const char* name;
    bool visible;
    int viaMessage;
    int direct, messages;
};

class RefreshEditorsTest : public ModelWindowsTest, public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(RefreshEditorsTest, OnlyVisibleEditorsAreRefreshedTheWayAsked)
{
    const RefreshCase& c = GetParam();
    InstallEditors(c.visible);
    M().RefreshEditors(c.viaMessage);
    for (const EditorLog* log : {&parameters, &variables}) {
        EXPECT_EQ(log->directRefreshes, c.direct);
        // No queue is emptied in this test, so the message must have reached the window procedure
        // by the time RefreshEditors returns.
        EXPECT_EQ(log->messageRefreshes, c.messages);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefreshEditorsTest,
                         ::testing::Values(RefreshCase{"VisibleDirect", true, 0, 1, 0},
                                           RefreshCase{"VisibleByMessage", true, 1, 0, 1},
                                           RefreshCase{"HiddenDirect", false, 0, 0, 0},
                                           RefreshCase{"HiddenByMessage", false, 1, 0, 0}),
                         [](const ::testing::TestParamInfo<RefreshCase>& info) { return info.param.name; });

TEST_F(ModelWindowsTest, ClearingRunsRefreshesTheEditorsAndRemovesTheRuns)
{
    Declare();
    RunToTheEnd();
    RunToTheEnd();
    // Installed after the runs, so that the counts below start at 0 and come from the clearing
    // alone.
    InstallEditors(true);
    M().ClearLastRun();
    EXPECT_EQ(parameters.directRefreshes, 1);
    EXPECT_EQ(variables.directRefreshes, 1);
    EXPECT_NE(M().GetRecordedRun("time"), nullptr);  // the first run is left
    // The state goes back to idle although a recorded run remains.
    EXPECT_EQ(M().GetRunState(), RunIdle);
    M().ClearAllRuns();
    EXPECT_EQ(parameters.directRefreshes, 2);
    EXPECT_EQ(M().GetRecordedRun("time"), nullptr);
}

TEST_F(ModelWindowsTest, RunEndsRefreshTheEditorsUnlessTheRunAwaitsItsExplicitEnd)
{
    Declare();
    // Installed before the run here, because the refreshes at its end are what is counted.
    InstallEditors(true);
    RunToTheEnd();  // the run waits for its explicit end: values may still change
    EXPECT_EQ(parameters.directRefreshes, 0);
    M().ExplicitEndSimulation();
    EXPECT_EQ(parameters.directRefreshes, 1);
    EXPECT_EQ(variables.directRefreshes, 1);
    // With explicitEnd at 0 the end of the run itself brings the refresh: the counts go from 1 to
    // 2 without a call of ExplicitEndSimulation.
    M().explicitEnd = 0;
    RunToTheEnd();
    EXPECT_EQ(parameters.directRefreshes, 2);
    EXPECT_EQ(variables.directRefreshes, 2);
}

TEST_F(ModelWindowsTest, TakingOverTheStatesClosesTheEditors)
{
    Declare();
    RunToTheEnd();
    InstallEditors(true);
    M().CopyStatesToInitials();
    // The logs belong to the fixture, so they can be read although the model no longer has the
    // editors.
    EXPECT_EQ(parameters.closes, 1);
    EXPECT_EQ(variables.closes, 1);
    EXPECT_EQ(M().GetParameterEditor(), nullptr);
    EXPECT_EQ(M().GetVariableWindow(), nullptr);
}

TEST_F(ModelWindowsTest, ANewEditorReplacesAndClosesTheOldOne)
{
    M().SetParameterEditor(std::make_unique<FakeEditor>(parameters, true));
    M().SetParameterEditor(std::make_unique<FakeEditor>(second, true));
    EXPECT_EQ(parameters.closes, 1);
    // The replacement must stay open; only the editor it displaces is closed.
    EXPECT_EQ(second.closes, 0);
}

// Messages of the window waiting in this thread's queue.
int QueuedMessages(platform::HWND window, unsigned message)
{
    int n = 0;
    platform::Message m;
    // Passing true removes each message, so a call empties the whole queue, other windows'
    // messages included, and the next call counts only what came after it.
    while (platform::PeekMessage(m, true))
        if (m.window == window && m.message == message) ++n;
    return n;
}

TEST_F(ModelWindowsTest, LoadingAnExperimentClosesTheEditorsAndTellsTheValuesChangedWindow)
{
    Declare();
    // The process id keeps test processes running at the same time from sharing a file.
    const std::string file = ::testing::TempDir() + "modelwindows_" + std::to_string(::getpid()) + ".exp";
    ASSERT_EQ(ModelWriteExperiment(M(), file, 3.3), 1);
    platform::WindowDesc desc;
    desc.className = "Front";
    desc.proc = [](platform::Message&) -> platform::LRESULT { return 0; };
    const platform::HWND front = platform::CreateWindow(desc);
    // Called only to empty the queue; the count is not used.
    QueuedMessages(front, ModelValuesChangedMessage);
    M().SetValuesChangedWindow(front);
    InstallEditors(true);
    M().SetExperimentChanged(0);

    EXPECT_EQ(ModelLoadExperiment(M(), file), 1);
    EXPECT_EQ(parameters.closes, 1);
    EXPECT_EQ(variables.closes, 1);
    // One load gives exactly one message, however many editors it closed.
    EXPECT_EQ(QueuedMessages(front, ModelValuesChangedMessage), 1);

    // A window that has gone gets nothing, and nothing fails.
    platform::DestroyWindow(front);
    // The model was not told that the window is gone and still has its handle set from above.
    EXPECT_EQ(ModelLoadExperiment(M(), file), 1);
    EXPECT_EQ(QueuedMessages(front, ModelValuesChangedMessage), 0);
    std::remove(file.c_str());
}

TEST_F(ModelWindowsTest, ConfirmedRunPropertiesMarkTheExperimentChanged)
{
    Declare();
    RunToTheEnd();
    M().SetExperimentChanged(0);
    ui::ScriptedUi person;
    M().SimSpecsDialog();  // nobody at the sheet: cancelled
    // The recorded caption proves that the dialog was really opened, so the unchanged state below
    // comes from cancelling it.
    EXPECT_EQ(person.UnansweredCaptions(), std::vector<std::string>{"Run Properties"});
    EXPECT_EQ(M().GetExperimentChanged(), 0);
    EXPECT_EQ(M().GetRunState(), RunFinished);
    // The answer has to be registered before the dialog opens. It presses OK without editing a
    // field, and that alone marks the experiment changed and resets the run.
    person.OnModal("Run Properties", [](ui::DialogDriver& d) { d.Click(ui::IDOK); });
    M().SimSpecsDialog();
    EXPECT_EQ(M().GetExperimentChanged(), 1);
    EXPECT_EQ(M().GetRunState(), RunIdle);
}

TEST_F(ModelWindowsTest, LoadingAnExperimentForgetsTheFinishedRunAndTheClosed3DPlot)
{
    Declare();
    const std::string file = ::testing::TempDir() + "modelwindows_forget_" + std::to_string(::getpid()) + ".exp";
    ASSERT_EQ(ModelWriteExperiment(M(), file, 3.3), 1);
    // Loading only the breakpoints must forget as much as a full load. Each pass makes its own run
    // and plot, as the load of the pass before has dropped them.
    for (const bool breakpointsOnly : {false, true}) {
        RunToTheEnd();
        const int plot = M().CreateD3DPlot();
        ASSERT_GE(plot, 0);
        M().ClearD3DPlot(plot);
        // These checks make sure there are plot settings and a finished run to forget; otherwise
        // the expectations after the load would prove nothing.
        ASSERT_FALSE(M().GetLastD3DPlotSettings().empty());
        ASSERT_EQ(M().GetRunState(), RunFinished);
        if (breakpointsOnly)
            EXPECT_EQ(LoadExperimentFile(M(), file, ExperimentBreakPoints), 1);
        else
            EXPECT_EQ(ModelLoadExperiment(M(), file), 1);
        // No run of the old experiment to continue, no old 3D plot to offer.
        EXPECT_EQ(M().GetRunState(), RunIdle) << breakpointsOnly;
        EXPECT_TRUE(M().GetLastD3DPlotSettings().empty()) << breakpointsOnly;
    }
    std::remove(file.c_str());
}

// keepRunState goes into the model's keepRunStateOnChange, and after is the run state expected
// once the change is marked.
struct ChangeCase {
    const char* name;
    int keepRunState;
    RunState after;
};

class MarkChangedTest : public ModelWindowsTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(MarkChangedTest, AFinishedRunIsResetUnlessTheModelKeepsIt)
{
    Declare();
    RunToTheEnd();
    // Cleared first, so that the 1 found below can only come from MarkExperimentChanged.
    M().SetExperimentChanged(0);
    M().keepRunStateOnChange = GetParam().keepRunState;
    M().MarkExperimentChanged();
    // The change is marked in both cases; only the fate of the finished run differs.
    EXPECT_EQ(M().GetExperimentChanged(), 1);
    EXPECT_EQ(M().GetRunState(), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkChangedTest,
                         ::testing::Values(ChangeCase{"Reset", 0, RunIdle}, ChangeCase{"Kept", 1, RunFinished}),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

}  // namespace
