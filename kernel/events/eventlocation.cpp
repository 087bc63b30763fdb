// The Simulator's side of events: locating the earliest crossing in a step
// that detected one, firing the events that are due, and the services of the
// instruction families that keep state of their own (delays, time delays,
// noise, the event instructions' remembered state).

#include <cmath>

#include "kernel/events/delayinstructions.h"
#include "kernel/events/eventinstructions.h"
#include "kernel/events/noiseinstructions.h"
#include "kernel/instruction.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/systems/discretesystem.h"

namespace {

// A probe costs an integration from the remembered state, so this bounds the work for a signal
// whose bracket refuses to shrink. Reaching it gives a warning, not an error.
constexpr int maxProbes = 50;
constexpr int maxCreepSteps = 50;
const char* const noProgressWarning = "Not making good progress in finding zero crossing for event function";

// The cast is unchecked. It holds because the rstInstruction constructor adds the object itself to
// stateEvents, and crossedEvents is filled from that registry.
rstInstruction* StateEvent(MyCArray<Instruction*>& registry, int i) { return static_cast<rstInstruction*>(registry[i]); }

// Also covers frequency events, which register through the timeEventInstruction base constructor.
timeEventInstruction* TimeEvent(MyCArray<Instruction*>& registry, int i)
{
    return static_cast<timeEventInstruction*>(registry[i]);
}

// Ignores the event's kind. For a listed event the direction was already tested at detection, so a
// changed sign against the same previousValue means the same crossing. 0.0 counts as positive here
// too.
bool SignChange(rstInstruction* e) { return rstInstruction::Sign(e->previousValue) != rstInstruction::Sign(e->currentValue); }

// The secant through the remembered and the detected value, extended to 0.
double EstimateEventTime(rstInstruction* e)
{
    // With 2 remembered at time 0 and -1 detected at 0.3 the slope is -10, and the estimate is 0.3
    // - (-1) / (-10) = 0.2. A slope of 0 has no root to extend to, so the detection time stands in
    // for it.
    const double slope = e->Slope();
    const double t = slope == 0.0 ? e->detectionTime : e->detectionTime - e->CurrentValue() / slope;
    e->firstEstimate = t;
    return t;
}

// Lists every pending state event in crossedEvents; the one with the
// earliest estimate before the present time, or null.
rstInstruction* FindFirstStateEvent(Simulator& s, double& first)
{
    first = s.time;
    rstInstruction* candidate = nullptr;
    for (int i = 0; i < s.stateEvents.count; ++i) {
        rstInstruction* e = StateEvent(s.stateEvents, i);
        if (!e->pending) continue;
        const double estimate = EstimateEventTime(e);
        s.crossedEvents.Add(e);
        // Strict, so an event whose estimate is the present time itself is listed in crossedEvents
        // but does not become the candidate. Of equal estimates the first registered wins.
        if (estimate < first) {
            first = estimate;
            candidate = e;
        }
    }
    return candidate;
}

// The pending time event due earliest before the present time, or null.
timeEventInstruction* FindFirstTimeEvent(Simulator& s, double& first)
{
    first = s.time;
    timeEventInstruction* candidate = nullptr;
    for (int i = 0; i < s.timeEvents.count; ++i) {
        timeEventInstruction* e = TimeEvent(s.timeEvents, i);
        // An event due exactly at the present time is left out: the state already stands where it
        // has to fire, and no step back is needed.
        if (e->pending && e->NextEventTime() < first) {
            first = e->NextEventTime();
            candidate = e;
        }
    }
    return candidate;
}

// Among the crossed events with a sign change, the one with the smallest
// estimate (the first of equal ones).
int SelectCrossedEvent(Simulator& s, rstInstruction*& best)
{
    // When no sign has changed, best is left as the caller set it. Callers therefore pass in a
    // copy of their present choice and look at the result before using it.
    int found = 0;
    for (int i = 0; i < s.crossedEvents.count; ++i) {
        rstInstruction* e = StateEvent(s.crossedEvents, i);
        if (!SignChange(e)) continue;
        if (!found || e->estimatedTime < best->estimatedTime) best = e;
        found = 1;
    }
    return found;
}

// With preferSignChange set, events that have not crossed by the present state are ignored, unless
// that leaves none. The crossed list must not be empty, or the 0.0 returned would be taken for a
// time.
double EarliestCrossingTime(Simulator& s, int preferSignChange)
{
    double earliest = 0.0;
    int found = 0;
    if (preferSignChange) {
        for (int i = 0; i < s.crossedEvents.count; ++i) {
            rstInstruction* e = StateEvent(s.crossedEvents, i);
            if (!SignChange(e)) continue;
            if (!found || e->estimatedTime < earliest) earliest = e->estimatedTime;
            found = 1;
        }
        if (found) return earliest;
    }
    for (int i = 0; i < s.crossedEvents.count; ++i) {
        rstInstruction* e = StateEvent(s.crossedEvents, i);
        if (!found || e->estimatedTime < earliest) earliest = e->estimatedTime;
        found = 1;
    }
    return earliest;
}

// Goes through the whole registry, not just crossedEvents, so an event that was never listed but
// has crossed at the located state fires together with the others. Unlike SignChange, HasCrossed
// respects the kind, and it also records the side the signal came from.
int MarkEventsToFire(Simulator& s)
{
    int marked = 0;
    for (int i = 0; i < s.stateEvents.count; ++i) {
        rstInstruction* e = StateEvent(s.stateEvents, i);
        if (e->HasCrossed()) {
            e->fireRequested = 1;
            marked = 1;
        }
    }
    return marked;
}

// Keeps a probe off the ends of the bracket, where it would learn nothing and end the search. With
// lower 1, upper 2 and epsilon 0.01, an estimate of 0.9 becomes 1.001 and one of 2 becomes 1.999.
// The bracket must be wider than a tenth of epsilon; the callers have already handled widths up to
// epsilon.
double ClampIntoBracket(double t, double lower, double upper, double epsilon)
{
    if (t <= lower) return lower + 0.1 * epsilon;
    if (t >= upper) return upper - 0.1 * epsilon;
    return t;
}

// From the remembered state to the time of a time event. When rounding
// leaves the step short of it, the time is set onto it, and the time events
// due then are made pending as the evaluation at that time would have done.
void StepToTimeEvent(Simulator& s, double eventTime)
{
    s.SetBackRememberedState();
    // The length is taken after setting back, because the step starts from the remembered time and
    // not from the end of the step that detected the event.
    s.integrationMethod->TakeDesiredStep(eventTime - s.time);
    if (s.time < eventTime) {
        s.time = eventTime;
        for (int i = 0; i < s.timeEvents.count; ++i) TimeEvent(s.timeEvents, i)->CatchUp();
    }
}

// While pending is set, rstInstruction::Execute skips DetectCrossing. The flag is dropped once
// fireRequested has taken over, so that an event which does not fire now can be detected again.
void ClearCrossedPending(Simulator& s)
{
    for (int i = 0; i < s.crossedEvents.count; ++i) StateEvent(s.crossedEvents, i)->pending = 0;
}

}  // namespace

