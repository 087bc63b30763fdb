#pragma once

#include <limits>
// Event instructions: zero crossings ("rst", "evt", "ev1", "ev2", "ev3" and
// the triggers), time events ("timeEvent", "timeTrigger"), frequency events
// ("frequencyEvent", "frequencyTrigger") and integration resets ("resint").
//
// They only detect: a detected event raises the Simulator's event flag, the
// Simulator locates it (eventlocation.cpp) and fires it through the virtual
// operations below, which produce a one-step pulse of 1.0 on p.

#include "kernel/events/pileupwatch.h"
#include "kernel/instruction.h"
#include "mycarray.h"

// A record the crossing location may keep for an event.
struct EventLocationRecord {
    double time = 0.0;
    double value = 0.0;
};

class rstInstruction : public Instruction {
public:
    int kind;  // 0 downward, 1 upward, 2 either direction
    MyCArray<EventLocationRecord*> locationRecords;  // owned
    int fired = 0;
    int triggerFlag;
    double savedPreviousValue = 0.0;
    Simulator* simulator;
    double previousValue = 0.0;
    double previousTime;
    // Workspace of the Simulator's crossing location.
    double firstEstimate = 0.0;
    double lowerValue = 0.0;
    double probeValue = 0.0;
    double upperValue = 0.0;
    double estimatedTime = 0.0;
    double leftSlope = 0.0;
    double rightSlope = 0.0;
    double centralSlope = 0.0;
    int stepStamp = 0;
    int savedPending = 0;
    double detectionTime = 0.0;
    int pending = 0;
    int fireRequested = 0;
    double currentValue = 0.0;
    // 1 when previousValue holds a remembered value. A value of exactly 0.0
    // is a real value (sign +1), so that a signal resting at 0 and then going
    // negative still crosses downward.
    int hasPreviousValue = 0;
    int savedHasPreviousValue = 0;
    // The input at detectionTime.
    double detectionValue = 0.0;
    // 1 from the firing to the next step: the signal where the firing found
    // it (firedValue) is at its crossing, on no side of 0.
    int firedAtCrossing = 0;
    double firedValue = 0.0;
    // 0 where the location left the crossing that fires far from 0 against
    // the signal's swing (crossings closer than the event epsilon: it
    // placed the firing past a crossing, on a swing of the signal): the
    // signal there is no hair of its crossing, and its value is the previous
    // value of the next step (events/firingheading).
    int nearItsCrossing = 1;
    // The largest |signal| at the steps' ends of the run.
    double swing = 0.0;
    // The sign of the signal before the crossing found last.
    int crossedFrom = 1;
    // Right after a firing that left the signal at its crossing: the side it
    // heads to along the rates after the resets (+1, -1, 0 when the probe
    // could not tell; events/firingheading), and where the location left it
    // a hair on the other side, the time it takes to leave that hair.
    // Until clearTime the hair is no crossing.
    int heading = 0;
    double clearAfter = 0.0;
    // 1 where the heading holds over the time the signal takes to leave that
    // hair: the signal must leave it before it can cross again (pileUp).
    int watchHair = 0;
    double clearTime = -std::numeric_limits<double>::infinity();
    kernel::PileUpWatch pileUp;
    // How closely the location placed the crossing that fires: the event
    // epsilon, or the step where that was shorter (set with fireRequested).
    double locatedWithin = 0.0;
    // The last firing came while the signal never left the hair of the one
    // before: it cannot be told apart from it (the run loop weighs it).
    int firedUnresolved = 0;
    // 1 from a crossing that turned back to its firing: it did not fire.
    int turnedBack = 0;
    // 1 once the event fired in the run.
    int firedBefore = 0;

    rstInstruction(int index, double* p, double* q, double* r, Simulator* simulator, int kind, int triggerFlag);
    ~rstInstruction() override;

    int Execute() override;
    virtual void DetectCrossing(int apply);
    virtual void SavePreviousValue();
    virtual int HasCrossed();
    virtual void Fire();
    virtual double Slope();
    virtual double CurrentValue();
    virtual void ResetState();

    void RememberState();
    void RestoreState();
    // A crossing due to fire whose signal, a hair past 0, already heads back
    // to the side it came from (`towards`): it touched 0 and turned back
    // within the location's reach, and does not fire. Its previous value is
    // the side it heads to, and the hair is no crossing for `clearAfter`.
    void TurnBack(int towards, double clearAfter);

    // sign(x): -1 below 0 and for NaN, +1 otherwise (0.0 counts as positive).
    static int Sign(double x) { return (x < 0.0 || x != x) ? -1 : 1; }
    // The crossing test of this kind from a to b.
    int Crosses(double a, double b) const;
};

// "evt": created without operands q and r, so it watches nothing; it never
// detects a crossing and its pulse stays 0.0.
class evtInstruction : public rstInstruction {
public:
    evtInstruction(int index, double* p, Simulator* simulator);
    void Fire() override;
};

class timeEventInstruction : public Instruction {
public:
    int triggerFlag;
    int fired = 0;
    double nextEventTime = 0.0;
    double lastFireTime;
    Simulator* simulator;
    int pending = 0;
    double savedNextEventTime = 0.0;
    int savedPending = 0;
    int disabled = 0;

    timeEventInstruction(int index, double* p, double* q, double* r, Simulator* simulator, int triggerFlag);

    int Execute() override;
    virtual void RememberState();
    virtual void RestoreState();
    virtual void Disable();
    virtual double NextEventTime();
    virtual void Fire();

    // Makes the event pending and raises the event flag when it is due at
    // the present time (used when the time was set onto the event's time
    // after the evaluation that should have found it).
    void CatchUp();

protected:
    void WritePulse();
    int IsDue();
    void Raise();
};

class frequencyEventInstruction : public timeEventInstruction {
public:
    int count = 0;

    frequencyEventInstruction(int index, double* p, double* q, double* r, Simulator* simulator, int triggerFlag);

    int Execute() override;
    void Fire() override;
};

class resintInstruction : public Instruction {
public:
    Simulator* simulator;

    resintInstruction(int index, double* p, double* q, double* r, Simulator* simulator);
    int Execute() override;
    // Copies the reset value r into the state cell p.
    void PerformReset();
};
