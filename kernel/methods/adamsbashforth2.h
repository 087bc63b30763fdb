#pragma once
// AdamsBashforth2: the two-step Adams-Bashforth formula with a constant
// step. It starts with an Euler step after every re-initialisation, so a
// discontinuity never enters its history.

#include <vector>

#include "kernel/methods/integrationmethod.h"

class KVX_KERNEL_API AdamsBashforth2 : public ExplicitFixedStep {
public:
    int start = 1;
    std::vector<double> previousRates;       // the rates of the step before
    std::vector<double> savedPreviousRates;  // kept with a remembered state; empty until the first
    int savedStart = 1;                      // kept with a remembered state
    // The length of the step whose start gave previousRates, and kept with
    // a remembered state: a step of another length (a probe of the event
    // location, a shortened last step) takes the formula for its ratio.
    double previousStep = 0.0;
    double savedPreviousStep = 0.0;

    explicit AdamsBashforth2(Simulator* simulator);
    ~AdamsBashforth2() override;

    int Initialize() override;
    int ReInitialize(int major, int evaluate) override;
    void Step() override;
    // A step of h from the present state, which goes on from the history:
    // a probe from a remembered state repeats the steps the run takes.
    void TakeDesiredStep(double h) override;
    void RememberState() override;
    void SetBackRememberedState() override;

private:
    int keepHistory = 0;
};
