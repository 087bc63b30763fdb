#pragma once
// Restarted GMRES for real double precision with reverse communication,
// after the published CERFACS package: the driver checks the parameters and
// partitions one workspace, the core runs the Arnoldi process (MGS, IMGS,
// CGS or ICGS) with Givens rotations, and the caller serves every
// matrix-vector product, preconditioning step and set of dot products.
//
// Arrays follow the published interface: icntl(1..8), cntl(1..5),
// info(1..3), rinfo(1..2), irc(1..5) are passed as pointers to their first
// element; workspace positions in irc are 1-based.
//
// Protocol: the caller sets irc(1) = 0, stores the initial guess (when
// icntl(6) = 1) in work(1..n) and the right-hand side in work(n+1..2n), then
// calls GmresDriver repeatedly, serving the request in irc(1), until
// irc(1) = 0; work(1..n) then holds the solution:
//   1  work(irc(4)..) = A * work(irc(2)..)
//   2  work(irc(4)..) = M1^-1 * work(irc(2)..)     (left preconditioner)
//   3  work(irc(4)..) = M2^-1 * work(irc(2)..)     (right preconditioner)
//   4  work(irc(4) + i) = dot(work(irc(2) + i*nloc ..), work(irc(3)..)),
//      i = 0 .. irc(5) - 1

namespace solvers {

// Progress of one solve between the calls of the protocol.
struct GmresState {
    int stage = 0;  // 0: no solve in progress
    // Sizes and workspace partition (1-based positions).
    int n = 0, m = 0, basisColumns = 0;
    int xPos = 0, bPos = 0, r0Pos = 0, wPos = 0, xcPos = 0, vPos = 0, hPos = 0, gPos = 0, dotPos = 0,
        sinPos = 0, cosPos = 0;
    // Settings of the solve.
    bool leftPreconditioned = false, rightPreconditioned = false;
    int orthogonalisation = 0, maxIterations = 0, trueResidual = 1;
    int historyUnit = 0, warningUnit = 0, errorUnit = 0;
    double tolerance = 0.0, scaleA = 0.0, scaleB = 0.0, scaleBUnpreconditioned = 0.0;
    // Iteration.
    int iterations = 0, cycles = 0, j = 0, orthIndex = 0, pass = 0;
    double normB = 0.0, normBUnpreconditioned = 0.0, beta = 0.0, normX = 0.0, normBefore = 0.0,
        estimate = 0.0;
    bool converged = false, breakdown = false;
};

// Default controls: icntl = {6, 6, 0, 4, 0, 0, -1, 1}, cntl = {1e-5, 0, 0, 0, 0}.
void GmresDefaultControls(int* icntl, double* cntl);

// One step of the protocol, with the process-wide state of the published
// package (one solve at a time in the process).
void GmresDriver(int* n, int* nloc, int* m, int* lwork, double* work, int* irc, int* icntl, double* cntl, int* info,
                 double* rinfo);
// The same with the caller's own state, so that solves may interleave.
void GmresDriver(GmresState& state, int* n, int* nloc, int* m, int* lwork, double* work, int* irc, int* icntl,
                 double* cntl, int* info, double* rinfo);

// The iteration on the partitioned workspace; called by the driver.
void GmresCore(GmresState& state, double* work, int* irc, int* info, double* rinfo);

}  // namespace solvers
