/*
 * Judges each step by comparing its end with the states, rates and time that Note kept from the
 * call before, and gathers the results per state until a window is full. StepEnded then decides on
 * that window and opens the next, while PassOver only moves the point of comparison. Both warning
 * paths return true only while the warning text is empty, so they fall silent once SetWarning has
 * stored one.
 */
#include "kernel/run/chatterwatch.h"

#include <cmath>

#include "platform/cnumbers.h"

namespace kernel {

void ChatterWatch::Restart() { *this = ChatterWatch(); }

// With started cleared, the next StepEnded only records its baseline. The largest rates and the
// turn-back counts stay.
void ChatterWatch::Forget()
{
    started = false;
    longest = 0.0;
}

void ChatterWatch::StartWindow(double t, int n)
{
    // A largest of 0 marks a side of 0 with no rates yet; HUGE_VAL lets the first rate become the
    // least.
    const auto size = static_cast<std::size_t>(n);
    chattered.assign(size, 0);
    aboveLeast.assign(size, HUGE_VAL);
    aboveLargest.assign(size, 0.0);
    belowLeast.assign(size, HUGE_VAL);
    belowLargest.assign(size, 0.0);
    windowStart = t;
    windowLongest = 0.0;
    steps = 0;
}

void ChatterWatch::Note(const double* x, const double* r, std::size_t n)
{
    lastStates.assign(x, x + n);
    lastRates.assign(r, r + n);
    if (largestRates.size() != n) largestRates.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) largestRates[i] = std::fmax(largestRates[i], std::fabs(r[i]));
}

void ChatterWatch::NoteLevel(std::size_t i, double rate)
{
    if (rate > 0.0) {
        aboveLeast[i] = std::fmin(aboveLeast[i], rate);
        aboveLargest[i] = std::fmax(aboveLargest[i], rate);
    } else if (rate < 0.0) {
        belowLeast[i] = std::fmin(belowLeast[i], -rate);
        belowLargest[i] = std::fmax(belowLargest[i], -rate);
    }
}

// Rates from 0.8 to 1.0 spread by 0.2 and pass the limit of 0.25; from 0.7 to 1.0 they fail. A
// side without rates passes.
bool ChatterWatch::KeptLevels(std::size_t i) const
{
    const auto kept = [](double least, double largest) {
        return largest == 0.0 || largest - least <= kChatterLevels * largest;
    };
    return kept(aboveLeast[i], aboveLargest[i]) && kept(belowLeast[i], belowLargest[i]);
}

void ChatterWatch::PassOver(double t, const double* x, const double* r, int n)
{
    if (n <= 0) return;
    const auto size = static_cast<std::size_t>(n);
    if (!started || lastStates.size() != size) {
        started = true;
        StartWindow(t, n);
    }
    lastTime = t;
    Note(x, r, size);
}

bool ChatterWatch::StepEnded(double t, const double* x, const double* r, int n)
{
    if (n <= 0) return false;
    const auto size = static_cast<std::size_t>(n);
    if (!started || lastStates.size() != size) {
        PassOver(t, x, r, n);
        return false;
    }
    windowLongest = std::fmax(windowLongest, t - lastTime);
    for (std::size_t i = 0; i < size; ++i) {
        const double a = lastRates[i], b = r[i], moved = x[i] - lastStates[i];
        const bool flipped = (a < 0.0 && b > 0.0) || (a > 0.0 && b < 0.0);
        const bool against = (a > 0.0 && b > 0.0 && moved < 0.0) || (a < 0.0 && b < 0.0 && moved > 0.0);
        // With rates 1 and -1 over a step of 0.01 the push is 0.01, so a move below 1e-5 counts as
        // held.
        const double push = 0.5 * (t - lastTime) * (std::fabs(a) + std::fabs(b));
        const bool held = std::fabs(moved) < kChatterHeld * push &&
                          push > kChatterRounding * std::fmax(std::fabs(x[i]), std::fabs(lastStates[i]));
        const bool sized = std::fmax(std::fabs(a), std::fabs(b)) >= kChatterRate * largestRates[i];
        if ((flipped || against || held) && sized) {
            ++chattered[i];
            NoteLevel(i, a);
            NoteLevel(i, b);
        }
    }
    lastTime = t;
    Note(x, r, size);
    if (++steps < kChatterWindowSteps) return false;
    int found = -1;
    // longest covers only the windows before this one, so the first window after a restart, where
    // it is 0, can never be reported. The lowest qualifying state is chosen, from 25 counted steps
    // of 100.
    if (t - windowStart < longest)
        for (std::size_t i = 0; i < size && found < 0; ++i)
            if (chattered[i] >= kChatterShare * steps && KeptLevels(i)) found = static_cast<int>(i);
    longest = std::fmax(longest, windowLongest);
    // Clears the counts, so it has to follow the search above.
    StartWindow(t, n);
    if (found < 0 || !warning.empty()) return false;
    state = found;
    return true;
}

bool ChatterWatch::EventTurnedBack(int k, double)
{
    if (k < 0) return false;
    if (static_cast<std::size_t>(k) >= turnBacks.size()) turnBacks.resize(static_cast<std::size_t>(k) + 1, 0);
    // The count rises even when a warning exists, and reaching the limit does not reset it; only
    // EventFired or Restart does.
    if (++turnBacks[static_cast<std::size_t>(k)] < kChatterTurnBacks || !warning.empty()) return false;
    state = -1;
    return true;
}

void ChatterWatch::EventFired(int k)
{
    if (k >= 0 && static_cast<std::size_t>(k) < turnBacks.size()) turnBacks[static_cast<std::size_t>(k)] = 0;
}

std::string EventChatterWarning(int event, double t)
{
    return platform::StringFormatC(
        "Simulation warning: chatter at time %.17g: the signal of crossing event %d crosses 0 and is pushed back "
        "across it at once, again and again (a discontinuity the solution slides along); such crossings turn back "
        "and do not fire, the run goes on, and its results there may be wrong. Remedies: an event with hysteresis "
        "at the discontinuity, or a model of the sliding motion",
        t, event);
}

std::string ChatterWarning(int state, double t)
{
    return platform::StringFormatC(
        "Simulation warning: chatter at time %.17g: the steps hardly move the time while the rate of s%d flips its "
        "sign across them (a discontinuity the steps cross again and again); the run goes on slowly, and its "
        "results there may be wrong. Remedies: an event with hysteresis at the discontinuity, a maximum step, or a "
        "fixed-step method",
        t, state);
}

}  // namespace kernel
