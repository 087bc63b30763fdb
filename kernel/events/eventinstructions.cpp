#include "kernel/events/eventinstructions.h"

#include <cmath>
#include <limits>
#include <new>

#include "kernel/instructiontable.h"
#include "kernel/simulator.h"
#include "kernel/systems/discretesystem.h"
#include "platform/cnumbers.h"

namespace {

// Triggers the discrete system named by the cell. A model value that names
// no system is reported by the Simulator and ends the run, so that a wrong
// index never goes unnoticed; NaN, an infinity or a number beyond the 32-bit
// range names none (it would wrap onto another).
void TriggerSystem(Simulator* simulator, const double* indexCell)
{
    const int index = indexCell ? TruncateSelector(*indexCell, -1) : -1;
    const bool valid =
        index >= 0 && index < simulator->discreteSystems.count && simulator->discreteSystems[index] != nullptr;
    simulator->TriggerDiscreteSystem(index);
    if (!valid) simulator->stopRequested = 1;
}

}  // namespace

// ---- rstInstruction ----

rstInstruction::rstInstruction(int index, double* p, double* q, double* r, Simulator* simulator, int kind,
                               int triggerFlag)
    : Instruction(index, p, q, r), kind(kind), triggerFlag(triggerFlag), simulator(simulator),
      previousTime(simulator ? simulator->startTime : 0.0)
{
    locationRecords.growBy = 1;
    if (simulator) {
        simulator->stateEvents.Add(this);
        simulator->hasEvents = 1;
    }
}

rstInstruction::~rstInstruction() { locationRecords.DeleteAll(); }

int rstInstruction::Crosses(double a, double b) const
{
    const int sa = Sign(a);
    const int sb = Sign(b);
    switch (kind) {
    case 0: return sb < sa ? 1 : 0;
    case 1: return sb > sa ? 1 : 0;
    default: return sb != sa ? 1 : 0;
    }
}

int rstInstruction::Execute()
{
    Simulator* s = simulator;
    if (p) *p = fired ? 1.0 : 0.0;
    // A crossing that fired is not taken again from the same previous value.
    if (fired) {
        previousValue = 0.0;
        hasPreviousValue = 0;
    }
    if (s->majorStep && q) {
        currentValue = *q;
        if (std::fabs(*q) > swing && std::isfinite(*q)) swing = std::fabs(*q);
        pileUp.Seen(Sign(*q));
    }
    if (s->initialCalculation) {
        pending = 0;
        fireRequested = 0;
        fired = 0;
        stepStamp = s->stepCount;
        // The value the run starts from, or the one a firing left: the next
        // step's crossings are taken from it (a value of exactly 0 has none,
        // as RememberState says), not from one before the firing, so a jump
        // a reset makes across 0 is no crossing. A fired event whose signal
        // is still where the firing found it is at its crossing, located a
        // hair to either side of 0: that side says nothing (the signal goes
        // on to the other side, or a reset turns it back). Its previous
        // value is the side it heads to (firingheading.h); where that could
        // not be told it has none and takes one at the next step's end.
        if (q) {
            const bool atCrossing = firedAtCrossing && *q == firedValue;
            previousTime = s->time;
            clearTime = -std::numeric_limits<double>::infinity();
            if (!atCrossing) {
                previousValue = *q;
                hasPreviousValue = *q != 0.0;
            } else if (heading != 0) {
                hasPreviousValue = 1;
                if (Sign(*q) == heading) {
                    previousValue = *q;
                } else {
                    // The hair's own size on the side it heads to.
                    previousValue = heading > 0 ? std::fabs(*q)
                                                : -std::fmax(std::fabs(*q), std::numeric_limits<double>::denorm_min());
                    clearTime = s->time + clearAfter;
                    if (watchHair) pileUp.Watch(Sign(*q));
                }
            } else {
                previousValue = 0.0;
                hasPreviousValue = 0;
            }
        }
        return index + 1;
    }
    if (s->majorStep) {
        fired = 0;
        firedAtCrossing = 0;
    }
    if (previousTime < s->rememberedTime) {
        previousValue = 0.0;
        hasPreviousValue = 0;
        pending = 0;
    }
    if (!pending) DetectCrossing(s->majorStep ? 1 : 0);
    if (s->majorStep) stepStamp = s->stepCount;
    return index + 1;
}

