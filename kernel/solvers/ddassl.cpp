/*
 * Integrates implicit differential-algebraic systems G(t, y, y') = 0 with backward differentiation
 * formulas of variable step and order 1 to 5. DDASSL checks the input, divides the work arrays and
 * repeats DDASTP until TOUT or TSTOP is reached, then interpolates the answer with DDATRP. DDASTP
 * predicts from the stored differences and corrects by Newton iterations, for which DDAJAC builds
 * and factors the matrix and DDASLV solves with it. What must survive between calls lives in
 * RWORK, IWORK and INFO, so the caller starts with INFO(1) = 0 and then leaves the work arrays
 * alone.
 */
#include "kernel/solvers/ddassl.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kernel/solvers/fortranunits.h"
#include "kernel/solvers/leaststep.h"
#include "kernel/solvers/linpack.h"
#include "kernel/solvers/xermsg.h"

namespace solvers {

using namespace ddassl;

namespace {

// Counts corrections in one pass of DDASTP: after the fourth without convergence the pass gives
// up, having evaluated the residual four times.
constexpr int maxCorrectorIterations = 4;
constexpr double matrixRateTolerance = 0.25;  // XRATE: CJ may drift this much before a new matrix

// Fortran SIGN(a, b): |a| with the sign of b (b = 0 counts as positive).
inline double Sign(double a, double b) { return b >= 0.0 ? std::abs(a) : -std::abs(a); }

// A failed step from x is tried again `factor` as long, but no shorter than
// the least step; false when it failed at the least step already (as the
// time makes it from x), where no shorter step is left to try.
bool ShrinkFailedStep(double x, double& h, double factor, double hmin)
{
    // With h = 1, factor 0.25 and hmin = 0.5, the wanted 0.25 is raised to 0.5 and the step is
    // tried again. If that fails too, the result is 0.5 once more, which is no shorter, so the
    // answer is false and the retries end.
    double shorter = h * factor;
    if (std::abs(shorter) < hmin) shorter = Sign(hmin, h);
    // Written as a negated "less than" so that a step that is not a number also ends the retries
    // instead of looping on.
    if (!(std::abs(StepTheTimeMakes(x, shorter)) < std::abs(h))) return false;
    h = shorter;
    return true;
}

// Carries the user's two functions with the rpar and ipar arrays that are handed through to them,
// so the routines below need one argument instead of four.
struct Callbacks {
    DdasslResidual res;
    DdasslJacobian jac;
    double* rpar;
    int* ipar;

