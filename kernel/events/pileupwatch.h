#pragma once
// The watch on a crossing event whose firings come closer than the steps
// resolve (a bouncing ball at its Zeno time). A firing leaves the signal a
// hair to one side of 0; where that hair lies against the side the signal
// heads to after the firing (firingheading.h), the signal must leave it
// before it can cross again, where that heading holds over the time the
// signal takes to leave the hair. An event that fires again while its signal
// never left the hair found no crossing of its own: that firing cannot be
// told apart from the one before. The watch only tells so; the run loop's
// rule on accumulating firings (run/stepprogress.h) decides whether the run
// ends there.

namespace kernel {

class PileUpWatch {
public:
    // After a firing: the side of 0 (+1, -1) of a hair against the signal's
    // heading, or 0 when there is none to leave.
    void Watch(int hairSide) { side = hairSide; }
    // The signal's sign at an evaluation of a step's end or a probe.
    void Seen(int sign)
    {
        if (sign != side) side = 0;
    }
    // The event fires again: true when its signal never left the hair of
    // the firing before.
    bool FiresUnresolved()
    {
        const bool unresolved = side != 0;
        side = 0;
        return unresolved;
    }

    void Reset() { *this = PileUpWatch(); }

private:
    int side = 0;
};

}  // namespace kernel