void rstInstruction::DetectCrossing(int apply)
{
    Simulator* s = simulator;

    if (stepStamp + 1 < s->stepCount) return;
    if (!q || !hasPreviousValue) return;
    // Still leaving the hair the firing's location left it on.
    if (s->time < clearTime) return;
    if (!Crosses(previousValue, *q) || apply != 1) return;
    crossedFrom = Sign(previousValue);
    pending = 1;
    s->eventPending = 1;
    if (triggerFlag) TriggerSystem(s, r);
    detectionTime = s->time;
    detectionValue = *q;
    locationRecords.DeleteAll();
    locationRecords.growBy = 1;
}

void rstInstruction::SavePreviousValue() { savedPreviousValue = previousValue; }

int rstInstruction::HasCrossed()
{
    if (!hasPreviousValue || !Crosses(previousValue, currentValue)) return 0;
    crossedFrom = Sign(previousValue);
    return 1;
}

void rstInstruction::Fire()
{
    fired = 1;
    firedAtCrossing = nearItsCrossing;
    nearItsCrossing = 1;
    firedValue = currentValue;
    firedUnresolved = pileUp.FiresUnresolved() ? 1 : 0;
    turnedBack = 0;
    firedBefore = 1;
    pending = 0;
    savedPending = 0;
    fireRequested = 0;
    if (p) *p = 1.0;
}

double rstInstruction::Slope()
{
    const double dt = detectionTime - previousTime;
    return dt == 0.0 ? 0.0 : (currentValue - previousValue) / dt;
}

double rstInstruction::CurrentValue() { return currentValue; }

void rstInstruction::ResetState()
{
    fired = 0;
    savedPreviousValue = 0.0;
    previousValue = 0.0;
    previousTime = 0.0;
    firstEstimate = lowerValue = probeValue = upperValue = estimatedTime = 0.0;
    leftSlope = rightSlope = centralSlope = 0.0;
    stepStamp = 0;
    savedPending = 0;
    detectionTime = 0.0;
    pending = 0;
    fireRequested = 0;
    currentValue = 0.0;
    hasPreviousValue = 0;
    savedHasPreviousValue = 0;
    firedAtCrossing = 0;
    firedValue = 0.0;
    nearItsCrossing = 1;
    swing = 0.0;
    crossedFrom = 1;
    heading = 0;
    clearAfter = 0.0;
    watchHair = 0;
    clearTime = -std::numeric_limits<double>::infinity();
    pileUp.Reset();
    locatedWithin = 0.0;
    firedUnresolved = 0;
    turnedBack = 0;
    firedBefore = 0;
}

void rstInstruction::RememberState()
{
    Simulator* s = simulator;
    savedPending = pending;
    // Remembered again where the state was remembered last, without a step
    // in between (after a firing, or by the output grid after counting the
    // step): what was remembered stays, the previous values the
    // re-initialisation after a firing gave (see Execute).
    if (s->rememberedTime == s->time && !s->initializing) return;
    if (stepStamp < s->stepCount) {
        previousValue = 0.0;
        previousTime = 0.0;
        hasPreviousValue = 0;
        return;
    }
    // A signal at exactly 0 has no previous value unless it came there from
    // another value: one that starts at 0 (or is 0 after its firing) does not
    // fire on its first move, one that lands on 0 at a step's end and goes
    // on to the other side crosses there.
    // A step that ended before the signal could leave its hair keeps the
    // side it heads to.
    if (s->time < clearTime && Sign(currentValue) != Sign(previousValue)) {
        previousTime = s->time;
        return;
    }
    clearTime = -std::numeric_limits<double>::infinity();
    // 0 counts as positive: a signal that comes to exactly 0 from below has
    // crossed upward there, and leaving 0 again is no crossing either way
    // (a touch from below, q = -(t - 2)^2, is one upward crossing and no
    // downward one). One that comes to 0 from above has not crossed yet.
    hasPreviousValue = currentValue != 0.0 || (hasPreviousValue && Sign(previousValue) > 0);
    previousValue = currentValue;
    previousTime = s->time;
}

