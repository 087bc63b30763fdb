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

    explicit AdamsBashforth2(Simulator* simulator);
    ~AdamsBashforth2() override;

    int Initialize() override;
    int ReInitialize(int major, int evaluate) override;
    void Step() override;
    void RememberState() override;
    void SetBackRememberedState() override;
};
