/*
 * Follows each state from step to step and finds one that grows far beyond its earlier size on the
 * other side of 0. StepEnded judges a step against the record the last call left; PassOver renews
 * that record without judging. Both fill the records anew when the count of states differs, as on
 * the first call after Restart.
 */
#include "kernel/run/runawaywatch.h"

#include <cmath>
#include <cstddef>

#include "platform/cnumbers.h"

namespace kernel {

namespace {

int SignOf(double v) { return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0); }

}  // namespace

void RunawayWatch::Restart() { *this = RunawayWatch(); }

void RunawayWatch::PassOver(const double* x, int n, const double* rates)
{
    if (n <= 0) return;
    const auto size = static_cast<std::size_t>(n);
    if (states.size() != size) {
        states.assign(size, Watched());
        for (std::size_t i = 0; i < size; ++i)
            states[i] = {x[i], std::fabs(x[i]), 0.0, 0, SignOf(x[i]), 0, rates ? rates[i] : 0.0, 0};
        return;
    }
    for (std::size_t i = 0; i < size; ++i) {
        Watched& w = states[i];
        if (rates) w.lastRate = rates[i];
        // A state the events left exactly as it was keeps its watch; only its rate is renewed. A
        // changed one loses the watch but keeps its largest magnitude.
        if (x[i] == w.last) continue;
        w = {x[i], std::fmax(w.largest, std::fabs(x[i])), 0.0, 0, SignOf(x[i]), 0, w.lastRate, 0};
    }
}

bool RunawayWatch::StepEnded(const double* x, int n, double absoluteTolerance, const double* rates)
{
    if (n <= 0) return false;
    if (states.size() != static_cast<std::size_t>(n)) {
        PassOver(x, n, rates);
        return false;
    }
    // At a tolerance of 1e-6 this is 1e-5.
    const double near = kRunawayNearZero * absoluteTolerance;
    int found = -1;
    for (std::size_t i = 0; i < states.size(); ++i) {
        Watched& w = states[i];
        const double a = w.last, b = x[i];
        const double rateAfter = rates ? rates[i] : 0.0;
        // A step across 0: driven there where the rates at both its ends
        // point the way it went.
        if (SignOf(a) != 0 && SignOf(b) == -SignOf(a))
            w.drivenTo = rates && SignOf(w.lastRate) == SignOf(b) && SignOf(rateAfter) == SignOf(b) ? SignOf(b) : 0;
        w.lastRate = rateAfter;
        const bool nearZero = absoluteTolerance > 0.0 && std::fabs(a) <= near && std::fabs(b) <= near;
        if (nearZero && w.largest > near) {
            // The side it came from is fixed when the watch begins, so that further steps near 0
            // do not replace it.
            if (w.before == 0.0) w.cameFrom = w.farSide;
            w.before = w.largest;
            w.side = SignOf(b);
        } else if (w.before > 0.0 && !nearZero) {
            // Still 0 where the last step near 0 ended exactly on it: the first step away then
            // decides the side.
            if (w.side == 0) w.side = SignOf(b);
            // Back across 0 by a resolved step: the state swings, it does
            // not run away.
            if (SignOf(b) == -w.side) w.before = 0.0;
        }
        // Example at a tolerance of 1e-6, with 1 as the largest magnitude: a step from 5e-6 to
        // -3e-6 sets before to 1 and cameFrom to 1. If the rates did not drive it across, drivenTo
        // is 0, and a later -1001 is a runaway, while +1001 would not be.
        if (w.before > 0.0 && std::fabs(b) > kRunawayGrowth * w.before && SignOf(b) != w.cameFrom &&
            SignOf(b) != w.drivenTo && found < 0)
            found = static_cast<int>(i);
        if (std::fabs(b) > near) w.farSide = SignOf(b);
        w.last = b;
        w.largest = std::fmax(w.largest, std::fabs(b));
    }
    // The records are up to date by now even when nothing is reported. A stored warning silences
    // the watch until Restart, so the caller has to call SetWarning after a true result, or a
    // later step can report again.
    if (found < 0 || !warning.empty()) return false;
    state = found;
    before = states[static_cast<std::size_t>(found)].before;
    return true;
}

std::string RunawayWarning(int state, double t, double absoluteTolerance, double value, double before)
{
    return platform::StringFormatC(
        "Simulation warning: s%d ran away at time %.17g: it sat within a few absolute tolerances (%g) of 0, where "
        "the error control cannot tell its sign, and has since grown to %.6g, far beyond the largest magnitude it "
        "had before (%.6g); the run goes on, and its results from there may be wrong. Remedy: a tighter absolute "
        "tolerance",
        state, t, absoluteTolerance, value, before);
}

}  // namespace kernel
