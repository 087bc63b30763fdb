// The model's recorders and its bound objects: every output point reaches
// the recorders after the plot manager's recording, in order; run ends are
// told; a recorder that throws is logged and the others go on; a cleared
// plot manager or simulator is let go of by the model bound to it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotmanager.h"
#include "simulatortest.h"

namespace {

// Keeps the value of one cell per output point, and what the plot manager
// had recorded of it by then.
class CellRecorder : public RunRecorder {
public:
    CellRecorder(const double* cell, const VariableData* recorded) : cell_(cell), recorded_(recorded) {}
    void RecordPoint() override
    {
        values.push_back(*cell_);
        const SampleArray* run = recorded_ ? recorded_->GetRun(0) : nullptr;
        recordedBefore.push_back(run ? run->GetSize() : -1);
    }
    void EndRun() override { ++ends; }

    std::vector<double> values;
    std::vector<int> recordedBefore;
    int ends = 0;

private:
    const double* cell_;
    const VariableData* recorded_;
};

class ThrowingRecorder : public RunRecorder {
public:
    void RecordPoint() override
    {
        ++calls;
        throw std::runtime_error("recorder out of order");
    }
    int calls = 0;
};

class RunRecorderTest : public simtest::EulerModelTest {
protected:
    // x' = -x, x(0) = 1 by Euler's method with step 0.01 from 0 to 1,
    // recorded as "x".
    void SetUp() override
    {
        EulerModelTest::SetUp();
        ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
        double* x0 = AddVariable(model, "x0", 'I', 0, nullptr, 0, nullptr, nullptr);
        ASSERT_NE(x0, nullptr);
        *x0 = 1.0;
        AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
        AddVariable(model, "dx", 'R', 0, GetIndepRates(sim), 0, nullptr, nullptr);
        AddDynamicInstruction(sim, "inv", GetIndepRates(sim), GetIndepStates(sim), nullptr);
        x = PlotManagerAcquireVariableData(M()->GetPlotManager(), "x", GetMemorySpace(model, "x"));
        ASSERT_NE(x, nullptr);
    }
    Model* M() { return ModelFromIndex(model); }
    bool WaitFor(const std::function<bool()>& done)
    {
        return simtest::WaitFor(done);
    }
    // Runs to the finish time and waits until the run has ended.
    void RunToEnd()
    {
        const int before = completions;
        StartSimulation(model, &CountCompletion);
        ASSERT_TRUE(WaitFor([&] { return completions.load() > before; }));
        // Completion is reported inside the run's end; the lock is released
        // only after it.
        platform::SingleLock lock(GlobalSimulationMutex(), true);
    }
    static void CountCompletion() { ++completions; }
    static inline std::atomic<int> completions{0};

