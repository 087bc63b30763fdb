// Model: the two replays of the newest recorded run (model thread) and the
// real-time replay's command.

#include <atomic>
#include <mutex>

#include "platform/timers.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/animationplaybackdialog.h"
#include "simulator/model/model.h"
#include "simulator/model/playbackclock.h"
#include "simulator/model/replayloop.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/samplearray.h"

namespace {

// The newest run is run 0 of every recorded variable.
constexpr int kNewestRun = 0;

// The model thread's hooks: its lock, its run state, its plots. With rest,
// a round trip through the lock that has nothing new to draw sleeps a
// millisecond instead of spinning. A 3-D plot resized during the replay
// waits for the next sample, as during a run.
ReplayHooks ModelHooks(Model& model, platform::SingleLock& lock, const std::atomic<int>& runState,
                       const BoundObject<PlotManager>& plots, bool rest)
{
    ReplayHooks hooks;
    hooks.relock = [&lock, rest](bool idle) {
        lock.Unlock();
        if (rest && idle) platform::Sleep(1);
        return lock.Lock(kCommandLockWaitMs);
    };
    hooks.stopRequested = [&runState] { return runState == RunStopRequested; };
    hooks.show = [&plots](int sample) {
        return plots.Call(0, [sample](PlotManager& m) { return m.ReplayPoint(kNewestRun, sample); }) != 0;
    };
    hooks.afterSample = [&model] { model.ApplyPendingD3DPlotBounds(); };
    return hooks;
}

// Takes the lock for a round of a replay: false when it is not obtained
// (completion is reported unless a run goes on) or a run goes on.
template <typename Complete>
bool BeginRound(platform::SingleLock& lock, const std::atomic<int>& runState, Complete complete)
{
    if (!lock.Lock(kCommandLockWaitMs)) {
        if (runState != RunRunning) complete();
        return false;
    }
    if (runState == RunRunning) {
        lock.Unlock();
        return false;
    }
    return true;
}

}  // namespace

bool Model::ReplayRealTimeSimulation(CompletionCallback callback, platform::HWND window, unsigned message)
{
    ShowAnimationPlaybackDialog(*this);
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!StartPrologue(lock, true) || !AcceptRunCommand(lock, callback, window, message, -1, false)) return false;
    return PostRunCommand(RealTimeReplayMessage);
}

void Model::ReportReplayCompletion()
{
    ReportCompletion(0);
    const std::lock_guard<std::mutex> guard(targetMutex);
    if (!completionCallback && !runUnderWay.load()) {
        notifyWindow = 0;
        notifyMessage = 0;
    }
}

void Model::OnReplay()
{
    const ReplayHooks hooks = ModelHooks(*this, lock_, runState, boundPlotManager, false);
    for (;;) {
        const int loop = loop3DReplay;
        if (!BeginRound(lock_, runState, [this] { ReportReplayCompletion(); })) return;
        // A stop asked between two rounds of a looped replay ends it.
        if (stopBeforeBegin.exchange(false)) {
            ReportReplayCompletion();
            lock_.Unlock();
            return;
        }
        const int saved = runState;
        runState = RunRunning;
        int shown = 0;
        const ReplayEnd end = PlayAllSamples(hooks, shown);
        // The state is given back before the caller hears of the end.
        if (end == ReplayEnd::LockLost) {
            runState = saved;
            ReportReplayCompletion();
            return;
        }
        // A round that showed nothing would repeat for ever.
        const bool again = loop && end == ReplayEnd::Completed && shown > 0;
        runState = saved;
        if (!again) ReportReplayCompletion();
        lock_.Unlock();
        if (!again) return;
    }
}

void Model::OnRealTimeReplay()
{
    if (!playbackClock) playbackClock = std::make_unique<AnimationPlaybackClock>();
    AnimationPlaybackClock& clock = *playbackClock;
    const ReplayHooks hooks = ModelHooks(*this, lock_, runState, boundPlotManager, true);
    for (;;) {
        const int loop = loop3DReplay;
        if (!BeginRound(lock_, runState, [this] { ReportReplayCompletion(); })) return;
        // A stop asked between two rounds of a looped replay ends it.
        if (stopBeforeBegin.exchange(false)) {
            clock.Pause();
            ReportReplayCompletion();
            lock_.Unlock();
            return;
        }
        const SampleArray* run = GetRecordedRun(timeName);
        if (!run || run->GetSize() == 0) {
            ReportReplayCompletion();
            lock_.Unlock();
            return;
        }
        const int saved = runState;
        runState = RunRunning;
        double scale = 1.0;
        int row = 0, col = 0;
        if (Variable* time = FindVariable(timeName, row, col, 1))
            if (time->GetFactor() != 0.0) scale = 1.0 / time->GetFactor();
        clock.SetTimeVector(run->GetData(), run->GetSize());
        clock.SetTimeScale(scale);
        // A replay that ended at the far end of its direction starts over.
        if (clock.GetSpeed() < 0.0 ? clock.GetPosition() <= 0.0 : clock.GetPosition() >= 1.0)
            clock.SetPosition(clock.GetSpeed() < 0.0 ? 1.0 : 0.0);
        clock.Play();
        int shown = 0;
        const ReplayEnd end = PlayInRealTime(clock, hooks, shown);
        // The state is given back before the caller hears of the end.
        if (end == ReplayEnd::LockLost) {
            runState = saved;
            ReportReplayCompletion();
            return;
        }
        const bool again = loop && end == ReplayEnd::Completed && shown > 0;
        runState = saved;
        if (!again) {
            clock.Pause();
            ReportReplayCompletion();
        }
        if (again) clock.SetPosition(clock.GetSpeed() < 0.0 ? 1.0 : 0.0);
        lock_.Unlock();
        if (!again) return;
    }
}
