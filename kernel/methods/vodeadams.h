#pragma once
// VodeAdams: the independent states integrated by SUNDIALS CVODE, with the
// Adams-Moulton or the backward differentiation formulas and functional
// (fixed-point) or Newton iteration with the dense direct linear solver. In
// spite of its name the defaults are BDF with Newton iteration. Every
// ReInitialize starts CVODE afresh from the current states.

#include <exception>
#include <vector>

#include "kernel/methods/integrationmethod.h"

struct _SUNContext;
struct _generic_N_Vector;
struct _generic_SUNMatrix;
struct _generic_SUNLinearSolver;
struct _generic_SUNNonlinearSolver;

class KVX_KERNEL_API VodeAdams : public ExplicitVariableStep {
public:
    int returnValue = 0;  // of the last CVode call
    int n = 0;            // independent states at the last restart
    void* solverMemory = nullptr;
    _generic_N_Vector* y = nullptr;
    int useBDF = 1;
    int useNewton = 1;
    int linearSolverAttached = 0;
    _SUNContext* context = nullptr;  // created with the first restart, kept until the destructor
    _generic_SUNMatrix* matrix = nullptr;
    _generic_SUNLinearSolver* linearSolver = nullptr;
    _generic_SUNNonlinearSolver* nonlinearSolver = nullptr;

    explicit VodeAdams(Simulator* simulator);
    ~VodeAdams() override;

    int Initialize() override;
    int ReInitialize(int major, int evaluate) override;
    void Step() override;

    virtual int GetUseBDF();
    virtual int GetUseNewton();
    // Effective from the next ReInitialize.
    virtual void SetUseBDF(int on);
    virtual void SetUseNewton(int on);

    // CVODE's right-hand side: the model's independent rates at (t, v).
    int RightHandSide(double t, const double* v, double* d);

private:
    int registered = 0;           // the right-hand side works only during a restart or a solve
    // The problem's states and rates, taken before the solver runs.
    double* states = nullptr;
    const double* rates = nullptr;
    std::exception_ptr modelError;  // thrown by the model inside CVode, thrown again after it
    // Far from 0 the solver's time is the time since its (re)start at
    // `origin` (elsewhere origin is 0): its steps then add up to the time
    // they span, where the time itself would round each step to its units
    // and the states would be integrated over steps the time did not make.
    // Its stop time is the finish time at the restart, `stopAt`.
    double origin = 0.0;
    double stopAt = 0.0;
    double greatestStep = 0.0;  // the maximum step the solver was given (0: none)
    // The step the solver was to take next in the run's own steps (0: none
    // yet); a share of it is the first step of a restart inside the run
    // where neither the initial nor the maximum step is set.
    double restartStep = 0.0;
    static constexpr double kRestartShare = 0.1;
    // The problem's time at the solver's time.
    double TimeAt(double solverTime) const;
    void FreeSolver();
    // 1 when CVODE is set up for the current states.
    int CreateSolver();
    void ReportReturnValue();
    // Lets CVODE cap the cut of a failed step (its default) where that
    // cannot take the step below `least`; true when it does.
    bool CapCutsOfFailedSteps(double least);
    // Whether the last step the solver took is shorter than `least`.
    bool LastStepBelow(double least);
    std::vector<double> firstStepFrom;  // the states a first step after a restart starts from
    // CVODE caps the cut of a failed step at a fifth from its second error
    // test failure in a row (its default) up to its third, after which it
    // lowers the order instead: from the fourth the cap never applies. Two
    // cuts to a tenth take a step of 500 times the least to 5 times it, where
    // a cut capped at a fifth still keeps it at the least or above.
    static constexpr int kCappedCutsFrom = 2;
    static constexpr int kNoCappedCuts = 4;
    static constexpr double kCappedCutsAbove = 500.0;
};
