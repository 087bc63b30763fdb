/*
 * Integrates implicit differential equations G(t, y, y') = 0 with a backward differentiation
 * method of variable step and order that solves three nonlinear systems per step. MEBDFI checks
 * the call, prepares or resumes the state, runs Solver::Step in a loop and turns its flag into a
 * result, a retry with a smaller step or an interpolated answer at TOUT. Step predicts from the
 * backward differences, has Pset form and factorize the matrix when it is stale, and solves the
 * stages through Iterate. The history lives in WORK and the control values in MebdfiState, so both
 * must survive between calls, and a call with IDID = 1 must come first.
 */
#include "kernel/solvers/mebdfi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "kernel/solvers/fortranunits.h"
#include "kernel/solvers/leaststep.h"
#include "kernel/solvers/linpack.h"
#include "platform/cnumbers.h"

namespace solvers {

using namespace mebdfi;

namespace {

// The ratio rh of a new step to the step h that makes h rh a step the time
// makes from t: far from time 0 the states are then integrated over the time
// that passes.
double RatioTheTimeMakes(double t, double h, double rh)
{
    const double made = StepTheTimeMakes(t, h * rh);
    // When the time can make the step exactly, the ratio is returned untouched instead of passing
    // through a division; with h = 0 it is returned as well, since h cannot divide.
    return made == h * rh || h == 0.0 ? rh : made / h;
}

constexpr int kIllegalCall = -5;  // core-step flag: the residual set IERR

// Columns of the history array Y(N, 12): 1..9 the solution and its backward
// differences, then the second stage's derivative and solution and the
// difference kept for the order-increase estimate.
constexpr int colStage2Derivative = 10;
constexpr int colStage2Solution = 11;
constexpr int colOrderUp = 12;

// Error constants per order (rows 1..8) for the order below, the present
// order and the order above.
constexpr double pertst[8][3] = {
    {1.0, 2.0, 4.5},        {2.0, 4.5, 7.333},     {4.5, 7.333, 10.42},  {7.333, 10.42, 13.7},
    {10.42, 13.7, 17.15},   {13.7, 17.15, 20.74},  {17.15, 20.74, 24.46}, {20.74, 24.46, 1.0},
};

std::string Fixed(const char* format, long long value, int width)
{
    // A number wider than its field is shown as asterisks, as Fortran does: I5(123456) gives five
    // of them, while I5(42) gives three blanks and 42.
    char buffer[64];
    int length = std::snprintf(buffer, sizeof buffer, format, value);
    if (length > width) return std::string(static_cast<std::size_t>(width), '*');
    return buffer;
}
std::string I5(long long v) { return Fixed("%5lld", v, 5); }
std::string I6(long long v) { return Fixed("%6lld", v, 6); }
std::string I8(long long v) { return Fixed("%8lld", v, 8); }

// A list-directed line of reals, as the Fortran run time writes it.
std::string ListDirected(std::initializer_list<double> values)
{
    std::string line;
    for (double v : values) {
        char buffer[64];
        platform::FormatC(buffer, sizeof buffer, "  %25.17E", v);
        line += buffer;
    }
    return line;
}

// The per-call view of one problem: arguments, work arrays and state.
class Solver {
public:
    int n;
    double* work;
    int* iwork;
    int* mbnd;
    int mf, itol, maxder;
    const double* rtol;
    const double* atol;
    double* rpar;
    int* ipar;
    MebdfiJacobian pderv;
    MebdfiResidual resid;
    int* ierr;
    int lout;
    MebdfiState& s;
    double tend = 0.0;

    Solver(int n, double* work, int* iwork, int* mbnd, int mf, int itol, int maxder, const double* rtol,
           const double* atol, double* rpar, int* ipar, MebdfiJacobian pderv, MebdfiResidual resid, int* ierr,
           int lout, MebdfiState& state)
        : n(n), work(work), iwork(iwork), mbnd(mbnd), mf(mf), itol(itol), maxder(maxder), rtol(rtol), atol(atol),
          rpar(rpar), ipar(ipar), pderv(pderv), resid(resid), ierr(ierr), lout(lout), s(state)
    {
    }

    // Layout of WORK (0-based offsets).
    std::size_t N() const { return static_cast<std::size_t>(n); }
    // The first two places of WORK hold the unit round-off and the last step used, hence the
    // offset of 2. Columns count from 1: with n = 3, Y(2) starts at work[5] and Yhold(1) at
    // work[38]. Yhold is the history at the last accepted point, from which a failed step is
    // restored; Ynhold holds the solution and derivative of the first stage and, after acceptance,
    // the final derivative.
    double* Y(int column) { return work + 2 + (column - 1) * N(); }
    double* Yhold(int column) { return work + 2 + 12 * N() + (column - 1) * N(); }
    double* Ynhold(int column) { return work + 2 + 24 * N() + (column - 1) * N(); }
    double* Ymax() { return work + 2 + 26 * N(); }
    double* Error() { return work + 2 + 27 * N(); }
    double* Save1() { return work + 2 + 28 * N(); }
    double* Save2() { return work + 2 + 29 * N(); }
    double* Weights() { return work + 2 + 30 * N(); }
    double* Arh() { return work + 2 + 31 * N(); }
    std::size_t MatrixSize() const { return N() * static_cast<std::size_t>(mbnd[3]); }
    // Pw takes the factors, which overwrite the matrix; PwCopy keeps it unfactorized, so that Pset
    // can factorize it again without evaluating anything.
    double* Pw() { return work + 2 + 32 * N(); }
    double* PwCopy() { return work + 2 + 32 * N() + MatrixSize(); }
    int* Pivots() { return iwork + LPIVOT - 1; }
    int& IW(int position) { return iwork[position - 1]; }

    bool Banded() const { return mf > 22; }

    void Write(int unit, const std::string& line) { FortranUnits::WriteLine(unit, line); }
    void TwoEmptyLines(int unit)
    {
        Write(unit, "");
        Write(unit, "");
    }

    // ITOL picks the shapes: 4 and 5 read a relative tolerance per component, 3 and 5 an absolute
    // one; otherwise the first entry serves all components.
    double ScalarOrVector(const double* v, bool vector, int i) const { return vector ? v[i] : v[0]; }
    double Rtol(int i) const { return ScalarOrVector(rtol, itol == 4 || itol == 5, i); }
    double Atol(int i) const { return ScalarOrVector(atol, itol == 3 || itol == 5, i); }

    void CapHmax()
    {
        if (s.maximumStep > 0.0) s.hmax = std::min(s.hmax, s.maximumStep);
    }

    // Returns false when the residual reported an illegal call.
    bool Residual(double t, double* y, double* yp, double* delta)
    {
        // The residual gets the address of a copy, so it cannot move the integrator's time through
        // it. Refused calls are counted too.
        double time = t;
        resid(&n, &time, y, delta, yp, ipar, rpar, ierr);
        ++IW(LRESID);
        return *ierr == 0;
    }

    // Error weights: the tolerance scale of each component, divided by h for
    // index-2 and by h squared for index-3 variables.
    void ComputeWeights(const double* y)
    {
        double* wt = Weights();
        const double* ymax = Ymax();
        // Variables are ordered by index: the first n1 of index 1, the next n2 of index 2, the
        // rest of index 3. With h = 0.01 a scale of 1e-6 becomes 1e-4 for index 2 and 1e-2 for
        // index 3. As the weights depend on h and y, Step computes them anew whenever it starts an
        // attempt from the history.
        const int n1 = IW(LINDEX1), n2 = IW(LINDEX2);
        const double ah = std::abs(s.h);
        for (int i = 0; i < n; ++i) {
            double w = itol == 1 ? ymax[i] * rtol[0] : Rtol(i) * std::abs(y[i]) + Atol(i);
            // A zero weight would turn every norm into NaN, which passes
            // every test; the smallest normal number makes it fail instead.
            if (!(w > 0.0)) w = std::numeric_limits<double>::min();
            if (i >= n1 + n2) w /= ah * ah;
            else if (i >= n1) w /= ah;
            wt[i] = w;
        }
    }

    // Squared weighted norm of a - b.
    double NormDiff(const double* a, const double* b)
    {
        // Neither the root nor the mean is taken: the bounds set by Errors are squares already
        // multiplied by n, and the exponents in Step carry the missing factor of one half.
        const double* wt = Weights();
        double d = 0.0;
        for (int i = 0; i < n; ++i) {
            const double v = (a[i] - b[i]) / wt[i];
            d += v * v;
        }
        return d;
    }

    double Norm2(const double* v)
    {
        const double* wt = Weights();
        double d = 0.0;
        for (int i = 0; i < n; ++i) d += (v[i] / wt[i]) * (v[i] / wt[i]);
        return d;
    }

