/*
 * Runs the reverse-communication GMRES on a dense matrix and serves its requests from a private
 * column-ordered copy. Init sizes the workspace and sets the controls; Solve calls it if needed,
 * reloads the vectors, and alternates between the driver and the requested product or dot products
 * until irc[0] is 0. The status then becomes a return value and a message.
 */
#include "kernel/solvers/gmressolver.h"

#include <algorithm>

#include "kernel/solvers/fortranblas.h"

namespace solvers {

GmresSolver::GmresSolver(double* a, double* b, double* x, double* x0, int n) : aData(a), b(b), x(x), x0(x0), n(n) {}

GmresSolver::~GmresSolver()
{
    delete aView;
    delete columnMajor;
}

// Solve calls this again because the driver overwrites the x part of the workspace with its
// iterates; without the reload a second solve would not start from x0.
void GmresSolver::LoadWorkspace()
{
    std::fill(work.begin(), work.end(), 0.0);
    std::copy(x0, x0 + n, work.begin());
    std::copy(b, b + n, work.begin() + n);
}

int GmresSolver::Init()
{
    if (!aData || !b || !x0) {
        message = "Matrices or vectors not given in initializing Solver";
        return 0;
    }
    m = std::min(n, maxRestart);
    // The 6 * n covers either residual strategy. For n = 3, m = 3 this gives 52, where the true
    // residual needs 49.
    lwork = m * (n + m + 5) + 6 * n + 1;
    // n is fixed for the solver's life, so a repeated Init can keep the buffers it has.
    if (!aView) {
        work.assign(static_cast<std::size_t>(lwork) + 1, 0.0);
        aView = new CMatrix(aData, n, n);
        columnMajor = new CMatrix(n, n);
    }
    LoadWorkspace();
    std::fill(std::begin(irc), std::end(irc), 0);
    std::fill(std::begin(icntl), std::end(icntl), 0);
    std::fill(std::begin(cntl), std::end(cntl), 0.0);
    std::fill(std::begin(info), std::end(info), 0);
    std::fill(std::begin(rinfo), std::end(rinfo), 0.0);
    // The defaults must come first, or they would overwrite the settings below.
    GmresDefaultControls(icntl, cntl);
    cntl[0] = tolerance;
    icntl[2] = historyUnit;
    icntl[3] = preconditioning;
    icntl[4] = orthogonalisation;
    icntl[5] = 1;  // the initial guess is in the workspace
    icntl[6] = maxIterations;
    initialized = 1;
    return 1;
}

int GmresSolver::Solve()
{
    if (!initialized && !Init()) return 0;
    // The products run down contiguous columns.
    columnMajor->CopyAsColumnMajor(*aView);
    const double* a = columnMajor->data;
    LoadWorkspace();
    // The driver may lower m; every solve starts from the sized value.
    int restart = m;
    // A zero here tells the driver to begin a new solve.
    irc[0] = 0;
    state = GmresState();
    for (;;) {
        GmresDriver(state, &n, &n, &restart, &lwork, work.data(), irc, icntl, cntl, info, rinfo);
        if (irc[0] == 1) {
            const double* in = &work[irc[1] - 1];
            double* out = &work[irc[3] - 1];
            // The product is accumulated column by column, so the target must start at zero.
            std::fill(out, out + n, 0.0);
            for (int j = 0; j < n; ++j) {
                const double xj = in[j];
                const double* column = a + static_cast<std::size_t>(j) * n;
                for (int i = 0; i < n; ++i) out[i] += column[i] * xj;
            }
        } else if (irc[0] == 4) {
            const double* y = &work[irc[2] - 1];
            for (int i = 0; i < irc[4]; ++i)
                work[irc[3] - 1 + i] = blas::ddot(n, &work[irc[1] - 1 + static_cast<std::size_t>(i) * n], y);
        } else if (irc[0] == 2 || irc[0] == 3) {
            // No preconditioning is set, so these are never requested.
        } else {
            break;
        }
    }
    switch (info[0]) {
    case 0:
        message.clear();
        // x is written on success alone; a failed solve leaves it as it was.
        std::copy(work.begin(), work.begin() + n, x);
        return 1;
    case -1: message = "Bad value of n"; break;
    case -2: message = "Bad value of m"; break;
    case -3: message = "Too small workspace"; break;
    case -4: message = "No convergence"; break;
    case -5: message = "Type of preconditioner not specified"; break;
    default: message = "Unknown Error"; break;
    }
    return 0;
}

}  // namespace solvers
