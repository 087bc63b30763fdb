#include "simulator/model/replayloop.h"

#include "simulator/model/playbackclock.h"

ReplayEnd PlayAllSamples(const ReplayHooks& hooks, int& shown)
{
    shown = 0;
    for (int i = 0; hooks.show(i); ++i) {
        ++shown;
        if (!hooks.relock(false)) return ReplayEnd::LockLost;
        if (hooks.stopRequested()) return ReplayEnd::Stopped;
        if (hooks.afterSample) hooks.afterSample();
    }
    return ReplayEnd::Completed;
}

ReplayEnd PlayInRealTime(AnimationPlaybackClock& clock, const ReplayHooks& hooks, int& shown)
{
    shown = 0;
    int index = clock.AdvanceIndex();
    int previous = index - 1;
    bool more = true;
    while (clock.IsPlaying() && more) {
        if (!hooks.relock(index == previous)) {
            clock.Pause();
            return ReplayEnd::LockLost;
        }
        if (hooks.stopRequested()) {
            clock.Pause();
            return ReplayEnd::Stopped;
        }
        if (index != previous) {
            more = hooks.show(index);
            if (more) ++shown;
            previous = index;
        }
        index = clock.AdvanceIndex();
        if (hooks.afterSample) hooks.afterSample();
    }
    // The clock stops on the last sample of its direction; that sample is
    // shown as well, so the replay ends on the run's end state.
    if (more && index != previous && hooks.show(index)) ++shown;
    return ReplayEnd::Completed;
}
