/*
 * Lets an integration method advance a Simulator through the IntegrationProblem interface without
 * knowing the Simulator itself. The object carries no more than a pointer, so states, rates, time
 * and flags live in the Simulator, and two such objects on one Simulator work on the same values.
 */
#pragma once
// The continuous system of a Simulator as the problem its method advances.

#include "kernel/methods/integrationproblem.h"

class Simulator;

class ContinuousProblem : public IntegrationProblem {
public:
    explicit ContinuousProblem(Simulator* simulator) : simulator(simulator) {}

    int StateCount() override;
    double* States() override;
    const double* Rates() override;
    double Time() override;
    void SetTime(double t) override;
    void Evaluate(int major) override;
    int AlgebraicCount() override;
    double StartTime() override;
    double FinishTime() override;
    void SetMajorStep(int major) override;
    void EvaluateAll(int major) override;
    void EvaluateOutput() override;
    void RequestStop() override;
    void RejectStep() override;
    int StopRequested() override;
    int MajorStep() override;
    int MajorStepsRequired() override;
    int IsStarting() override;
    int IsInitializing() override;
    double StepBound() override;
    // Not a plain query: the call also clears the failure it reports.
    int TakeTrialFailure() override;
    void SolverStepEnded(double t) override;
    int DependentCount() override;
    int LoopCount() override;
    int ConstraintCount() override;
    double* PackedStates() override;
    double* PackedRates() override;
    const double* DependentStates() override;
    const double* LoopOutputs() override;
    const double* ConstraintOutputs() override;
    void EvaluateInputs() override;
    void SetFinishTime(double t) override;
    int TakeRunStep() override;

private:
    // Must outlive this object; the methods use it without a null check.
    Simulator* simulator;  // not owned
};
