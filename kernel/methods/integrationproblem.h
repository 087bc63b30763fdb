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
};