// Secant estimates pick the earliest candidate, probes from the remembered state narrow [tL, tR]
// around the first crossing, and the state is left there with fireRequested set for
// FirePendingEvents. A time event that comes earlier takes precedence. Returns 1 where the step is
// no longer than epsilon and the time stays as it is, 0 on the other paths, including those with
// nothing to locate.
int Simulator::LocateEventCrossing()
{
    // Emptied without giving up the room reserved at PreInitialize.
    crossedEvents.count = 0;
    double timeEventTime = 0.0;
    double stateEventTime = 0.0;
    timeEventInstruction* timeEvent = FindFirstTimeEvent(*this, timeEventTime);
    rstInstruction* stateEvent = FindFirstStateEvent(*this, stateEventTime);
    const double epsilon = eventEpsilon;

    if (timeEvent && (!stateEvent || timeEventTime < stateEventTime)) {
        StepToTimeEvent(*this, timeEventTime);
        // The estimate may have been late: a signal that has already crossed at the time event's
        // time fires along with it, and the others wait for a later detection.
        if (stateEvent) {
            ClearCrossedPending(*this);
            MarkEventsToFire(*this);
        }
        return 0;
    }
    if (crossedEvents.count == 0 || !stateEvent) return 0;

    double tL = rememberedTime;
    double tR = time;
    double dT = tR - tL;
    rstInstruction* best = stateEvent;
    // The whole step lies within the tolerance, so narrowing gains nothing and every listed event
    // fires at the present time.
    if (dT <= epsilon) {
        for (int i = 0; i < crossedEvents.count; ++i) StateEvent(crossedEvents, i)->fireRequested = 1;
        return 1;
    }
    // This must run before the state is set back, since RestoreState overwrites currentValue with
    // previousValue and the upper values would be lost. The estimate is linear: values 2 and -1
    // over a step from 1 to 1.3 give 1 + 2 / 3 * 0.3 = 1.2.
    for (int i = 0; i < crossedEvents.count; ++i) {
        rstInstruction* e = StateEvent(crossedEvents, i);
        e->lowerValue = e->previousValue;
        e->upperValue = e->CurrentValue();
        e->estimatedTime = e->upperValue == e->lowerValue
                               ? (tL + tR) / 2.0
                               : tL + std::fabs(e->lowerValue) / std::fabs(e->upperValue - e->lowerValue) * dT;
    }
    double tE = ClampIntoBracket(EarliestCrossingTime(*this, 1), tL, tR, epsilon);
    SetBackRememberedState();
    for (int i = 0; i < stateEvents.count; ++i) StateEvent(stateEvents, i)->SavePreviousValue();

    // Narrowing: each probe integrates from the remembered state to tE.
    int probes = 0;
    int crossed = 0;
    int stopped = 0;
    int lastAtLower = 0;
    // The loop keeps one rule: at tL no listed event has changed sign since the remembered state,
    // while at tR at least one has. Each probe replaces one of the two ends.
    while (probes < maxProbes && !stopRequested) {
        integrationMethod->TakeDesiredStep(tE - time);
        // The time reached is read back instead of assuming tE, so the slopes and the bracket
        // match the state that was really evaluated.
        const double tM = time;
        const double dL = tM - tL;
        const double dR = tR - tM;
        // A probe on an end of the bracket would divide by zero in the slopes and cannot narrow
        // further, so it is the last one.
        const int lastProbe = dL == 0.0 || dR == 0.0;
        rstInstruction* found = best;
        crossed = SelectCrossedEvent(*this, found);
        for (int i = 0; i < crossedEvents.count; ++i) {
            rstInstruction* e = StateEvent(crossedEvents, i);
            e->probeValue = e->CurrentValue();
            int newton = 0;
            if (!lastProbe) {
                e->leftSlope = (e->probeValue - e->lowerValue) / dL;
                e->rightSlope = (e->upperValue - e->probeValue) / dR;
                // Each slope is weighted with the length of the opposite part, which gives the
                // derivative at tM of the parabola through the three points. For t * t - 2 at 0, 1
                // and 3 the slopes are 1 and 4, the result is (4 * 1 + 1 * 2) / 3 = 2, and the
                // Newton estimate is 1 + 1 / 2 = 1.5.
                e->centralSlope = (e->rightSlope * dL + e->leftSlope * dR) / dT;
                // Slopes of opposite sign mean the signal turns inside the bracket, where a Newton
                // step can point anywhere; such an event is bisected instead.
                if (e->leftSlope != 0.0 && e->rightSlope != 0.0 && e->centralSlope != 0.0 &&
                    (e->leftSlope > 0.0) == (e->rightSlope > 0.0)) {
                    const double estimate = tM - e->probeValue / e->centralSlope;
                    if (estimate > tL && estimate < tR) {
                        e->estimatedTime = estimate;
                        newton = 1;
                    }
                }
            }
            // Halves the part that is kept: left of the probe when a crossing was seen by then,
            // right of it otherwise.
            if (!newton) e->estimatedTime = crossed ? (tM + tL) / 2.0 : (tM + tR) / 2.0;
        }
        if (crossed) {
            tR = tM;
            // The values of every listed event move with the end of the bracket, not just those of
            // the one that crossed, because the next slopes are taken against the new tR.
            for (int i = 0; i < crossedEvents.count; ++i) {
                rstInstruction* e = StateEvent(crossedEvents, i);
                e->upperValue = e->probeValue;
            }
            best = found;
        } else {
            tL = tM;
            for (int i = 0; i < crossedEvents.count; ++i) {
                rstInstruction* e = StateEvent(crossedEvents, i);
                e->lowerValue = e->probeValue;
            }
        }
        tE = EarliestCrossingTime(*this, crossed);
        dT = tR - tL;
        if (lastProbe || dT <= epsilon || tE - tL == 0.0 || tR - tE == 0.0) {
            lastAtLower = tE - tL == 0.0;
            stopped = 1;
            break;
        }
        SetBackRememberedState();
        tE = ClampIntoBracket(tE, tL, tR, epsilon);
        ++probes;
    }
    if (probes >= maxProbes) ShowWarningMessage(noProgressWarning);

    // Where the state ends.
    if (!crossed) {
        // Without a stop the loop ended after setting the state back, so it is brought forward to
        // tL again. In the last case the bracket is narrow enough, and the state goes to tR, where
        // the crossing had been seen.
        if (!stopped) {
            integrationMethod->TakeDesiredStep(tL - time);
        } else if (lastAtLower && dT >= epsilon) {
            integrationMethod->TakeDesiredStep(tL - time);
        } else {
            SetBackRememberedState();
            integrationMethod->TakeDesiredStep(tR - time);
        }
    }

    int timeEventTaken = 0;
    if (!crossed) {
        // Creeping towards the crossing from just before it.
        if (timeEvent && timeEventTime < time) {
            StepToTimeEvent(*this, timeEventTime);
            timeEventTaken = 1;
        } else {
            rstInstruction* found = best;
            if (SelectCrossedEvent(*this, found)) {
                best = found;
            } else {
                // Creeps in tenths of epsilon, so 50 steps cover at most 5 epsilon. Where the
                // estimate lies closer to tR than one such step, a tenth of that distance is used:
                // epsilon 0.01 and a distance of 0.0005 give 0.00005.
                double h = 0.1 * epsilon;
                if (tR - tE > 0.0 && tR - tE < 0.1 * epsilon) h = 0.1 * (tR - tE);
                int steps = 0;
                int foundCrossing = 0;
                for (; steps < maxCreepSteps; ++steps) {
                    // Moves the set-back point along with the creeping, so that StepToTimeEvent
                    // below starts from the last creep step, which still lies at or before the
                    // time event.
                    RememberState();
                    integrationMethod->TakeDesiredStep(h);
                    if (stopRequested) {
                        ShowWarningMessage("Unexpected end of simulation during event localizing.");
                        return 0;
                    }
                    if (SelectCrossedEvent(*this, found)) {
                        best = found;
                        foundCrossing = 1;
                        break;
                    }
                    if (timeEvent && timeEventTime < time) {
                        StepToTimeEvent(*this, timeEventTime);
                        timeEventTaken = 1;
                        break;
                    }
                }
                if (steps >= maxCreepSteps || !foundCrossing) ShowWarningMessage(noProgressWarning);
            }
        }
    }

    // The first comparison used a rough secant. An estimate of 0.5 lets the search go ahead of a
    // time event at 0.6, but if the crossing turns out to be at 0.7, the time event comes first
    // after all.
    if (!timeEventTaken && timeEvent && timeEventTime < time) {
        StepToTimeEvent(*this, timeEventTime);
        timeEventTaken = 1;
    }

    ClearCrossedPending(*this);
    // If no signal shows a crossing at the final state, the best candidate fires anyway. After a
    // time event was taken this is not forced, since the crossing may still lie ahead.
    if (!MarkEventsToFire(*this) && !timeEventTaken) best->fireRequested = 1;
    return 0;
}

