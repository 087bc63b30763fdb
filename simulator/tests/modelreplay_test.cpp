// The model's two replays through the exports: each ends with one
// completion and leaves the run state as it found it; the real-time replay
// binds the newest run's times to the playback clock, and a model without a
// recorded run completes at once.

#include <gtest/gtest.h>

#include <atomic>

#include "platform/simulationlock.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/model.h"
#include "simulator/model/playbackclock.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/scene3d/d3dplot.h"
#include "simulator/scene3d/d3dplotexports.h"
#include "simulator/scene3d/modeld3dexports.h"
#include "simulatortest.h"

namespace {

std::atomic<int> completions{0};
void Completed() { ++completions; }

using simtest::WaitFor;

class ModelReplayTest : public simtest::EulerModelTest {
protected:
    Model* M() { return ModelFromIndex(model); }
};

TEST_F(ModelReplayTest, WithoutARunBothReplaysCompleteAtOnce)
{
    completions = 0;
    ReplayRealTimeSimulation(model, &Completed);
    ASSERT_TRUE(WaitFor([] { return completions.load() == 1; }));
    ReplaySimulation(model, &Completed);
    ASSERT_TRUE(WaitFor([] { return completions.load() == 2; }));
    EXPECT_EQ(M()->GetRunState(), RunIdle);
}

TEST_F(ModelReplayTest, ReplaysOfARunCompleteAndRestoreTheRunState)
{
    ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
    *AddVariable(model, "x0", 'I', 0, nullptr, 0, nullptr, nullptr) = 1.0;
    AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
    AddVariable(model, "dx", 'R', 0, GetIndepRates(sim), 0, nullptr, nullptr);
    AddDynamicInstruction(sim, "inv", GetIndepRates(sim), GetIndepStates(sim), nullptr);
    completions = 0;
    StartSimulation(model, &Completed);
    ASSERT_TRUE(WaitFor([] { return completions.load() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return !M()->IsRunUnderWay(); }));
    const RunState before = M()->GetRunState();

    ReplaySimulation(model, &Completed);
    ASSERT_TRUE(WaitFor([] { return completions.load() == 2; }));
    ASSERT_TRUE(WaitFor([&] { return M()->GetRunState() == before; }));

    ReplayRealTimeSimulation(model, &Completed);
    ASSERT_TRUE(WaitFor([] { return completions.load() == 3; }));
    ASSERT_TRUE(WaitFor([&] { return M()->GetRunState() == before; }));
    AnimationPlaybackClock* clock = M()->GetPlaybackClock();
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->GetCount(), 101);  // the times 0, 0.01, ..., 1
    EXPECT_EQ(clock->IsPlaying(), 0);
    // A later run command finds no replay playing and starts at once.
    StartSimulation(model, &Completed);
    ASSERT_TRUE(WaitFor([] { return completions.load() == 4; }));
    EXPECT_EQ(completions.load(), 4);
}

// A plot that shows every sample until told to stop, so that a replay lasts
// as long as the test needs.
class EndlessReplayPlot : public Plot {
public:
    explicit EndlessReplayPlot(PlotManager* owner) : Plot(owner) {}
    int ReplayPoint(int, int) override
    {
        ++shown;
        return stop ? 0 : 1;
    }
    void DrawLastPoints(int, draw::DeviceContext&) override {}
    void DrawNewPoints(draw::DeviceContext&) override {}
    static inline std::atomic<int> shown{0};
    static inline std::atomic<bool> stop{false};
};

TEST_F(ModelReplayTest, ThreeDimensionalBoundsSetDuringAReplayComeWithItsNextSample)
{
    const int plot = CreateD3DPlot(model);
    D3DPlot* p = D3DPlotFromIndex(plot);
    ASSERT_NE(p, nullptr);
    D3DPlotSetBounds(model, plot, 0, 0, 20, 20);
    PlotManager* manager = PlotManagerFromIndex(M()->GetPlotManager());
    ASSERT_NE(manager, nullptr);
    EndlessReplayPlot::shown = 0;
    EndlessReplayPlot::stop = false;
    manager->AddPlot(new EndlessReplayPlot(manager));

    completions = 0;
    ReplaySimulation(model, &Completed);
    ASSERT_TRUE(WaitFor([] { return EndlessReplayPlot::shown.load() > 0; }));
    {
        platform::SingleLock lock(GlobalSimulationMutex());
        ASSERT_TRUE(lock.Lock(5000));
        ASSERT_EQ(M()->GetRunState(), RunRunning);
        M()->D3DPlotSetBounds(plot, 0, 0, 40, 30);
        EXPECT_EQ(p->GetRect().right, 20);
    }
    // The model thread writes the rectangle under the simulation lock.
    auto rect = [&] {
        platform::SingleLock lock(GlobalSimulationMutex(), true);
        return p->GetRect();
    };
    EXPECT_TRUE(WaitFor([&] { return rect().right == 40; }));
    EXPECT_EQ(rect().bottom, 30);
    EndlessReplayPlot::stop = true;
    ASSERT_TRUE(WaitFor([] { return completions.load() == 1; }));
    EXPECT_TRUE(WaitFor([&] { return M()->GetRunState() == RunIdle; }));
}

}  // namespace
