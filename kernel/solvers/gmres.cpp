/*
 * Solves a linear system by restarted GMRES as a resumable state machine: when it needs a product,
 * a preconditioning step or dot products, it records the request in irc and the step to resume in
 * the state, then returns to the caller. GmresDriver checks the controls and lays out the
 * workspace on a fresh start, and on later calls passes straight on to GmresCore. A cycle builds
 * an orthonormal basis while Givens rotations keep the projected problem triangular, then updates
 * x and restarts from a new residual. Between calls the caller must change nothing in the
 * workspace but the results it was asked for.
 */
#include "kernel/solvers/gmres.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <string>

#include "kernel/solvers/fortranblas.h"
#include "kernel/solvers/fortranunits.h"
#include "platform/cnumbers.h"

namespace solvers {

namespace {

// The process-wide state of the published package.
GmresState packageState;

// A value names the step that runs when GmresCore is next entered or loops, so a step that issues
// a request names the step that consumes the result. idle has to stay 0, the value a default
// GmresState holds.
enum Stage {
    idle = 0,
    start,
    rhsNorm,
    rhsPreconditioned,
    rhsPreconditionedNorm,
    scales,
    residual,
    residualProduct,
    residualNorm,
    residualPreconditioned,
    residualPreconditionedNorm,
    decide,
    cycleStart,
    arnoldi,
    arnoldiPreconditioned,
    productDone,
    leftDone,
    orthogonalise,
    normBefore,
    passStart,
    mgsDot,
    cgsDot,
    passEnd,
    passEndNorm,
    update,
    updatePreconditioned,
    afterUpdate,
    finalProduct,
    finalNorm,
};

enum Request { done = 0, product = 1, leftPreconditioner = 2, rightPreconditioner = 3, dotProducts = 4 };

void Lines(int unit, std::initializer_list<std::string> lines)
{
    for (const std::string& line : lines) FortranUnits::WriteLine(unit, line);
}

// Unit 0 silences warnings here, although FortranUnits names 0 as standard error; Error makes no
// such test and writes to whatever unit it is given.
void Warning(const GmresState& s, std::initializer_list<std::string> lines)
{
    if (s.warningUnit == 0) return;
    FortranUnits::WriteLine(s.warningUnit, " WARNING GMRES : ");
    Lines(s.warningUnit, lines);
}

void Error(int unit, std::initializer_list<std::string> lines)
{
    FortranUnits::WriteLine(unit, " ERROR GMRES : ");
    Lines(unit, lines);
}

// An integer as list-directed output writes it: one blank, then the digits.
std::string Number(long long value) { return " " + std::to_string(value); }

std::string Real(double value)
{
    char buffer[32];
    platform::FormatC(buffer, sizeof buffer, "%.5E", value);
    return buffer;
}

// Adds up the blocks laid out in GmresDriver: five vectors of nloc, the basis, (m + 1) * m for H,
// m + 1 for g and 3 * m for dots, sines and cosines. The sixth nloc is the extra basis column of
// the recurrence strategy.
long long RequiredLength(long long m, long long nloc, int trueResidual)
{
    return m * m + m * (nloc + 5) + (trueResidual == 1 ? 5 : 6) * nloc + 1;
}

// Going back to idle makes the next GmresDriver call start a new solve. The iteration count is
// reported for failed solves too.
void Finish(GmresState& s, int* irc, int* info, int code)
{
    info[0] = code;
    info[1] = s.iterations;
    irc[0] = done;
    s.stage = idle;
}

void History(const GmresState& s, const std::string& line)
{
    if (s.historyUnit != 0) FortranUnits::WriteLine(s.historyUnit, line);
}

}  // namespace

// The preconditioner value 4 lies outside the 0 to 3 that GmresDriver accepts, so a caller who
// does not choose one gets info[0] = -5. Zero scales in cntl[1] and cntl[2] make GmresCore
// normalise by the right-hand side.
void GmresDefaultControls(int* icntl, double* cntl)
{
    icntl[0] = 6;   // errors
    icntl[1] = 6;   // warnings
    icntl[2] = 0;   // no convergence history
    icntl[3] = 4;   // preconditioning not specified: refused until set
    icntl[4] = 0;   // modified Gram-Schmidt
    icntl[5] = 0;   // zero initial guess
    icntl[6] = -1;  // at most n iterations
    icntl[7] = 1;   // true residual at restart
    cntl[0] = 1e-5;
    for (int i = 1; i < 5; ++i) cntl[i] = 0.0;
}

void GmresDriver(int* n, int* nloc, int* m, int* lwork, double* work, int* irc, int* icntl, double* cntl, int* info,
                 double* rinfo)
{
    GmresDriver(packageState, n, nloc, m, lwork, work, irc, icntl, cntl, info, rinfo);
}

void GmresDriver(GmresState& s, int* n, int* nloc, int* m, int* lwork, double* work, int* irc, int* icntl,
                 double* cntl, int* info, double* rinfo)
{
    // Both conditions are needed: a caller that resets irc[0] to 0 abandons a solve in progress
    // and starts afresh, and a finished state is not resumed even if irc[0] holds a leftover
    // value.
    if (s.stage != idle && irc[0] != done) {
        GmresCore(s, work, irc, info, rinfo);
        return;
    }
    // A new solve: check the parameters before any request.
    s = GmresState();
    const int errorUnit = icntl[0];
    s.errorUnit = errorUnit;
    s.warningUnit = icntl[1];
    info[0] = info[1] = 0;
    irc[0] = done;
    if (*n < 1 || *nloc < 1) {
        Error(errorUnit, {"     N < 1 "});
        info[0] = -1;
        return;
    }
    if (*m < 1) {
        Error(errorUnit, {"     M < 1 "});
        info[0] = -2;
        return;
    }
    if (icntl[3] < 0 || icntl[3] > 3) {
        Error(errorUnit, {"     Undefined preconditioner "});
        info[0] = -5;
        return;
    }
    // icntl[7] has not been checked yet, so values other than 0 count as 1, as the correction
    // below will make them. The length is for the requested m, before it is cut to n.
    Warning(s, {"       For M =" + Number(*m) + " optimal value ",
                "       for LWORK =  " + Number(RequiredLength(*m, *nloc, icntl[7] == 0 ? 0 : 1)).substr(1)});
    // Corrected controls are written back to the caller's icntl, and m through its pointer, so
    // they stay in force if the caller reuses them for another solve.
    if (icntl[4] < 0 || icntl[4] > 3) {
        icntl[4] = 0;
        Warning(s, {"       Undefined orthogonalisation ", "       Default MGS "});
    }
    if (icntl[5] != 0 && icntl[5] != 1) {
        icntl[5] = 0;
        Warning(s, {"       Undefined intial guess ", "       Default x0 = 0 "});
    }
    if (icntl[6] < 1) {
        icntl[6] = *n;
        Warning(s, {"       Negative max number of iterations", "       Default N "});
    }
    if (icntl[7] != 0 && icntl[7] != 1) {
        icntl[7] = 1;
        Warning(s, {"       Undefined strategy for the residual", "       at restart", "       Default 1 "});
    }
    // A basis in n dimensions holds at most n independent vectors, so a longer cycle would gain
    // nothing.
    if (*m > *n) {
        *m = *n;
        Warning(s, {"       Parameter M bigger than N", "       New value for M" + Number(*m)});
    }
    if (*lwork < RequiredLength(*m, *nloc, icntl[7])) {
        // m is lowered only when this caller holds the whole vector; when n and nloc differ, the
        // solve is refused with -3.
        if (*n == *nloc) {
            // The largest m of the true-residual formula; one less for the
            // recurrence, whose basis holds one more vector.
            const double b = *nloc + 5.0;
            // The root of m*m + (nloc + 5)*m + 5*nloc + 1 - lwork = 0 is wanted. With nloc = 10
            // and lwork = 100, b = 15 and c = -49 give 2.76, so fit = 2: it needs 85 elements,
            // while 3 would need 105. The two loops then correct a rounding slip of the square
            // root.
            const double c = 5.0 * *nloc + 1.0 - *lwork;
            long long fit = static_cast<long long>(std::floor((-b + std::sqrt(b * b - 4.0 * c)) / 2.0));
            while (fit > 0 && RequiredLength(fit, *nloc, 1) > *lwork) --fit;
            while (RequiredLength(fit + 1, *nloc, 1) <= *lwork) ++fit;
            if (icntl[7] == 0) --fit;
            if (fit < 1) {
                Error(errorUnit, {"     Not enough space for the problem", "     the space does not permit any m"});
                info[0] = -3;
                return;
            }
            *m = static_cast<int>(fit);
            Warning(s, {"       Workspace too small for M", "       New value for M" + Number(*m)});
        } else {
            Error(errorUnit, {"     Not enough space for the problem"});
            info[0] = -3;
            return;
        }
    }
    info[2] = static_cast<int>(RequiredLength(*m, *nloc, icntl[7]));

    s.n = *nloc;
    s.m = *m;
    s.trueResidual = icntl[7];
    // Restarting by recurrence combines j + 1 basis vectors, so at j = m it needs column m + 1;
    // the true-residual strategy computes b - A x afresh and can do without it.
    s.basisColumns = s.trueResidual == 1 ? s.m : s.m + 1;
    // x must come first and b right after it, because the caller fills both before the first call.
    // With n = 3, m = 2 and the true residual, the blocks start at 1, 4, 7, 10, 13, 16 (V), 22
    // (H), 28 (g), 31, 33 and 35 and end at 36, the length RequiredLength gives.
    s.xPos = 1;
    s.bPos = s.xPos + s.n;
    s.r0Pos = s.bPos + s.n;
    s.wPos = s.r0Pos + s.n;
    s.xcPos = s.wPos + s.n;
    s.vPos = s.xcPos + s.n;
    s.hPos = s.vPos + s.basisColumns * s.n;
    s.gPos = s.hPos + (s.m + 1) * s.m;
    s.dotPos = s.gPos + s.m + 1;
    s.sinPos = s.dotPos + s.m;
    s.cosPos = s.sinPos + s.m;
    s.leftPreconditioned = icntl[3] == 1 || icntl[3] == 3;
    s.rightPreconditioned = icntl[3] == 2 || icntl[3] == 3;
    s.orthogonalisation = icntl[4];
    s.maxIterations = icntl[6];
    s.historyUnit = icntl[2];
    s.tolerance = cntl[0];
    s.scaleA = cntl[1];
    s.scaleB = cntl[2];
    if (icntl[5] == 0)
        for (int i = 0; i < s.n; ++i) work[s.xPos - 1 + i] = 0.0;

    if (s.historyUnit != 0) {
        // Both indices were checked above to lie in 0 to 3, so they stay within these tables.
        static const char* const preconditioners[] = {"none", "left", "right", "left and right"};
        static const char* const orthogonalisations[] = {"MGS", "IMGS", "CGS", "ICGS"};
        History(s, "CONVERGENCE HISTORY FOR GMRES");
        History(s, "Errors are displayed in unit:" + Number(s.errorUnit));
        History(s, "Warnings are displayed in unit:" + Number(s.warningUnit));
        History(s, "Matrix size:" + Number(*n));
        History(s, "Local matrix size:" + Number(*nloc));
        History(s, "Restart:" + Number(s.m));
        History(s, std::string("Preconditioner: ") + preconditioners[icntl[3]]);
        History(s, std::string("Orthogonalisation: ") + orthogonalisations[s.orthogonalisation]);
        History(s, std::string("Initial guess: ") + (icntl[5] == 1 ? "user supplied" : "zero"));
        History(s, "Maximum number of iterations:" + Number(s.maxIterations));
        History(s, "Tolerance: " + Real(s.tolerance));
        History(s, std::string("Strategy for the residual at restart: ") +
                       (s.trueResidual == 1 ? "true residual" : "recurrence"));
        History(s, "Optimal size for the workspace:" + Number(info[2]));
        History(s, "Convergence history: b.e. on the preconditioned system");
    }
    // The first request is issued within this same call, so the caller has something to serve as
    // soon as it returns.
    s.stage = start;
    GmresCore(s, work, irc, info, rinfo);
}

void GmresCore(GmresState& s, double* work, int* irc, int* info, double* rinfo)
{
    const int n = s.n;
    const int ldh = s.m + 1;
    auto at = [&](int pos) { return work + (pos - 1); };
    auto basis = [&](int column) { return s.vPos + (column - 1) * n; };
    // H is stored by columns with m + 1 rows, which is the leading dimension dtrsv_ is given in
    // the update step.
    auto h = [&](int i, int j) -> double& { return work[s.hPos - 1 + (i - 1) + (j - 1) * ldh]; };
    // This only fills irc and sets the resume point. The step must return right after it, because
    // the result is not in the workspace until the caller has served the request. Steps that need
    // nothing from the caller set s.stage and continue instead.
    auto request = [&](int kind, int x, int y, int result, int count, int next) {
        irc[0] = kind;
        irc[1] = x;
        irc[2] = y;
        irc[3] = result;
        irc[4] = count;
        s.stage = next;
    };
    // A squared norm that comes back slightly negative counts as zero instead of turning into NaN.
    auto norm = [&](double dot) { return std::sqrt(std::max(dot, 0.0)); };
    // normX changes only when x does, so within a cycle the estimate is scaled by the x the cycle
    // started from.
    auto denominator = [&](double scaleB) { return s.scaleA * s.normX + scaleB; };
    const bool iterated = s.orthogonalisation == 1 || s.orthogonalisation == 3;
    const bool modified = s.orthogonalisation == 0 || s.orthogonalisation == 1;

    for (;;) {
        switch (s.stage) {
        case start:
            s.normX = blas::dnrm2(n, at(s.xPos));
            request(dotProducts, s.bPos, s.bPos, s.dotPos, 1, rhsNorm);
            return;
        case rhsNorm:
            s.normBUnpreconditioned = norm(*at(s.dotPos));
            // With b = 0 the default scales would divide by zero, and x = 0 is an exact solution,
            // so the initial guess is discarded.
            if (s.normBUnpreconditioned == 0.0) {
                for (int i = 0; i < n; ++i) *at(s.xPos + i) = 0.0;
                Warning(s, {"       Null right hand side", "       solution set to zero"});
                rinfo[0] = rinfo[1] = 0.0;
                Finish(s, irc, info, 0);
                return;
            }
            if (s.leftPreconditioned) {
                request(leftPreconditioner, s.bPos, 0, s.wPos, 0, rhsPreconditioned);
                return;
            }
            s.normB = s.normBUnpreconditioned;
            s.stage = scales;
            continue;
        case rhsPreconditioned:
            request(dotProducts, s.wPos, s.wPos, s.dotPos, 1, rhsPreconditionedNorm);
            return;
        case rhsPreconditionedNorm:
            s.normB = norm(*at(s.dotPos));
            [[fallthrough]];
        case scales:
            // Zero scales: the residual is normalised by the norm of the
            // right-hand side.
            if (s.scaleA == 0.0 && s.scaleB == 0.0) {
                // Two scales are kept because, with a left preconditioner, rinfo[0] compares the
                // preconditioned residual with the preconditioned b, while rinfo[1] compares the
                // plain ones. A scale given by the caller serves for both.
                s.scaleB = s.normB;
                s.scaleBUnpreconditioned = s.normBUnpreconditioned;
            } else {
                s.scaleBUnpreconditioned = s.scaleB;
            }
            s.stage = residual;
            continue;

        case residual:
            // r0 first receives A x; the next step turns it into b - A x in place.
            request(product, s.xPos, 0, s.r0Pos, 0, residualProduct);
            return;
        case residualProduct:
            for (int i = 0; i < n; ++i) *at(s.r0Pos + i) = *at(s.bPos + i) - *at(s.r0Pos + i);
            request(dotProducts, s.r0Pos, s.r0Pos, s.dotPos, 1, residualNorm);
            return;
        case residualNorm:
            s.beta = norm(*at(s.dotPos));
            // Computed before left preconditioning replaces r0 and beta, so that rinfo[1]
            // describes the residual of the original system.
            rinfo[1] = s.beta / denominator(s.scaleBUnpreconditioned);
            if (s.leftPreconditioned) {
                request(leftPreconditioner, s.r0Pos, 0, s.wPos, 0, residualPreconditioned);
                return;
            }
            s.stage = decide;
            continue;
        case residualPreconditioned:
            blas::dcopy(n, at(s.wPos), at(s.r0Pos));
            request(dotProducts, s.r0Pos, s.r0Pos, s.dotPos, 1, residualPreconditionedNorm);
            return;
        case residualPreconditionedNorm:
            s.beta = norm(*at(s.dotPos));
            [[fallthrough]];
        case decide: {
            // An exact initial guess has to end here, before cycleStart divides by beta.
            // Convergence is tested ahead of the iteration limit, so meeting the tolerance on the
            // last permitted iteration counts as solved. With the true-residual strategy every
            // cycle is judged here, so one that its estimate ended may still be followed by
            // another.
            double backwardError = s.beta / denominator(s.scaleB);
            rinfo[0] = backwardError;
            if (s.iterations == 0 && s.cycles == 0 && s.beta == 0.0) {
                Warning(s, {"       Intial residual is zero", "       initial guess is solution"});
                Finish(s, irc, info, 0);
                return;
            }
            if (backwardError <= s.tolerance) {
                History(s, "Convergence achieved");
                Finish(s, irc, info, 0);
                return;
            }
            if (s.iterations >= s.maxIterations) {
                Warning(s, {"       No convergence after " + Number(s.iterations).substr(1) + " iterations "});
                Finish(s, irc, info, -4);
                return;
            }
            s.stage = cycleStart;
            continue;
        }

        case cycleStart:
            // Relies on beta being the norm of r0, which both restart strategies provide. Once r0
            // is copied into the basis it is free, and later steps use it as scratch space.
            blas::dcopy(n, at(s.r0Pos), at(basis(1)));
            blas::dscal(n, 1.0 / s.beta, at(basis(1)));
            for (int i = 0; i <= s.m; ++i) *at(s.gPos + i) = 0.0;
            *at(s.gPos) = s.beta;
            s.j = 1;
            s.breakdown = false;
            s.stage = arnoldi;
            continue;
        case arnoldi:
            // w becomes A M2^-1 v(j). xc holds the vector in between and is free until the update
            // step fills it.
            if (s.rightPreconditioned) {
                request(rightPreconditioner, basis(s.j), 0, s.xcPos, 0, arnoldiPreconditioned);
                return;
            }
            request(product, basis(s.j), 0, s.wPos, 0, productDone);
            return;
        case arnoldiPreconditioned:
            request(product, s.xcPos, 0, s.wPos, 0, productDone);
            return;
        case productDone:
            if (s.leftPreconditioned) {
                // The result goes to r0 and is copied back, so that the preconditioner reads and
                // writes different vectors.
                request(leftPreconditioner, s.wPos, 0, s.r0Pos, 0, leftDone);
                return;
            }
            s.stage = orthogonalise;
            continue;
        case leftDone:
            blas::dcopy(n, at(s.r0Pos), at(s.wPos));
            s.stage = orthogonalise;
            continue;

        case orthogonalise:
            // The passes add their coefficients to this column, so values left from an earlier
            // cycle must be cleared first.
            for (int i = 1; i <= s.m + 1; ++i) h(i, s.j) = 0.0;
            s.pass = 1;
            if (iterated) {
                request(dotProducts, s.wPos, s.wPos, s.dotPos, 1, normBefore);
                return;
            }
            s.stage = passStart;
            continue;
        case normBefore:
            s.normBefore = norm(*at(s.dotPos));
            s.stage = passStart;
            continue;
        case passStart:
            // Modified Gram-Schmidt asks for one dot product at a time, since w changes after
            // each. The classical form takes all j against the same w in one request, which saves
            // round trips to the caller; the dot block has room for m of them.
            if (modified) {
                s.orthIndex = 1;
                request(dotProducts, basis(1), s.wPos, s.dotPos, 1, mgsDot);
            } else {
                request(dotProducts, basis(1), s.wPos, s.dotPos, s.j, cgsDot);
            }
            return;
        case mgsDot: {
            double coefficient = *at(s.dotPos);
            h(s.orthIndex, s.j) += coefficient;
            blas::daxpy(n, -coefficient, at(basis(s.orthIndex)), at(s.wPos));
            // The step names itself as its successor until basis vectors 1 to j have been taken
            // out of w.
            if (++s.orthIndex <= s.j) {
                request(dotProducts, basis(s.orthIndex), s.wPos, s.dotPos, 1, mgsDot);
                return;
            }
            s.stage = passEnd;
            continue;
        }
        case cgsDot: {
            for (int i = 1; i <= s.j; ++i) h(i, s.j) += *at(s.dotPos + i - 1);
            const double minusOne = -1.0, one = 1.0;
            const int inc = 1;
            // The dot block holds the coefficients of this pass alone, so it is what must be
            // subtracted from w; H holds the sum over the passes.
            dgemv_("N", &n, &s.j, &minusOne, at(basis(1)), &n, at(s.dotPos), &inc, &one, at(s.wPos), &inc, 1);
            s.stage = passEnd;
            continue;
        }
        case passEnd:
            request(dotProducts, s.wPos, s.wPos, s.dotPos, 1, passEndNorm);
            return;
        case passEndNorm: {
            double hn = norm(*at(s.dotPos));
            // Iterated variants orthogonalise again while the pass cancelled
            // most of the vector ("twice is enough", at most three passes).
            if (iterated && s.pass < 3 && hn < 0.5 * s.normBefore) {
                // The next pass is measured against the norm this one left. With 10 before and 3
                // after, 3 < 5 asks for a second pass; if that leaves 2.9, the test 2.9 < 1.5
                // fails and w is accepted.
                s.normBefore = hn;
                ++s.pass;
                s.stage = passStart;
                continue;
            }
            const int j = s.j;
            h(j + 1, j) = hn;
            // The earlier rotations are replayed on the new column in the order they were made,
            // because rotation i + 1 reads row i + 1, which rotation i has just changed.
            for (int i = 1; i < j; ++i) {
                double c = *at(s.cosPos + i - 1), sn = *at(s.sinPos + i - 1);
                double t = c * h(i, j) + sn * h(i + 1, j);
                h(i + 1, j) = c * h(i + 1, j) - sn * h(i, j);
                h(i, j) = t;
            }
            // The new rotation removes the entry below the diagonal, and g gets the same rotation.
            // With h(j, j) = 3, hn = 4 and g(j) = 10, drotg_ gives a = 5, c = 0.6 and sn = 0.8, so
            // g(j) becomes 6 and g(j + 1) becomes -8.
            double a = h(j, j), b = hn, c = 0.0, sn = 0.0;
            drotg_(&a, &b, &c, &sn);
            h(j, j) = a;
            h(j + 1, j) = 0.0;
            *at(s.cosPos + j - 1) = c;
            *at(s.sinPos + j - 1) = sn;
            double gj = *at(s.gPos + j - 1);
            *at(s.gPos + j) = -sn * gj;
            *at(s.gPos + j - 1) = c * gj;
            if (hn == 0.0) s.breakdown = true;
            // With the true residual there is no column m + 1, and none is needed, as the cycle
            // ends at j = m. A zero norm means that nothing of w was left outside the basis; a
            // zero column then avoids the division, and the breakdown flag ends the cycle.
            if (j + 1 <= s.basisColumns) {
                if (hn != 0.0) {
                    blas::dcopy(n, at(s.wPos), at(basis(j + 1)));
                    blas::dscal(n, 1.0 / hn, at(basis(j + 1)));
                } else {
                    for (int i = 0; i < n; ++i) *at(basis(j + 1) + i) = 0.0;
                }
            }
            ++s.iterations;
            // The size of g(j + 1) is the residual norm of the small least-squares problem, so
            // progress is known without forming x.
            s.estimate = std::abs(*at(s.gPos + j)) / denominator(s.scaleB);
            History(s, Number(s.iterations) + "  " + Real(s.estimate));
            if (s.estimate <= s.tolerance || j == s.m || s.iterations >= s.maxIterations || s.breakdown) {
                s.stage = update;
                continue;
            }
            ++s.j;
            s.stage = arnoldi;
            continue;
        }

        case update: {
            // y from the triangular factor, up to the first zero diagonal
            // (a singular system must not spread NaN into x).
            int k = 0;
            while (k < s.j && h(k + 1, k + 1) != 0.0) ++k;
            const int inc = 1;
            for (int i = 0; i < n; ++i) *at(s.xcPos + i) = 0.0;
            if (k > 0) {
                // The solve works in place: g(1..k) turns into y, and xc then becomes the
                // combination V y. With k = 0, xc stays zero and x does not change.
                dtrsv_("U", "N", "N", &k, &h(1, 1), &ldh, at(s.gPos), &inc, 1, 1, 1);
                const double one = 1.0, zero = 0.0;
                dgemv_("N", &n, &k, &one, at(basis(1)), &n, at(s.gPos), &inc, &zero, at(s.xcPos), &inc, 1);
            }
            if (s.rightPreconditioned) {
                // The basis was built for A M2^-1, so the correction has to pass through M2^-1
                // before it is added to x.
                request(rightPreconditioner, s.xcPos, 0, s.r0Pos, 0, updatePreconditioned);
                return;
            }
            blas::daxpy(n, 1.0, at(s.xcPos), at(s.xPos));
            s.stage = afterUpdate;
            continue;
        }
        case updatePreconditioned:
            blas::daxpy(n, 1.0, at(s.r0Pos), at(s.xPos));
            s.stage = afterUpdate;
            continue;
        case afterUpdate: {
            ++s.cycles;
            s.normX = blas::dnrm2(n, at(s.xPos));
            if (s.trueResidual == 1) {
                s.stage = residual;
                continue;
            }
            // Without a fresh residual the estimate decides the outcome; the product requested
            // below serves to report rinfo[1].
            s.converged = s.estimate <= s.tolerance;
            rinfo[0] = s.estimate;
            if (s.converged || s.iterations >= s.maxIterations) {
                request(product, s.xPos, 0, s.wPos, 0, finalProduct);
                return;
            }
            // Residual by recurrence: V(:, 1..j+1) Q' (g(j+1) e(j+1)), built
            // in the place of g, whose solution part has been used.
            // g(j+1) is still in place: the triangular solve used g(1..j).
            const int j = s.j;
            double* u = at(s.gPos);
            const double gLast = u[j];
            for (int i = 0; i < j; ++i) u[i] = 0.0;
            // Applies the transposed rotations, last one first. With j = 1, c = 0.6, sn = 0.8 and
            // gLast = -8, u goes from (0, -8) to (6.4, -4.8), whose length is still 8.
            for (int i = j; i >= 1; --i) {
                double c = *at(s.cosPos + i - 1), sn = *at(s.sinPos + i - 1);
                double ui = c * u[i - 1] - sn * u[i];
                double ui1 = sn * u[i - 1] + c * u[i];
                u[i - 1] = ui;
                u[i] = ui1;
            }
            const int columns = j + 1;
            const int inc = 1;
            const double one = 1.0, zero = 0.0;
            dgemv_("N", &n, &columns, &one, at(basis(1)), &n, u, &inc, &zero, at(s.r0Pos), &inc, 1);
            // The rotations and an orthonormal basis preserve length, so the new norm needs no dot
            // product request, and cycleStart can follow directly.
            s.beta = std::abs(gLast);
            s.stage = cycleStart;
            continue;
        }
        case finalProduct:
            for (int i = 0; i < n; ++i) *at(s.wPos + i) = *at(s.bPos + i) - *at(s.wPos + i);
            request(dotProducts, s.wPos, s.wPos, s.dotPos, 1, finalNorm);
            return;
        case finalNorm:
            // This value is for the report: converged was settled in afterUpdate and alone selects
            // the outcome below.
            rinfo[1] = norm(*at(s.dotPos)) / denominator(s.scaleBUnpreconditioned);
            if (s.converged) {
                History(s, "Convergence achieved");
                Finish(s, irc, info, 0);
            } else {
                Warning(s, {"       No convergence after " + Number(s.iterations).substr(1) + " iterations "});
                Finish(s, irc, info, -4);
            }
            return;
        // A stage without a step of its own, such as idle when GmresCore is entered without the
        // driver, ends as a failed solve instead of looping forever.
        default:
            Finish(s, irc, info, -4);
            return;
        }
    }
}

}  // namespace solvers
