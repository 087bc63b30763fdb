/*
 * Supplies a do-nothing problem, so that a method can hold a usable problem before it is given a
 * real one. Counts are zero, pointers are null and the start and finish times are equal, so a
 * caller's loop over states or loops runs zero times and never follows a pointer. The setters drop
 * their argument, and TakeRunStep answers 0, which ends a loop over run steps at its first test.
 */
#include "kernel/methods/detachedproblem.h"

namespace {

class NoProblem final : public IntegrationProblem {
public:
    int StateCount() override { return 0; }
    double* States() override { return nullptr; }
    const double* Rates() override { return nullptr; }
    double Time() override { return 0.0; }
    void SetTime(double) override {}
    void Evaluate(int) override {}
    int AlgebraicCount() override { return 0; }
    double StartTime() override { return 0.0; }
    double FinishTime() override { return 0.0; }
    void SetMajorStep(int) override {}
    void EvaluateAll(int) override {}
    void EvaluateOutput() override {}
    void RequestStop() override {}
    int StopRequested() override { return 0; }
    int MajorStep() override { return 1; }
    int MajorStepsRequired() override { return 0; }
    int IsStarting() override { return 0; }
    int IsInitializing() override { return 0; }
    int DependentCount() override { return 0; }
    int LoopCount() override { return 0; }
    int ConstraintCount() override { return 0; }
    double* PackedStates() override { return nullptr; }
    double* PackedRates() override { return nullptr; }
    const double* DependentStates() override { return nullptr; }
    const double* LoopOutputs() override { return nullptr; }
    const double* ConstraintOutputs() override { return nullptr; }
    void EvaluateInputs() override {}
    void SetFinishTime(double) override {}
    int TakeRunStep() override { return 0; }
};

}  // namespace

IntegrationProblem& DetachedProblem()
{
    // Built on the first call, so a method constructed during another file's static initialisation
    // also finds it ready.
    static NoProblem none;
    return none;
}
