#pragma once
// RungeKuttaFehlberg: the Fehlberg fourth-fifth order Runge-Kutta method of
// RKF45 (Watts and Shampine), called once per Step in one-step mode. Every
// call starts the routine afresh, so each step begins with a new starting
// step estimate bounded by the step's target time.

#include <vector>

#include "kernel/methods/integrationmethod.h"

class KVX_KERNEL_API RungeKuttaFehlberg : public ExplicitVariableStep {
public:
    int flag = -1;                 // RKF45's flag after the last call
    std::vector<double> work;      // 6n + 3
    std::vector<int> iwork;        // 5
    std::vector<double> y;         // n + 1
    int restart = 1;
    // The last step the error control chose freely, the one a first step
    // after an event is a tenth of: a tenth of a step that was itself a
    // tenth would shrink the steps of events that follow each other
    // (a state held by a reset at every step) until the run ended.
    double freeStepSize = 0.0;
    double savedFreeStepSize = 0.0;
    std::vector<double> savedWork;
    std::vector<int> savedIwork;

    explicit RungeKuttaFehlberg(Simulator* simulator);
    ~RungeKuttaFehlberg() override;

    int Initialize() override;
    int ReInitialize(int major, int evaluate) override;
    void Step() override;
    void RememberState() override;
    void SetBackRememberedState() override;
    double GetLastStepSize() override;
};

namespace rkf45 {

// The right-hand side: dy/dt at (t, y) into yp.
using Derivatives = void (*)(double* t, double* y, double* yp);

// The published RKF45 interface. relerr and abserr may be changed (a too
// small relative tolerance is raised and reported with flag 3). work holds
// 6 neqn + 3 doubles, iwork 5 ints. Flags: 2 tout reached, -2 one step
// taken (one-step mode), 3 relerr raised, 4 evaluation limit, 5 zero
// solution with abserr 0, 6 accuracy not attainable, 7 too many output
// points, 8 invalid input (also where the published routine would end the
// program).
void RKF45(Derivatives f, int neqn, double* y, double& t, double tout, double& relerr, double& abserr, int& iflag,
           double* work, int* iwork);

}  // namespace rkf45
