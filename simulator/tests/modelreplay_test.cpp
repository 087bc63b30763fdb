// The model's two replays through the exports: each ends with one
// completion and leaves the run state as it found it; the real-time replay
// binds the newest run's times to the playback clock, and a model without a
// recorded run completes at once.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "simulator/model/model.h"
#include "simulator/model/playbackclock.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotexports.h"
#include "simulatortest.h"

namespace {

std::atomic<int> completions{0};
void Completed() { ++completions; }

bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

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
    ASSERT_TRUE(WaitFor([&] { return M()->GetRunState() != RunRunning; }));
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

}  // namespace