    // Sets the coefficients of the present order: el for the two BDF stages, elst for the final
    // one. The first entry multiplies h y', the second, always 1, the solution, and those after it
    // the backward differences; the last entry of elst belongs to the derivative of the second
    // stage. Errors has to follow, since it reads the tq set here, and rc has to be rescaled by
    // the change of el[0].
    void Coset()
    {
        double* el = s.el;
        double* elst = s.elst;
        const int nq = s.nq;
        if (nq > IW(LMAXORD)) IW(LMAXORD) = nq;
        ++IW(LCOSET);
        std::fill(el, el + 10, 0.0);
        std::fill(elst, elst + 10, 0.0);
        // 1-based as the formulas are written: el[k - 1] is EL(k).
        auto EL = [&](int k, double v) { el[k - 1] = v; };
        auto ELST = [&](int k, double v) { elst[k - 1] = v; };
        switch (nq) {
        case 1:
            EL(1, 1.0);
            ELST(1, 1.5);
            ELST(3, -0.5);
            break;
        case 2:
            EL(1, 6.6666666666667e-01);
            EL(3, 3.3333333333333e-01);
            ELST(1, 9.5652173913043e-01);
            ELST(3, 2.1739130434782e-01);
            ELST(4, -1.7391304347826e-01);
            break;
        case 3:
            EL(1, 5.4545454545455e-01);
            EL(3, 4.5454545454545e-01);
            EL(4, 1.8181818181818e-01);
            ELST(1, 7.6142131979695e-01);
            ELST(3, 3.2994923857868e-01);
            ELST(4, 8.6294416243654e-02);
            ELST(5, -9.1370558375634e-02);
            break;
        case 4:
            EL(1, 0.48);
            EL(3, 0.52);
            EL(4, 0.28);
            EL(5, 0.12);
            ELST(1, 6.5733706517393e-01);
            ELST(3, 4.0023990403838e-01);
            ELST(4, 1.5793682526989e-01);
            ELST(5, 4.4382247101159e-02);
            ELST(6, -5.7576969212315e-02);
            break;
        case 5:
            EL(1, 4.3795620437956e-01);
            EL(3, 5.6204379562044e-01);
            EL(4, 3.4306569343066e-01);
            EL(5, 1.9708029197080e-01);
            EL(6, 8.7591240875912e-02);
            ELST(1, 5.9119243917152e-01);
            ELST(3, 4.4902473356122e-01);
            ELST(4, 2.1375427307460e-01);
            ELST(5, 9.0421610027482e-02);
            ELST(6, 2.6409276761177e-02);
            ELST(7, -4.0217172732757e-02);
            break;
        case 6:
            EL(1, 4.0816326530612e-01);
            EL(3, 5.9183673469388e-01);
            EL(4, 3.8775510204082e-01);
            EL(5, 2.5170068027211e-01);
            EL(6, 1.4965986394558e-01);
            EL(7, 6.8027210884354e-02);
            ELST(1, 5.4475876041119e-01);
            ELST(3, 4.8525549636077e-01);
            ELST(4, 2.5789750131312e-01);
            ELST(5, 1.3133738525800e-01);
            ELST(6, 5.7677396763462e-02);
            ELST(7, 1.7258197643881e-02);
            ELST(8, -3.0014256771967e-02);
            break;
        default:
            EL(1, 3.8567493112948e-01);
            EL(3, 6.1432506887052e-01);
            EL(4, 4.2148760330579e-01);
            EL(5, 2.9292929292929e-01);
            EL(6, 1.9651056014692e-01);
            EL(7, 1.1937557392103e-01);
            EL(8, 5.5096418732782e-02);
            ELST(1, 5.0999746293734e-01);
            ELST(3, 5.1345839935281e-01);
            ELST(4, 2.9364346131937e-01);
            ELST(5, 1.6664672120553e-01);
            ELST(6, 8.8013735242353e-02);
            ELST(7, 3.9571794884069e-02);
            ELST(8, 1.2039080338722e-02);
            ELST(9, -2.3455862290154e-02);
            break;
        }
        el[1] = 1.0;
        elst[1] = 1.0;
        for (int k = 0; k < 3; ++k) s.tq[k] = pertst[nq - 1][k];
        // For order 2 this gives 0.5 * 4.5 / 2 = 1.125, the base of the convergence bound; tq[4]
        // takes the first entry of the table row before, 1.0 for order 2.
        s.tq[3] = 0.5 * s.tq[1] / nq;
        s.tq[4] = nq > 1 ? pertst[nq - 2][0] : 1.0;
        s.lmax = maxder + 1;
    }

    // Bounds of the tests; the tolerances sit in the weights.
    void Errors()
    {
        // With n = 4 and order 1, tq[1] is 2 and e is 2 * 2 * 4 = 16, so the error test passes
        // while the sum of the four squared weighted errors is 16 or less.
        const double fn = n;
        s.edn = s.tq[0] * s.tq[0] * fn;
        s.e = s.tq[1] * s.tq[1] * fn;
        s.eup = s.tq[2] * s.tq[2] * fn;
        s.bnd = s.tq[3] * s.tq[3] * fn * 0.5;
        s.elow = s.tq[4] * s.tq[4] * fn;
    }

    // Multiplies the backward differences by the powers of the step ratio.
    void Rscale(double rh)
    {
        // Backward differences belong to one spacing, so a new step needs them recombined. The
        // matrix is upper triangular: with rh = 0.5 and order 2, the first difference becomes 0.5
        // times itself plus 0.125 times the second, and the second is multiplied by 0.25. A ratio
        // of 1 gives the identity. The solution in column 1 does not depend on the spacing and
        // stays untouched.
        const int l = s.l;
        double di[9][9] = {};
        auto D = [&](int i, int j) -> double& { return di[i][j]; };
        D(2, 2) = rh;
        if (l > 2) {
            const double ta = rh * rh;
            D(2, 3) = rh * (1.0 - rh) / 2.0;
            D(3, 3) = ta;
            if (l > 3) {
                const double tb = ta * rh;
                D(2, 4) = rh * ((rh - 3.0) * rh + 2.0) / 6.0;
                D(3, 4) = ta * (1.0 - rh);
                D(4, 4) = tb;
                if (l > 4) {
                    const double tc = tb * rh;
                    D(2, 5) = -(((rh - 6.0) * rh + 11.0) * rh - 6.0) * rh / 24.0;
                    D(3, 5) = ta * ((7.0 * rh - 18.0) * rh + 11.0) / 12.0;
                    D(4, 5) = 1.5 * tb * (1.0 - rh);
                    D(5, 5) = tc;
                    if (l > 5) {
                        const double td = tc * rh;
                        D(2, 6) = ((((rh - 10.0) * rh + 35.0) * rh - 50.0) * rh + 24.0) * rh / 120.0;
                        D(3, 6) = -(((3.0 * rh - 14.0) * rh + 21.0) * rh - 10.0) * ta / 12.0;
                        D(4, 6) = ((5.0 * rh - 12.0) * rh + 7.0) * tb / 4.0;
                        D(5, 6) = 2.0 * tc * (1.0 - rh);
                        D(6, 6) = td;
                        if (l > 6) {
                            const double te = td * rh;
                            D(2, 7) = -rh * (rh - 1.0) * (rh - 2.0) * (rh - 3.0) * (rh - 4.0) * (rh - 5.0) / 720.0;
                            D(3, 7) = ta * ((((62.0 * rh - 450.0) * rh + 1190.0) * rh - 1350.0) * rh + 548.0) / 720.0;
                            D(4, 7) = tb * (((-18.0 * rh + 75.0) * rh - 102.0) * rh + 45.0) / 24.0;
                            D(5, 7) = tc * ((13.0 * rh - 30.0) * rh + 17.0) / 6.0;
                            D(6, 7) = 2.5 * td * (1.0 - rh);
                            D(7, 7) = te;
                            if (l > 7) {
                                const double tf = te * rh;
                                D(2, 8) = rh * (rh - 1.0) * (rh - 2.0) * (rh - 3.0) * (rh - 4.0) * (rh - 5.0) *
                                          (rh - 6.0) / 5040.0;
                                D(3, 8) = ta *
                                          (((((-126.0 * rh + 1302.0) * rh - 5250.0) * rh + 10290.0) * rh - 9744.0) *
                                               rh +
                                           3528.0) /
                                          5040.0;
                                D(4, 8) = tb * ((((43.0 * rh - 270.0) * rh + 625.0) * rh - 630.0) * rh + 232.0) / 120.0;
                                D(5, 8) = tc * (((-10.0 * rh + 39.0) * rh - 50.0) * rh + 21.0) / 6.0;
                                D(6, 8) = td * ((20.0 * rh - 45.0) * rh + 25.0) / 6.0;
                                D(7, 8) = 3.0 * te * (1.0 - rh);
                                D(8, 8) = tf;
                            }
                        }
                    }
                }
            }
        }
        // Column j takes only columns j..l, so ascending order is in place.
        for (int j = 2; j <= l; ++j) {
            double* yj = Y(j);
            for (int i = 0; i < n; ++i) {
                double sum = 0.0;
                for (int k = j; k <= l; ++k) sum += D(j, k) * Y(k)[i];
                yj[i] = sum;
            }
        }
    }

