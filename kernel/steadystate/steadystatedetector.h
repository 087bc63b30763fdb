#pragma once
// SteadyStateDetector: watches one signal of a system while the steady-state
// analysis is on. It keeps a thinned record of the signal (the first three
// samples, the samples after each peak or trough, and the newest) and judges
// whether the signal has settled over the last tenth of the time watched.
// A detector fed with a state's rate (AddRateSample) also asks that the rate
// settled at rest: a constant rate other than 0 has settled, but its state
// has not.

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
    int watchesRate = 0;      // fed by AddRateSample
    double newestState = 0.0; // the state of the rate at the newest sample

    SteadyStateDetector();
    SteadyStateDetector(const SteadyStateDetector&) = delete;
    SteadyStateDetector& operator=(const SteadyStateDetector&) = delete;

    void AddSample(double time, double value);
    // A sample of a state's rate, with the state's value at that time.
    void AddRateSample(double time, double rate, double state);
    // 1 when the signal has settled within the tolerances (a tolerance of 0
    // or less is not tested; both 0 is always steady). A rate must moreover
    // have settled at 0: the mean of the window within
    // absoluteTolerance + relativeTolerance * |state| (the state moves by
    // less than its tolerance in one unit of time). Inserts the point
    // interpolated at 90 % of the time watched into the kept samples.
    int IsSteady(double relativeTolerance, double absoluteTolerance);

private:
    int MiddleIsExtremum() const;
    // Whether the signal stopped changing within the tolerances; level is
    // the mean of the window judged (the newest kept sample where no window
    // can be judged).
    int Settled(double relativeTolerance, double absoluteTolerance, double& level);
};