    VariableData* x = nullptr;
};

TEST_F(RunRecorderTest, AnAddedRecorderGetsEveryOutputPointAfterThePlotManager)
{
    CellRecorder recorder(GetIndepStates(sim), x);
    ASSERT_EQ(M()->AddRecorder(&recorder), 1);
    RunToEnd();
    const SampleArray& run = *x->GetRun(0);
    ASSERT_EQ(static_cast<int>(recorder.values.size()), run.GetSize());
    ASSERT_GE(run.GetSize(), 101);
    for (int n = 0; n < run.GetSize(); ++n) {
        // Bit for bit the value the plot manager recorded, and recorded after it.
        const double recorded = run[n];
        EXPECT_EQ(std::memcmp(&recorder.values[n], &recorded, sizeof(double)), 0) << n;
        EXPECT_EQ(recorder.recordedBefore[n], n + 1) << n;
        if (n <= 100) {
            EXPECT_NEAR(recorder.values[n], std::pow(0.99, n), 1e-12) << n;
        }
    }
    EXPECT_EQ(recorder.ends, 1);
    ASSERT_EQ(M()->RemoveRecorder(&recorder), 1);
}

TEST_F(RunRecorderTest, ARemovedRecorderGetsNothingMore)
{
    CellRecorder recorder(GetIndepStates(sim), x);
    ASSERT_EQ(M()->AddRecorder(&recorder), 1);
    RunToEnd();
    ASSERT_EQ(M()->RemoveRecorder(&recorder), 1);
    EXPECT_EQ(M()->RemoveRecorder(&recorder), 0);
    const std::size_t before = recorder.values.size();
    RunToEnd();
    EXPECT_EQ(x->GetRunCount(), 2);
    EXPECT_EQ(recorder.values.size(), before);
    EXPECT_EQ(recorder.ends, 1);
}

TEST_F(RunRecorderTest, RefusesNullAndUnknownRecorders)
{
    CellRecorder never(GetIndepStates(sim), x);
    EXPECT_EQ(M()->AddRecorder(nullptr), 0);
    EXPECT_EQ(M()->RemoveRecorder(nullptr), 0);
    EXPECT_EQ(M()->RemoveRecorder(&never), 0);
}

TEST_F(RunRecorderTest, ARecorderThatThrowsIsLoggedAndTheOthersStillRecord)
{
    ThrowingRecorder broken;
    CellRecorder recorder(GetIndepStates(sim), x);
    ASSERT_EQ(M()->AddRecorder(&broken), 1);
    ASSERT_EQ(M()->AddRecorder(&recorder), 1);
    RunToEnd();
    const int points = x->GetRun(0)->GetSize();
    EXPECT_GE(points, 101);
    EXPECT_EQ(broken.calls, points);
    EXPECT_EQ(static_cast<int>(recorder.values.size()), points);
    EXPECT_EQ(recorder.ends, 1);
    M()->RemoveRecorder(&broken);
    M()->RemoveRecorder(&recorder);
}

TEST_F(RunRecorderTest, AClearedPlotManagerIsLetGoOfAndRunsGoOnWithoutIt)
{
    const int plots = M()->GetPlotManager();
    ASSERT_NE(M()->GetBoundPlotManager(), nullptr);
    CellRecorder recorder(GetIndepStates(sim), nullptr);
    ASSERT_EQ(M()->AddRecorder(&recorder), 1);
    x = nullptr;
    ClearPlotManager(plots);
    EXPECT_EQ(M()->GetBoundPlotManager(), nullptr);
    EXPECT_EQ(M()->GetPlotManager(), plots);  // the handle stays, as a stale one
    RunToEnd();
    EXPECT_GE(recorder.values.size(), 101u);
    EXPECT_EQ(recorder.ends, 1);
    M()->RemoveRecorder(&recorder);
}

TEST_F(RunRecorderTest, AClearedSimulatorIsLetGoOf)
{
    ASSERT_NE(M()->GetBoundSimulator(), nullptr);
    ClearSimulator(sim);
    EXPECT_EQ(M()->GetBoundSimulator(), nullptr);
    EXPECT_EQ(M()->GetSimulator(), -1);
    // Nothing left to run: the command finishes without touching anything.
    EXPECT_EQ(M()->IsSimulatorInitialized(), 0);
    EXPECT_EQ(M()->GetInWarpMode(), 0);
}

TEST_F(RunRecorderTest, RebindingResolvesTheNewHandles)
{
    const int other = CreateSimulator();
    const int plots = CreatePlotManager();
    // The plot manager made with the model has no other owner (no caller
    // was given its handle): rebinding the model clears it.
    const int made = M()->GetPlotManager();
    ASSERT_NE(PlotManagerFromIndex(made), nullptr);
    ASSERT_EQ(SetSimulatorAndPlotManager(model, other, plots), 1);
    EXPECT_EQ(PlotManagerFromIndex(made), nullptr);
    EXPECT_EQ(M()->GetBoundSimulator(), SimulatorFromIndex(other));
    EXPECT_EQ(M()->GetBoundPlotManager(), PlotManagerFromIndex(plots));
    // A plot manager of the caller's stays the caller's.
    ASSERT_EQ(SetSimulatorAndPlotManager(model, other, CreatePlotManager()), 1);
    EXPECT_NE(PlotManagerFromIndex(plots), nullptr);
    ClearPlotManager(M()->GetPlotManager());
    // The old plot manager is no longer the model's: clearing it changes nothing.
    ASSERT_EQ(SetSimulatorAndPlotManager(model, -1, -1), 0);
    EXPECT_EQ(M()->GetBoundSimulator(), nullptr);
    EXPECT_EQ(M()->GetBoundPlotManager(), nullptr);
    ClearPlotManager(plots);
}

}  // namespace
