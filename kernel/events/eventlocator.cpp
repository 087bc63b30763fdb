// Locating the earliest event crossing in a step that detected one: the
// secant estimates, the narrowing probes from the remembered state, the
// creep towards a crossing not yet seen, and the time events due before it.

#include "kernel/events/eventlocator.h"

#include <cmath>

#include "kernel/events/eventinstructions.h"
#include "kernel/instruction.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"

namespace {

constexpr int maxProbes = 50;
constexpr int maxCreepSteps = 50;
const char* const noProgressWarning = "Not making good progress in finding zero crossing for event function";

rstInstruction* StateEvent(MyCArray<Instruction*>& registry, int i) { return static_cast<rstInstruction*>(registry[i]); }

timeEventInstruction* TimeEvent(MyCArray<Instruction*>& registry, int i)
{
    return static_cast<timeEventInstruction*>(registry[i]);
}

bool SignChange(rstInstruction* e) { return rstInstruction::Sign(e->previousValue) != rstInstruction::Sign(e->currentValue); }

// The secant through the remembered and the detected value, extended to 0.
double EstimateEventTime(rstInstruction* e)
{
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
    int found = 0;
    for (int i = 0; i < s.crossedEvents.count; ++i) {
        rstInstruction* e = StateEvent(s.crossedEvents, i);
        if (!SignChange(e)) continue;
        if (!found || e->estimatedTime < best->estimatedTime) best = e;
        found = 1;
    }
    return found;
}

double EarliestCrossingTime(Simulator& s, int preferSignChange)
{
    rstInstruction* first = nullptr;
    if (preferSignChange && SelectCrossedEvent(s, first)) return first->estimatedTime;
    double earliest = 0.0;
    int found = 0;
    for (int i = 0; i < s.crossedEvents.count; ++i) {
        rstInstruction* e = StateEvent(s.crossedEvents, i);
        if (!found || e->estimatedTime < earliest) earliest = e->estimatedTime;
        found = 1;
    }
    return earliest;
}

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

// The crossed event that a probe's own steps detected first inside (tL, tM),
// or null.
rstInstruction* EarliestDetection(Simulator& s, double tL, double tM)
{
    rstInstruction* first = nullptr;
    for (int i = 0; i < s.crossedEvents.count; ++i) {
        rstInstruction* e = StateEvent(s.crossedEvents, i);
        if (!e->pending || !(e->detectionTime > tL && e->detectionTime < tM)) continue;
        if (!first || e->detectionTime < first->detectionTime) first = e;
    }
    return first;
}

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
    s.integrationMethod->TakeDesiredStep(eventTime - s.time);
    if (s.time < eventTime) {
        s.time = eventTime;
        for (int i = 0; i < s.timeEvents.count; ++i) TimeEvent(s.timeEvents, i)->CatchUp();
    }
}

void ClearCrossedPending(Simulator& s)
{
    for (int i = 0; i < s.crossedEvents.count; ++i) StateEvent(s.crossedEvents, i)->pending = 0;
}

}  // namespace

