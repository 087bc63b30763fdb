#pragma once
// The loops of the two replays, apart from the model so that a test can
// drive them: the model supplies the lock, the stop request and the plots.

#include <functional>

class AnimationPlaybackClock;

struct ReplayHooks {
    // Releases the lock and takes it again (idle: nothing new was shown
    // since the last call, so the caller may rest a moment in between);
    // false when it was not obtained again.
    std::function<bool(bool idle)> relock;
    // A stop was requested (the run state asks the replay to stop).
    std::function<bool()> stopRequested;
    // Shows sample i of the newest run; false when no plot can show it.
    std::function<bool(int sample)> show;
    // After each sample (pending 3-D bounds are applied here).
    std::function<void()> afterSample;
};

enum class ReplayEnd { Completed, Stopped, LockLost };

// Shows samples 0, 1, ... as long as the plots can show them. `shown`
// counts the samples shown.
ReplayEnd PlayAllSamples(const ReplayHooks& hooks, int& shown);
// Shows the sample of the clock's index whenever it moves, while the clock
// plays; the clock is paused on a stop or a lost lock. The sample the
// clock ends on is shown too.
ReplayEnd PlayInRealTime(AnimationPlaybackClock& clock, const ReplayHooks& hooks, int& shown);