void rstInstruction::TurnBack(int towards, double clearAfter)
{
    pending = 0;
    savedPending = 0;
    fireRequested = 0;
    turnedBack = 1;
    // As a firing that left the signal at its crossing, so that a
    // re-initialisation after other firings keeps this side too (Execute).
    firedAtCrossing = 1;
    firedValue = currentValue;
    heading = towards;
    this->clearAfter = clearAfter;
    watchHair = 1;
    hasPreviousValue = 1;
    previousValue = towards > 0 ? std::fabs(currentValue)
                                : -std::fmax(std::fabs(currentValue), std::numeric_limits<double>::denorm_min());
    previousTime = simulator->time;
    clearTime = simulator->time + clearAfter;
    // A firing before the signal reached the side it heads to found no
    // crossing of its own (Backward Euler's ball, whose step carries it down
    // again before it rose above the ground).
    if (Sign(currentValue) != towards) pileUp.Watch(Sign(currentValue));
    // The call that fires counts as a step, with no evaluation of this
    // instruction where nothing fires: its next step still detects.
    stepStamp = simulator->stepCount + 1;
}

void rstInstruction::RestoreState()
{
    currentValue = previousValue;
    pending = savedPending;
}

// ---- evtInstruction ----

evtInstruction::evtInstruction(int index, double* p, Simulator* simulator)
    : rstInstruction(index, p, nullptr, nullptr, simulator, 0, 0)
{
}

void evtInstruction::Fire()
{
    fired = 1;
    pending = 0;
    savedPending = 0;
    fireRequested = 0;
}

// ---- timeEventInstruction ----

timeEventInstruction::timeEventInstruction(int index, double* p, double* q, double* r, Simulator* simulator,
                                           int triggerFlag)
    : Instruction(index, p, q, r), triggerFlag(triggerFlag),
      lastFireTime(simulator ? simulator->startTime - 1.0 : -1.0), simulator(simulator)
{
    if (simulator) {
        simulator->timeEvents.Add(this);
        simulator->hasEvents = 1;
    }
}

void timeEventInstruction::WritePulse()
{
    if (p) *p = fired ? 1.0 : 0.0;
    if (simulator->majorStep) fired = 0;
}

int timeEventInstruction::IsDue()
{
    const Simulator* s = simulator;
    if (!(s->time >= nextEventTime)) return 0;
    if (!(nextEventTime > s->rememberedTime || s->rememberedTime == s->startTime)) return 0;
    return nextEventTime > lastFireTime ? 1 : 0;
}

void timeEventInstruction::Raise()
{
    pending = 1;
    simulator->eventPending = 1;
    if (triggerFlag) TriggerSystem(simulator, r);
}

int timeEventInstruction::Execute()
{
    Simulator* s = simulator;
    WritePulse();
    if (s->majorStep && q) nextEventTime = *q;
    if (s->initializing) lastFireTime = s->startTime - 1.0;
    if (s->initialCalculation) {
        pending = 0;
        return index + 1;
    }
    if (s->majorStep && !pending && IsDue()) Raise();
    return index + 1;
}

void timeEventInstruction::CatchUp()
{
    if (!pending && IsDue()) Raise();
}

void timeEventInstruction::RememberState()
{
    if (disabled) return;
    savedNextEventTime = nextEventTime;
    savedPending = pending;
}

void timeEventInstruction::RestoreState()
{
    if (disabled) return;
    nextEventTime = savedNextEventTime;
    pending = savedPending;
}

void timeEventInstruction::Disable() { disabled = 1; }

double timeEventInstruction::NextEventTime() { return nextEventTime; }

// The state remembered before the firing must not bring a fired event back
// as pending when a later location sets the state back to it.
void timeEventInstruction::Fire()
{
    if (simulator->time >= nextEventTime) {
        fired = 1;
        lastFireTime = simulator->time;
    }
    pending = 0;
    savedPending = 0;
}

// ---- frequencyEventInstruction ----

frequencyEventInstruction::frequencyEventInstruction(int index, double* p, double* q, double* r,
                                                     Simulator* simulator, int triggerFlag)
    : timeEventInstruction(index, p, q, r, simulator, triggerFlag)
{
}