int Simulator::FirePendingEvents()
{
    int result = -1;
    for (int i = 0; i < stateEvents.count; ++i) {
        rstInstruction* e = StateEvent(stateEvents, i);
        if (!e->fireRequested) continue;
        e->Fire();
        result = 0;
    }
    for (int i = 0; i < timeEvents.count; ++i) {
        timeEventInstruction* e = TimeEvent(timeEvents, i);
        if (!e->pending) continue;
        e->Fire();
        // Keeps the 0 of a state event, so 1 is returned when time events fired alone.
        if (result == -1) result = 1;
    }
    for (int i = 0; i < sampledSystems.count; ++i) sampledSystems[i]->SampleHit();
    // A triggered system samples at the firing that follows its trigger.
    for (int i = 0; i < discreteSystems.count; ++i) {
        DiscreteSystem* system = discreteSystems[i];
        if (system && system->triggered && system->triggerPending) system->SampleHit();
    }
    if (pendingResets.count > 0) {
        // Resets are copied one after another in the order of their requests, so one whose reset
        // value is a cell written by an earlier entry sees the new value. The cast holds for
        // entries added by resintInstruction::Execute.
        for (int i = 0; i < pendingResets.count; ++i) static_cast<resintInstruction*>(pendingResets[i])->PerformReset();
        pendingResets.RemoveAll();
        pendingResets.growBy = 1;
        // The reset cells are the model's; with S-function segments the
        // kernel vectors take them over, so that the method starts from them.
        continuousSystem->RatesFromSegments();
        // A reset changes the state, so the result is 0 even if the events that fired with it were
        // time events.
        result = 0;
    }
    return result;
}