    // The residual gets its own copy of the time, so that it cannot move
    // the solver's.
    void Residual(double x, double* y, double* yprime, double* delta, int& ires) const
    {
        double time = x;
        res(&time, y, yprime, delta, &ires, rpar, ipar);
    }
};

// Weighted root-mean-square norm with the largest term factored out.
double DDANRM(int neq, const double* v, const double* wt)
{
    // Dividing by the largest term first keeps the squares from overflowing or vanishing. For v =
    // (3, 4) and weights 1, vmax is 4, the sum is 0.5625 + 1, and the result is 4 * sqrt(0.78125)
    // = 3.54, the same as sqrt(25 / 2).
    double vmax = 0.0;
    for (int i = 0; i < neq; ++i) vmax = std::max(vmax, std::abs(v[i] / wt[i]));
    // An all-zero vector has to leave here, since the terms below are divided by vmax.
    if (vmax <= 0.0) return 0.0;
    double sum = 0.0;
    for (int i = 0; i < neq; ++i) {
        double term = (v[i] / wt[i]) / vmax;
        sum += term * term;
    }
    return vmax * std::sqrt(sum / neq);
}

// Sets the weight of each component to its allowed error, so a DDANRM result of 1 means "just
// within tolerance". With rtol 0.001, atol 0.000001 and y = -2 the weight is 0.002001. With iwt =
// 0 the first tolerance pair serves all components. A zero y with a zero atol gives weight 0,
// which the norm cannot divide by; DDASSL tests for that after each call.
void DDAWTS(int neq, int iwt, const double* rtol, const double* atol, const double* y, double* wt)
{
    double rtoli = rtol[0], atoli = atol[0];
    for (int i = 0; i < neq; ++i) {
        if (iwt != 0) {
            rtoli = rtol[i];
            atoli = atol[i];
        }
        wt[i] = rtoli * std::abs(y[i]) + atoli;
    }
}

// Interpolates the solution and its derivative at xout from the modified
// divided differences of the last step (ended at x, order kold).
void DDATRP(double x, double xout, double* yout, double* ypout, int neq, int kold, const double* phi,
            const double* psi)
{
    const int koldp1 = kold + 1;
    const double temp1 = xout - x;
    // The first column of phi is the solution at x itself; the further columns add the
    // polynomial's higher terms. At xout = x the factor c becomes 0 on the first pass, so yout is
    // exactly that column, while ypout still collects each further column divided by its psi.
    for (int i = 0; i < neq; ++i) {
        yout[i] = phi[i];
        ypout[i] = 0.0;
    }
    double c = 1.0, d = 0.0, gamma = temp1 / psi[0];
    for (int j = 2; j <= koldp1; ++j) {
        // d is the derivative of the product c, built by the product rule, so it must be updated
        // while c and gamma still have their values from the previous term.
        d = d * gamma + c / psi[j - 2];
        c = c * gamma;
        gamma = (temp1 + psi[j - 2]) / psi[j - 1];
        const double* column = phi + static_cast<std::size_t>(j - 1) * neq;
        for (int i = 0; i < neq; ++i) {
            yout[i] += c * column[i];
            ypout[i] += d * column[i];
        }
    }
}

// Iteration matrix dG/dY + CJ dG/dYPRIME (by JAC or by differences) and
// its LU factors in wm; ier is the zero-pivot report.
void DDAJAC(int neq, double x, double* y, double* yprime, const double* delta, double cj, double h, int& ier,
            const double* wt, double* e, double* wm, int* iwm, const Callbacks& cb, int& ires, double uround,
            int ntemp)
{
    // On entry delta must hold the residual at the given y and yprime, because the difference
    // quotients subtract it. Both difference branches use e as scratch and shift y and yprime, but
    // put them back before returning, also when the residual fails.
    ier = 0;
    const int mtype = iwm[LMTYPE - 1];
    const int npdm1 = 0;
    // The published square root of UROUND gives way to DifferenceIncrement.
    const double squr = DifferenceIncrement(uround);
    // DDASSL chose the type from INFO(5) and INFO(6): 1 is a full matrix from JAC, 2 a full one by
    // differences, 4 a banded one from JAC, 5 a banded one by differences.
    switch (mtype) {
    case 1: {
        const int lenpd = iwm[LNPD - 1];
        // Cleared first, so JAC needs to store just the nonzero elements; the array still holds
        // the factors of the previous matrix.
        std::fill(wm, wm + lenpd, 0.0);
        double time = x, cjCopy = cj;
        cb.jac(&time, y, yprime, wm, &cjCopy, cb.rpar, cb.ipar);
        DGEFA(wm, neq, neq, &iwm[LIPVT - 1], ier);
        return;
    }
    case 2: {
        int nrow = npdm1;
        for (int i = 0; i < neq; ++i) {
            // Taking the largest of the value, its expected change and its weight keeps the
            // increment from vanishing when y[i] is 0. Its sign follows h * yprime, so the trial
            // point lies on the side towards which the solution is moving.
            double del = squr * std::max({std::abs(y[i]), std::abs(h * yprime[i]), std::abs(wt[i])});
            del = Sign(del, h * yprime[i]);
            // Adding and subtracting leaves the change that y[i] really takes after rounding, so
            // the quotient is divided by the step actually made.
            del = (y[i] + del) - y[i];
            const double ysave = y[i], ypsave = yprime[i];
            y[i] += del;
            // Moving yprime by cj times the same increment makes a single residual yield the whole
            // column, dG/dY and CJ dG/dYPRIME together.
            yprime[i] += cj * del;
            cb.Residual(x, y, yprime, e, ires);
            ++iwm[LNRE - 1];
            if (ires < 0) {
                y[i] = ysave;
                yprime[i] = ypsave;
                return;
            }
            const double delinv = 1.0 / del;
            // Columns follow each other in wm, neq elements apart, which is the layout DGEFA
            // factors and DGESL later solves with.
            for (int l = 0; l < neq; ++l) wm[nrow + l] = (e[l] - delta[l]) * delinv;
            nrow += neq;
            y[i] = ysave;
            yprime[i] = ypsave;
        }
        DGEFA(wm, neq, neq, &iwm[LIPVT - 1], ier);
        return;
    }
    case 4: {
        const int lenpd = iwm[LNPD - 1];
        std::fill(wm, wm + lenpd, 0.0);
        double time = x, cjCopy = cj;
        cb.jac(&time, y, yprime, wm, &cjCopy, cb.rpar, cb.ipar);
        // The band storage has ml rows more than the ml + mu + 1 of the band itself, room for the
        // fill-in that row exchanges cause during factoring. With ml = mu = 1 it has 4 rows.
        const int meband = 2 * iwm[LML - 1] + iwm[LMU - 1] + 1;
        DGBFA(wm, meband, neq, iwm[LML - 1], iwm[LMU - 1], &iwm[LIPVT - 1], ier);
        return;
    }
    case 5: {
        const int ml = iwm[LML - 1], mu = iwm[LMU - 1];
        const int mband = ml + mu + 1;
        const int mba = std::min(mband, neq);
        const int meband = mband + ml;
        const int meb1 = meband - 1;
        // The number of columns one group can hold at most. The saved y and yprime of a group need
        // 2 * msave places behind the matrix, which is what DDASSL adds to the required RWORK
        // length for this type.
        const int msave = neq / mband + 1;
        // 1-based positions in wm, as the published layout has them.
        const int isave = ntemp - 1;
        const int ipsave = isave + msave;
        auto W = [&](int position) -> double& { return wm[position - 1]; };
        // Columns mband apart have no row in common within the band, so they are shifted together
        // and share one residual. For neq = 10 and ml = mu = 1 the groups are 1, 4, 7, 10, then 2,
        // 5, 8, then 3, 6, 9: three evaluations instead of ten.
        for (int j = 1; j <= mba; ++j) {
            for (int n = j; n <= neq; n += mband) {
                const int k = (n - j) / mband + 1;
                W(isave + k) = y[n - 1];
                W(ipsave + k) = yprime[n - 1];
                double del =
                    squr * std::max({std::abs(y[n - 1]), std::abs(h * yprime[n - 1]), std::abs(wt[n - 1])});
                del = Sign(del, h * yprime[n - 1]);
                del = (y[n - 1] + del) - y[n - 1];
                y[n - 1] += del;
                yprime[n - 1] += cj * del;
            }
            cb.Residual(x, y, yprime, e, ires);
            ++iwm[LNRE - 1];
            if (ires < 0) {
                // The whole group was shifted, so the whole group must be restored before the
                // failure goes back to the caller.
                for (int n = j; n <= neq; n += mband) {
                    const int k = (n - j) / mband + 1;
                    y[n - 1] = W(isave + k);
                    yprime[n - 1] = W(ipsave + k);
                }
                return;
            }
            for (int n = j; n <= neq; n += mband) {
                const int k = (n - j) / mband + 1;
                // The values are put back first because the increment is computed again from them;
                // it comes out the same as the one applied above and did not have to be stored.
                y[n - 1] = W(isave + k);
                yprime[n - 1] = W(ipsave + k);
                double del =
                    squr * std::max({std::abs(y[n - 1]), std::abs(h * yprime[n - 1]), std::abs(wt[n - 1])});
                del = Sign(del, h * yprime[n - 1]);
                del = (y[n - 1] + del) - y[n - 1];
                const double delinv = 1.0 / del;
                const int i1 = std::max(1, n - mu);
                const int i2 = std::min(neq, n + ml);
                // Puts element (i, n) in band row i - n + ml + mu + 1 of column n. With ml = mu =
                // 1 and n = i = 2, ii is 2 * 3 - 1 = 5 and the element goes to position 7, the
                // third of column 2's places 5 to 8.
                const int ii = n * meb1 - ml;
                for (int i = i1; i <= i2; ++i) W(ii + i) = (e[i - 1] - delta[i - 1]) * delinv;
            }
        }
        DGBFA(wm, meband, neq, ml, mu, &iwm[LIPVT - 1], ier);
        return;
    }
    default:
        return;
    }
}

// Solves in place: delta comes in as the residual and goes out as the Newton correction. The
// layout and pivots must be those DDAJAC left for the same matrix type; the final 0 asks LINPACK
// for the plain system, not the transposed one.
void DDASLV(int neq, double* delta, const double* wm, const int* iwm)
{
    const int mtype = iwm[LMTYPE - 1];
    if (mtype == 4 || mtype == 5) {
        const int meband = 2 * iwm[LML - 1] + iwm[LMU - 1] + 1;
        DGBSL(wm, meband, neq, iwm[LML - 1], iwm[LMU - 1], &iwm[LIPVT - 1], delta, 0);
    } else {
        DGESL(wm, neq, neq, &iwm[LIPVT - 1], delta, 0);
    }
}

// One step of the BDF method (block numbers as in the published code).
void DDASTP(double& x, double* y, double* yprime, int neq, const Callbacks& cb, double& h, double* wt, int& jstart,
            int& idid, double* phi, double* delta, double* e, double* wm, int* iwm, double* rwork, double hmin,
            double uround, int nonneg, int ntemp)
{
    // These names are places inside RWORK and IWORK, not local copies, so what one step assigns to
    // them is there for the next step and for the next DDASSL call.
    double* alpha = rwork + LALPHA - 1;
    double* beta = rwork + LBETA - 1;
    double* gamma = rwork + LGAMMA - 1;
    double* psi = rwork + LPSI - 1;
    double* sigma = rwork + LSIGMA - 1;
    double& cj = rwork[LCJ - 1];
    double& cjold = rwork[LCJOLD - 1];
    double& hold = rwork[LHOLD - 1];
    double& s = rwork[LS - 1];
    int& iphase = iwm[LPHASE - 1];
    int& jcalc = iwm[LJCALC - 1];
    int& k = iwm[LK - 1];
    int& kold = iwm[LKOLD - 1];
    int& ns = iwm[LNS - 1];
    const int maxord = iwm[LMXORD - 1];
    auto PHI = [&](int i, int j) -> double& { return phi[(i - 1) + static_cast<std::size_t>(j - 1) * neq]; };

    // Block 1: initialisation on the first step of a problem.
    idid = 1;
    double xold = x;
    int ncf = 0, nsf = 0, nef = 0;
    // Also when no step was ever taken (a first call that ended before its
    // first step, then continued): there is no order or history to go on.
    if (jstart == 0 || k == 0) {
        k = 1;
        kold = 0;
        hold = 0.0;
        jstart = 1;
        psi[0] = h;
        cjold = 1.0 / h;
        cj = cjold;
        // 100 stands for an unknown convergence rate: the first correction is then accepted only
        // if its norm is at most 0.0033, since s * delnrm must not exceed 0.33.
        s = 100.0;
        // jcalc drives the matrix: -1 asks for a new one, 0 means it was built in this attempt, 1
        // means it is left from an earlier one.
        jcalc = -1;
        iphase = 0;
        ns = 0;
    }

    for (;;) {
        // Block 2: coefficients of the formulas for this step size and order.
        const int kp1 = k + 1, kp2 = k + 2, km1 = k - 1;
        xold = x;
        // Far from time 0 the step is one the time makes, so that the states
        // are integrated over the time that passes.
        h = StepTheTimeMakes(x, h);
        // ns counts the steps taken with the same size and order, this one included. Any change of
        // h or k starts the count again, and hold and kold are from the last successful step.
        if (h != hold || k != kold) ns = 0;
        ns = std::min(ns + 1, kold + 2);
        const int nsp1 = ns + 1;
        // Once ns exceeds k + 1 the coefficients no longer change and are kept. At order 1 they
        // are computed for the first and second step of equal size and skipped from the third on.
        if (kp1 >= ns) {
            beta[0] = 1.0;
            alpha[0] = 1.0;
            double temp1 = h;
            gamma[0] = 0.0;
            sigma[0] = 1.0;
            // psi becomes the running sums of the latest step sizes. A step of 0.2 after one of
            // 0.1 at order 1 gives psi = 0.2, 0.3, beta[1] = 0.2 / 0.1 = 2, alpha[1] = 0.2 / 0.3 =
            // 0.667 and gamma[1] = 1 / 0.2 = 5. The old psi must be read into temp2 before its
            // place is overwritten.
            for (int i = 2; i <= kp1; ++i) {
                const double temp2 = psi[i - 2];
                psi[i - 2] = temp1;
                beta[i - 1] = beta[i - 2] * psi[i - 2] / temp2;
                temp1 = temp2 + h;
                alpha[i - 1] = h / temp1;
                sigma[i - 1] = (i - 1) * sigma[i - 2] * alpha[i - 1];
                gamma[i - 1] = gamma[i - 2] + alpha[i - 2] / h;
            }
            psi[kp1 - 1] = temp1;
        }
        double alphas = 0.0, alpha0 = 0.0;
        for (int i = 1; i <= k; ++i) {
            alphas -= 1.0 / i;
            alpha0 -= alpha[i - 1];
        }
        const double cjlast = cj;
        // cj is the factor by which yprime follows a change in y: 1 / h at order 1, and (1 + 1/2)
        // / h = 1.5 / h at order 2.
        cj = -alphas / h;
        // ck turns the norm of the total correction into the error that is tested against 1. At
        // order 1 with equal steps alpha[1] is 0.5, both sums are -1, and ck is 0.5.
        double ck = std::abs(alpha[kp1 - 1] + alphas - alpha0);
        ck = std::max(ck, alpha[kp1 - 1]);
        // A new iteration matrix when CJ has drifted too far from the one
        // the matrix was built with.
        {
            // The tolerance of 0.25 gives the limits 0.6 and 1.67. Doubling the step at the same
            // order halves cj and asks for a new matrix; a step cut to 0.9 raises cj by 1.11 and
            // keeps the old one.
            const double temp1 = (1.0 - matrixRateTolerance) / (1.0 + matrixRateTolerance);
            const double temp2 = 1.0 / temp1;
            if (cj / cjold < temp1 || cj / cjold > temp2) jcalc = -1;
        }
        if (cj != cjlast) s = 100.0;
        // PHI to PHI*.
        for (int j = nsp1; j <= kp1; ++j)
            for (int i = 1; i <= neq; ++i) PHI(i, j) *= beta[j - 1];
        // From here until success, x, the scaled columns of PHI and psi belong to a step that may
        // still fail; Block 7 reverses all three with the same nsp1, beta and h.
        x += h;

        // Blocks 3 and 4: predict, then correct by modified Newton.
        bool convgd = true;
        int ires = 0, ier = 0;
        // Runs a second time when the iteration failed with an old matrix. The prediction has to
        // be made again then, because the corrections have already moved y and yprime.
        for (;;) {
            for (int i = 1; i <= neq; ++i) {
                y[i - 1] = PHI(i, 1);
                yprime[i - 1] = 0.0;
            }
            for (int j = 2; j <= kp1; ++j)
                for (int i = 1; i <= neq; ++i) {
                    y[i - 1] += PHI(i, j);
                    yprime[i - 1] += gamma[j - 1] * PHI(i, j);
                }
            // The size of the predicted solution, used below to recognise corrections that are
            // mere roundoff.
            const double pnorm = DDANRM(neq, y, wt);

            convgd = true;
            ier = 0;
            int m = 0;
            ires = 0;
            cb.Residual(x, y, yprime, delta, ires);
            ++iwm[LNRE - 1];
            if (ires < 0) {
                convgd = false;
                break;
            }
            if (jcalc == -1) {
                ++iwm[LNJE - 1];
                jcalc = 0;
                DDAJAC(neq, x, y, yprime, delta, cj, h, ier, wt, e, wm, iwm, cb, ires, uround, ntemp);
                cjold = cj;
                s = 100.0;
                // Either failure abandons the attempt; Block 7 tells them apart by ier, which is
                // tested first, and ires.
                if (ires < 0 || ier != 0) {
                    convgd = false;
                    break;
                }
                nsf = 0;
            }
            // The error accumulation starts after the matrix, which uses e
            // as scratch.
            std::fill(e, e + neq, 0.0);
            // Scaling the residual accelerates convergence while CJ differs
            // from the matrix's.
            const double temp1 = 2.0 / (1.0 + cj / cjold);
            double oldnrm = 0.0;
            bool converged = false;
            bool stopped = false;  // residual failure inside the iteration
            for (;;) {
                // With a matrix built for the present cj the factor is 1. When cj has grown to 1.5
                // times the matrix's value, it is 2 / 2.5 = 0.8.
                for (int i = 0; i < neq; ++i) delta[i] *= temp1;
                DDASLV(neq, delta, wm, iwm);
                for (int i = 0; i < neq; ++i) {
                    y[i] -= delta[i];
                    // e gathers the sum of all corrections, the distance from the prediction to
                    // the accepted solution. The error estimates and the update of PHI both rest
                    // on it.
                    e[i] -= delta[i];
                    yprime[i] -= cj * delta[i];
                }
                const double delnrm = DDANRM(neq, delta, wt);
                // A correction this small cannot be improved in double precision, so it counts as
                // convergence whatever the rate says.
                if (delnrm <= 100.0 * uround * pnorm) {
                    converged = true;
                    break;
                }
                if (m > 0) {
                    // The average reduction per iteration since the first correction. If the norms
                    // go from 1 to 0.04 in two iterations, the rate is 0.2 and s is 0.2 / 0.8 =
                    // 0.25, the sum of the corrections still to be expected relative to the last
                    // one. A rate above 0.90 is taken as failure to converge.
                    const double rate = std::pow(delnrm / oldnrm, 1.0 / m);
                    if (rate > 0.90) break;
                    s = rate / (1.0 - rate);
                } else {
                    oldnrm = delnrm;
                }
                if (s * delnrm <= 0.33) {
                    converged = true;
                    break;
                }
                ++m;
                if (m >= maxCorrectorIterations) break;
                ires = 0;
                cb.Residual(x, y, yprime, delta, ires);
                ++iwm[LNRE - 1];
                if (ires < 0) {
                    stopped = true;
                    break;
                }
            }
            if (stopped) {
                convgd = false;
                break;
            }
            if (!converged) {
                // Failed with an old matrix: redo the step with a new one.
                if (jcalc == 0) {
                    convgd = false;
                    break;
                }
                // The step size is not to blame yet: the same step is repeated with a matrix built
                // at the new prediction. Since jcalc is then 0, a second failure goes to Block 7.
                jcalc = -1;
                continue;
            }
            if (nonneg != 0) {
                // Picks out the negative parts of y. If they weigh more than 0.33 the step fails;
                // otherwise they are taken out of e, so the differences updated from e carry the
                // solution with those components at zero.
                for (int i = 0; i < neq; ++i) delta[i] = std::min(y[i], 0.0);
                const double delnrm = DDANRM(neq, delta, wt);
                if (delnrm > 0.33) {
                    convgd = false;
                    break;
                }
                for (int i = 0; i < neq; ++i) e[i] -= delta[i];
            }
            break;
        }
        // The matrix counts as old from now on, so a later failure to converge may ask for a new
        // one.
        jcalc = 1;

        int knew = k;
        double est = 0.0, erk = 0.0, terk = 0.0, erkm1 = 0.0, terkm1 = 0.0;
        if (convgd) {
            // Block 5: error estimates at orders k, k-1, k-2.
            const double enorm = DDANRM(neq, e, wt);
            // Index k of sigma belongs to order k, counted from 0. The terk values are the same
            // errors multiplied by order + 1, which makes different orders comparable.
            erk = sigma[k] * enorm;
            terk = (k + 1) * erk;
            est = erk;
            knew = k;
            if (k != 1) {
                for (int i = 1; i <= neq; ++i) delta[i - 1] = PHI(i, kp1) + e[i - 1];
                erkm1 = sigma[k - 1] * DDANRM(neq, delta, wt);
                terkm1 = k * erkm1;
                bool lower = false;
                // Above order 2, both lower orders must look no worse than the present one before
                // the order drops. At order 2 there is just order 1 to compare with, and its term
                // must be at most half as large.
                if (k > 2) {
                    for (int i = 1; i <= neq; ++i) delta[i - 1] += PHI(i, k);
                    const double erkm2 = sigma[k - 2] * DDANRM(neq, delta, wt);
                    const double terkm2 = (k - 1) * erkm2;
                    lower = std::max(terkm1, terkm2) <= terk;
                } else {
                    lower = terkm1 <= 0.5 * terk;
                }
                if (lower) {
                    knew = k - 1;
                    est = erkm1;
                }
            }
            // Acceptance rests on err, while est, the estimate at the chosen order, is used to
            // size the next step or the retry.
            const double err = ck * enorm;
            if (err <= 1.0) {
                // Block 6: the step succeeded; choose the next order and step.
                ++iwm[LNST - 1];
                const int kdiff = k - kold;
                kold = k;
                hold = h;
                // Start-up ends when a lower order looks better or the highest order is reached; a
                // failed step ends it too, in Block 7.
                if (knew == km1 || k == maxord) iphase = 1;
                enum { raise, lowerOrder, keep } choice = keep;
                double erkp1 = 0.0;
                if (iphase == 0) {
                    // Start-up phase: raise the order and double the step.
                    k = kp1;
                    h *= 2.0;
                } else {
                    if (knew == km1) {
                        // The order was already judged too high in Block 5, so the higher one is
                        // not examined.
                        choice = lowerOrder;
                    } else if (k == maxord || kp1 >= ns || kdiff == 1) {
                        choice = keep;
                    } else {
                        // PHI(i, kp2) still holds e from the previous step, so the difference of
                        // the two corrections estimates the error at order k + 1. That holds only
                        // after enough steps of equal size and order, which is why the branch
                        // above keeps the order while kp1 >= ns or right after a raise.
                        for (int i = 1; i <= neq; ++i) delta[i - 1] = e[i - 1] - PHI(i, kp2);
                        erkp1 = (1.0 / (k + 2)) * DDANRM(neq, delta, wt);
                        const double terkp1 = (k + 2) * erkp1;
                        if (k == 1) {
                            choice = terkp1 >= 0.5 * terk ? keep : raise;
                        } else if (terkm1 <= std::min(terk, terkp1)) {
                            choice = lowerOrder;
                        } else if (terkp1 >= terk || k == maxord) {
                            choice = keep;
                        } else {
                            choice = raise;
                        }
                    }
                    if (choice == raise) {
                        k = kp1;
                        est = erkp1;
                    } else if (choice == lowerOrder) {
                        k = km1;
                        est = erkm1;
                    }
                    double hnew = h;
                    // The factor 2 is a margin and 0.0001 keeps a zero estimate from dividing by
                    // zero. At order 1, est = 0.05 gives r = 3.16 and the step doubles; est = 0.3
                    // gives 1.29 and the step stays; est = 0.5 gives just under 1 and the step is
                    // cut to 0.9. Keeping h in the middle range lets the coefficients and the
                    // matrix be reused.
                    const double r = std::pow(2.0 * est + 0.0001, -1.0 / (k + 1));
                    if (r >= 2.0) {
                        hnew = 2.0 * h;
                    } else if (r <= 1.0) {
                        hnew = h * std::max(0.5, std::min(0.9, r));
                    }
                    h = std::abs(hnew) >= hmin ? hnew : std::copysign(hmin, hnew);
                }
                // Update the differences for the next step.
                if (kold != maxord)
                    for (int i = 1; i <= neq; ++i) PHI(i, kp2) = e[i - 1];
                // The top column takes the correction first, then each lower column adds the
                // already updated one above it, so the loop has to run downwards. Column 1 ends as
                // the new solution. kp1 is still that of the step just taken, although k may have
                // changed.
                for (int i = 1; i <= neq; ++i) PHI(i, kp1) += e[i - 1];
                for (int j1 = 2; j1 <= kp1; ++j1) {
                    const int j = kp1 - j1 + 1;
                    for (int i = 1; i <= neq; ++i) PHI(i, j) += PHI(i, j + 1);
                }
                return;
            }
        }

        // Block 7: the step failed. Restore x, PHI and PSI.
        iphase = 1;
        x = xold;
        for (int j = nsp1; j <= kp1; ++j) {
            const double temp1 = 1.0 / beta[j - 1];
            for (int i = 1; i <= neq; ++i) PHI(i, j) *= temp1;
        }
        // Undoes the shift of Block 2: from psi = 0.2, 0.3 and h = 0.2 the first entry returns to
        // 0.1. It must come before h is reduced.
        for (int i = 2; i <= kp1; ++i) psi[i - 2] = psi[i - 1] - h;
        bool retry = false;
        if (!convgd) {
            ++iwm[LCTF - 1];
            if (ier != 0) {
                // Singular iteration matrix.
                ++nsf;
                // Two singular matrices in a row are answered with a quarter of the step; the
                // third, or a step that cannot shrink, ends with -8.
                if (nsf < 3 && ShrinkFailedStep(x, h, 0.25, hmin)) retry = true;
                else idid = -8;
            } else if (ires <= -2) {
                // An IRES of -2 or less is the residual's demand to stop, so no shorter step is
                // tried.
                idid = -11;
            } else {
                ++ncf;
                if (ncf < 10 && ShrinkFailedStep(x, h, 0.25, hmin)) {
                    retry = true;
                } else {
                    // The later assignments win: -7 is plain lack of convergence, -10 means the
                    // residual reported a failure last, and -9 means the error test had also
                    // failed at least three times in this step.
                    idid = -7;
                    if (ires < 0) idid = -10;
                    if (nef >= 3) idid = -9;
                }
            }
        } else {
            // The first failure trusts the estimate, at the same or one lower order: est = 2 at
            // order 1 gives 0.9 / 2 = 0.45 of the step. The second takes a quarter, and from the
            // third on the order falls to 1 as well. There is no fixed limit to these retries;
            // they end when the step cannot shrink.
            ++nef;
            ++iwm[LETF - 1];
            double r = 0.25;
            if (nef == 1) {
                k = knew;
                r = 0.90 * std::pow(2.0 * est + 0.0001, -1.0 / (k + 1));
                r = std::max(0.25, std::min(0.9, r));
            } else if (nef == 2) {
                k = knew;
            } else {
                k = 1;
            }
            if (ShrinkFailedStep(x, h, r, hmin)) retry = true;
            else idid = -6;
        }
        if (retry) continue;
        // Every crash: y back at its last value, yprime interpolated there.
        DDATRP(x, x, y, yprime, neq, k, phi, psi);
        return;
    }
}

// The consistent-initial-value iteration: one damped backward Euler step
// that makes YPRIME (and algebraic Y) consistent.
void DDAINI(double& x, double* y, double* yprime, int neq, const Callbacks& cb, double& h, double* wt, int& idid,
            double* phi, double* delta, double* e, double* wm, int* iwm, double hmin, double uround, int nonneg,
            int ntemp)
{
    // The iteration may take up to 10 corrections, with a new matrix after the fifth.
    constexpr int maxit = 10, mjac = 5;
    constexpr double damp = 0.75;
    idid = 1;
    int nef = 0, ncf = 0, nsf = 0;
    const double xold = x;
    const double ynorm = DDANRM(neq, y, wt);
    for (int i = 0; i < neq; ++i) {
        // The first two columns of phi serve as a backup of y and yprime for the retries. The
        // integration has not started, so they are free; DDASSL fills them again afterwards.
        phi[i] = y[i];
        phi[neq + i] = yprime[i];
    }
    for (;;) {
        // Backward Euler ties yprime to y by 1 / h, so cj and the matrix must be renewed whenever
        // a retry shortens h.
        const double cj = 1.0 / h;
        x += h;
        for (int i = 0; i < neq; ++i) y[i] += h * yprime[i];
        int jcalc = -1, m = 0, ires = 0, ier = 0;
        bool convgd = true;
        double s = 0.0, oldnrm = 0.0, err = 0.0;
        for (;;) {
            ++iwm[LNRE - 1];
            ires = 0;
            cb.Residual(x, y, yprime, delta, ires);
            if (ires < 0) {
                convgd = false;
                break;
            }
            if (jcalc == -1) {
                ++iwm[LNJE - 1];
                jcalc = 0;
                DDAJAC(neq, x, y, yprime, delta, cj, h, ier, wt, e, wm, iwm, cb, ires, uround, ntemp);
                // With s this large the first correction is accepted only below about 0.00000033,
                // so in practice a second one is needed to measure the rate.
                s = 1000000.0;
                if (ires < 0 || ier != 0) {
                    convgd = false;
                    break;
                }
                nsf = 0;
            }
            // Each correction is cut to three quarters, trading speed for steadiness while the
            // starting yprime may still be far from consistent.
            for (int i = 0; i < neq; ++i) delta[i] *= damp;
            DDASLV(neq, delta, wm, iwm);
            for (int i = 0; i < neq; ++i) {
                y[i] -= delta[i];
                yprime[i] -= cj * delta[i];
            }
            const double delnrm = DDANRM(neq, delta, wt);
            if (delnrm <= 100.0 * uround * ynorm) break;
            if (m > 0) {
                const double rate = std::pow(delnrm / oldnrm, 1.0 / m);
                if (rate > 0.90) {
                    convgd = false;
                    break;
                }
                s = rate / (1.0 - rate);
            } else {
                oldnrm = delnrm;
            }
            if (s * delnrm <= 0.33) break;
            ++m;
            if (m >= maxit) {
                convgd = false;
                break;
            }
            if ((m / mjac) * mjac == m) jcalc = -1;
        }
        if (convgd && nonneg != 0) {
            for (int i = 0; i < neq; ++i) delta[i] = std::min(y[i], 0.0);
            if (DDANRM(neq, delta, wt) > 0.33) {
                convgd = false;
            } else {
                for (int i = 0; i < neq; ++i) {
                    // Unlike in DDASTP, y and yprime themselves are corrected here, as there are
                    // no differences yet to carry the change.
                    y[i] -= delta[i];
                    yprime[i] -= cj * delta[i];
                }
            }
        }
        if (convgd) {
            // The change of y over the step is itself the error measure. On success x, y and
            // yprime stay at the end of this small step, so the integration starts a little after
            // the caller's T, with the h that worked.
            for (int i = 0; i < neq; ++i) e[i] = y[i] - phi[i];
            err = DDANRM(neq, e, wt);
            if (err <= 1.0) return;
        }
        // The step failed: restore and retry with a smaller step.
        x = xold;
        for (int i = 0; i < neq; ++i) {
            y[i] = phi[i];
            yprime[i] = phi[neq + i];
        }
        if (!convgd) {
            if (ier != 0) {
                ++nsf;
                if (nsf < 3 && ShrinkFailedStep(x, h, 0.25, hmin)) continue;
                // All failures of this routine share the code -12; the three counters limit the
                // retries for singular matrices, lack of convergence and too large a change
                // separately.
                idid = -12;
                return;
            }
            if (ires <= -2) {
                idid = -12;
                return;
            }
            ++ncf;
            if (ncf < 10 && ShrinkFailedStep(x, h, 0.25, hmin)) continue;
            idid = -12;
            return;
        }
        ++nef;
        // An err of 2 gives 0.9 / 4 = 0.225 of the step; the limits keep a retry between a tenth
        // and a half.
        double r = 0.90 / (2.0 * err + 0.0001);
        r = std::max(0.1, std::min(0.5, r));
        if (nef < 10 && ShrinkFailedStep(x, h, r, hmin)) continue;
        idid = -12;
        return;
    }
}

std::string Int(int value) { return FormatI8(value); }
std::string Real(double value) { return FormatE15_6(value) + " "; }

bool Message(const std::string& text, int nerr, int level)
{
    return XERMSG("SLATEC", "DDASSL", text, nerr, level);
}

}  // namespace

// Returns false in one case, when the caller goes on after a failure without resetting INFO(1).
// Illegal input and run-time failures return true and are reported in IDID, so the caller must
// look at both.
bool DDASSL(DdasslResidual res, int* neqp, double* t, double* y, double* yprime, double* toutp, int* info,
            double* rtol, double* atol, int* idid, double* rwork, int* lrw, int* iwork, int* liw, double* rpar,
            int* ipar, DdasslJacobian jac)
{
    const Callbacks cb{res, jac, rpar, ipar};
    const int neq = *neqp;
    const double tout = *toutp;
    double tt = *t;  // T is written back only on return
    auto R = [&](int position) -> double& { return rwork[position - 1]; };
    auto IW = [&](int position) -> int& { return iwork[position - 1]; };

    // Illegal input: one level-1 message, IDID = -33, T and Y untouched.
    auto illegal = [&](const std::string& text, int nerr) {
        Message(text, nerr, 1);
        // The next call halts on this value unless the caller sets INFO(1) again.
        info[0] = -1;
        *idid = -33;
        return true;
    };

    double h = 0.0, tn = 0.0, uround = 0.0, tstop = 0.0, hmin = 0.0;
    bool done = false;
    int mxord = 5;

    if (info[0] == 0) {
        // First call of a problem: check the input.
        for (int i = 2; i <= 11; ++i)
            if (info[i - 1] != 0 && info[i - 1] != 1)
                return illegal("SOME ELEMENT OF INFO VECTOR IS NOT ZERO OR ONE", 1);
        if (neq <= 0) return illegal("NEQ = " + Int(neq) + " .LE. 0", 2);
        if (info[8] == 1) {
            mxord = IW(LMXORD);
            if (mxord < 1 || mxord > 5) return illegal("MAXORD = " + Int(mxord) + " NOT IN RANGE", 3);
        }
        IW(LMXORD) = mxord;
        long long lenpd = 0, lenrw = 0;
        if (info[5] == 0) {
            lenpd = static_cast<long long>(neq) * neq;
            // The 40 fixed places are followed by delta, e and wt with neq each, mxord + 1 columns
            // of differences and the matrix. For neq = 2 and order 5 that is 40 + 18 + 4 = 62. The
            // sums are made in long long so a large neq does not overflow them before the
            // comparison with LRW.
            lenrw = 40 + static_cast<long long>(mxord + 4) * neq + lenpd;
            IW(LMTYPE) = info[4] == 0 ? 2 : 1;
        } else {
            const int ml = IW(LML), mu = IW(LMU);
            if (ml < 0 || ml >= neq) return illegal("ML = " + Int(ml) + " ILLEGAL.  EITHER .LT. 0 OR .GT. NEQ", 17);
            if (mu < 0 || mu >= neq) return illegal("MU = " + Int(mu) + " ILLEGAL.  EITHER .LT. 0 OR .GT. NEQ", 18);
            lenpd = static_cast<long long>(2 * ml + mu + 1) * neq;
            if (info[4] == 0) {
                IW(LMTYPE) = 5;
                const int mband = ml + mu + 1;
                const int msave = neq / mband + 1;
                lenrw = 40 + static_cast<long long>(mxord + 4) * neq + lenpd + 2 * msave;
            } else {
                IW(LMTYPE) = 4;
                lenrw = 40 + static_cast<long long>(mxord + 4) * neq + lenpd;
            }
        }
        const long long leniw = 20 + static_cast<long long>(neq);
        IW(LNPD) = static_cast<int>(lenpd);
        if (*lrw < lenrw)
            return illegal("RWORK LENGTH NEEDED, LENRW = " + Int(static_cast<int>(lenrw)) + ", EXCEEDS LRW = " +
                               Int(*lrw),
                           4);
        if (*liw < leniw)
            return illegal("IWORK LENGTH NEEDED, LENIW = " + Int(static_cast<int>(leniw)) + ", EXCEEDS LIW = " +
                               Int(*liw),
                           5);
        if (tout == tt) return illegal("TOUT = T = " + Real(tout), 19);
        if (info[6] == 1 && R(LHMAX) <= 0.0) return illegal("HMAX = " + Real(R(LHMAX)) + " .LT. 0.0", 10);
        IW(LNST) = 0;
        IW(LNRE) = 0;
        IW(LNJE) = 0;
        IW(LETF) = 0;
        IW(LCTF) = 0;
        IW(LNSTL) = 0;
        // DDASTP initialises when it finds order 0, even if INFO(1) is already 1, as when the very
        // first call ended with IDID = -2 and was continued.
        IW(LK) = 0;  // no step taken yet
        *idid = 1;
    } else if (info[0] == 1) {
        // The step limit applies per call, so the count reached so far becomes the new starting
        // point.
        IW(LNSTL) = IW(LNST);
    } else if (info[0] == -1) {
        // The caller ignored a failure: the package halts.
        Message("THE LAST STEP TERMINATED WITH A NEGATIVE VALUE OF IDID = " + Int(*idid) +
                    " AND NO APPROPRIATE ACTION WAS TAKEN.  RUN TERMINATED",
                -998, 2);
        return false;
    } else {
        return illegal("SOME ELEMENT OF INFO VECTOR IS NOT ZERO OR ONE", 1);
    }

    // Checks common to every call.
    {
        // Tested on continuation calls too, because the caller may change the tolerances between
        // calls. One positive tolerance in the whole set is enough here; zero weights are caught
        // after DDAWTS.
        bool nonzero = false;
        double rtoli = rtol[0], atoli = atol[0];
        for (int i = 0; i < neq; ++i) {
            if (info[1] == 1) {
                rtoli = rtol[i];
                atoli = atol[i];
            }
            if (rtoli > 0.0 || atoli > 0.0) nonzero = true;
            if (rtoli < 0.0) return illegal("SOME ELEMENT OF RTOL IS .LT. 0", 6);
            if (atoli < 0.0) return illegal("SOME ELEMENT OF ATOL IS .LT. 0", 7);
        }
        if (!nonzero) return illegal("ALL ELEMENTS OF RTOL AND ATOL ARE ZERO", 8);
    }

    // The work arrays' partition (1-based positions in RWORK).
    const int le = LDELTA + neq;
    const int lwt = le + neq;
    const int lphi = lwt + neq;
    // The size of phi follows the order stored in IWORK on the first call, so the same places are
    // found again on each continuation.
    const int lpd = lphi + (IW(LMXORD) + 1) * neq;
    const int lwm = lpd;
    const int ntemp = 1 + IW(LNPD);
    double* wt = &R(lwt);
    double* phi = &R(lphi);

    // Overwrites the caller's y and yprime but not the integration's state, which is in phi;
    // returning a value behind tn therefore does not disturb the next step.
    auto interpolate = [&](double xout) {
        DDATRP(tn, xout, y, yprime, neq, IW(LKOLD), phi, &R(LPSI));
    };

    if (info[0] == 0) {
        // Start of a problem: weights, minimum step and the first step.
        tn = tt;
        *idid = 1;
        // Kept in RWORK because continuation calls read it from there.
        uround = D1MACH(4);
        R(LROUND) = uround;
        DDAWTS(neq, info[1], rtol, atol, y, wt);
        for (int i = 0; i < neq; ++i)
            if (wt[i] <= 0.0) return illegal("SOME ELEMENT OF WT IS .LE. 0.0", 13);
        hmin = LeastResolvedStep(tt);
        const double tdist = std::abs(tout - tt);
        if (tdist < hmin)
            return illegal("TOUT = " + Real(tout) + " TOO CLOSE TO T = " + Real(tt) + " TO START INTEGRATION", 14);
        double ho = 0.0;
        if (info[7] == 1) {
            ho = R(LH);
            if ((tout - tt) * ho < 0.0) return illegal("TOUT = " + Real(tout) + " BEHIND T = " + Real(tt), 11);
            if (ho == 0.0) return illegal("INFO(8)=1 AND H0=0.0", 12);
        } else {
            // Starts with a thousandth of the distance, cut so that the first step changes y by at
            // most half its tolerance. For a distance of 10 and a yprime norm of 100, 0.01 becomes
            // 0.5 / 100 = 0.005.
            ho = 0.001 * tdist;
            const double ypnorm = DDANRM(neq, yprime, wt);
            if (ypnorm > 0.5 / ho) ho = 0.5 / ypnorm;
            ho = Sign(ho, tout - tt);
        }
        // A first step the time cannot resolve starts at the least step.
        if (std::abs(ho) < hmin) ho = Sign(hmin, ho);
        if (info[3] == 1) {
            tstop = R(LTSTOP);
            if ((tstop - tt) * ho < 0.0)
                return illegal("INFO(4)=1 AND TSTOP = " + Real(tstop) + " BEHIND T = " + Real(tt), 15);
            // A step that would pass TSTOP ends on it instead, since the equations may not be
            // evaluated beyond it.
            if ((tt + ho - tstop) * ho > 0.0) ho = tstop - tt;
            if ((tstop - tout) * ho < 0.0)
                return illegal("INFO(4) = 1 AND TSTOP = " + Real(tstop) + " BEHIND TOUT = " + Real(tout), 9);
        }
        if (info[6] == 1) {
            const double rh = std::abs(ho) / R(LHMAX);
            // Dividing by the ratio limits the size and keeps the direction: -2 with a limit of
            // 0.5 has ratio 4 and becomes -0.5.
            if (rh > 1.0) ho /= rh;
        }
        bool initialFailed = false;
        if (info[10] == 1) {
            DDAINI(tn, y, yprime, neq, cb, ho, wt, *idid, phi, &R(LDELTA), &R(le), &R(lwm), iwork, hmin, uround,
                   info[9], ntemp);
            initialFailed = *idid < 0;
        }
        if (initialFailed) {
            Message("AT T = " + Real(tn) + " AND STEPSIZE H = " + Real(ho) +
                        " THE INITIAL YPRIME COULD NOT BE COMPUTED",
                    -12, 1);
            h = ho;
            info[0] = -1;
            tt = tn;
            R(LTN) = tn;
            R(LH) = h;
            *t = tt;
            return true;
        }
        h = ho;
        R(LH) = h;
        for (int i = 0; i < neq; ++i) {
            phi[i] = y[i];
            // The second column is the first difference, h * y', from which DDASTP makes its first
            // prediction at order 1.
            phi[neq + i] = h * yprime[i];
        }
    } else {
        // Continuation: return what the last steps already cover.
        uround = R(LROUND);
        // tn is how far the integration has come, tt the time last returned. tn may lie beyond tt,
        // and then the wanted output can come from interpolation without a step.
        tn = R(LTN);
        h = R(LH);
        if (info[6] == 1) {
            const double rh = std::abs(h) / R(LHMAX);
            if (rh > 1.0) h /= rh;
        }
        if (tt == tout) return illegal("TOUT = T = " + Real(tout), 19);
        if ((tt - tout) * h > 0.0) return illegal("TOUT = " + Real(tout) + " BEHIND T = " + Real(tt), 11);
        if (info[3] == 0) {
            if (info[2] == 0) {
                if ((tn - tout) * h >= 0.0) {
                    interpolate(tout);
                    tt = tout;
                    *idid = 3;
                    done = true;
                }
            } else if ((tn - tt) * h > 0.0) {
                // In intermediate-output mode the step already taken has not been returned up to
                // its end: give TOUT if the step passed it, otherwise the end of the step.
                if ((tn - tout) * h > 0.0) {
                    interpolate(tout);
                    tt = tout;
                    *idid = 3;
                } else {
                    interpolate(tn);
                    tt = tn;
                    *idid = 1;
                }
                done = true;
            }
        } else {
            tstop = R(LTSTOP);
            if ((tn - tstop) * h > 0.0)
                return illegal("INFO(4)=1 AND TSTOP = " + Real(tstop) + " BEHIND T = " + Real(tt), 15);
            if ((tstop - tout) * h < 0.0)
                return illegal("INFO(4) = 1 AND TSTOP = " + Real(tstop) + " BEHIND TOUT = " + Real(tout), 9);
            if (info[2] == 0) {
                if ((tn - tout) * h >= 0.0) {
                    interpolate(tout);
                    tt = tout;
                    *idid = 3;
                    done = true;
                }
            } else if ((tn - tt) * h > 0.0) {
                if ((tn - tout) * h > 0.0) {
                    interpolate(tout);
                    tt = tout;
                    *idid = 3;
                } else {
                    interpolate(tn);
                    tt = tn;
                    *idid = 1;
                }
                done = true;
            }
            if (!done) {
                // Within roundoff of TSTOP counts as reached.
                if (std::abs(tn - tstop) <= 100.0 * uround * (std::abs(tn) + std::abs(h))) {
                    interpolate(tstop);
                    *idid = 2;
                    tt = tstop;
                    done = true;
                } else if ((tn + h - tstop) * h > 0.0) {
                    // Shortened so that the coming step ends on TSTOP; multiplying by h in the
                    // test makes it work in both directions of time.
                    h = tstop - tn;
                    R(LH) = h;
                }
            }
        }
    }

    // The stepping loop.
    while (!done) {
        if (IW(LNST) - IW(LNSTL) >= maxStepsPerCall) {
            *idid = -1;
            break;
        }
        // The weights follow the solution, so they are renewed before each step and may become
        // zero during the run.
        DDAWTS(neq, info[1], rtol, atol, y, wt);
        bool weightFailed = false;
        for (int i = 0; i < neq; ++i)
            if (wt[i] <= 0.0) weightFailed = true;
        if (weightFailed) {
            *idid = -3;
            break;
        }
        // More accuracy than the machine allows: raise the tolerances.
        const double r = DDANRM(neq, phi, wt) * 100.0 * uround;
        if (r > 1.0) {
            if (info[1] == 1) {
                for (int i = 0; i < neq; ++i) {
                    rtol[i] *= r;
                    atol[i] *= r;
                }
            } else {
                rtol[0] *= r;
                atol[0] *= r;
            }
            *idid = -2;
            break;
        }
        // The least step is the least the time resolves at tn (DASSL's
        // 4 u max(|tn|, |tout|) would keep a stiff start at 0 from the short
        // steps it needs when tout is far): shorter steps are raised to it,
        // and a step that fails there ends the integration.
        hmin = LeastResolvedStep(tn);
        // The exception is a remainder to TSTOP that is itself below the least step: raising h
        // there would carry the step past TSTOP.
        if (std::abs(h) < hmin && (info[3] == 0 || std::abs(tstop - tn) >= hmin)) h = Sign(hmin, h);
        if (info[6] != 0) {
            const double rh = std::abs(h) / R(LHMAX);
            if (rh > 1.0) h /= rh;
        }
        // INFO(1) is passed as jstart: DDASTP turns its 0 into 1 on the first step, which also
        // marks the next DDASSL call as a continuation.
        DDASTP(tn, y, yprime, neq, cb, h, wt, info[0], *idid, phi, &R(LDELTA), &R(le), &R(lwm), iwork, rwork, hmin,
               uround, info[9], ntemp);
        if (*idid < 0) break;

        // After a successful step: is there anything to return?
        if (info[3] == 0) {
            if (info[2] == 0) {
                // The sign of h makes one test serve both directions. Steps are not cut to hit
                // TOUT; the solver runs past it and interpolates back.
                if ((tn - tout) * h < 0.0) continue;
                interpolate(tout);
                *idid = 3;
                tt = tout;
            } else if ((tn - tout) * h >= 0.0) {
                interpolate(tout);
                *idid = 3;
                tt = tout;
            } else {
                tt = tn;
                *idid = 1;
            }
            done = true;
        } else {
            const bool atStop = std::abs(tn - tstop) <= 100.0 * uround * (std::abs(tn) + std::abs(h));
            if (atStop) {
                interpolate(tstop);
                tt = tstop;
                *idid = 2;
                done = true;
            } else if (info[2] == 0) {
                if ((tn - tout) * h >= 0.0) {
                    interpolate(tout);
                    tt = tout;
                    *idid = 3;
                    done = true;
                } else if ((tn + h - tstop) * h > 0.0) {
                    // Applied after a step because DDASTP has just chosen a new h without knowing
                    // of TSTOP.
                    h = tstop - tn;
                }
            } else {
                if ((tn - tout) * h >= 0.0) {
                    interpolate(tout);
                    tt = tout;
                    *idid = 3;
                } else {
                    tt = tn;
                    *idid = 1;
                    if ((tn + h - tstop) * h > 0.0) h = tstop - tn;
                }
                done = true;
            }
        }
    }

    if (done) {
        // The reached time and the next step size are all that is left to save; the differences
        // and coefficients are already in the work arrays.
        R(LTN) = tn;
        R(LH) = h;
        *t = tt;
        return true;
    }

    // Run-time failure: one level-1 message numbered by IDID.
    const std::string at = "AT T = " + Real(tn) + " AND STEPSIZE H = " + Real(h);
    switch (*idid) {
    case -1:
        Message("AT CURRENT T = " + Real(tn) + " 500 STEPS TAKEN ON THIS CALL BEFORE REACHING TOUT", -1, 1);
        break;
    case -2:
        Message("AT T = " + Real(tn) +
                    " TOO MUCH ACCURACY REQUESTED FOR PRECISION OF MACHINE. RTOL AND ATOL WERE INCREASED TO "
                    "APPROPRIATE VALUES",
                -2, 1);
        break;
    case -3: Message("AT T = " + Real(tn) + " SOME ELEMENT OF WT HAS BECOME .LE. 0.0", -3, 1); break;
    case -6: Message(at + " THE ERROR TEST FAILED REPEATEDLY OR WITH ABS(H)=HMIN", -6, 1); break;
    case -7: Message(at + " THE CORRECTOR FAILED TO CONVERGE REPEATEDLY OR WITH ABS(H)=HMIN", -7, 1); break;
    case -8: Message(at + " THE ITERATION MATRIX IS SINGULAR", -8, 1); break;
    case -9:
        Message(at + " THE CORRECTOR COULD NOT CONVERGE.  ALSO, THE ERROR TEST FAILED REPEATEDLY.", -9, 1);
        break;
    case -10:
        Message(at + " THE CORRECTOR COULD NOT CONVERGE BECAUSE IRES WAS EQUAL TO MINUS ONE", -10, 1);
        break;
    case -11: Message(at + " IRES WAS EQUAL TO MINUS TWO", -11, 1); break;
    default: break;
    }
    // To go on after a recoverable failure the caller sets INFO(1) to 1; the step count for the
    // limit then starts afresh. T reports the time actually reached, not TOUT.
    info[0] = -1;
    tt = tn;
    R(LTN) = tn;
    R(LH) = h;
    *t = tt;
    return true;
}

}  // namespace solvers
