// Locating the earliest event crossing in a step that detected one: the
// secant estimates, the narrowing probes from the remembered state, the
// creep towards a crossing not yet seen, and the time events due before it.

#include "kernel/events/eventlocator.h"

#include <cmath>
#include <limits>

#include "kernel/events/eventinstructions.h"
#include "kernel/instruction.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"
#include "kernel/solvers/leaststep.h"

namespace {

// The bracket halves at least every second probe: enough for any bracket
// of doubles.
constexpr int maxProbes = 200;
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

// Marks every state event that shows its crossing at the present state,
// located to within `resolution` of it.
int MarkEventsToFire(Simulator& s, double resolution)
{
    int marked = 0;
    for (int i = 0; i < s.stateEvents.count; ++i) {
        rstInstruction* e = StateEvent(s.stateEvents, i);
        if (e->HasCrossed()) {
            e->fireRequested = 1;
            e->locatedWithin = resolution;
            marked = 1;
        }
    }
    return marked;
}

// Whether a crossed event shows its change of sign at the present state.
bool AnySignChange(Simulator& s)
{
    for (int i = 0; i < s.crossedEvents.count; ++i)
        if (SignChange(StateEvent(s.crossedEvents, i))) return true;
    return false;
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

// How far inside the bracket a probe stays from either end: a quarter of
// the event epsilon, so that an estimate on a hair beside the crossing
// closes the bracket within the epsilon, and at least a step the time
// resolves. Half the bracket at most.
double ProbeMargin(double lower, double upper, double epsilon)
{
    const double margin = std::fmax(0.25 * epsilon, solvers::LeastResolvedStep(upper));
    return std::fmin(margin, 0.5 * (upper - lower));
}

// The bracket that locates a crossing: the event epsilon, or where the time
// cannot resolve that, a few of the least steps it resolves.
double LocatedWithin(double t, double epsilon) { return std::fmax(epsilon, 2.0 * solvers::LeastResolvedStep(t)); }

double ClampIntoBracket(double t, double lower, double upper, double margin)
{
    if (!(t >= lower + margin)) return lower + margin;
    if (t > upper - margin) return upper - margin;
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
    const double within = LocatedWithin(s.time, epsilon);

    // A time event due inside the step cuts the step on its time, whatever
    // the secant estimates say (a signal far from linear over the step
    // crosses far from them). A crossing the cut step still shows lies in
    // it, before the time event or on it, and is located there; the others
    // lie after it and are detected again by the steps that follow.
    bool cut = false;
    if (timeEvent) {
        StepToTimeEvent(s, timeEventTime);
        if (!AnySignChange(s)) {
            ClearCrossedPending(s);
            return 0;
        }
        cut = true;
    }
    if (s.crossedEvents.count == 0) return 0;
    // Every estimate rounds onto the step's end: the crossings lie there, and
    // the events that show them fire where the step ended. Left pending they
    // would neither fire nor be detected again.
    if (!stateEvent && !cut) {
        ClearCrossedPending(s);
        MarkEventsToFire(s, within);
        return 0;
    }

    double tL = s.rememberedTime;
    const double tEnd = s.time;
    double tR = tEnd;
    // A signal still leaving the hair its last firing left it on crosses
    // nothing there: the bracket starts where it has left it.
    for (int i = 0; i < s.crossedEvents.count; ++i) {
        const double clear = StateEvent(s.crossedEvents, i)->clearTime;
        if (clear > tL && clear < tR) tL = clear;
    }
    double dT = tR - tL;
    // A step already within the epsilon: the crossings fire where it ended,
    // located to within the step.
    if (dT <= within) {
        if (cut) {
            ClearCrossedPending(s);
            MarkEventsToFire(s, dT);
            return 1;
        }
        for (int i = 0; i < s.crossedEvents.count; ++i) {
            StateEvent(s.crossedEvents, i)->fireRequested = 1;
            StateEvent(s.crossedEvents, i)->locatedWithin = dT;
        }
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
    // The event the narrowing follows: the earliest estimate among those
    // that show a change of sign at the bracket's upper end.
    rstInstruction* best = stateEvent;
    SelectCrossedEvent(s, best);
    double tE = ClampIntoBracket(EarliestCrossingTime(s, 1), tL, tR, ProbeMargin(tL, tR, epsilon));
    s.SetBackRememberedState();
    for (int i = 0; i < s.stateEvents.count; ++i) StateEvent(s.stateEvents, i)->SavePreviousValue();

    // Narrowing: each probe integrates from the remembered state to tE. The
    // bracket keeps an odd count of sign changes (the lower end has the
    // remembered sign, the upper end the other), so that it closes on a
    // true crossing however far the signal strays in it.
    int probes = 0;
    int crossed = 0;
    int closed = 0;
    double widthBefore = std::numeric_limits<double>::infinity();
    double widthTwoBefore = std::numeric_limits<double>::infinity();
    while (probes < maxProbes && !s.stopRequested) {
        s.integrationMethod->TakeDesiredStep(tE - s.time);
        const double tM = s.time;
        const double dL = tM - tL;
        const double dR = tR - tM;
        // A probe that did not land inside the bracket tells nothing more.
        const int lastProbe = !(dL > 0.0 && dR > 0.0);
        rstInstruction* found = best;
        crossed = lastProbe ? 0 : SelectCrossedEvent(s, found);
        // A probe whose end shows no change may have passed two crossings: a
        // method that reached it in steps of its own saw the first at the
        // end of one of them. The bracket then ends there, so that a later
        // crossing is not taken for the first.
        rstInstruction* early = crossed || lastProbe ? nullptr : EarliestDetection(s, tL, tM);
        if (early) {
            tR = early->detectionTime;
            for (int i = 0; i < s.crossedEvents.count; ++i) {
                rstInstruction* e = StateEvent(s.crossedEvents, i);
                if (e->pending && e->detectionTime == tR) e->upperValue = e->detectionValue;
                e->estimatedTime = (tL + tR) / 2.0;
            }
            best = early;
        } else if (!lastProbe) {
            for (int i = 0; i < s.crossedEvents.count; ++i) {
                rstInstruction* e = StateEvent(s.crossedEvents, i);
                e->probeValue = e->CurrentValue();
                int newton = 0;
                e->leftSlope = (e->probeValue - e->lowerValue) / dL;
                e->rightSlope = (e->upperValue - e->probeValue) / dR;
                e->centralSlope = (e->rightSlope * dL + e->leftSlope * dR) / (tR - tL);
                if (e->leftSlope != 0.0 && e->rightSlope != 0.0 && e->centralSlope != 0.0 &&
                    (e->leftSlope > 0.0) == (e->rightSlope > 0.0)) {
                    const double estimate = tM - e->probeValue / e->centralSlope;
                    if (estimate > tL && estimate < tR) {
                        e->estimatedTime = estimate;
                        newton = 1;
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
        }
        dT = tR - tL;
        if (dT <= within) {
            closed = 1;
            break;
        }
        if (lastProbe) break;
        tE = early ? (tL + tR) / 2.0 : EarliestCrossingTime(s, crossed);
        crossed = 0;
        // The estimates may creep along one end of the bracket (a signal
        // far from linear in it): a bracket not halved within two probes is
        // halved now.
        if (dT > 0.5 * widthTwoBefore) tE = (tL + tR) / 2.0;
        widthTwoBefore = widthBefore;
        widthBefore = dT;
        tE = ClampIntoBracket(tE, tL, tR, ProbeMargin(tL, tR, epsilon));
        s.SetBackRememberedState();
        ++probes;
    }
    if (s.stopRequested) {
        Simulator::ShowWarningMessage("Unexpected end of simulation during event localizing.");
        return 0;
    }
    if (!closed) Simulator::ShowWarningMessage(noProgressWarning);

    // The closed bracket narrowed further by the secant, twice at most: a
    // crossing is located as close as the signal's values tell, and the
    // state that fires carries no more of the step past it than needed
    // (a ball that comes to rest there bounces from its rest).
    for (int polish = 0; closed && polish < 2 && best->upperValue != best->lowerValue; ++polish) {
        const double share = std::fabs(best->lowerValue) / std::fabs(best->upperValue - best->lowerValue);
        // A crossing the secant puts closer to the lower end than the time
        // resolves (a sawtooth's tooth that ends a rounding after a step's
        // end) is probed a least step past it: the upper end would fire it
        // a probe's margin late, at every tooth.
        const double t = std::fmax(tL + share * dT, tL + solvers::LeastResolvedStep(tL));
        if (!(t > tL && t < tR)) break;
        s.SetBackRememberedState();
        s.integrationMethod->TakeDesiredStep(t - s.time);
        crossed = 0;
        if (!(s.time > tL && s.time < tR)) break;
        rstInstruction* found = best;
        crossed = SelectCrossedEvent(s, found);
        for (int i = 0; i < s.crossedEvents.count; ++i) {
            rstInstruction* e = StateEvent(s.crossedEvents, i);
            (crossed ? e->upperValue : e->lowerValue) = e->CurrentValue();
        }
        if (crossed) {
            tR = s.time;
            best = found;
        } else {
            tL = s.time;
        }
        dT = tR - tL;
    }
    // Where the time cannot resolve the event epsilon the bracket is a few
    // of its least steps: of its two ends the one the secant puts nearer
    // the crossing is where the event fires, a hair to either side of 0.
    int atLower = 0;
    if (closed && dT > epsilon && best->upperValue != best->lowerValue) {
        const double share = std::fabs(best->lowerValue) / std::fabs(best->upperValue - best->lowerValue);
        atLower = share < 0.5;
    }
    // Where the state ends: at the bracket's upper end, within the event
    // epsilon past the last point without the change. The upper end of a
    // cut step is the time event's time: both fire there.
    const bool onTimeEvent = cut && !atLower && !(closed && crossed) && tR == tEnd;
    if (onTimeEvent) {
        StepToTimeEvent(s, timeEventTime);
    } else if (atLower || !(closed && crossed)) {
        s.SetBackRememberedState();
        s.integrationMethod->TakeDesiredStep((atLower ? tL : tR) - s.time);
    }

    // Only a crossing the bracket closed on fires, where the state shows it
    // (or a hair before it): a firing is where its signal is within the
    // event epsilon of 0.
    ClearCrossedPending(s);
    if (closed) {
        if (atLower) {
            best->fireRequested = 1;
            best->locatedWithin = within;
        } else {
            MarkEventsToFire(s, within);
        }
    }
    return 0;
}