void Simulator::ResetStateEvents()
{
    for (int i = 0; i < stateEvents.count; ++i) StateEvent(stateEvents, i)->ResetState();
}

namespace {

template <class T>
void AppendToOutputList(Simulator& s)
{
    InstructionList* list = s.continuousSystem->outputList;
    // The new instruction goes in front of the last one, which stays last: in a list of 5 it gets
    // place 4 and the old last moves to 5. The list must not be empty, or the place would be -1.
    const int at = list->items.count - 1;
    list->items.InsertAt(at, new T(at, &s));
}

}  // namespace

// Clearing each flag makes a request insert one instruction, however often this is called. When
// both are requested the time delay update ends up ahead of the delay update. The result tells the
// caller whether the list changed.
int Simulator::AppendUpdateInstructions()
{
    int changed = 0;
    if (timeDelayUpdatePending) {
        AppendToOutputList<tdlUpdateInstruction>(*this);
        timeDelayUpdatePending = 0;
        changed = 1;
    }
    if (delayUpdatePending) {
        AppendToOutputList<delayUpdateInstruction>(*this);
        delayUpdatePending = 0;
        changed = 1;
    }
    return changed;
}

void Simulator::UpdateDelayInstructions()
{
    for (int i = 0; i < delays.count; ++i) static_cast<delayInstruction*>(delays[i])->SampleInput();
}