int frequencyEventInstruction::Execute()
{
    Simulator* s = simulator;
    const double interval = q ? *q : 0.0;
    if (s->initializing) {
        count = 0;
        if (!(interval > 0.0)) return RunError(s, "Frequency Event should have a value larger than zero");
    }
    WritePulse();
    nextEventTime = interval * count + s->startTime;
    if (r) nextEventTime += *r;
    if (nextEventTime < s->startTime) return RunError(s, "Offset in Frequency Event should have a value larger than zero");
    if (s->initialCalculation) {
        pending = 0;
        return index + 1;
    }
    if (s->majorStep && !pending && s->time >= nextEventTime &&
        (nextEventTime > s->rememberedTime || s->rememberedTime == s->startTime)) {
        pending = 1;
        s->eventPending = 1;
    }
    return index + 1;
}

void frequencyEventInstruction::Fire()
{
    const bool due = simulator->time >= nextEventTime;
    timeEventInstruction::Fire();
    if (due) ++count;
}

// ---- resintInstruction ----

resintInstruction::resintInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
    : Instruction(index, p, q, r), simulator(simulator)
{
    if (simulator) simulator->hasEvents = 1;
}

int resintInstruction::Execute()
{
    Simulator* s = simulator;
    if ((s->majorStep || s->initialCalculation) && q && IsTrue(*q)) {
        s->resetPending = 1;
        // Requested again before the firing: one entry does the same reset.
        bool listed = false;
        for (int i = 0; i < s->pendingResets.count && !listed; ++i) listed = s->pendingResets[i] == this;
        if (!listed) s->pendingResets.Add(this);
    }
    return index + 1;
}

void resintInstruction::PerformReset()
{
    if (p && r) *p = *r;
}

// ---- Factories ----

namespace {

template <int kind, int trigger>
Instruction* MakeCrossing(int index, double* p, double* q, double* r, Simulator* simulator)
{
    return new (std::nothrow) rstInstruction(index, p, q, r, simulator, kind, trigger);
}

Instruction* MakeEvt(int index, double* p, double*, double*, Simulator* simulator)
{
    return new (std::nothrow) evtInstruction(index, p, simulator);
}

// The time events a discrete system adds to watch its sample and hold times
// are neither remembered nor restored: their pending flag must survive the
// setting back of the state that locates them.
bool WatchesDiscreteSystem(Simulator* simulator, const double* q)
{
    if (!simulator || !q) return false;
    for (int i = 0; i < simulator->discreteSystems.count; ++i) {
        const DiscreteSystem* system = simulator->discreteSystems[i];
        if (system && (q == &system->nextSampleTime || q == &system->nextHoldTime)) return true;
    }
    return false;
}

template <int trigger>
Instruction* MakeTimeEvent(int index, double* p, double* q, double* r, Simulator* simulator)
{
    auto* event = new (std::nothrow) timeEventInstruction(index, p, q, r, simulator, trigger);
    if (event && WatchesDiscreteSystem(simulator, q)) event->Disable();
    return event;
}

template <int trigger>
Instruction* MakeFrequencyEvent(int index, double* p, double* q, double* r, Simulator* simulator)
{
    return new (std::nothrow) frequencyEventInstruction(index, p, q, r, simulator, trigger);
}

}  // namespace

const InstructionTableRow eventInstructionRows[] = {
    {"resint", MakeInstruction<resintInstruction>},
    {"rst", MakeCrossing<0, 0>},
    {"evt", MakeEvt},
    {"timeEvent", MakeTimeEvent<0>},
    {"frequencyEvent", MakeFrequencyEvent<0>},
    {"timeTrigger", MakeTimeEvent<1>},
    {"frequencyTrigger", MakeFrequencyEvent<1>},
    {"ev1", MakeCrossing<0, 0>},
    {"ev2", MakeCrossing<1, 0>},
    {"ev3", MakeCrossing<2, 0>},
    {"triggerDown", MakeCrossing<0, 1>},
    {"triggerUp", MakeCrossing<1, 1>},
    {"trigger", MakeCrossing<2, 1>},
    {nullptr, nullptr},
};
