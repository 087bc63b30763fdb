/*
 * Polishes x by Newton's method: each round evaluates the residual, builds the Jacobian by forward
 * differences one column at a time, factors it and solves for the correction. A failed evaluation,
 * a singular Jacobian or a non-finite correction ends the attempt with 0.
 */
#include "kernel/systems/looprefinement.h"

#include <algorithm>
#include <cmath>

#include "kernel/solvers/linpack.h"

namespace {

// Enough for a point the hybrid solver brought near the solution; a loop
// that needs more is not near one.
constexpr int kMaxCorrections = 4;

}  // namespace

int kernel::RefineLoopSolution(HybridResidual function, void* context, int n, double* x, const double* scale,
                               double tolerance, double* work, int* pivots)
{
    const double step = std::sqrt(solvers::D1MACH(4));
    double* jacobian = work;         // n x n, column-major
    double* residual = work + n * n;  // at x
    double* correction = residual + n;
    auto size = [&](int i) { return std::max(std::fabs(x[i]), scale[i]); };

    for (int k = 0; k < kMaxCorrections; ++k) {
        if (!function(context, x, residual)) return 0;
        for (int j = 0; j < n; ++j) {
            const double xj = x[j];
            double h = step * size(j);
            // Both the unknown and its scale are zero here; a zero step would make the difference
            // quotient divide by zero.
            if (h == 0.0) h = step;
            x[j] = xj + h;
            h = x[j] - xj;  // the step as represented
            double* column = jacobian + j * n;
            const int ok = function(context, x, column);
            x[j] = xj;
            if (!ok) return 0;
            for (int i = 0; i < n; ++i) column[i] = (column[i] - residual[i]) / h;
        }
        int singular = 0;
        solvers::DGEFA(jacobian, n, n, pivots, singular);
        if (singular != 0) return 0;
        for (int i = 0; i < n; ++i) correction[i] = -residual[i];
        solvers::DGESL(jacobian, n, n, pivots, correction, 0);

        bool within = true;
        for (int i = 0; i < n; ++i) {
            if (!std::isfinite(correction[i])) return 0;
            // Measured before x moves: with tolerance 1e-6, x at 0 and scale 2, a correction up to
            // 2e-6 passes. The negated comparison makes a NaN bound count as not within.
            if (!(std::fabs(correction[i]) <= tolerance * size(i))) within = false;
        }
        for (int i = 0; i < n; ++i) x[i] += correction[i];
        if (within) return 1;
    }
    return 0;
}
