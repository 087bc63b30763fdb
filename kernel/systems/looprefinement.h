#pragma once
// Newton corrections for an algebraic loop that the hybrid solver left
// stalled.
//
// The hybrid solver stops when its trust region has shrunk below tolerance
// times the size of the unknowns. Once its point is exact to rounding, its
// trial steps are noise and the region no longer shrinks steadily, so it
// gives up ("not making good progress") at a point that already is the
// solution; the test can never pass at all when the solution is zero.
// These corrections judge the point by the next Newton step instead, with a
// difference Jacobian whose steps follow the size of the values the loop
// moves between rather than the (possibly vanishing) unknowns alone.

#include "kernel/constraints/hybridsolve.h"

namespace kernel {

// Up to a few Newton steps from x. scale[i] is the size against which the
// tolerance of unknown i is measured (taken at least |x[i]|). Returns 1 with
// x corrected when a step was within tolerance, else 0 with x at the last
// point tried. work holds n * (n + 2) doubles, pivots n ints.
int RefineLoopSolution(HybridResidual function, void* context, int n, double* x, const double* scale,
                       double tolerance, double* work, int* pivots);

}  // namespace kernel
