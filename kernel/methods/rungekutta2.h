#pragma once
// RungeKutta2: the midpoint rule with a constant step.

#include <vector>

#include "kernel/methods/integrationmethod.h"

class KVX_KERNEL_API RungeKutta2 : public ExplicitFixedStep {
public:
    std::vector<double> startStates;

    explicit RungeKutta2(Simulator* simulator);
    ~RungeKutta2() override;

    int Initialize() override;
    int ReInitialize(int major, int evaluate) override;
    void Step() override;
};