    void Hchose(double& rh, double h) { mebdfi::ChooseStepRatio(rh, h, s.hstpsz); }

    void Predict(double& t)
    {
        // Adding the differences to the solution extends their polynomial by one step: 3 with a
        // first difference of 2 predicts 5. This overwrites Y(1), so BdfKnownPart, which needs the
        // solution at the old point, has to run before it.
        double* y1 = Y(1);
        for (int j = 2; j <= s.l; ++j) {
            const double* yj = Y(j);
            for (int i = 0; i < n; ++i) y1[i] += yj[i];
        }
        t += s.h;
    }

    // ARH of a BDF stage from the present history.
    void BdfKnownPart()
    {
        // Collects what a BDF stage knows beforehand, so that the unknown satisfies y = ARH + QI
        // y'. At order 2 that is y plus 1/3 of the first difference, with QI = 2/3 h. The highest
        // difference, in column l, takes no part in the formula.
        double* arh = Arh();
        const double* y1 = Y(1);
        for (int i = 0; i < n; ++i) arh[i] = s.el[1] * y1[i];
        for (int j = 2; j <= s.nq; ++j) {
            const double* yj = Y(j);
            for (int i = 0; i < n; ++i) arh[i] += s.el[j] * yj[i];
        }
    }

    // Forms the iteration matrix dG/dy + con dG/dy' at (t, y, y') (a new one
    // when renew, else the last one) and factorizes it. Returns -1 for an
    // illegal call, else the factorization's zero-pivot report.
    int Pset(double t, double* y, double* yp, double con, bool renew)
    {
        ++IW(LPSET);
        const int mb = mbnd[3];
        const std::size_t size = MatrixSize();
        double* pw = Pw();
        double* copy = PwCopy();
        // Without renew the kept copy is factorized again as it stands, with the coefficient it
        // was formed with.
        if (renew) {
            ++IW(LJAC);
            std::fill(copy, copy + size, 0.0);
            // Flags 21 and 23 take the matrix from the caller's routine, full or banded; the
            // others build it from residuals.
            if (mf == 21 || mf == 23) {
                double time = t, c = con;
                int nn = n, lda = mb;
                pderv(&time, y, copy, &nn, yp, &lda, &c, ipar, rpar, ierr);
                if (*ierr != 0) return -1;
            } else {
                // The array that Iterate uses for its residual serves as the base residual here. y
                // and y' are restored after each column, on a refused call too, because the next
                // column and the caller need them unchanged.
                double* g0 = Error();
                // The columns are differences of residuals at y + del e_j,
                // y' + con del e_j against the residual at (y, y').
                std::vector<double> ypSaved(yp, yp + n), g(n);
                if (!Residual(t, y, yp, g0)) return -1;
                // Increments of EPSJAC (DifferenceIncrement) times the
                // component's size, its change over a step or its tolerance,
                // whichever is largest.
                // A fixed floor (an increment of 1e-8 on a component of
                // 1e-11) gives difference quotients whose errors swamp the
                // slow modes: the simplified Newton iteration then creeps
                // along them with small corrections and is taken for converged.
                // Only where such an increment is lost in the sums inside the
                // residual (no entry of the column changes) is the column
                // taken again with EPSJAC times YMAX (1 or more).
                const double* ymax = Ymax();
                const int ml = mbnd[0], mu = mbnd[1];
                for (int j = 0; j < n; ++j) {
                    const double tolerance = itol == 1 ? ymax[j] * rtol[0] : Rtol(j) * std::abs(y[j]) + Atol(j);
                    double size = std::max({std::abs(y[j]), std::abs(s.h * ypSaved[j]), tolerance});
                    double del = 0.0;
                    for (int attempt = 0; attempt < 2; ++attempt) {
                        if (attempt == 1) size = std::max(size, ymax[j]);
                        del = s.epsjac * size;
                        // The increment points the way the component is moving, so the residual is
                        // probed on the side the step goes to.
                        if (s.h * ypSaved[j] < 0.0) del = -del;
                        // Adding and subtracting y[j] leaves the change the sum really makes, so
                        // that the quotient divides by the true increment. Where size, change and
                        // tolerance are all zero, del is 0 as well, and EPSJAC itself stands in
                        // because del is a divisor.
                        del = (y[j] + del) - y[j];
                        if (del == 0.0) del = s.epsjac;
                        const double yj = y[j];
                        y[j] = yj + del;
                        yp[j] = ypSaved[j] + con * del;
                        const bool ok = Residual(t, y, yp, g.data());
                        y[j] = yj;
                        yp[j] = ypSaved[j];
                        if (!ok) return -1;
                        // If the second, larger increment changes nothing either, the quotients
                        // below are zero and so is the column.
                        bool changed = false;
                        for (int i = 0; i < n && !changed; ++i) changed = g[i] != g0[i];
                        if (changed) break;
                    }
                    for (int i = 0; i < n; ++i) {
                        const double v = (g[i] - g0[i]) / del;
                        if (!Banded()) {
                            copy[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * mb] = v;
                        } else if (i - j <= ml && j - i <= mu) {
                            const int row = i - j + ml + mu;  // 0-based row i - j + m
                            copy[static_cast<std::size_t>(row) + static_cast<std::size_t>(j) * mb] = v;
                        }
                    }
                }
            }
            // Records the coefficient the matrix was made for: Iterate scales its corrections by
            // it, and Step compares it with the present one to tell whether the matrix still fits.
            s.qiMatrix = s.qi;
        }
        std::copy(copy, copy + size, pw);
        int info = 0;
        ++IW(LDEC);
        if (Banded()) DGBFA(pw, mb, n, mbnd[0], mbnd[1], Pivots(), info);
        else DEC(n, mb, pw, Pivots(), info);
        return info;
    }

    void Solve(double* b)
    {
        ++IW(LSOL);
        if (Banded()) DGBSL(Pw(), mbnd[3], n, mbnd[0], mbnd[1], Pivots(), b, 0);
        else SOL(n, mbnd[3], Pw(), b, Pivots());
    }

    // Simplified Newton iteration for G(t, y, (y - ARH)/QI) = 0 from the
    // iterate in Save1; the derivative ends in Save2. Returns 0 converged,
    // 1 failed, kIllegalCall.
    int Iterate(double t, double& crate, double& tcrate, int& m, int maxIterations, double bound)
    {
        // These are shared work arrays: the caller puts the starting values into Save1 and must
        // copy the results away before the next stage.
        double* y = Save1();
        double* yp = Save2();
        double* delta = Error();
        const double* arh = Arh();
        const double qq = 1.0 / s.qi;
        // The matrix may have been formed with another coefficient: scale
        // the correction as a change of the dominant dG/dy' part suggests.
        const double scale = s.qiMatrix != 0.0 ? 2.0 / (1.0 + s.qiMatrix / s.qi) : 1.0;
        double d1 = 0.0;
        // m counts from 0, so Step adds m + 1 to its iteration totals.
        m = 0;
        for (;;) {
            for (int i = 0; i < n; ++i) yp[i] = (y[i] - arh[i]) * qq;
            if (!Residual(t, y, yp, delta)) return kIllegalCall;
            Solve(delta);
            double d = 0.0;
            const double* wt = Weights();
            for (int i = 0; i < n; ++i) {
                const double c = delta[i] * scale;
                y[i] -= c;
                d += (c / wt[i]) * (c / wt[i]);
            }
            // An infinite or NaN correction has to be caught here: a NaN fails each comparison
            // below, and the loop would end only by running out of iterations.
            if (!std::isfinite(d)) return 1;
            // d and d1 are squared norms, so crate estimates the square of the convergence factor.
            // It falls by no more than a tenth per iteration, which keeps one lucky correction
            // from making the test below too easy. The estimate belongs to the caller and carries
            // over to later steps for the first two stages.
            if (m != 0 && d1 != 0.0) crate = std::max(0.9 * crate, d / d1);
            tcrate += crate;
            // A fast rate lets a larger correction pass: with crate = 0.1, d may come up to five
            // times the bound; from crate = 0.5 upwards it must be below the bound itself.
            if (d * std::min(1.0, 2.0 * crate) < bound) {
                // The derivative is formed again from the corrected y, so the pair left in Save1
                // and Save2 satisfies the stage formula.
                for (int i = 0; i < n; ++i) yp[i] = (y[i] - arh[i]) * qq;
                return 0;
            }
            if (m != 0 && d > d1) return 1;
            d1 = d;
            if (m + 1 >= maxIterations) return 1;
            ++m;
        }
    }