int EventLocator::Locate()
{
    // Emptied without giving up the room reserved at PreInitialize.
    s.crossedEvents.count = 0;
    double timeEventTime = 0.0;
    double stateEventTime = 0.0;
    timeEventInstruction* timeEvent = FindFirstTimeEvent(s, timeEventTime);
    rstInstruction* stateEvent = FindFirstStateEvent(s, stateEventTime);
    const double epsilon = s.eventEpsilon;

    if (timeEvent && (!stateEvent || timeEventTime < stateEventTime)) {
        StepToTimeEvent(s, timeEventTime);
        if (stateEvent) {
            ClearCrossedPending(s);
            MarkEventsToFire(s);
        }
        return 0;
    }
    if (s.crossedEvents.count == 0) return 0;
    // Every estimate rounds onto the step's end: the crossings lie there, and
    // the events that show them fire where the step ended. Left pending they
    // would neither fire nor be detected again.
    if (!stateEvent) {
        ClearCrossedPending(s);
        MarkEventsToFire(s);
        return 0;
    }

    double tL = s.rememberedTime;
    double tR = s.time;
    // A signal still leaving the hair its last firing left it on crosses
    // nothing there: the bracket starts where it has left it.
    for (int i = 0; i < s.crossedEvents.count; ++i) {
        const double clear = StateEvent(s.crossedEvents, i)->clearTime;
        if (clear > tL && clear < tR) tL = clear;
    }
    double dT = tR - tL;
    rstInstruction* best = stateEvent;
    if (dT <= epsilon) {
        for (int i = 0; i < s.crossedEvents.count; ++i) StateEvent(s.crossedEvents, i)->fireRequested = 1;
        return 1;
    }
    for (int i = 0; i < s.crossedEvents.count; ++i) {
        rstInstruction* e = StateEvent(s.crossedEvents, i);
        e->lowerValue = e->previousValue;
        e->upperValue = e->CurrentValue();
        e->estimatedTime = e->upperValue == e->lowerValue
                               ? (tL + tR) / 2.0
                               : tL + std::fabs(e->lowerValue) / std::fabs(e->upperValue - e->lowerValue) * dT;
    }
    double tE = ClampIntoBracket(EarliestCrossingTime(s, 1), tL, tR, epsilon);
    s.SetBackRememberedState();
    for (int i = 0; i < s.stateEvents.count; ++i) StateEvent(s.stateEvents, i)->SavePreviousValue();

    // Narrowing: each probe integrates from the remembered state to tE.
    int probes = 0;
    int crossed = 0;
    int stopped = 0;
    int lastAtLower = 0;
    while (probes < maxProbes && !s.stopRequested) {
        s.integrationMethod->TakeDesiredStep(tE - s.time);
        const double tM = s.time;
        const double dL = tM - tL;
        const double dR = tR - tM;
        const int lastProbe = dL == 0.0 || dR == 0.0;
        rstInstruction* found = best;
        crossed = SelectCrossedEvent(s, found);
        // A probe whose end shows no change may have passed two crossings: a
        // method that reached it in steps of its own saw the first at the
        // end of one of them. The bracket then ends there, so that a later
        // crossing is not taken for the first.
        rstInstruction* early = crossed ? nullptr : EarliestDetection(s, tL, tM);
        if (early) {
            tR = early->detectionTime;
            for (int i = 0; i < s.crossedEvents.count; ++i) {
                rstInstruction* e = StateEvent(s.crossedEvents, i);
                if (e->pending && e->detectionTime == tR) e->upperValue = e->detectionValue;
                e->estimatedTime = (tL + tR) / 2.0;
            }
            best = early;
            tE = (tL + tR) / 2.0;
            dT = tR - tL;
            if (dT <= epsilon) {
                stopped = 1;
                break;
            }
            s.SetBackRememberedState();
            ++probes;
            continue;
        }
        for (int i = 0; i < s.crossedEvents.count; ++i) {
            rstInstruction* e = StateEvent(s.crossedEvents, i);
            e->probeValue = e->CurrentValue();
            int newton = 0;
            if (!lastProbe) {
                e->leftSlope = (e->probeValue - e->lowerValue) / dL;
                e->rightSlope = (e->upperValue - e->probeValue) / dR;
                e->centralSlope = (e->rightSlope * dL + e->leftSlope * dR) / dT;
                if (e->leftSlope != 0.0 && e->rightSlope != 0.0 && e->centralSlope != 0.0 &&
                    (e->leftSlope > 0.0) == (e->rightSlope > 0.0)) {
                    const double estimate = tM - e->probeValue / e->centralSlope;
                    if (estimate > tL && estimate < tR) {
                        e->estimatedTime = estimate;
                        newton = 1;
                    }
                }
            }
            if (!newton) e->estimatedTime = crossed ? (tM + tL) / 2.0 : (tM + tR) / 2.0;
        }
        if (crossed) {
            tR = tM;
            for (int i = 0; i < s.crossedEvents.count; ++i) {
                rstInstruction* e = StateEvent(s.crossedEvents, i);
                e->upperValue = e->probeValue;
            }
            best = found;
        } else {
            tL = tM;
            for (int i = 0; i < s.crossedEvents.count; ++i) {
                rstInstruction* e = StateEvent(s.crossedEvents, i);
                e->lowerValue = e->probeValue;
            }
        }
        tE = EarliestCrossingTime(s, crossed);
        dT = tR - tL;
        if (lastProbe || dT <= epsilon || tE - tL == 0.0 || tR - tE == 0.0) {
            lastAtLower = tE - tL == 0.0;
            stopped = 1;
            break;
        }
        s.SetBackRememberedState();
        tE = ClampIntoBracket(tE, tL, tR, epsilon);
        ++probes;
    }
    if (probes >= maxProbes) Simulator::ShowWarningMessage(noProgressWarning);

    // Where the state ends.
    if (!crossed) {
        if (!stopped) {
            s.integrationMethod->TakeDesiredStep(tL - s.time);
        } else if (lastAtLower && dT >= epsilon) {
            s.integrationMethod->TakeDesiredStep(tL - s.time);
        } else {
            s.SetBackRememberedState();
            s.integrationMethod->TakeDesiredStep(tR - s.time);
        }
    }

    int timeEventTaken = 0;
    if (!crossed) {
        // Creeping towards the crossing from just before it.
        if (timeEvent && timeEventTime < s.time) {
            StepToTimeEvent(s, timeEventTime);
            timeEventTaken = 1;
        } else {
            rstInstruction* found = best;
            if (SelectCrossedEvent(s, found)) {
                best = found;
            } else {
                double h = 0.1 * epsilon;
                if (tR - tE > 0.0 && tR - tE < 0.1 * epsilon) h = 0.1 * (tR - tE);
                int steps = 0;
                int foundCrossing = 0;
                for (; steps < maxCreepSteps; ++steps) {
                    s.RememberState();
                    s.integrationMethod->TakeDesiredStep(h);
                    if (s.stopRequested) {
                        Simulator::ShowWarningMessage("Unexpected end of simulation during event localizing.");
                        return 0;
                    }
                    if (SelectCrossedEvent(s, found)) {
                        best = found;
                        foundCrossing = 1;
                        break;
                    }
                    if (timeEvent && timeEventTime < s.time) {
                        StepToTimeEvent(s, timeEventTime);
                        timeEventTaken = 1;
                        break;
                    }
                }
                if (steps >= maxCreepSteps || !foundCrossing) Simulator::ShowWarningMessage(noProgressWarning);
            }
        }
    }

    if (!timeEventTaken && timeEvent && timeEventTime < s.time) {
        StepToTimeEvent(s, timeEventTime);
        timeEventTaken = 1;
    }

    ClearCrossedPending(s);
    if (!MarkEventsToFire(s) && !timeEventTaken) best->fireRequested = 1;
    return 0;
}
