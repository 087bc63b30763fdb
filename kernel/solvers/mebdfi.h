#pragma once
// MEBDFI: variable-order (1 to 7), variable-step modified extended backward
// differentiation formulae for implicit differential-algebraic systems
// G(t, y, y') = 0 of index up to 3 (Cash's method: two BDF predictor stages
// and the modified extended BDF corrector, simplified Newton iteration on a
// shared iteration matrix dG/dy + CON dG/dy').
//
// Every argument is passed by address as in the published interface; arrays
// are described 1-based in the comments (IWORK(1) is iwork[0]).
//
// What the solver keeps between calls besides WORK and IWORK (time, step,
// bounds, order, coefficients, rate estimates, step history) lives in a
// MebdfiState owned by the caller, one per problem: separate problems never
// disturb each other, and a copy of WORK, IWORK and the state together
// brings a problem back to an earlier point.
//
// Messages go through FortranUnits: most to the unit LOUT, the step-size
// and illegal-call reports to unit 6.

#include <string>

namespace solvers {

// RESID(N, T, Y, DELTA, YPRIME, IPAR, RPAR, IERR): DELTA = G(T, Y, YPRIME).
// A nonzero IERR reports an illegal call (values the model cannot take).
using MebdfiResidual = void (*)(int* n, double* t, double* y, double* delta, double* yprime, int* ipar,
                                double* rpar, int* ierr);
// PDERV(T, Y, PD, N, YPRIME, MB, CON, IPAR, RPAR, IERR): PD = dG/dY + CON
// dG/dYPRIME, full with leading dimension N (MF 21) or in LINPACK band storage
// with leading dimension MB = MBND(4) (MF 23: element (i, j) in row
// i - j + ML + MU + 1 of column j).
using MebdfiJacobian = void (*)(double* t, double* y, double* pd, int* n, double* yprime, int* mb, double* con,
                                int* ipar, double* rpar, int* ierr);

// The state of one problem between calls. A first call (IDID = 1) sets all
// of it afresh. Plain values only, so that it can be copied and restored.
struct MebdfiState {
    // Driver.
    double uround = 0.0, epsjac = 0.0;
    double t = 0.0, h = 0.0, hmin = 0.0, hmax = 0.0;
    // Optional cap on HMAX (0: none), kept whenever HMAX is set.
    double maximumStep = 0.0;
    // In the mode that lands on TOUT (IDID = 2), return after each step on
    // the way there, as in the one-step mode (IDID = 3), instead of only at
    // TOUT: the caller sees every step (IDID stays 2 until TOUT is reached).
    bool landStepByStep = false;
    // Called after each step the solver accepts in the interval mode (IDID
    // 0), inside the call, with the time and the states (0: none).
    void (*intervalStep)(double t, const double* y) = nullptr;
    int kflag = 0, jstart = 0, nhcut = 0;
    // Core step.
    int nq = 1, l = 2, lmax = 8, idoub = 3, kfail = 0, jchang = 0, iweval = 0, newpar = 0, nrenew = 0;
    int jsinup = 0, jsnold = 0, m1 = 0, m2 = 0, meqc1 = 0, meqc2 = 0, mq1tmp = 0, mq2tmp = 0, miter = 2;
    int nqused = 0, cfail = 1, jnewim = 1, finalStageRejected = 0;
    double el[10] = {}, elst[10] = {}, tq[5] = {};
    double edn = 0.0, e = 0.0, eup = 0.0, bnd = 0.0, elow = 0.0;
    double rc = 0.0, rh = 0.0, rmax = 0.0, qi = 0.0, told = 0.0, hold = 0.0, hused = 0.0, oldlo = 1.0;
    double qiMatrix = 0.0;  // step coefficient the iteration matrix was formed with
    double crate1 = 1.0, crate2 = 1.0, tcrat1 = 0.0, tcrat2 = 0.0;
    double avnewj = 0.0, avoldj = 0.0, avnew2 = 0.0, avold2 = 0.0;
    double hstpsz[2][14] = {};  // step ratios and step sizes, latest first
};

// One call in the mode given by IDID (1 first call, 0 continue to TOUT,
// 2 hit TOUT exactly, 3 one step, -1 continue after changed parameters).
// Results in T0, HO, Y0, YPRIME, IDID, WORK, IWORK and the state.
void MEBDFI(int* n, double* t0, double* ho, double* y0, double* yprime, double* tout, double* tend, int* mf,
            int* idid, int* lout, int* lwork, double* work, int* liwork, int* iwork, int* mbnd, int* maxder,
            int* itol, double* rtol, double* atol, double* rpar, int* ipar, MebdfiJacobian pderv,
            MebdfiResidual resid, int* ierr, MebdfiState& state);

namespace mebdfi {
// Length of WORK and IWORK the solver needs.
inline long long RealWorkLength(int n, int mb) { return 32LL * n + 2 + 2LL * n * mb; }
inline long long IntegerWorkLength(int n) { return 14LL + n; }
// The step-size history of the latest steps (ratios and sizes, latest
// first) is updated for the present step h, and a proposed ratio rh is
// adjusted: a decrease that follows an increase goes back at least to the
// step before that increase.
void ChooseStepRatio(double& rh, double h, double (&history)[2][14]);
// IWORK positions (1-based).
constexpr int LINDEX1 = 1, LINDEX2 = 2, LINDEX3 = 3, LORDER = 4, LSTEPS = 5, LFAILS = 6, LRESID = 7, LJAC = 8,
              LDEC = 9, LSOL = 10, LPSET = 11, LCOSET = 12, LMAXORD = 13, LMAXSTEPS = 14, LPIVOT = 15;
}  // namespace mebdfi

// Fortran E16.8: "0.12345678E+01" right-aligned in 16 characters.
std::string FormatE16_8(double value);

}  // namespace solvers
