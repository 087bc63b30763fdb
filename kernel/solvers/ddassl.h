#pragma once
// DDASSL: variable-order (1 to 5), variable-step BDF solver for implicit
// differential-algebraic systems G(t, y, y') = 0 of index 0 and 1, with the
// fixed-leading-coefficient formulas, a modified Newton corrector, the local
// error estimate and the step and order selection of Petzold's published
// algorithm (SLATEC edition). Errors are reported through XERMSG under
// library "SLATEC", routine "DDASSL".
//
// Every argument is passed by address as in the published interface; arrays
// are indexed from 1 in the comments (info(1) is info[0]). The whole state of
// a problem lies in the caller's INFO, RWORK and IWORK, so separate problems
// may be integrated alternately; one problem must not be stepped by two
// threads at once.
//
// T is read once on entry and written once on return, so it may be the very
// cell that the residual routine sets to its time argument.

namespace solvers {

// RES(t, y, yprime, delta, ires, rpar, ipar): delta = G(t, y, yprime);
// ires enters 0 and may be set to -1 (illegal values: retry with a smaller
// step) or -2 (stop the integration).
using DdasslResidual = void (*)(double* t, double* y, double* yprime, double* delta, int* ires, double* rpar,
                                int* ipar);
// JAC(t, y, yprime, pd, cj, rpar, ipar): pd = dG/dy + cj dG/dyprime (dense
// by columns, or in band storage with leading dimension 2 ml + mu + 1).
using DdasslJacobian = void (*)(double* t, double* y, double* yprime, double* pd, double* cj, double* rpar,
                                int* ipar);

// Integrates from T towards TOUT. Results in IDID, T, Y, YPRIME, RWORK,
// IWORK and INFO(1). Returns false when the package halted after a fatal
// message (a call with INFO(1) = -1): IDID is then left as it was.
bool DDASSL(DdasslResidual res, int* neq, double* t, double* y, double* yprime, double* tout, int* info,
            double* rtol, double* atol, int* idid, double* rwork, int* lrw, int* iwork, int* liw, double* rpar,
            int* ipar, DdasslJacobian jac);

// Positions in RWORK and IWORK (1-based), as the published interface has them.
namespace ddassl {
constexpr int LTSTOP = 1, LHMAX = 2, LH = 3, LTN = 4, LCJ = 5, LCJOLD = 6, LHOLD = 7, LS = 8, LROUND = 9,
              LALPHA = 11, LBETA = 17, LGAMMA = 23, LPSI = 29, LSIGMA = 35, LDELTA = 41;
constexpr int LML = 1, LMU = 2, LMXORD = 3, LMTYPE = 4, LJCALC = 5, LPHASE = 6, LK = 7, LKOLD = 8, LNS = 9,
              LNSTL = 10, LNST = 11, LNRE = 12, LNJE = 13, LETF = 14, LCTF = 15, LNPD = 16, LIPVT = 21;
constexpr int maxStepsPerCall = 500;
}  // namespace ddassl

}  // namespace solvers
