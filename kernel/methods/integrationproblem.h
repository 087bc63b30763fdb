#pragma once
// What an integration method sees of the problem it advances: the states,
// their rates, the time, and one evaluation of the rates. A method written
// against this alone can be run on a plain problem without a Simulator.

class IntegrationProblem {
public:
    virtual ~IntegrationProblem() = default;

    virtual int StateCount() = 0;
    virtual double* States() = 0;
    // The rates of the last evaluation.
    virtual const double* Rates() = 0;
    virtual double Time() = 0;
    virtual void SetTime(double t) = 0;
    // The rates at the current states and time; major is 0 for the
    // intermediate evaluations inside a step.
    virtual void Evaluate(int major) = 0;

    // Dependent states and constraints, which an explicit method cannot solve.
    virtual int AlgebraicCount() = 0;
    virtual double StartTime() = 0;
    virtual double FinishTime() = 0;
    // Whether the evaluations that follow belong to a major step.
    virtual void SetMajorStep(int major) = 0;
    // Every pass of one time point (static, input, rates, outputs), as after
    // a change of the states from outside the method.
    virtual void EvaluateAll(int major) = 0;
    // The outputs at the current states and time.
    virtual void EvaluateOutput() = 0;
    // Ends the run after the current step (a method that cannot go on).
    virtual void RequestStop() = 0;
    // Whether the evaluations so far belong to a major step.
    virtual int MajorStep() = 0;
    // Whether the model asks for its inner evaluations as minor steps.
    virtual int MajorStepsRequired() = 0;
    // Whether the run is starting (initialising or its first calculation).
    virtual int IsStarting() = 0;
};
