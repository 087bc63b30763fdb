#pragma once
// One call of MINPACK's hybrd1 with a residual function that may throw.
//
// hybrd1 gives its callback no user pointer, so the function in use is
// registered on this thread for the duration of the call. Calls may nest (a
// constraint evaluation can close an algebraic loop); each call keeps its
// own function and its own error. Nothing unwinds through the Fortran
// frames: an error of the function is kept, the solver is stopped with a
// negative flag, and the error is thrown again once hybrd1 has returned.

namespace kernel {

// Residuals at x; 1 to go on, 0 to stop the solver.
using HybridResidual = int (*)(void* context, const double* x, double* residuals);

// Solves residual(x) = 0 from the x given; returns hybrd1's info (negative
// when the function stopped the solver). workSize must be at least
// n * (3 * n + 13) / 2.
int SolveHybrid(HybridResidual function, void* context, int n, double* x, double* residuals, double tolerance,
                double* work, int workSize);

}  // namespace kernel
