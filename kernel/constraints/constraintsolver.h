#pragma once
// The constraint solver: inputs of the model chosen with MINPACK's hybrid
// method so that residuals the model computes become zero.
//
// ConstraintSolver holds the constraints and runs the solve; what one
// evaluation of the residuals means is left to Residual. The engine's
// SimulatorConstraintSolver evaluates a trial by going back to the state
// remembered before the step, applying the trial inputs and integrating
// forward two steps.

#include "mycarray.h"
#include "mycstring.h"

class Simulator;

// One constraint, handed over as the "constraint" instruction's operands.
struct ConstraintTriple {
    double* input;         // p: the cell the solver sets
    double* residual;      // q: the cell the model computes
    double* initialValue;  // r: starting value of the input; null means 0.0
};

class ConstraintSolver {
public:
    MyCArray<ConstraintTriple*> constraints;  // owned, in the order of the instructions
    double* unknowns = nullptr;               // count + 1
    double tolerance = 1e-5;
    int count = 0;                            // constraints at the last preparation
    int workSize = 0;
    int info = 0;                             // hybrd1's result of the last solve
    double* work = nullptr;
    double* residuals = nullptr;              // count + 1
    int firstEvaluation = 0;                  // 1 until the first evaluation of a solve succeeded

    ConstraintSolver();
    ConstraintSolver(const ConstraintSolver&) = delete;
    ConstraintSolver& operator=(const ConstraintSolver&) = delete;

    // The residuals with the inputs x; 1 to go on, 0 to stop the solve.
    virtual int Residual(const double* x, double* residuals) = 0;
    // Reports a failed solve: an OK message box.
    virtual void ShowMessage(MyCString& text);
    virtual ~ConstraintSolver();

    void AddConstraint(double* input, double* residual, double* initialValue);
    // Sizes the arrays for the constraints there are, sets every input to its
    // starting value and solves.
    int PrepareAndSolve();
    // Solves from the present inputs; 1 when converged. The inputs then hold
    // the solution and the last evaluation was made with them.
    int Solve();

private:
    // hybrd1's last evaluation need not be at its solution (a rejected trial
    // step); the inputs of each evaluation are kept to tell.
    double* lastTrial = nullptr;
    int lastTrialValid = 0;

    static int Evaluate(void* solver, const double* x, double* residuals);
    void FreeArrays();
};

class SimulatorConstraintSolver : public ConstraintSolver {
public:
    Simulator* simulator;       // the owner
    int lastStepResult = 0;     // of the last integration step inside an evaluation
    double referenceStep = 0.0; // time advanced by the first evaluation of the solve
    int evaluationCount = 0;    // evaluations since the start of the run

    explicit SimulatorConstraintSolver(Simulator* simulator);

    int Residual(const double* x, double* residuals) override;
    // To the Simulator's error output; nothing when a stop request ended
    // the solve, which is no failure of the solver.
    void ShowMessage(MyCString& text) override;
    // The solve at the start of a run, from the state Initialize remembered.
    int InitialSolve();
    // One step of the run with the constraints solved over it: from the
    // remembered state, the inputs that make the residuals zero after the
    // trial steps. Plain at the finish time, at a stop or without a method.
    int ConstrainedStep();
    // Appends the number of evaluations of the run.
    void AppendResultsDescription(MyCString& text);
};