    int Step(const double* yprime0);
};

// One step of the method (the core integrator). Returns the flag: 0, -1, -2,
// -3 or kIllegalCall. On failure T and the history are those before the step.
int Solver::Step(const double* yprime0)
{
    // jstart chooses the entry: 0 the first step, below 0 a restart from Yhold, above 0 the next
    // step in sequence. L40 and L50 change the step size, L60 predicts, L110 refreshes the matrix
    // and runs the stages. A failed error test jumps to L330, a failed iteration, a singular
    // matrix or a step judged too large to L450; both try again or return a flag. L440 alone
    // accepts a step.
    double& t = s.t;
    double& h = s.h;
    double* el = s.el;
    double* elst = s.elst;
    int ijus = 0, newq = 0, res = 0;
    double red = 0.5, d = 0.0, ddown = 0.0;
    const double rcTolerance = mf > 22 ? 0.1 : 0.2;

    // The point to return to: the stages move t, and each failure path resets it from here.
    s.told = t;
    s.kflag = 0;
    if (s.jstart > 0) goto L60;
    if (s.jstart != 0) goto L30;

    // First step of a problem: order 1, the derivative from the caller.
    for (int i = 0; i < n; ++i) Y(2)[i] = h * yprime0[i];
    s.miter = mf % 10;
    s.nq = 1;
    s.l = 2;
    s.idoub = 3;
    s.kfail = 0;
    // The cap on growth is wide for the first change, since the first step is a guess; later
    // changes are capped at 10, and the one after a failure at 2.
    s.rmax = 1.0e4;
    s.rc = 0.0;
    s.crate1 = s.crate2 = 1.0;
    s.jsnold = 0;
    s.jnewim = 1;
    s.tcrat1 = s.tcrat2 = 0.0;
    // A history of equal steps, so that ChooseStepRatio sees no earlier increase to take back.
    for (int i = 0; i < 14; ++i) {
        s.hstpsz[0][i] = 1.0;
        s.hstpsz[1][i] = h;
    }
    s.hold = h;
    // Together with newpar = 0 this makes L110 evaluate a new matrix.
    s.cfail = 1;
    s.avnewj = s.avoldj = s.avnew2 = s.avold2 = 0.0;
    s.meqc1 = s.meqc2 = s.mq1tmp = s.mq2tmp = 0;
    s.m1 = s.m2 = 0;
    s.finalStageRejected = 0;
    s.qiMatrix = 0.0;
    s.jchang = 1;
    Coset();
    s.rc = s.rc * el[0] / s.oldlo;
    s.oldlo = el[0];
    s.iweval = s.miter;
    s.nrenew = 1;
    s.newpar = 0;
    Errors();
    ComputeWeights(Y(1));
    BdfKnownPart();
    // Saved before Predict overwrites Y(1); a failure of the first step is restored from here as
    // well.
    for (int j = 1; j <= s.l; ++j) std::copy(Y(j), Y(j) + n, Yhold(j));
    s.qi = h * el[0];
    Predict(t);
    goto L110;

L30:
    // A restart with a new step (or after changed parameters).
    for (int j = 1; j <= s.l; ++j) std::copy(Yhold(j), Yhold(j) + n, Y(j));
    Errors();
    // The caller changed h, but the differences still have the spacing hold. The old step is put
    // back and the change goes through L50 as a ratio: from 0.1 to 0.05 gives rh = 0.5, which
    // rescales the history and then h.
    if (h != s.hold) {
        s.rh = h / s.hold;
        h = s.hold;
        goto L50;
    }
    goto L60;

L40:
    s.rh = std::max(s.rh, s.hmin / std::abs(h));
L50:
    // The upper limits come last, so they win over the least step. A restart enters at L50 and is
    // not held to hmin, so the step that ends at TOUT may be shorter.
    s.rh = std::min({s.rh, s.hmax / std::abs(h), s.rmax});
    s.rh = RatioTheTimeMakes(t, h, s.rh);
    Rscale(s.rh);
    s.rmax = 10.0;
    // The second-stage solution of the last step was computed for the old spacing and cannot serve
    // as the prediction now; L60 has to predict from the differences.
    s.jchang = 1;
    h *= s.rh;
    // rc follows h el[0] relative to its value at the last factorization. Once it is off 1 by more
    // than the tolerance, 0.2 for full and 0.1 for banded matrices, L60 asks for a new look at the
    // matrix.
    s.rc *= s.rh;
    // A matrix in use for more than 40 steps is not carried through a step change: rc = 0 is sure
    // to fail the test at L60.
    if (s.jsnold > 40) {
        s.cfail = 1;
        s.newpar = 0;
        s.rc = 0.0;
    }
    // The next regular proposal waits for l + 1 accepted steps, in which the history fills with
    // points of the new spacing.
    s.idoub = s.l + 1;
    for (int j = 1; j <= s.l; ++j) std::copy(Y(j), Y(j) + n, Yhold(j));

L60:
    ComputeWeights(Y(1));
    if (std::abs(s.rc - 1.0) > rcTolerance) s.iweval = s.miter;
    s.qi = h * el[0];
    BdfKnownPart();
    if (s.jchang == 1) {
        Predict(t);
    } else {
        // The second stage of the last step already reached this point.
        std::copy(Y(colStage2Solution), Y(colStage2Solution) + n, Y(1));
        t += h;
    }

L110:
    if (s.iweval > 0) {
        s.iweval = 0;
        s.rc = 1.0;
        // Iterations of each stage since the last factorization; the rates summed over them give
        // an average. avnewj is the average reached with a fresh matrix, avoldj with a reused one.
        // A rise from 0.3 to 0.7 exceeds the allowed 0.3 and counts as a failure of the matrix, a
        // rise to 0.5 does not. A reused matrix with fewer than three steps behind it has no
        // average and counts as failed too.
        const int iiter = s.meqc1 - s.mq1tmp;
        const int iiter2 = s.meqc2 - s.mq2tmp;
        if (s.jnewim) {
            if (s.jsnold >= 3 && iiter > 0 && iiter2 > 0) {
                s.avnewj = s.tcrat1 / iiter;
                s.avnew2 = s.tcrat2 / iiter2;
            } else {
                s.avnewj = s.avnew2 = 1.0;
            }
        } else if (s.jsnold >= 3 && iiter > 0 && iiter2 > 0) {
            s.avoldj = s.tcrat1 / iiter;
            s.avold2 = s.tcrat2 / iiter2;
            if (s.avoldj < s.avnewj) {
                s.avnewj = s.avoldj;
            } else if (std::abs(s.avoldj - s.avnewj) > 0.3 || (s.avoldj > 0.85 && s.avoldj != 1.0)) {
                s.cfail = 1;
                s.crate1 = s.crate2 = 1.0;
            }
        } else {
            s.cfail = 1;
            s.crate1 = s.crate2 = 1.0;
        }
        s.tcrat1 = s.tcrat2 = 0.0;
        if (s.cfail) {
            // newpar = 1 means that the matrix was already evaluated since the last accepted step.
            // The kept copy is then used again, unless the coefficient has moved too far for it,
            // which the test below decides.
            if (s.newpar == 1) {
                s.nrenew = 0;
            } else {
                s.nrenew = 1;
                s.newpar = 1;
                s.jsinup = -1;
            }
            s.jnewim = 1;
        } else {
            s.nrenew = 0;
            s.jnewim = 0;
        }
        // The matrix mixes dG/dy and dG/dy' with the step coefficient, so a
        // coefficient that has moved needs a new evaluation.
        if (s.nrenew == 0 && (s.qiMatrix == 0.0 || std::abs(s.qiMatrix / s.qi - 1.0) > rcTolerance)) {
            s.nrenew = 1;
            s.newpar = 1;
            s.jsinup = -1;
            s.jnewim = 1;
        }
        s.cfail = 0;
        s.jsnold = 0;
        s.mq1tmp = s.meqc1;
        s.mq2tmp = s.meqc2;
        double* y = Save1();
        double* yp = Save2();
        std::copy(Y(1), Y(1) + n, y);
        const double qq = 1.0 / s.qi;
        for (int i = 0; i < n; ++i) yp[i] = (y[i] - Arh()[i]) * qq;
        const int ier = Pset(t, y, yp, qq, s.nrenew != 0);
        if (ier < 0) goto LIllegal;
        // A zero pivot leaves no usable factors; half the step gives another coefficient and so
        // another matrix.
        if (ier != 0) {
            ijus = 1;
            red = 0.5;
            goto L450;
        }
    }

    // Stage 1: the BDF solution at t(n+1).
    std::copy(Y(1), Y(1) + n, Save1());
    res = Iterate(t, s.crate1, s.tcrat1, s.m1, 4, s.bnd / s.nq);
    s.meqc1 += s.m1 + 1;
    if (res == kIllegalCall) goto LIllegal;
    if (res != 0) {
        // iweval is -1 when the matrix comes from an earlier step or attempt. L110 sets it to 0,
        // so the retry can happen only once. The prediction in Y(1) and ARH are still in place,
        // hence the jump to L110 and not to L60.
        if (s.iweval == -1) {
            // Old partials: evaluate them again and retry.
            s.iweval = s.miter;
            s.cfail = 1;
            goto L110;
        }
        ijus = 0;
        red = 0.5;
        goto L450;
    }
    s.iweval = -1;
    s.hused = h;
    s.nqused = s.nq;
    std::copy(Save1(), Save1() + n, Y(1));
    // Column j becomes the new column j - 1 less its held value: a solution going from 3 to 6
    // gives the first difference 3. The order must ascend, since each column is built on the one
    // just made.
    for (int j = 2; j <= s.l; ++j) {
        double* yj = Y(j);
        const double* prev = Y(j - 1);
        const double* held = Yhold(j - 1);
        for (int i = 0; i < n; ++i) yj[i] = prev[i] - held[i];
    }
    // d measures the next higher difference, the error estimate at this order; ddown, from the
    // highest difference in use, is the estimate one order lower.
    d = NormDiff(Y(s.l), Yhold(s.l));
    ddown = Norm2(Y(s.l));
    // Stage two overwrites Y(1) and Save2, while stage three still needs the first solution and
    // its derivative.
    std::copy(Y(1), Y(1) + n, Ynhold(1));
    std::copy(Save2(), Save2() + n, Ynhold(2));
    // Written as a negation so that a NaN counts as a failure.
    if (!(d <= s.e)) goto L330;
    // An error that passed can still foretell trouble. m2 counts the previous second stage here
    // and is cleared before the limit is formed. m1 = 3 sets the limit 1 - (7 - 3) * 0.05 = 0.8;
    // with d = 0.7 e the proposed ratio is 1 / 1.5 = 0.67, so the step is given up before two more
    // stages are spent on it. The more iterations were needed, the sooner this happens.
    if (s.m1 + s.m2 >= 2) {
        s.m2 = 0;
        const double prbdf1 = std::pow(d / (s.e * 0.7), 0.5 / s.l) * 1.5 + 1.6e-6;
        double rhbdf1 = 1.0 / prbdf1;
        Hchose(rhbdf1, h);
        const double rhlmit = 1.0 - (5 + 2 - s.m1 - s.m2) * 0.05;
        if (rhbdf1 < rhlmit) {
            ijus = 1;
            red = rhbdf1;
            goto L450;
        }
    }
    s.kfail = 0;

    // Stage 2: the BDF solution at t(n+2), from the new history.
    BdfKnownPart();
    // Moves t on to told + 2 h. The solution found there serves the last stage through its
    // derivative and, if the step stays the same, is the next step's prediction.
    Predict(t);
    std::copy(Y(1), Y(1) + n, Save1());
    res = Iterate(t, s.crate2, s.tcrat2, s.m2, 4, s.bnd / s.nq);
    s.meqc2 += s.m2 + 1;
    if (res == kIllegalCall) goto LIllegal;
    if (res != 0) {
        ijus = 0;
        red = 0.5;
        goto L450;
    }
    std::copy(Save2(), Save2() + n, Y(colStage2Derivative));
    std::copy(Save1(), Save1() + n, Y(colStage2Solution));
    if (s.m2 >= 2 && s.crate2 < 0.35) {
        // Save1 is free again: the solution is kept in the history.
        double* diff = Save1();
        // Leaves the second solution less its own prediction, that is less the first-stage
        // solution and its differences. A large remainder shows that this step is too long for the
        // point ahead.
        for (int j = 2; j <= s.nq; ++j)
            for (int i = 0; i < n; ++i) diff[i] -= Y(j)[i];
        for (int i = 0; i < n; ++i) diff[i] -= Ynhold(1)[i] + Y(s.l)[i];
        const double dstep2 = Norm2(diff);
        const double prbdf2 = std::pow(dstep2 / (s.e * 0.7), 0.5 / s.l) * 1.5 + 1.6e-6;
        double rhbdf2 = 1.0 / prbdf2;
        Hchose(rhbdf2, h);
        if (rhbdf2 < 0.9) {
            ijus = 1;
            red = rhbdf2;
            goto L450;
        }
    }

    // Stage 3: the modified extended BDF corrector at t(n+1).
    t = s.told + h;
    {
        double* arh = Arh();
        const double* f2 = Y(colStage2Derivative);
        const double* f1 = Ynhold(2);
        for (int i = 0; i < n; ++i) {
            // The final formula has elst[0] h y' for the unknown, but the factors are made for
            // el[0]. The difference is moved into ARH with the first-stage derivative f1, so QI
            // and the matrix stay valid. At order 1, ARH = y + h (0.5 f1 - 0.5 f2).
            double v = h * (elst[s.nq + 1] * f2[i] + (elst[0] - el[0]) * f1[i]);
            for (int j = 1; j <= s.nq; ++j) v += elst[j] * Yhold(j)[i];
            arh[i] = v;
        }
        std::copy(Ynhold(1), Ynhold(1) + n, Save1());
        // The rate starts from that of the first stage but stays local, so the last stage does not
        // enter the averages that decide when the matrix is old.
        double crate = s.crate1, tcrate = 0.0;
        int m3 = 0;
        res = Iterate(t, crate, tcrate, m3, 5, s.bnd);
        if (res == kIllegalCall) goto LIllegal;
        if (res != 0) {
            ijus = 1;
            red = 0.5;
            goto L450;
        }
        // A corrector far from the first stage's solution is not trusted.
        if (NormDiff(Save1(), Ynhold(1)) > 4.0 * n) {
            // 4 n in the squared norm is a root mean square distance of two weights. The flag
            // makes the next proposal more cautious.
            s.finalStageRejected = 1;
            ijus = 0;
            red = 0.5;
            goto L450;
        }
        std::copy(Save1(), Save1() + n, Y(1));
        // The derivative at the end of the step, for the caller.
        std::copy(Save2(), Save2() + n, Ynhold(2));
    }

    // L360: the step is accepted; update the differences.
    {
        // One column beyond those of the order is updated as well: the estimate for the next
        // higher order and the interpolation read it.
        const int ll = s.l + 1;
        for (int j = 2; j <= ll; ++j) {
            double* yj = Y(j);
            const double* prev = Y(j - 1);
            const double* held = Yhold(j - 1);
            for (int i = 0; i < n; ++i) yj[i] = prev[i] - held[i];
        }
        // idoub is 2 on the step before a proposal. The difference saved here is subtracted from
        // that of the next step to give the estimate for the higher order.
        if (s.idoub == 2) std::copy(Y(ll), Y(ll) + n, Y(colOrderUp));
        // With less than one more step of this length left before the end, no change is
        // considered: tend = 1, told = 0.85 and h = 0.1 leave -0.05. The factor h makes the sign
        // right for backward integration too.
        const double trange = (tend - (s.told + h) - h) * h;
        if (trange < 0.0) goto L440;
        --s.idoub;
        s.jchang = 0;
        if (s.idoub != 0) goto L440;

        // Proposals for the orders below, at and above the present one.
        const bool afterRejection = s.finalStageRejected != 0;
        s.finalStageRejected = 0;
        const double f2 = afterRejection ? 1.8 : 1.5;
        const double f1 = afterRejection ? 1.9 : 1.6;
        const double f3 = afterRejection ? 2.0 : 1.7;
        // A prohibitive value takes the higher order out of the choice when the order is at its
        // maximum; pr1 does the same for the lower one at order 1.
        double pr3 = 1.0e20;
        if (s.l != s.lmax) {
            const double dup = NormDiff(Y(ll), Y(colOrderUp));
            pr3 = std::pow(dup / s.eup, 0.5 / (s.l + 1)) * f3 + 1.8e-6;
        }
        d = NormDiff(Y(s.l), Yhold(s.l));
        const double pr2 = std::pow(d / s.e, 0.5 / s.l) * f2 + 1.6e-6;
        double pr1 = 1.0e20;
        if (s.nq > 1) {
            ddown = Norm2(Y(s.l));
            pr1 = std::pow(ddown / s.edn, 0.5 / s.nq) * f1 + 1.7e-6;
        }
        // The pr values are inverse step ratios, so the smallest wins: pr1 = 0.9, pr2 = 0.8 and
        // pr3 = 0.7 raise the order and propose 1 / 0.7 = 1.43.
        if (pr2 <= pr3) {
            if (pr2 > pr1) {
                newq = s.nq - 1;
                s.rh = 1.0 / pr1;
            } else {
                newq = s.nq;
                s.rh = 1.0 / pr2;
            }
        } else if (pr3 < pr1) {
            newq = s.l;
            s.rh = 1.0 / pr3;
        } else {
            newq = s.nq - 1;
            s.rh = 1.0 / pr1;
        }
        s.rh = std::min(s.rh, s.rmax);
        Hchose(s.rh, h);
        // A change means a rescaled history and often a new matrix, so growth below a tenth is
        // passed over. A decrease is taken only when the matrix was evaluated more than 20 steps
        // ago. Without a change the next proposal waits 10 steps.
        const bool change = s.rh >= 1.1 || (s.rh <= 1.0 && s.jsinup > 20);
        if (!change) {
            s.idoub = 10;
            s.nq = s.nqused;
            s.l = s.nq + 1;
            goto L440;
        }
        if (newq != s.nq) {
            if (newq > s.nq) {
                for (int i = 0; i < n; ++i) Y(ll)[i] = Y(s.l)[i] - Yhold(s.l)[i];
            }
            s.nq = newq;
            s.l = s.nq + 1;
            Coset();
            // el[0] differs between orders: going from 1 to 2 takes it from 1 to 0.667, so an rc
            // of 1 becomes 0.667 even before the step ratio is counted in.
            s.rc = s.rc * el[0] / s.oldlo;
            s.oldlo = el[0];
            Errors();
        }
        s.rh = std::max(s.rh, s.hmin / std::abs(h));
        s.rh = std::min({s.rh, s.hmax / std::abs(h), s.rmax});
        s.rh = RatioTheTimeMakes(t, h, s.rh);
        Rscale(s.rh);
        s.rmax = 10.0;
        s.jchang = 1;
        h *= s.rh;
        s.rc *= s.rh;
        if (s.jsnold > 40) s.rc = 0.0;
        s.idoub = s.l + 1;
    }

L440:
    // From here on Yhold describes the new point, already rescaled if h changed; hold = h below
    // must agree with that spacing.
    for (int j = 1; j <= s.l; ++j) std::copy(Y(j), Y(j) + n, Yhold(j));
    ++IW(LSTEPS);
    IW(LORDER) = s.nqused;
    ++s.jsinup;
    ++s.jsnold;
    s.jstart = s.nqused;
    // h may already be the next step, so the time advances by the step that was used.
    t = s.told + s.hused;
    work[1] = s.hused;
    s.hold = h;
    s.kfail = 0;
    s.newpar = 0;
    s.cfail = 0;
    return 0;

L330:
    // The error test failed: back to the last point, and a smaller step
    // (perhaps one order lower).
    --s.kfail;
    ++IW(LFAILS);
    t = s.told;
    s.hold = h;
    for (int j = 1; j <= s.l; ++j) std::copy(Yhold(j), Yhold(j) + n, Y(j));
    s.rmax = 2.0;
    // Already at the least step, with a hair for rounding: the driver decides whether a smaller
    // one is tried.
    if (std::abs(h) <= s.hmin * 1.00001) {
        s.kflag = -1;
        s.hold = h;
        return s.kflag;
    }
    // kfail counts down through consecutive failures of the error test; a first stage that passes
    // sets it back to 0. The first two failures trust the error estimate, later ones do not.
    if (s.kfail > -3) {
        // Measured against a fifth of the bound and divided by the number of failures: pr = 2
        // gives the ratio 0.5 after the first failure and 0.25 after the second. A lower order is
        // taken if it allows a larger step.
        double pr = std::pow(d / (0.2 * s.e), 0.5 / s.l) * 1.5 + 1.6e-6;
        newq = s.nq;
        if (s.nq > 1) {
            const double prlow = std::pow(ddown / (0.2 * s.elow), 0.5 / s.nq) * 1.5 + 1.7e-6;
            if (prlow < pr) {
                pr = prlow;
                newq = s.nq - 1;
            }
        }
        s.rh = 1.0 / (pr * static_cast<double>(-s.kfail));
        Hchose(s.rh, h);
        if (newq != s.nq) {
            s.nq = newq;
            s.l = s.nq + 1;
            Coset();
            s.rc = s.rc * el[0] / s.oldlo;
            s.oldlo = el[0];
            Errors();
        }
        goto L40;
    }
    if (s.kfail == -7) {
        s.kflag = -2;
        s.hold = h;
        return s.kflag;
    }
    // Failures three to six: order 1 and a tenth of the step.
    s.jchang = 1;
    s.rh = std::max(s.hmin / std::abs(h), 0.1);
    Hchose(s.rh, h);
    s.rh = RatioTheTimeMakes(t, h, s.rh);
    h *= s.rh;
    // Order 1 uses two columns, and its first difference scales simply with the step. The held
    // copy must follow, since the new h is its spacing from now on.
    for (int i = 0; i < n; ++i) {
        Y(2)[i] = Yhold(2)[i] * s.rh;
        Yhold(2)[i] = Y(2)[i];
    }
    s.iweval = s.miter;
    s.cfail = 1;
    s.idoub = 10;
    if (s.nq != 1) {
        s.nq = 1;
        s.l = 2;
        Coset();
        s.rc = s.rc * el[0] / s.oldlo;
        s.oldlo = el[0];
        Errors();
    }
    goto L60;

L450: {
    // Corrector failure (or a step judged too large): back to the last point.
    ++IW(LFAILS);
    bool finish = false;
    t = s.told;
    s.rmax = 2.0;
    for (int j = 1; j <= s.l; ++j) std::copy(Yhold(j), Yhold(j) + n, Y(j));
    if (std::abs(h) <= s.hmin * 1.00001) {
        // The driver cuts the step for both flags, but writes a message for -3, a failure after
        // steps have been accepted.
        s.kflag = IW(LSTEPS) == 0 ? -1 : -3;
        s.hold = h;
        finish = true;
    }
    s.rh = red;
    // ijus = 1 marks a ratio that has already been through Hchose, or a plain halving that is to
    // stay as it is.
    if (ijus == 0) Hchose(s.rh, h);
    if (!finish) goto L40;
    return s.kflag;
}

LIllegal:
    t = s.told;
    for (int j = 1; j <= s.l; ++j) std::copy(Yhold(j), Yhold(j) + n, Y(j));
    // The step length is left as it was: the driver halves h, and the restart finds the old
    // spacing in hold.
    s.hold = h;
    s.kflag = kIllegalCall;
    return s.kflag;
}

}  // namespace

namespace mebdfi {

// The published rule of this family: an increase is always allowed; a
// decrease that follows an increase and would still leave the step above
// the one before that increase goes back to that step, since the increase
// has proved too bold. (Capping an increase that follows a decrease instead
// can hold the step for ever: an increase below 1.1 is not taken, so the
// history that holds the cap never moves.)
void ChooseStepRatio(double& rh, double h, double (&history)[2][14])
{
    double(&ratios)[14] = history[0];
    double(&sizes)[14] = history[1];
    // Entry 0 is the present step and entry 1 the one before it. Entries move on only when h has
    // changed, and the ratio then stored is the one the step really made, not the one once
    // proposed.
    if (h != sizes[0]) {
        for (int i = 11; i >= 1; --i) {
            ratios[i] = ratios[i - 1];
            sizes[i] = sizes[i - 1];
        }
        ratios[1] = sizes[0] != 0.0 ? h / sizes[0] : 1.0;
        sizes[0] = h;
    }
    // If the step grew from 0.10 to 0.15, rh = 0.8 would give 0.12, still above 0.10: the ratio
    // becomes 0.10 / 0.15 = 0.67.
    if (rh <= 1.0 && ratios[1] > 1.0 && std::abs(rh * h) > std::abs(sizes[1]) && h != 0.0)
        rh = std::abs(sizes[1] / h);
    ratios[0] = rh;
}

}  // namespace mebdfi

std::string FormatE16_8(double value)
{
    char buffer[64];
    std::string text;
    if (std::isnan(value) || std::isinf(value)) {
        text = std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
    } else if (value == 0.0) {
        text = "0.00000000E+00";
    } else {
        // Eight significant digits behind "0.", the exponent one higher than
        // in d.ddddddd form; printf rounds and carries.
        platform::FormatC(buffer, sizeof buffer, "%.7E", std::abs(value));
        std::string scientific = buffer;
        const std::size_t e = scientific.find('E');
        // 12345.678 prints as 1.2345678E+04; the digits 12345678 and the exponent raised to 5 give
        // 0.12345678E+05.
        std::string digits = scientific.substr(0, 1) + scientific.substr(2, e - 2);
        const int exponent = std::atoi(scientific.c_str() + e + 1) + 1;
        char tail[16];
        // A three-digit exponent drops the letter E to keep the width: 1e-200 becomes
        // 0.10000000-199.
        if (std::abs(exponent) <= 99)
            std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        else
            std::snprintf(tail, sizeof tail, "%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
        text = std::string(value < 0 ? "-" : "") + "0." + digits + tail;
    }
    if (text.size() < 16) text.insert(0, 16 - text.size(), ' ');
    return text;
}

// IDID on entry selects the mode: 1 starts a problem and returns after one accepted step, 0 goes
// on until TOUT is reached or passed and interpolates back, 2 shortens the last step to end at
// TOUT, 3 takes a single step, and -1 continues like 0 with a new step size from HO. On a normal
// return T0 and Y0 hold the point reached and HO the next step; a negative IDID reports a failure.
// WORK, IWORK and the state must come back unchanged for a continued call.
void MEBDFI(int* np, double* t0, double* ho, double* y0, double* yprime, double* toutp, double* tendp, int* mfp,
            int* idid, int* loutp, int* lwork, double* work, int* liwork, int* iwork, int* mbnd, int* maxderp,
            int* itolp, double* rtol, double* atol, double* rpar, int* ipar, MebdfiJacobian pderv,
            MebdfiResidual resid, int* ierr, MebdfiState& state)
{
    const int n = *np;
    const int lout = *loutp;
    const double tout = *toutp;
    auto write = [](int unit, const std::string& line) { FortranUnits::WriteLine(unit, line); };
    auto twoEmpty = [&](int unit) {
        write(unit, "");
        write(unit, "");
    };

    // Set-up of a first call: the sizes of the work arrays.
    if (*idid == 1) {
        if (n <= 0) {
            twoEmpty(lout);
            write(lout, " ***** ERROR ***** INTEGRATION HALTED IN DRIVER");
            write(lout, "");
            write(lout, "   >>> ILLEGAL VALUE FOR NUMBER OF EQUATIONS <<< ");
            write(lout, "                     WITH N = " + I6(n));
            *idid = -4;
            return;
        }
        // A full matrix has n rows; a banded one keeps the row count the caller gave.
        if (*mfp < 23) mbnd[3] = n;
        // The unit round-off is 2^-53, about 1.1e-16, and its cube root about 4.8e-6.
        state.uround = std::numeric_limits<double>::epsilon() / 2.0;
        state.epsjac = DifferenceIncrement(state.uround);
        // Both lengths are checked before returning, so one call reports both shortages. Until
        // they hold, nothing is written to WORK beyond its first place.
        const long long needed = RealWorkLength(n, mbnd[3]);
        if (*lwork >= 1) work[0] = state.uround;
        if (*lwork < needed) {
            twoEmpty(lout);
            write(lout, " ***** ERROR ***** INTEGRATION HALTED IN DRIVER");
            write(lout, "");
            write(lout, "   >>> REAL WORKSPACE IS INSUFFICIENT <<< ");
            write(lout, "       WORKSPACE MUST BE AT LEAST " + I8(needed) + " ELEMENTS LONG");
            *idid = -11;
        }
        if (*liwork < IntegerWorkLength(n)) {
            twoEmpty(lout);
            write(lout, " ***** ERROR ***** INTEGRATION HALTED IN DRIVER");
            write(lout, "");
            write(lout, "   >>> INTEGER WORKSPACE IS INSUFFICIENT <<< ");
            write(lout, "       WORKSPACE MUST BE AT LEAST " + I6(IntegerWorkLength(n)) + " ELEMENTS LONG");
            *idid = -12;
        }
        if (*idid < 0) return;
    }

    MebdfiState& s = state;
    Solver solver(n, work, iwork, mbnd, *mfp, *itolp, *maxderp, rtol, atol, rpar, ipar, pderv, resid, ierr, lout,
                  state);
    solver.tend = *tendp;
    const int mode = *idid;
    const double uround = s.uround;

    auto interpolate = [&](double x) {
        const double* y1 = solver.Y(1);
        for (int i = 0; i < n; ++i) y0[i] = y1[i];
        // Evaluates the polynomial of the backward differences, with one more difference than the
        // order. For half a step back, x = t - h / 2, the factors are -0.5 for the first
        // difference and -0.5 * 0.5 / 2 = -0.125 for the second.
        const int last = std::max(s.jstart, 0) + 2;
        const double sratio = (x - s.t) / s.h;
        double factor = 1.0;
        for (int j = 2; j <= last && j <= 12; ++j) {
            factor *= (sratio + (j - 2)) / (j - 1);
            const double* yj = solver.Y(j);
            for (int i = 0; i < n; ++i) y0[i] += factor * yj[i];
        }
    };
    auto derivativeOut = [&]() {
        // Before the first accepted step there is no final derivative to hand out, and the
        // caller's stays.
        if (solver.IW(LSTEPS) > 0) std::copy(solver.Ynhold(2), solver.Ynhold(2) + n, yprime);
    };
    auto setHmax = [&]() {
        // Ten times the distance to the end, measured from where the integration is now; the
        // caller's own bound applies on top.
        s.hmax = std::abs(*tendp - s.t) * 10.0;
        solver.CapHmax();
    };
    // Returns at TOUT (interpolated) with the flag as the result.
    auto returnAtTout = [&](int result) {
        interpolate(tout);
        *t0 = tout;
        *ho = s.h;
        *idid = result;
        derivativeOut();
    };

    if (mode == 0 || mode == 3) {
        *t0 = s.t;
        if (mode == 0) setHmax();
        // The last step may have ended beyond TOUT, so a new TOUT can already be covered and need
        // interpolation only. The factor h makes the test hold for both directions.
        if ((s.t - tout) * s.h >= 0.0) {
            returnAtTout(s.kflag);
            return;
        }
    } else if (mode == 2) {
        *t0 = s.t;
        setHmax();
        // The next step would pass TOUT, so it is cut to end there, a few rounding units short so
        // as not to overshoot. jstart = -1 makes Step rescale the history to the new length.
        if (((s.t + s.h) - tout) * s.h > 0.0) {
            if ((s.t - tout) * s.h >= 0.0 || std::abs(s.t - tout) <= 100.0 * uround * s.hmax) {
                returnAtTout(s.kflag);
                return;
            }
            s.h = (tout - s.t) * (1.0 - 4.0 * uround);
            s.jstart = -1;
        }
    } else if (mode == -1) {
        if (std::abs(*ho) < 0.01 * std::sqrt(uround)) {
            write(6, "STEPSIZE IS TOO SMALL");
            *idid = -7;
            return;
        }
        s.h = *ho;
        *t0 = s.t;
        if ((s.t - tout) * s.h >= 0.0) {
            twoEmpty(lout);
            write(lout, " IDID = -1 ON INPUT WITH (T-TOUT)*H .GE. 0.");
            write(lout, " T =" + FormatE16_8(s.t) + "   TOUT =" + FormatE16_8(tout) + "   H =" + FormatE16_8(s.h));
            write(lout, " INTERPOLATION WAS DONE AS ON NORMAL RETURN.");
            write(lout, " DESIRED PARAMETER CHANGES WERE NOT MADE.");
            returnAtTout(-5);
            return;
        }
        s.jstart = -1;
    } else {
        // A first call: check everything, report every fault.
        auto illegal = [&](const std::string& text) {
            // Does not end the call, so that further faults are reported too; the test of IDID
            // after the checks does.
            twoEmpty(lout);
            write(lout, text);
            twoEmpty(lout);
            *idid = -4;
        };
        if (mode != 1) {
            illegal(" ILLEGAL INPUT.. IDID =" + I5(mode));
        }
        const int itol = *itolp;
        const bool rtolVector = itol == 4 || itol == 5;
        const bool atolVector = itol == 3 || itol == 5;
        const int count = std::max(n, 1);
        // A zero tolerance passes here; it is refused below where nothing positive stands beside
        // it.
        for (int i = 0; i < (rtolVector ? count : 1); ++i)
            if (rtol[i] < 0.0) illegal(" ILLEGAL INPUT.. RTOL .LE. 0.");
        for (int i = 0; i < (atolVector ? count : 1); ++i)
            if (atol[i] < 0.0) illegal(" ILLEGAL INPUT.. ATOL .LE. 0.");
        if (itol == 1 && rtol[0] == 0.0) illegal(" ILLEGAL INPUT.. RTOL .LE. 0.");
        if (itol != 1) {
            for (int i = 0; i < count; ++i) {
                const double r = rtol[rtolVector ? i : 0];
                const double a = atol[atolVector ? i : 0];
                if (std::max(r, a) <= 0.0) illegal(" ILLEGAL INPUT.. RTOL .LE. 0.");
            }
        }
        if (n < 1) illegal(" ILLEGAL INPUT.. N .LE. 0");
        if ((*t0 - tout) * *ho >= 0.0) illegal(" ILLEGAL INPUT.. (T0-TOUT)*H .GE. 0.");
        if (*mfp < 21 || *mfp > 24) {
            twoEmpty(lout);
            write(lout, " ILLEGAL INPUT.. METHOD FLAG, MF, = " + I6(*mfp));
            write(lout, "         ALLOWED VALUES ARE 21, 22, 23 OR 24");
            write(lout, "");
            *idid = -4;
        }
        if (itol < 1 || itol > 5) illegal(" ILLEGAL VALUE FOR ITOL");
        if (*maxderp < 1 || *maxderp > 7) illegal(" ILLEGAL VALUE FOR MAXDER");
        if (n >= 1) {
            // A first count of zero is taken to mean that all n variables are of index 1; the
            // three counts must add up to n.
            if (iwork[0] == 0) iwork[0] = n;
            if (iwork[0] + iwork[1] + iwork[2] != n) illegal("BAD INPUT FOR NUMBER OF VARIABLES OF INDEX 1,2,3");
        }
        if (*idid != 1) return;

        double* ymax = solver.Ymax();
        for (int i = 0; i < n; ++i) {
            // The floor of 1 makes the relative tolerance of ITOL = 1 act as an absolute one for
            // components that stay below 1.
            ymax[i] = std::max(std::abs(y0[i]), 1.0);
            solver.Y(1)[i] = y0[i];
        }
        for (int k = LORDER; k <= LMAXORD; ++k) solver.IW(k) = 0;
        s.t = *t0;
        s.h = *ho;
        // The smallest step is set by the rounding of the time, not by the
        // first guess: a first step guessed far too large (a fixed fraction
        // of a long run) must be free to shrink as far as the problem needs.
        s.hmin = LeastResolvedStep(*t0);
        if (std::abs(s.h) < s.hmin) s.h = std::copysign(s.hmin, s.h);
        s.h = StepTheTimeMakes(s.t, s.h);
        s.nhcut = 0;
        s.kflag = 0;
        setHmax();
        // The first step keeps to the bound as every later one does: the
        // step changes cap the growth, but a first step beyond HMAX that
        // never needed changing (a fast wave sampled at whole periods looks
        // smooth) would keep its length for ever.
        if (std::abs(s.h) > s.hmax) s.h = std::copysign(s.hmax, s.h);
        // Sends Step to its first-step branch, which sets up the rest of the integrator's state.
        s.jstart = 0;
        s.hused = 0.0;
    }

    const double* yprime0 = yprime;
    for (;;) {
        if (s.t + s.h == s.t) write(lout, " WARNING..  T + H = T ON NEXT STEP.");
        const int flag = solver.Step(yprime0);
        bool finish = false;
        bool reduce = false;
        if (flag == kIllegalCall) {
            write(6, "IERR IS NON-ZERO BECAUSE OF AN ILLEGAL FUNCTION   CALL");
            // Step has restored the last point and left the old length in hold, so a restart
            // rescales the history by 0.5. IERR is cleared before going on, since Residual reads
            // it after each call.
            s.h *= 0.5;
            s.kflag = 0;
            if (std::abs(s.h) < 0.01 * std::sqrt(uround)) {
                write(6, "STEPSIZE IS TOO SMALL");
                std::copy(solver.Y(1), solver.Y(1) + n, y0);
                *t0 = s.t;
                *ho = s.h;
                *idid = -7;
                return;
            }
            if ((s.t - tout) * s.h < 0.0) {
                *ierr = 0;
                s.jstart = -1;
                continue;
            }
            write(lout, ListDirected({s.t, tout, s.h}));
            returnAtTout(-5);
            return;
        } else if (flag == -1) {
            reduce = true;
        } else if (flag == -2) {
            twoEmpty(lout);
            write(lout, " KFLAG = -2 FROM INTEGRATOR AT T = " + FormatE16_8(s.t) + "  H =" + FormatE16_8(s.h));
            write(lout, "  THE REQUESTED ERROR IS SMALLER THAN CAN BE HANDLED");
            twoEmpty(lout);
            finish = true;
        } else if (flag == -3) {
            twoEmpty(lout);
            write(lout, " KFLAG = -3 FROM INTEGRATOR AT T = " + FormatE16_8(s.t));
            write(lout, "  CORRECTOR CONVERGENCE COULD NOT BE ACHIEVED");
            write(lout, "");
            reduce = true;
        }
        if (reduce) {
            // Below the least step the time resolves there is nothing left
            // to try.
            const double least = LeastResolvedStep(s.t);
            const double shorter = std::max(0.1 * std::abs(s.h), least);
            if (!(std::abs(StepTheTimeMakes(s.t, shorter)) < std::abs(s.h))) {
                // It failed at the least step the time resolves: the step is
                // too small to go on with.
                std::copy(solver.Y(1), solver.Y(1) + n, y0);
                *t0 = s.t;
                *ho = s.h;
                *idid = -7;
                derivativeOut();
                return;
            }
            if (s.nhcut == 10) {
                twoEmpty(lout);
                write(lout, " PROBLEM APPEARS UNSOLVABLE WITH GIVEN INPUT");
                write(lout, "         HMIN REDUCED BY A FACTOR OF 1.0E10");
                twoEmpty(lout);
                finish = true;
            } else {
                ++s.nhcut;
                // hmin goes down with the step, or Step would take the next failure for one at the
                // least step and return at once.
                s.hmin = std::max(0.1 * s.hmin, least);
                s.h = std::copysign(shorter, s.h);
                if (solver.IW(LSTEPS) == 0) {
                    // The first step was too large: start its bookkeeping again.
                    s.cfail = 1;
                    s.newpar = 0;
                    s.mq1tmp = s.mq2tmp = s.meqc1 = s.meqc2 = 0;
                    s.tcrat1 = s.tcrat2 = 0.0;
                    s.crate1 = s.crate2 = 1.0;
                }
                s.jstart = -1;
                continue;
            }
        }
        if (!finish) {
            // A successful step.
            if (solver.IW(LMAXSTEPS) < solver.IW(LSTEPS)) {
                twoEmpty(lout);
                write(lout, " NUMBER OF STEPS EXCEEDS MAXIMUM");
                twoEmpty(lout);
                std::copy(solver.Y(1), solver.Y(1) + n, y0);
                *t0 = s.t;
                *ho = s.h;
                *idid = -6;
                derivativeOut();
                return;
            }
            if (*itolp == 1) {
                // The maxima can only grow, so under ITOL = 1 the tolerance of a decaying
                // component does not shrink with it.
                double* ymax = solver.Ymax();
                for (int i = 0; i < n; ++i) ymax[i] = std::max(ymax[i], std::abs(solver.Y(1)[i]));
            }
            // Called before any interpolation, so the callee sees the integrator's own points, the
            // one beyond TOUT included.
            if (mode == 0 && s.intervalStep) s.intervalStep(s.t, solver.Y(1));
            if (mode != 1 && mode != 3) {
                // Close enough to TOUT to count as there: the solution is taken as it is, without
                // interpolation.
                if (std::abs(s.t - tout) <= std::abs(15.0 * uround * tout)) {
                    std::copy(solver.Y(1), solver.Y(1) + n, y0);
                    *t0 = tout;
                    *ho = s.h;
                    *idid = s.kflag;
                    derivativeOut();
                    return;
                }
                if (mode == 2) {
                    if (((s.t + s.h) - tout) * s.h > 0.0) {
                        if ((s.t - tout) * s.h >= 0.0 || std::abs(s.t - tout) <= 100.0 * uround * s.hmax) {
                            returnAtTout(s.kflag);
                            return;
                        }
                        s.h = (tout - s.t) * (1.0 - 4.0 * uround);
                        s.jstart = -1;
                    }
                    // IDID keeps the value 2 here, so the next call can go on towards the same
                    // TOUT.
                    if (s.landStepByStep) {
                        std::copy(solver.Y(1), solver.Y(1) + n, y0);
                        *t0 = s.t;
                        *ho = s.h;
                        derivativeOut();
                        return;
                    }
                } else if ((s.t - tout) * s.h >= 0.0) {
                    returnAtTout(s.kflag);
                    return;
                }
                continue;
            }
        }
        // Finish.
        if (std::abs(s.t - tout) > 1000.0 * uround) {
            // Reached after one step in modes 1 and 3, and on giving up. Away from TOUT the point
            // itself is returned and IDID keeps its entry value, unless a failure flag replaces it
            // below.
            std::copy(solver.Y(1), solver.Y(1) + n, y0);
            *t0 = s.t;
        } else {
            interpolate(tout);
            *t0 = tout;
            *idid = s.kflag;
        }
        *ho = s.h;
        if (s.kflag != 0) *idid = s.kflag;
        derivativeOut();
        return;
    }
}

}  // namespace solvers
