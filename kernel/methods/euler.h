#pragma once
// EulerMethod: forward Euler with a constant step.

#include "kernel/methods/integrationmethod.h"

class KVX_KERNEL_API EulerMethod : public ExplicitFixedStep {
public:
    explicit EulerMethod(Simulator* simulator);
    ~EulerMethod() override;

    int Initialize() override;
    int ReInitialize(int major, int evaluate) override;
    void Step() override;
};
