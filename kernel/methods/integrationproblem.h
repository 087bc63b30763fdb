#pragma once

#include <limits>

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
    // Stops the run at a step that must not count: the run goes back to
    // where the step began.
    virtual void RejectStep() { RequestStop(); }
    // Whether a stop was requested (by the model's evaluations among
    // others): a method ends its step at once then.
    virtual int StopRequested() = 0;
    // Whether the evaluations so far belong to a major step.
    virtual int MajorStep() = 0;
    // Whether the model asks for its inner evaluations as minor steps.
    virtual int MajorStepsRequired() = 0;
    // Whether the run is starting (initialising or its first calculation).
    virtual int IsStarting() = 0;
    // Whether the run is initialising (before its first calculation).
    virtual int IsInitializing() = 0;

    // The longest step the model lets a method that chooses its steps take:
    // the shortest of its time delays, since a step longer than a delay
    // would read the delayed signal beyond the last point the run reached,
    // where only a guess of it exists. Infinite when nothing bounds it.
    virtual double StepBound() { return std::numeric_limits<double>::infinity(); }
    // Whether an intermediate evaluation since the last call left an
    // algebraic loop unsolved (its rates belong to no solution); the call
    // clears it. A method that can reject its trial step does so then.
    virtual int TakeTrialFailure() { return 0; }
    // A method that integrates over many steps of its solver in one step of
    // the run tells each of them, the model evaluated at its end, so that
    // the run's watches see them as its own steps.
    virtual void SolverStepEnded(double) {}

    // The whole system as the implicit methods solve it, G(t, y, y') = 0, on
    // two packed vectors laid out as
    //   y  = [states | dependent-state places | loop inputs | constraint inputs]
    //   y' = [rate places | dependent rates | unused]
    // States() is the start of y. An evaluation computes the rates, the
    // dependent states from their rates, the loop outputs from the loop
    // inputs and the constraint residuals, each into a buffer of its own.
    virtual int DependentCount() = 0;
    virtual int LoopCount() = 0;
    virtual int ConstraintCount() = 0;
    virtual double* PackedStates() = 0;
    virtual double* PackedRates() = 0;
    virtual const double* DependentStates() = 0;
    virtual const double* LoopOutputs() = 0;
    virtual const double* ConstraintOutputs() = 0;
    // The static and input passes of one time point, without the rates.
    virtual void EvaluateInputs() = 0;

    // The run towards a chosen time: the finish time moved there and the
    // run's own steps (inputs, the method's step, events, outputs) taken
    // until one returns 0 at that time or at a stop.
    virtual void SetFinishTime(double t) = 0;
    virtual int TakeRunStep() = 0;

    int EquationCount() { return StateCount() + DependentCount() + LoopCount() + ConstraintCount(); }
    double* DependentRates() { return PackedRates() + StateCount(); }
    double* LoopInputs() { return PackedStates() + StateCount() + DependentCount(); }
    double* ConstraintInputs() { return LoopInputs() + LoopCount(); }
};