void Simulator::UpdateTimeDelayInstructions()
{
    for (int i = 0; i < timeDelays.count; ++i) static_cast<timeDelayInstruction*>(timeDelays[i])->StoreSample();
}

void Simulator::ReseedNoise()
{
    for (int i = 0; i < randomInstructions.count; ++i) static_cast<ranInstruction*>(randomInstructions[i])->Reseed();
}

// Time delays are missing here on purpose of their design: they are restored by going back to a
// time, not from a saved copy.
void Simulator::RememberInstructionStates()
{
    for (int i = 0; i < delays.count; ++i) static_cast<delayInstruction*>(delays[i])->RememberState();
    for (int i = 0; i < stateEvents.count; ++i) StateEvent(stateEvents, i)->RememberState();
    for (int i = 0; i < timeEvents.count; ++i) TimeEvent(timeEvents, i)->RememberState();
}

void Simulator::RestoreInstructionStates()
{
    for (int i = 0; i < delays.count; ++i) static_cast<delayInstruction*>(delays[i])->RestoreState();
    for (int i = 0; i < timeDelays.count; ++i)
        static_cast<timeDelayInstruction*>(timeDelays[i])->RestoreToTime(rememberedTime);
    // Sets each signal's current value back to its previous one and drops a pending flag raised
    // since the state was remembered.
    for (int i = 0; i < stateEvents.count; ++i) StateEvent(stateEvents, i)->RestoreState();
    for (int i = 0; i < timeEvents.count; ++i) TimeEvent(timeEvents, i)->RestoreState();
}
