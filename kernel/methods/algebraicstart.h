#pragma once
// Pieces shared by the implicit methods that settle the algebraic-loop and
// constraint inputs with hybrd1 before their first step. The unknowns are
// the loop inputs followed by the constraint inputs.

#include <algorithm>
#include <cmath>

#include "kernel/methods/integrationproblem.h"

namespace kernel {

// The present loop and constraint inputs into x.
inline void GatherAlgebraicInputs(IntegrationProblem& problem, double* x)
{
    const int nA = problem.LoopCount(), nC = problem.ConstraintCount();
    std::copy(problem.LoopInputs(), problem.LoopInputs() + nA, x);
    std::copy(problem.ConstraintInputs(), problem.ConstraintInputs() + nC, x + nA);
}

// Sets the inputs from x, evaluates the model at this trial point and writes
// loop output - loop input and the constraint outputs.
inline void EvaluateAlgebraicResidual(IntegrationProblem& problem, const double* x, double* residuals)
{
    const int nA = problem.LoopCount(), nC = problem.ConstraintCount();
    std::copy(x, x + nA, problem.LoopInputs());
    std::copy(x + nA, x + nA + nC, problem.ConstraintInputs());
    problem.Evaluate(0);
    const double* in = problem.LoopInputs();
    const double* out = problem.LoopOutputs();
    for (int i = 0; i < nA; ++i) residuals[i] = out[i] - in[i];
    const double* constraintOut = problem.ConstraintOutputs();
    for (int i = 0; i < nC; ++i) residuals[nA + i] = constraintOut[i];
}

// Whether each residual is within tolerance * (1 + |its unknown|): the
// equations hold at x, whether or not they determine every unknown.
inline bool AlgebraicEquationsHold(const double* x, const double* residuals, int m, double tolerance)
{
    for (int i = 0; i < m; ++i)
        if (!(std::fabs(residuals[i]) <= tolerance * (1.0 + std::fabs(x[i])))) return false;
    return true;
}

// The message for hybrd1's info after a failed initial solve.
inline const char* InitialAlgebraicErrorText(int info)
{
    switch (info) {
    case 0: return "Error determining initial algebraic-loop variables: improper input parameters for hybrid function.";
    case 2: return "Error determining initial algebraic-loop variables: very many evaluations of algebraic-loop part.";
    case 3: return "Error determining initial algebraic-loop variables: no further improvement, tolerance too small.";
    case 4:
    case 5:
        return "Error determining initial algebraic-loop variables: iteration for algebraic loop is not making good "
               "progress.";
    default: return "Error determining initial algebraic-loop variables: ???";
    }
}

}  // namespace kernel
