#include "kernel/events/firingheading.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel/events/eventinstructions.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/scopedvalue.h"
#include "kernel/simulator.h"
#include "kernel/solvers/leaststep.h"
#include "kernel/systems/continuoussystem.h"

namespace kernel {

namespace {

// The probe's length: the event epsilon (the time within which crossings
// count as one), but no longer than the method's last step (a signal faster
// than the epsilon, resolved by the steps, turns within it: crossings of
// sin(2 pi 6e5 t) 1.67e-6 apart, probed 1e-6 ahead, seemed to head back),
// and far above the rounding of the time and of the states.
double ProbeLength(const Simulator& s)
{
    const double step = s.integrationMethod ? s.integrationMethod->GetLastStepSize() : 0.0;
    const double within = step > 0.0 ? std::fmin(s.eventEpsilon, step) : s.eventEpsilon;
    return std::fmax(within, 1e3 * solvers::LeastResolvedStep(s.time));
}

// The signal of each event now (`now`) and its change over one Euler step of
// length h along the rates, as intermediate evaluations; the states, the
// time and the model's values are as before afterwards. No change where the
// model has no value at the probe's point.
void Probe(Simulator& s, const std::vector<rstInstruction*>& events, std::vector<double>& now,
           std::vector<double>& change, double h)
{
    now.assign(events.size(), 0.0);
    change.assign(events.size(), 0.0);
    const int n = s.GetRealNrIndStates();
    if (events.empty() || n <= 0) return;
    ContinuousSystem& system = *s.continuousSystem;
    double* x = s.GetRealIndepStates();
    const double t = s.time;
    const std::vector<double> start(x, x + n);
    ScopedValue<int> minor(s.majorStep, 0);
    try {
        system.CalcDynamic();
        for (std::size_t k = 0; k < events.size(); ++k) now[k] = *events[k]->q;
        const double* f = s.GetRealIndepRates();
        for (int i = 0; i < n; ++i) x[i] = start[i] + h * f[i];
        s.time = t + h;
        system.CalcDynamic();
        for (std::size_t k = 0; k < events.size(); ++k) change[k] = *events[k]->q - now[k];
    } catch (...) {
        change.assign(events.size(), 0.0);
    }
    std::copy(start.begin(), start.end(), x);
    s.time = t;
    system.CalcDynamic();
}

int SignOf(double change) { return change > 0.0 ? 1 : change < 0.0 ? -1 : 0; }

// The time the path along the rates takes to leave a hair `now` of the
// signal, which changes by `change` over the probe's length h, with a
// margin: twice the time, but no longer than the probe. A signal that
// hardly moves there (a ball that bounced with no speed left) is watched
// again after the probe, not left to fall through the ground while its
// detection waits.
double ClearAfter(double now, double change, double h) { return std::fmin(2.0 * std::fabs(now) * h / std::fabs(change), h); }

// Whether the heading the probe found (`change` over h from `now`) holds
// over the time the signal takes to leave its hair: only then must the
// signal leave the hair before it crosses again. Over a probe that spans
// several turns of the signal (sin p stepped over many of its periods by
// steps far longer than the event epsilon) the probe's end may lie on the
// side the signal came from while the signal goes on past its crossing. A
// change the hair's probe cannot tell from rounding leaves the probe's word.
bool HeadingHoldsAtTheHair(Simulator& s, rstInstruction* e, double now, double change, double h)
{
    const double hair = std::fmax(ClearAfter(now, change, h), 1e3 * solvers::LeastResolvedStep(s.time));
    if (!(hair < h)) return true;
    std::vector<double> nearNow, nearChange;
    Probe(s, {e}, nearNow, nearChange, hair);
    return nearChange[0] == 0.0 || SignOf(nearChange[0]) == SignOf(change);
}

// Whether the location left a due crossing's signal at its crossing: a
// hair from 0 against the largest value the signal took at the steps' ends
// of the run (kNearShare of it). Crossings closer than the event epsilon (a
// fast wave) are located past their crossing, on a swing of the signal that
// turns back as a wave does: that is no touch of 0 and no hair, but an
// ordinary crossing whose signal is where it is. (A probe ahead cannot tell:
// over the epsilon such a wave turns several times.)
constexpr double kNearShare = 1e-3;
bool NearItsCrossing(const rstInstruction& e, double now) { return !(std::fabs(now) > kNearShare * e.swing); }

}  // namespace

void CheckDueCrossings(Simulator& s)
{
    // The events due to fire, then those that are not: whether these cross
    // within the probe ahead.
    std::vector<rstInstruction*> probed;
    std::size_t due = 0;
    for (int i = 0; i < s.stateEvents.count; ++i) {
        auto* e = static_cast<rstInstruction*>(s.stateEvents[i]);
        e->turnedBack = 0;
        if (e->fireRequested && e->q) probed.push_back(e);
    }
    due = probed.size();
    for (int i = 0; i < s.stateEvents.count; ++i) {
        auto* e = static_cast<rstInstruction*>(s.stateEvents[i]);
        if (!e->fireRequested && e->q && e->hasPreviousValue && !(s.time < e->clearTime) &&
            !e->Crosses(e->previousValue, *e->q))
            probed.push_back(e);
    }
    std::vector<double> now, change;
    const double h = ProbeLength(s);
    Probe(s, probed, now, change, h);
    // A signal that came to exactly 0 (at a step's end) may turn back there:
    // it touched 0, as q = -(t - 2)^2 does at t = 2, and fires as a touch.
    for (std::size_t k = 0; k < due; ++k) {
        rstInstruction* e = probed[k];
        e->nearItsCrossing = NearItsCrossing(*e, now[k]) ? 1 : 0;
        if (!e->nearItsCrossing) continue;
        if (SignOf(change[k]) != e->crossedFrom || now[k] == 0.0) continue;
        // After firings of its own the steps no longer resolve its
        // crossings (a ball whose bounces are shorter than they are): the
        // firing cannot be told apart from the one before it, which the
        // rule on accumulating firings weighs (run/stepprogress.h).
        if (!e->firedBefore)
            e->TurnBack(e->crossedFrom, ClearAfter(now[k], change[k], h));
        else if (HeadingHoldsAtTheHair(s, e, now[k], change[k], h))
            e->pileUp.Watch(rstInstruction::Sign(now[k]));
    }
    // An event whose crossing comes within the probe is due at this time
    // too: it fires with the others, before the resets they bring (which
    // may move its signal back across 0 and lose the crossing).
    for (std::size_t k = due; k < probed.size(); ++k) {
        rstInstruction* e = probed[k];
        if (change[k] == 0.0 || !e->Crosses(e->previousValue, now[k] + change[k])) continue;
        e->crossedFrom = rstInstruction::Sign(e->previousValue);
        e->fireRequested = 1;
        e->locatedWithin = h;
    }
}

void ProbeFiredHeadings(Simulator& s)
{
    std::vector<rstInstruction*> fired;
    for (int i = 0; i < s.stateEvents.count; ++i) {
        auto* e = static_cast<rstInstruction*>(s.stateEvents[i]);
        e->heading = 0;
        e->clearAfter = 0.0;
        e->watchHair = 0;
        if (e->firedAtCrossing && e->q) fired.push_back(e);
    }
    std::vector<double> now, change;
    const double h = ProbeLength(s);
    Probe(s, fired, now, change, h);
    for (std::size_t k = 0; k < fired.size(); ++k) {
        rstInstruction* e = fired[k];
        if (change[k] == 0.0 || now[k] != e->firedValue) continue;
        e->heading = SignOf(change[k]);

        // A hair on the side against the heading: the time the path along
        // the rates takes to leave it, with a margin, and whether the
        // signal must leave it before it crosses again.
        if (rstInstruction::Sign(now[k]) != e->heading) {
            if (now[k] != 0.0) e->clearAfter = ClearAfter(now[k], change[k], h);
            e->watchHair = HeadingHoldsAtTheHair(s, e, now[k], change[k], h) ? 1 : 0;
        }
    }
}

}  // namespace kernel
