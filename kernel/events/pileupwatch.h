#pragma once
// The watch on a crossing event whose firings pile up at one instant (a
// bouncing ball whose bounces shrink towards a point in time): each firing
// turns the signal back, and each comes sooner after the one before by a
// steady share. Once a step after a firing ends with the signal gone on past
// 0 although the next firing was due within that step, the steps no longer
// resolve the firings: the run must end there instead of going on beyond the
// crossing as if none had come (the ball through the ground).

namespace kernel {

class PileUpWatch {
public:
    // Each interval between firings at most this share of the one before
    // counts as shrinking (rounding keeps steady firings well above it).
    static constexpr double kShrink = 0.99;
    // Shrinking intervals in a row, each after a firing that turned the
    // signal back, before a signal that goes on is taken for a pile-up.
    static constexpr int kShrinkingFirings = 3;

    // The event fired at time t.
    void Fired(double t)
    {
        if (hasFiring) {
            const double interval = t - lastFiring;
            const bool shrinks = turnedBack && lastInterval > 0.0 && interval > 0.0 && interval <= kShrink * lastInterval;
            shrinking = shrinks ? shrinking + 1 : 0;
            if (shrinks) ratio = interval / lastInterval;
            lastInterval = interval;
        }
        lastFiring = t;
        hasFiring = true;
        awaitingStep = true;
    }

    // The end at time t of the first step after a firing (later steps are
    // ignored): whether the signal is back on the side it crossed from. True
    // when the firings pile up faster than the steps resolve them.
    bool StepEnded(double t, bool back)
    {
        if (!awaitingStep) return false;
        awaitingStep = false;
        turnedBack = back;
        if (back) return false;
        const bool unresolved = shrinking >= kShrinkingFirings && t - lastFiring >= ratio * lastInterval;
        shrinking = 0;
        return unresolved;
    }

    // Where the firings would pile up: the sum of the shrinking intervals.
    double PileUpTime() const { return lastFiring + lastInterval * ratio / (1.0 - ratio); }
    double Ratio() const { return ratio; }

    void Reset() { *this = PileUpWatch(); }

private:
    bool hasFiring = false;
    bool awaitingStep = false;
    bool turnedBack = false;
    double lastFiring = 0.0;
    double lastInterval = 0.0;
    double ratio = 0.0;
    int shrinking = 0;
};

}  // namespace kernel
