#pragma once
// RungeKutta4: the classical fourth-order Runge-Kutta scheme with a
// constant step.

#include <vector>

#include "kernel/methods/integrationmethod.h"

class KVX_KERNEL_API RungeKutta4 : public ExplicitFixedStep {
public:
    std::vector<double> k1, k2, k3, k4, startStates;

    explicit RungeKutta4(Simulator* simulator);
    ~RungeKutta4() override;

    int Initialize() override;
    int ReInitialize(int major, int evaluate) override;
    void Step() override;
};
