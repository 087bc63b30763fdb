#pragma once
// MINPACK as the engine calls it: the Fortran symbols with gfortran's ABI
// (every argument by address, INTEGER is a 32-bit int). A callback must not
// let a C++ exception unwind through the Fortran frames; it stops the solver
// by setting *iflag negative instead.

#ifdef __cplusplus
extern "C" {
#endif

using MinpackFunction = void (*)(int* n, double* x, double* fvec, int* iflag);

// Powell's hybrid method: solves fcn(x) = 0 for n unknowns. lwa must be at
// least n * (3 * n + 13) / 2. info: 0 improper input, 1 converged, 2 too many
// evaluations, 3 tolerance too small, 4 no progress; negative when the
// callback stopped the solve (the callback's iflag).
void hybrd1_(MinpackFunction fcn, int* n, double* x, double* fvec, double* tol, int* info, double* wa, int* lwa);

#ifdef __cplusplus
}  // extern "C"
#endif
