#include "kernel/constraints/constraintsolver.h"

#include <cstring>

#include "kernel/constraints/hybridsolve.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/run/runend.h"
#include "kernel/run/runfailure.h"
#include "kernel/simulator.h"
#include "kernel/systems/vectors.h"
#include "platform/messagebox.h"

// ---- ConstraintSolver ----

ConstraintSolver::ConstraintSolver() { constraints.growBy = 1; }

ConstraintSolver::~ConstraintSolver()
{
    FreeArrays();
    constraints.DeleteAll();
}

void ConstraintSolver::FreeArrays()
{
    kernel::FreeVector(unknowns);
    kernel::FreeVector(work);
    kernel::FreeVector(residuals);
    kernel::FreeVector(lastTrial);
    lastTrialValid = 0;
}

void ConstraintSolver::ShowMessage(MyCString& text)
{
    platform::MessageBox(text, "Constraint Solver Message", platform::MB_OK);
}

void ConstraintSolver::AddConstraint(double* input, double* residual, double* initialValue)
{
    ConstraintTriple* triple = new ConstraintTriple{input, residual, initialValue};
    if (constraints.Add(triple) < 0) delete triple;
}

int ConstraintSolver::PrepareAndSolve()
{
    FreeArrays();
    count = constraints.count;
    unknowns = kernel::NewVector(count);
    for (int i = 0; i < count; ++i) {
        ConstraintTriple* c = constraints[i];
        if (c->input) *c->input = c->initialValue ? *c->initialValue : 0.0;
    }
    workSize = count * (3 * count + 16) / 2;
    work = kernel::NewVector(workSize);
    residuals = kernel::NewVector(count);
    lastTrial = kernel::NewVector(count);
    info = 0;
    return Solve();
}

int ConstraintSolver::Evaluate(void* context, const double* x, double* f)
{
    ConstraintSolver* solver = static_cast<ConstraintSolver*>(context);
    kernel::CopyVector(solver->lastTrial, x, solver->count);
    solver->lastTrialValid = 1;
    if (!solver->Residual(x, f)) return 0;
    solver->firstEvaluation = 0;
    return 1;
}

int ConstraintSolver::Solve()
{
    if (!work) return 0;
    firstEvaluation = 1;
    for (int i = 0; i < count; ++i) {
        ConstraintTriple* c = constraints[i];
        unknowns[i] = c->input ? *c->input : 0.0;
    }
    kernel::ZeroVector(residuals, count);
    lastTrialValid = 0;
    info = kernel::SolveHybrid(Evaluate, this, count, unknowns, residuals, tolerance, work, workSize);
    if (info == 1) {
        // The model goes on from the solution itself, not from a rejected
        // trial that hybrd1 evaluated last.
        bool atSolution = lastTrialValid && count > 0 &&
                          std::memcmp(lastTrial, unknowns, sizeof(double) * static_cast<unsigned>(count)) == 0;
        if (atSolution || Evaluate(this, unknowns, residuals)) return 1;
        info = -1;
    }
    MyCString text;
    switch (info) {
    case 0: text = "Error determining constraint variables: improper input parameters for hybrid function."; break;
    case 2: text = "Error determining constraint variables: too much model evaluations were taken."; break;
    case 3: text = "Error determining constraint variables: no further improvement, tolerance too small."; break;
    case 4:
    case 5: text = "Error determining constraint variables: iteration for constraints is not making good progress."; break;
    default: text = "Error determining constraint variables: ???"; break;
    }
    ShowMessage(text);
    return 0;
}

// ---- SimulatorConstraintSolver ----

namespace {

// One integration step of a trial: the input list, the method's step and
// the output list. Unlike TakeStep it never runs the end-of-run actions: a
// trial is no end of the run, and the step that ends it is taken outside
// the solve.
int TrialStep(Simulator* s)
{
    if (s->stopRequested || !s->integrationMethod) return 0;
    s->CalcInput();
    if (s->stopRequested) return 0;
    s->integrationMethod->Step();
    if (s->stopRequested) return 0;
    s->CalcOutput();
    if (s->stopRequested) return 0;
    return 1;
}

}  // namespace

SimulatorConstraintSolver::SimulatorConstraintSolver(Simulator* simulator) : simulator(simulator) {}

int SimulatorConstraintSolver::Residual(const double* x, double* f)
{
    Simulator* s = simulator;
    s->SetBackRememberedState();
    ++evaluationCount;
    for (int i = 0; i < count; ++i)
        if (constraints[i]->input) *constraints[i]->input = x[i];
    if (s->initializing) {
        // The method starts afresh with the trial inputs.
        if (!s->InitialModelCalculation(1)) return 0;
    } else {
        // The model once with the trial inputs; the init and exit lists
        // belong to the start and the end of the run, not to a trial.
        s->CalcStatic();
        if (!s->CalculateOnce(1)) return 0;
    }
    const double t0 = s->time;
    int c = TrialStep(s);
    // No trial step starts at or after the finish time.
    if (c == 1 && s->time < s->finishTime) c = TrialStep(s);
    double advanced = s->time - t0;
    if (!(advanced > 0.0)) advanced = 1.0;
    if (firstEvaluation) referenceStep = advanced;
    const double scale = referenceStep / advanced;
    for (int i = 0; i < count; ++i) {
        const double* r = constraints[i]->residual;
        f[i] = scale * (r ? *r : 0.0);
    }
    lastStepResult = c;
    return c;
}

void SimulatorConstraintSolver::ShowMessage(MyCString& text)
{
    if (simulator->stopRequested) return;
    MyCString copy = text;
    Simulator::ShowErrorMessage(copy);
}

int SimulatorConstraintSolver::InitialSolve()
{
    lastStepResult = 1;
    evaluationCount = 0;
    if (!PrepareAndSolve()) return 0;
    // Back to the start with the solved inputs; the method forgets the
    // trial steps and starts from there.
    simulator->SetBackRememberedState();
    return simulator->InitialModelCalculation(1);
}

int SimulatorConstraintSolver::ConstrainedStep()
{
    Simulator* s = simulator;
    // The end of the run, a stop request and a missing method are handled as
    // in a plain step, so that a constrained run ends as any other.
    if (s->time >= s->finishTime || s->stopRequested || !s->integrationMethod) return s->TakeStep();
    try {
        s->RememberState();
        if (Solve()) return lastStepResult;
        // A stop request that came during the solve ends the run normally.
        if (s->stopRequested) RunEnd(*s).EndSimulation();
        return 0;
    } catch (...) {
        kernel::ReportRunFailure(*s);
        return 0;
    }
}

void SimulatorConstraintSolver::AppendResultsDescription(MyCString& text)
{
    MyCString line;
    line.Format("Number of constraint solving evaluations: %d", evaluationCount);
    text += line;
}
