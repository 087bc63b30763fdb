#pragma once
// Pieces shared by the implicit methods that settle the algebraic-loop and
// constraint inputs with hybrd1 before their first step. The unknowns are
// the loop inputs followed by the constraint inputs.

#include <algorithm>

#include "kernel/simulator.h"

namespace kernel {

// The present loop and constraint inputs into x.
inline void GatherAlgebraicInputs(Simulator* s, double* x)
{
    const int nA = s->GetRealNrAlgLoop(), nC = s->GetRealNrConstraints();
    std::copy(s->GetRealAlgLoopIn(), s->GetRealAlgLoopIn() + nA, x);
    std::copy(s->GetRealConstraintIn(), s->GetRealConstraintIn() + nC, x + nA);
}

// Sets the inputs from x, evaluates the model and writes loop output - loop
// input and the constraint outputs.
inline void EvaluateAlgebraicResidual(Simulator* s, const double* x, double* residuals)
{
    const int nA = s->GetRealNrAlgLoop(), nC = s->GetRealNrConstraints();
    std::copy(x, x + nA, s->GetRealAlgLoopIn());
    std::copy(x + nA, x + nA + nC, s->GetRealConstraintIn());
    s->CalcDynamic();
    const double* in = s->GetRealAlgLoopIn();
    const double* out = s->GetRealAlgLoopOut();
    for (int i = 0; i < nA; ++i) residuals[i] = out[i] - in[i];
    const double* constraintOut = s->GetRealConstraintOut();
    for (int i = 0; i < nC; ++i) residuals[nA + i] = constraintOut[i];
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
