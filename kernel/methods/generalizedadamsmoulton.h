#pragma once
// GeneralizedAdamsMoulton: settings, experiment text and description of
// the method, which has no integration of its own. It refuses to start a
// run, because a run with it would never advance the time.

#include "kernel/methods/integrationmethod.h"

class KVX_KERNEL_API GeneralizedAdamsMoulton : public ImplicitVariableStep {
public:
    explicit GeneralizedAdamsMoulton(Simulator* simulator);
    ~GeneralizedAdamsMoulton() override;

    int Initialize() override;
    int ReInitialize(int major, int evaluate) override;
    void Step() override;
    void RememberState() override;
    void SetBackRememberedState() override;
};
