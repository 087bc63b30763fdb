#include "kernel/steadystate/steadystatedetector.h"

#include <cmath>

SteadyStateDetector::SteadyStateDetector()
{
    // Peaks and troughs may be many (a noisy signal); the record grows in
    // blocks rather than one sample at a time.
    values.growBy = 64;
    times.growBy = 64;
}

int SteadyStateDetector::MiddleIsExtremum() const
{
    return (middleValue > oldestValue && middleValue > newestValue) ||
                   (middleValue < oldestValue && middleValue < newestValue)
               ? 1
               : 0;
}

void SteadyStateDetector::AddSample(double t, double v)
{
    oldestValue = middleValue;
    middleValue = newestValue;
    newestValue = v;
    oldestTime = middleTime;
    middleTime = newestTime;
    newestTime = t;
    if (values.count < 3 || lastWasExtremum) {
        values.Add(v);
        times.Add(t);
        lastWasExtremum = values.count > 2 ? MiddleIsExtremum() : 0;
    } else if (MiddleIsExtremum()) {
        values.Add(v);
        times.Add(t);
        lastWasExtremum = 1;
    } else {
        values[values.count - 1] = v;
        times[times.count - 1] = t;
    }
}

void SteadyStateDetector::AddRateSample(double t, double rate, double state)
{
    watchesRate = 1;
    newestState = state;
    AddSample(t, rate);
}

int SteadyStateDetector::IsSteady(double rel, double abs)
{
    if (rel == 0.0 && abs == 0.0) return 1;
    double level = 0.0;
    if (!Settled(rel, abs, level)) return 0;
    // A rate settled away from 0 still moves its state: at rest its state
    // moves by less than its own tolerance in one unit of time.
    if (watchesRate && !(std::fabs(level) <= std::fmax(abs, 0.0) + std::fmax(rel, 0.0) * std::fabs(newestState)))
        return 0;
    return 1;
}

int SteadyStateDetector::Settled(double rel, double abs, double& level)
{
    int n = values.count;
    if (n < 2) return 0;
    // Where the window cannot be judged, the newest kept sample stands for
    // the level the signal settled at.
    level = values[n - 1];
    if (times.count != n) return 1;
    const double t0 = times[0];
    const double span = times[n - 1] - t0;
    if (!(span > 0.0)) return 0;  // no time watched, nothing to judge

    // The point at 90 % of the time watched opens the window judged.
    const double tc = t0 + 0.9 * span;
    int i = n - 2;
    while (i >= 1 && !(times[i] < tc)) --i;
    if (i < 1) return 1;
    if ((times[i] - t0) / span == (times[i + 1] - t0) / span) return 1;
    const double vc = values[i] + (values[i + 1] - values[i]) * (tc - times[i]) / (times[i + 1] - times[i]);
    values.InsertAt(i + 1, vc);
    times.InsertAt(i + 1, tc);
    const int b = i + 1;
    n = values.count;
    if (b >= n - 1) return 1;

    // Time-weighted mean and deviation of the samples in the window.
    const double window = times[n - 1] - times[b];
    double m = 0.0;
    for (int j = b + 1; j < n; ++j) m += (times[j] - times[j - 1]) * values[j];
    m /= window;
    double squares = 0.0;
    for (int j = b + 1; j < n; ++j) squares += (m - values[j]) * (m - values[j]) * (times[j] - times[j - 1]);
    const double d = std::sqrt(squares / window / (n - b - 1));
    double change = std::fabs(values[n - 1] - m);
    // With no kept sample inside the window but the newest, the signal moved
    // monotonically through it and the record no longer shows how much; the
    // slope at the newest sample over the window stands for that change.
    if (n - b - 1 == 1 && newestTime > middleTime)
        change = std::fmax(change, std::fabs(newestValue - middleValue) / (newestTime - middleTime) * window);

    level = m;
    if (abs > 0.0 && (change > abs || d > abs)) return 0;
    // Relative to the size of the signal, whatever its sign; a signal that
    // settles within the absolute tolerance of zero has no meaningful
    // relative change, so there the absolute test decides.
    const double size = std::fabs(m);
    if (rel > 0.0 && size > 0.0 && size > abs && (change / size > rel || d / size > rel)) return 0;
    return 1;
}
