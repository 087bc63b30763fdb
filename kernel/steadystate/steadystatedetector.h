#pragma once
// SteadyStateDetector: watches one signal of a system while the steady-state
// analysis is on. It keeps a thinned record of the signal (the first three
// samples, the samples after each peak or trough, and the newest) and judges
// whether the signal has settled over the last tenth of the time watched.

#include "mycarray.h"

class SteadyStateDetector {
public:
    MyCArray<double> values;  // kept samples
    MyCArray<double> times;   // their times
    double newestValue = 0.0;
    double middleValue = 0.0;
    double oldestValue = 0.0;
    double newestTime = 0.0;
    double middleTime = 0.0;
    double oldestTime = 0.0;
    int lastWasExtremum = 0;  // the sample before the newest was a strict extremum

    SteadyStateDetector();
    SteadyStateDetector(const SteadyStateDetector&) = delete;
    SteadyStateDetector& operator=(const SteadyStateDetector&) = delete;

    void AddSample(double time, double value);
    // 1 when the signal has settled within the tolerances (a tolerance of 0
    // or less is not tested; both 0 is always steady). Inserts the point
    // interpolated at 90 % of the time watched into the kept samples.
    int IsSteady(double relativeTolerance, double absoluteTolerance);

private:
    int MiddleIsExtremum() const;
};
