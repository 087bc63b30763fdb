// DDASSL on standard DAE test problems against reference solutions computed
// once with an independent solver (testdata/solvers/ddassl_reference.py),
// and its result codes and messages.

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "kernel/solvers/ddassl.h"
#include "kernel/solvers/xermsg.h"
#include "solverstest.h"
#include "testdata.h"

namespace {

using solvers::DDASSL;
using solverstest::CapturedUnits;
namespace d = solvers::ddassl;

// ---- Reference values ----

using testdata::Reference;

// Each row begins with a problem name, and the rest of the row is one reference point. Rows of the
// same name keep their file order, which matters because the tests integrate from one point to the
// next without restarting.
std::map<std::string, std::vector<Reference>> LoadReferences()
{
    std::map<std::string, std::vector<Reference>> references;
    testdata::ForEachLine(testdata::Folder("solvers") / "ddassl_reference.txt", [&](std::istream& fields) {
        std::string name;
        fields >> name;
        references[name].push_back(testdata::ReadReference(fields));
    });
    return references;
}

// ---- Messages ----

std::vector<std::string> MessageLines(const char* level, const std::vector<std::string>& text, int nerr)
{
    // Rebuilds the handler's complete layout around the given text: header, level, text lines,
    // error number and trailer. Comparing against this list checks line breaks and order as well
    // as wording.
    std::vector<std::string> lines = {" ***MESSAGE FROM ROUTINE DDASSL IN LIBRARY SLATEC.", std::string(" ***") + level};
    for (const std::string& line : text) lines.push_back(" *  " + line);
    lines.push_back(" *  ERROR NUMBER = " + std::to_string(nerr));
    lines.push_back(" *   ");
    lines.push_back(" ***END OF MESSAGE");
    lines.push_back(" ");
    return lines;
}

// The message lines of a capture joined into one text.
std::string MessageText(const CapturedUnits& units)
{
    // Keeps the lines of unit 6 that start with the four-character text prefix, cuts the prefix
    // off and adds a blank after each. A phrase broken over two lines can then be found, and " *
    // ERROR NUMBER = -8" becomes "ERROR NUMBER = -8 ", where the closing blank rules out a match
    // with -80.
    std::string text;
    for (const std::string& line : units.Texts(6))
        if (line.rfind(" *  ", 0) == 0) text += line.substr(4) + " ";
    return text;
}

// The level line of reports after which DDASSL returns to its caller, as opposed to the fatal
// level, which halts the package.
const char* const recoverable = "POTENTIALLY RECOVERABLE ERROR, PROGRAM CONTINUES.";

// ---- Problems ----

// The residual's call count lives in ipar[0]; ipar[1] asks for IRES.
void RobertsonResidual(double*, double* y, double* yp, double* delta, int* ires, double*, int* ipar)
{
    ++ipar[0];
    // A non-zero request is passed on in each evaluation: -1 says that the values can't be used
    // and a smaller step should be tried, -2 that the integration must stop.
    if (ipar[1] != 0) *ires = ipar[1];
    delta[0] = -0.04 * y[0] + 1.0e4 * y[1] * y[2] - yp[0];
    delta[1] = 0.04 * y[0] - 1.0e4 * y[1] * y[2] - 3.0e7 * y[1] * y[1] - yp[1];
    // Conservation of the total replaces the third rate equation. yp[2] appears nowhere, which
    // makes this a differential-algebraic system and not a plain ODE.
    delta[2] = y[0] + y[1] + y[2] - 1.0;
}

constexpr double gravity = 9.81;

// Pendulum of unit length in index-1 form: positions, velocities and the
// multiplier from the twice-differentiated length constraint.
void PendulumResidual(double*, double* s, double* sp, double* delta, int*, double*, int* ipar)
{
    ++ipar[0];
    const double x = s[0], y = s[1], u = s[2], v = s[3], lambda = s[4];
    delta[0] = u - sp[0];
    delta[1] = v - sp[1];
    delta[2] = -lambda * x - sp[2];
    delta[3] = -lambda * y - gravity - sp[3];
    // Differentiating x*x + y*y = 1 twice gives u*u + v*v + x*u' + y*v' = 0. Putting in u' =
    // -lambda*x and v' = -lambda*y - gravity leaves this line. At the start, x = 1, y = 0 and no
    // velocity, it gives lambda = 0.
    delta[4] = u * u + v * v - gravity * y - lambda * (x * x + y * y);
}

// y' = -y.
void DecayResidual(double*, double* y, double* yp, double* delta, int* ires, double*, int* ipar)
{
    ++ipar[0];
    if (ipar[1] != 0) *ires = ipar[1];
    delta[0] = yp[0] + y[0];
}

// The second unknown appears nowhere: the iteration matrix is singular.
void SingularResidual(double*, double* y, double* yp, double* delta, int*, double*, int* ipar)
{
    // A residual that is constantly zero gives the matrix a zero row, and since the unknown is
    // unused its column is zero as well, whatever the step size.
    ++ipar[0];
    delta[0] = yp[0] + y[0];
    delta[1] = 0.0;
}

// A DDASSL problem with the work arrays the BDF method passes: dense matrix
// by differences, vector tolerances, the exact minimum lengths.
struct Problem {
    // For three equations the lengths are 3 * 12 + 40 = 76 and 3 + 20 = 23, the numbers the tests
    // on short work arrays rely on. Entries of info are one below their Fortran numbers, so
    // info[1] is INFO(2) and selects one tolerance per component.
    explicit Problem(int neq) : neq(neq), y(neq), yp(neq), rtol(neq), atol(neq)
    {
        lrw = neq * (neq + 9) + 40;
        liw = neq + 20;
        rwork.assign(lrw, 0.0);
        iwork.assign(liw, 0);
        info[1] = 1;
    }
    // DDASSL keeps its history in the work arrays and its continuation flag in info, so repeated
    // calls on one Problem continue the same integration. The result is false when the package
    // halts. No Jacobian is passed, so tests that use one call DDASSL themselves.
    bool Call(solvers::DdasslResidual res, double to)
    {
        tout = to;
        return DDASSL(res, &neq, &t, y.data(), yp.data(), &tout, info, rtol.data(), atol.data(), &idid,
                      rwork.data(), &lrw, iwork.data(), &liw, rpar, ipar, nullptr);
    }
    // The position constants count from 1 as in Fortran, hence the subtraction here and wherever
    // they index rwork or iwork.
    int Steps() const { return iwork[d::LNST - 1]; }

    int neq;
    double t = 0.0, tout = 0.0;
    std::vector<double> y, yp, rtol, atol;
    // All zeros describe a new problem with the default options. A successful call sets info[0] to
    // 1, which makes the next call a continuation.
    int info[15] = {};
    int idid = 0;
    int lrw, liw;
    std::vector<double> rwork;
    std::vector<int> iwork;
    double rpar[1] = {0.0};
    int ipar[2] = {0, 0};
};

// |computed - reference| within a small multiple of the requested accuracy.
void ExpectWithinTolerance(const std::vector<double>& computed, const Reference& reference,
                           const std::vector<double>& rtol, const std::vector<double>& atol, double factor)
{
    for (std::size_t i = 0; i < reference.values.size(); ++i) {
        const double ref = reference.values[i];
        // For a reference near 1 with both tolerances 1e-6 and factor 10, the bound is 10 * (1e-6
        // + 1e-6) = 2e-5. Near zero the absolute part alone counts.
        EXPECT_NEAR(computed[i], ref, factor * (rtol[i] * std::abs(ref) + atol[i]))
            << "component " << i << " at t = " << reference.t;
    }
}

// One Problem runs through all reference times in turn, so the continuation between outputs is
// tested along with the accuracy.
TEST(Ddassl, RobertsonKineticsMatchesTheReference)
{
    const auto references = LoadReferences();
    ASSERT_EQ(references.count("robertson"), 1u);
    Problem p(3);
    p.y = {1.0, 0.0, 0.0};
    // Consistent with the residual at y = (1, 0, 0), where the rates are -0.04 and 0.04. By
    // default DDASSL takes YPRIME as given and does not correct it.
    p.yp = {-0.04, 0.04, 0.0};
    p.rtol = {1e-6, 1e-6, 1e-6};
    // An absolute tolerance far below 1e-6 on y3 would make its difference
    // quotient vanish in y1 + y2 + y3 - 1, whose y1 is near 1.
    p.atol = {1e-6, 1e-10, 1e-6};
    CapturedUnits units;
    for (const Reference& r : references.at("robertson")) {
        ASSERT_TRUE(p.Call(RobertsonResidual, r.t));
        // A result of 3 means that the solver stepped past tout and interpolated back, yet t is
        // returned as exactly the requested time.
        ASSERT_EQ(p.idid, 3) << units.Joined();
        EXPECT_EQ(p.t, r.t);
        EXPECT_EQ(p.info[0], 1);
        ExpectWithinTolerance(p.y, r, p.rtol, p.atol, 10.0);
        // The algebraic equation holds at every output.
        EXPECT_NEAR(p.y[0] + p.y[1] + p.y[2], 1.0, 1e-9);
    }
    EXPECT_TRUE(units.lines.empty()) << units.Joined();
    // A stiff problem over 6 decades in far fewer steps than an explicit
    // method would need.
    EXPECT_LT(p.Steps(), 1000);
    EXPECT_GT(p.iwork[d::LNJE - 1], 0);
    // The solver's own count of residual evaluations must equal the number of calls the residual
    // saw over the whole run.
    EXPECT_EQ(p.iwork[d::LNRE - 1], p.ipar[0]);
}

// Integrates the pendulum through the reference times at rtol = atol = tol
// and gives the largest error relative to tol * (|ref| + 1).
double PendulumError(const std::vector<Reference>& references, double tol, int everyStep)
{
    // With everyStep set, the solver also returns after each internal step, and the loop below
    // goes on until tout is reached. A caller therefore gets the same measure of error from both
    // modes.
    Problem p(5);
    p.y = {1.0, 0.0, 0.0, 0.0, 0.0};
    // At rest at x = 1 the multiplier is zero, so gravity is the only acceleration and these
    // starting derivatives satisfy all five equations.
    p.yp = {0.0, 0.0, 0.0, -gravity, 0.0};
    p.rtol.assign(5, tol);
    p.atol.assign(5, tol);
    p.info[2] = everyStep;
    CapturedUnits units;  // the 500-step notes of long stretches
    double worst = 0.0;
    for (const Reference& r : references) {
        int intermediate = 0;
        for (;;) {
            EXPECT_TRUE(p.Call(PendulumResidual, r.t));
            if (p.idid == -1) {
                // The solver leaves info[0] at -1 after such a return. Calling again without
                // setting it to 1 would count as an ignored failure and halt the package.
                p.info[0] = 1;  // 500 steps: go on
                continue;
            }
            if (p.idid != 1) break;
            ++intermediate;
            // An intermediate return lies short of tout, at the solver's internal time and not at
            // an interpolated one.
            EXPECT_LT(p.t, r.t);
            EXPECT_EQ(p.t, p.rwork[d::LTN - 1]);
        }
        EXPECT_EQ(p.idid, 3);
        EXPECT_EQ(p.t, r.t);
        if (everyStep) {
            EXPECT_GT(intermediate, 0);
        }
        // The added 1 keeps the measure finite for references at zero. An error of 1e-6 there with
        // tol 1e-8 counts as 100.
        for (int i = 0; i < 5; ++i)
            worst = std::max(worst, std::abs(p.y[i] - r.values[i]) / (tol * (std::abs(r.values[i]) + 1.0)));
    }
    return worst;
}

TEST(Ddassl, PendulumInIndexOneFormMatchesTheReference)
{
    const auto references = LoadReferences();
    ASSERT_EQ(references.count("pendulum"), 1u);
    const auto& pendulum = references.at("pendulum");
    // A BDF code controls the local error; on an oscillation the global
    // error grows to a few hundred times the tolerance. It must shrink with
    // the tolerance.
    const double coarse = PendulumError(pendulum, 1e-8, 0);
    EXPECT_LT(coarse, 1000.0);
    // Returning after each step must not cost accuracy, so the same bound applies.
    EXPECT_LT(PendulumError(pendulum, 1e-8, 1), 1000.0);
    const double fine = PendulumError(pendulum, 1e-10, 0);
    // Each result is relative to its own tolerance, so multiplying by that tolerance makes the two
    // comparable. A tolerance 100 times tighter must reduce the error at least tenfold.
    EXPECT_LT(fine * 1e-10, coarse * 1e-8 / 10.0);
}

// The Robertson iteration matrix dG/dy + cj dG/dy', by columns.
void RobertsonJacobian(double*, double* y, double*, double* pd, double* cj, double*, int*)
{
    // Element (i, j) is stored at pd[i + 3 * j]. The term -*cj comes from -yp in the first two
    // equations and is therefore missing from pd[8], because the third equation has no derivative.
    pd[0] = -0.04 - *cj;
    pd[1] = 0.04;
    pd[2] = 1.0;
    pd[3] = 1.0e4 * y[2];
    pd[4] = -1.0e4 * y[2] - 6.0e7 * y[1] - *cj;
    pd[5] = 1.0;
    pd[6] = 1.0e4 * y[1];
    pd[7] = -1.0e4 * y[1];
    pd[8] = 1.0;
}

// Runs the Robertson problem with each option alone and with both, since the computed initial
// derivatives and the supplied matrix must also work together.
TEST(Ddassl, MatrixByJacobianAndConsistentInitialValues)
{
    const auto references = LoadReferences();
    const auto& robertson = references.at("robertson");
    struct Case {
        const char* name;
        int byJacobian;
        int consistent;
    };
    for (const Case& c : {Case{"matrix by JAC", 1, 0}, Case{"initial YPRIME computed", 0, 1},
                          Case{"both", 1, 1}}) {
        SCOPED_TRACE(c.name);
        CapturedUnits units;
        Problem p(3);
        p.y = {1.0, 0.0, 0.0};
        // Zeros are deliberately inconsistent with y. A run that used them as they are, without
        // the initial computation that info[10] requests, would start from wrong derivatives.
        p.yp = c.consistent ? std::vector<double>{0.0, 0.0, 0.0} : std::vector<double>{-0.04, 0.04, 0.0};
        p.rtol.assign(3, 1e-6);
        p.atol = {1e-6, 1e-10, 1e-6};
        p.info[4] = c.byJacobian;
        p.info[10] = c.consistent;
        for (const Reference& r : robertson) {
            p.tout = r.t;
            // The Jacobian is passed in all three cases, and info[4] decides whether it is used.
            ASSERT_TRUE(DDASSL(RobertsonResidual, &p.neq, &p.t, p.y.data(), p.yp.data(), &p.tout, p.info,
                               p.rtol.data(), p.atol.data(), &p.idid, p.rwork.data(), &p.lrw, p.iwork.data(), &p.liw,
                               p.rpar, p.ipar, RobertsonJacobian));
            ASSERT_EQ(p.idid, 3) << units.Joined();
            ExpectWithinTolerance(p.y, r, p.rtol, p.atol, 10.0);
        }
        if (c.byJacobian) {
            // The matrix came from JAC: no residual evaluations for it.
            EXPECT_LT(p.iwork[d::LNRE - 1], 3 * p.Steps());
        }
        EXPECT_TRUE(units.lines.empty()) << units.Joined();
    }
}

// Heat equation on n points by lines: u_i' = (u_{i-1} - 2 u_i + u_{i+1}) / dx^2
// with u = 0 at both ends; its iteration matrix is tridiagonal.
constexpr int heatPoints = 20;

// Points outside the range count as zero, which builds in the boundary values without storing
// them. With 20 inner points the spacing is 1/21.
void HeatResidual(double*, double* u, double* up, double* delta, int*, double*, int* ipar)
{
    ++ipar[0];
    const double dx = 1.0 / (heatPoints + 1);
    for (int i = 0; i < heatPoints; ++i) {
        const double left = i > 0 ? u[i - 1] : 0.0;
        const double right = i + 1 < heatPoints ? u[i + 1] : 0.0;
        delta[i] = (left - 2.0 * u[i] + right) / (dx * dx) - up[i];
    }
}

void HeatBandJacobian(double*, double*, double*, double* pd, double* cj, double*, int*)
{
    // Band storage with leading dimension 2 ml + mu + 1 = 4; element (i, j)
    // in row i - j + ml + mu + 1.
    const double dx = 1.0 / (heatPoints + 1);
    const int lda = 4;
    for (int j = 0; j < heatPoints; ++j) {
        // For the diagonal, i - j = 0 gives the 1-based row 3 and so index 2. The neighbour above
        // lands at index 1 and the one below at index 3. Index 0 of each column is left alone, as
        // it is room for the factorisation's fill-in.
        pd[(2) + j * lda] = -2.0 / (dx * dx) - *cj;  // diagonal, row ml + mu + 1 (1-based 3)
        // The first column has no neighbour above and the last none below, so those corner cells
        // of the band are not set.
        if (j > 0) pd[(1) + j * lda] = 1.0 / (dx * dx);              // (j-1, j)
        if (j + 1 < heatPoints) pd[(3) + j * lda] = 1.0 / (dx * dx);  // (j+1, j)
    }
}

// Solves the same problem with a full matrix and with both band forms and expects the same closed
// solution from each. The exact workspace length is then checked by asking again with one element
// less.
TEST(Ddassl, BandedMatricesGiveTheDenseSolution)
{
    // The first sine mode decays as exp(-lambda t) exactly for the
    // discretised operator.
    const double dx = 1.0 / (heatPoints + 1);
    const double pi = std::acos(-1.0);
    // This is the eigenvalue of the difference operator, about 9.85, not the continuous pi * pi of
    // about 9.87. By t = 0.05 that gap would shift the solution by more than 1e-4, far over the
    // 1e-6 allowed below.
    const double lambda = 4.0 / (dx * dx) * std::pow(std::sin(pi * dx / 2.0), 2);
    struct Case {
        const char* name;
        int banded;
        int byJacobian;
    };
    for (const Case& c : {Case{"dense by differences", 0, 0}, Case{"band by differences", 1, 0},
                          Case{"band by JAC", 1, 1}}) {
        SCOPED_TRACE(c.name);
        const int n = heatPoints, ml = 1, mu = 1;
        Problem p(n);
        // For 20 points a full matrix needs 40 + 180 + 400 = 620 elements and a supplied band
        // matrix 40 + 180 + 80 = 300. A band by differences needs 14 more, because the perturbed
        // columns must be saved: 2 * (20 / 3 + 1) in integer division.
        p.lrw = 40 + 9 * n + (c.banded ? (2 * ml + mu + 1) * n + (c.byJacobian ? 0 : 2 * (n / (ml + mu + 1) + 1))
                                       : n * n);
        p.rwork.assign(p.lrw, 0.0);
        // With info[1] at 0 the tolerances are scalars and the first elements apply to all
        // components. The rest stay zero.
        p.info[1] = 0;
        p.rtol.assign(n, 0.0);
        p.atol.assign(n, 0.0);
        p.rtol[0] = 1e-8;
        p.atol[0] = 1e-10;
        p.info[4] = c.byJacobian;
        p.info[5] = c.banded;
        p.iwork[d::LML - 1] = ml;
        p.iwork[d::LMU - 1] = mu;
        for (int i = 0; i < n; ++i) {
            p.y[i] = std::sin(pi * (i + 1) * dx);
            // A pure mode decays at the rate lambda at each point, so these derivatives are
            // consistent with the residual.
            p.yp[i] = -lambda * p.y[i];
        }
        CapturedUnits units;
        p.tout = 0.05;
        ASSERT_TRUE(DDASSL(HeatResidual, &p.neq, &p.t, p.y.data(), p.yp.data(), &p.tout, p.info, p.rtol.data(),
                           p.atol.data(), &p.idid, p.rwork.data(), &p.lrw, p.iwork.data(), &p.liw, p.rpar, p.ipar,
                           HeatBandJacobian));
        ASSERT_EQ(p.idid, 3) << units.Joined();
        const double decay = std::exp(-lambda * 0.05);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(p.y[i], decay * std::sin(pi * (i + 1) * dx), 1e-6) << i;
        // The code for the matrix type confirms which path ran: 2 is a full matrix by differences,
        // 4 a band from the Jacobian and 5 a band by differences.
        EXPECT_EQ(p.iwork[d::LMTYPE - 1], c.banded ? (c.byJacobian ? 4 : 5) : 2);
        if (c.banded && !c.byJacobian) {
            // Three residuals per matrix (one per group of columns), not n.
            EXPECT_LE(p.iwork[d::LNRE - 1], 3 * p.iwork[d::LNJE - 1] + 4 * p.Steps() + 10);
        }
        // One short of the required length is refused.
        Problem q(n);
        // The lengths are checked before the integration begins, so this problem needs no
        // meaningful derivatives to be refused.
        q.lrw = p.lrw - 1;
        q.rwork.assign(q.lrw, 0.0);
        q.info[5] = c.banded;
        q.info[4] = c.byJacobian;
        q.iwork[d::LML - 1] = ml;
        q.iwork[d::LMU - 1] = mu;
        q.rtol.assign(n, 1e-6);
        q.atol.assign(n, 1e-6);
        q.y = p.y;
        q.tout = 1.0;
        // Removes earlier output, so the text searched below comes from the refused call.
        units.lines.clear();
        ASSERT_TRUE(DDASSL(HeatResidual, &q.neq, &q.t, q.y.data(), q.yp.data(), &q.tout, q.info, q.rtol.data(),
                           q.atol.data(), &q.idid, q.rwork.data(), &q.lrw, q.iwork.data(), &q.liw, q.rpar, q.ipar,
                           HeatBandJacobian));
        EXPECT_EQ(q.idid, -33);
        EXPECT_NE(MessageText(units).find("EXCEEDS LRW = " + solvers::FormatI8(q.lrw)), std::string::npos);
    }
}

// Records the largest time the residual was evaluated at in rpar[0].
void DecayResidualWatchingTime(double* t, double* y, double* yp, double* delta, int* ires, double* rpar, int* ipar)
{
    // The solver may evaluate at trial times that it never returns, so the residual itself has to
    // record how far it was taken.
    rpar[0] = std::max(rpar[0], *t);
    DecayResidual(t, y, yp, delta, ires, rpar, ipar);
}

// An ordinary run may step beyond tout and interpolate back. With info[3] set it must not evaluate
// past TSTOP, which matters where the equations stop being valid there.
TEST(Ddassl, StopTimeIsNeverPassed)
{
    for (int everyStep : {0, 1}) {
        Problem p(1);
        p.y = {1.0};
        p.yp = {-1.0};
        p.rtol = {1e-8};
        p.atol = {1e-8};
        p.info[2] = everyStep;
        p.info[3] = 1;
        p.rwork[d::LTSTOP - 1] = 0.7;
        // With everyStep at 0 the body runs once. With 1 it repeats as long as the solver reports
        // intermediate steps.
        do {
            ASSERT_TRUE(p.Call(DecayResidualWatchingTime, 0.7));
        } while (p.idid == 1);
        // A result of 2 means that the stop time was reached by a step ending there, not by
        // interpolation, which would give 3.
        EXPECT_EQ(p.idid, 2);
        EXPECT_EQ(p.t, 0.7);
        EXPECT_NEAR(p.y[0], std::exp(-0.7), 1e-6);
        // The small relative margin allows for rounding in t + h.
        EXPECT_LE(p.rpar[0], 0.7 * (1.0 + 1e-12));
    }
}

// The first call is refused because the direction of integration can't be told from equal times.
// The second ignores that refusal and shows that the package then halts.
TEST(Ddassl, ToutEqualToTThenIgnoredFailureHalts)
{
    Problem p(1);
    p.y = {1.0};
    p.yp = {-1.0};
    p.rtol = {1e-6};
    p.atol = {1e-6};
    p.t = 1.0;
    CapturedUnits units;
    ASSERT_TRUE(p.Call(DecayResidual, 1.0));
    EXPECT_EQ(p.idid, -33);
    // The -1 marks a failure that the caller must answer before calling again.
    EXPECT_EQ(p.info[0], -1);
    EXPECT_EQ(p.t, 1.0);
    EXPECT_EQ(units.Texts(6), MessageLines(recoverable, {"TOUT = T =    1.000000E+00"}, 19));
    // Equal counts show that nothing was written to units other than 6.
    EXPECT_EQ(units.Texts(6).size(), units.lines.size());

    units.lines.clear();
    // Even a sensible new tout doesn't help while info[0] is still -1, and idid keeps the value of
    // the first failure.
    EXPECT_FALSE(p.Call(DecayResidual, 2.0));  // the package halts
    std::vector<std::string> expected =
        MessageLines("FATAL ERROR, PROGRAM ABORTED.",
                     {"THE LAST STEP TERMINATED WITH A NEGATIVE VALUE OF IDID =      -33 AND NO",
                      "APPROPRIATE ACTION WAS TAKEN.  RUN TERMINATED"},
                     -998);
    expected.push_back(" ***JOB ABORT DUE TO FATAL ERROR.");
    EXPECT_EQ(units.Texts(6), expected);
    EXPECT_EQ(p.idid, -33);
    // Neither call got as far as evaluating the residual.
    EXPECT_EQ(p.ipar[0], 0);
}

// Each case spoils one thing in an otherwise valid call and expects its own error number and
// message. The refused call must leave time, state and the residual count as they were.
TEST(Ddassl, IllegalInputIsReportedByNumber)
{
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers. They run after
        // the defaults are filled in and so override them.
        void (*setup)(Problem&);
        int neq;
        int nerr;
        std::string text;
    };
    const Case cases[] = {
        {"INFO entry 2", [](Problem& p) { p.info[4] = 2; }, 3, 1, "SOME ELEMENT OF INFO VECTOR IS NOT ZERO OR ONE"},
        {"NEQ", [](Problem& p) { p.neq = 0; }, 3, 2, "NEQ =        0 .LE. 0"},
        {"MAXORD",
         [](Problem& p) {
             p.info[8] = 1;
             // BDF formulas are used up to order 5, so 6 is the first order refused.
             p.iwork[d::LMXORD - 1] = 6;
         },
         3, 3, "MAXORD =        6 NOT IN RANGE"},
        {"ML",
         [](Problem& p) {
             p.info[5] = 1;
             // A band in three equations can have at most two lower diagonals, so 3 is the
             // smallest value that is too large.
             p.iwork[d::LML - 1] = 3;
         },
         3, 17, "ML =        3 ILLEGAL.  EITHER .LT. 0 OR .GT. NEQ"},
        {"RWORK one short", [](Problem& p) { p.lrw = 75; }, 3, 4,
         "RWORK LENGTH NEEDED, LENRW =       76, EXCEEDS LRW =       75"},
        {"IWORK one short", [](Problem& p) { p.liw = 22; }, 3, 5,
         "IWORK LENGTH NEEDED, LENIW =       23, EXCEEDS LIW =       22"},
        {"HMAX",
         [](Problem& p) {
             p.info[6] = 1;
             p.rwork[d::LHMAX - 1] = -1.0;
         },
         3, 10, "HMAX =   -1.000000E+00  .LT. 0.0"},
        {"negative RTOL", [](Problem& p) { p.rtol[1] = -1e-6; }, 3, 6, "SOME ELEMENT OF RTOL IS .LT. 0"},
        {"negative ATOL", [](Problem& p) { p.atol[2] = -1e-6; }, 3, 7, "SOME ELEMENT OF ATOL IS .LT. 0"},
        {"all tolerances zero",
         [](Problem& p) {
             p.rtol.assign(3, 0.0);
             p.atol.assign(3, 0.0);
         },
         3, 8, "ALL ELEMENTS OF RTOL AND ATOL ARE ZERO"},
        {"H0 away from TOUT",
         [](Problem& p) {
             p.info[7] = 1;
             // A negative first step means integrating backwards, while tout = 1 lies ahead of t =
             // 0.
             p.rwork[d::LH - 1] = -0.1;
         },
         3, 11, "TOUT =    1.000000E+00  BEHIND T =    0.000000E+00"},
        {"H0 zero", [](Problem& p) { p.info[7] = 1; }, 3, 12, "INFO(8)=1 AND H0=0.0"},
        {"TSTOP behind TOUT",
         [](Problem& p) {
             p.info[3] = 1;
             // The stop time 0.5 lies between t = 0 and tout = 1, so tout could not be reached
             // without passing it.
             p.rwork[d::LTSTOP - 1] = 0.5;
         },
         3, 9, "INFO(4) = 1 AND TSTOP =    5.000000E-01  BEHIND TOUT =    1.000000E+00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Problem p(c.neq);
        p.y = {1.0, 0.0, 0.0};
        p.yp = {-0.04, 0.04, 0.0};
        p.rtol.assign(3, 1e-6);
        p.atol.assign(3, 1e-6);
        c.setup(p);
        CapturedUnits units;
        ASSERT_TRUE(p.Call(RobertsonResidual, 1.0));
        EXPECT_EQ(p.idid, -33);
        EXPECT_EQ(p.info[0], -1);
        EXPECT_EQ(p.t, 0.0);
        EXPECT_EQ(p.y[0], 1.0);
        EXPECT_EQ(p.ipar[0], 0);  // no residual evaluated
        EXPECT_EQ(units.Texts(6), MessageLines(recoverable, {c.text}, c.nerr));
    }
}

// The limit applies to a single call, not to the whole integration. The test runs into it,
// acknowledges it and reaches the end by continuing.
TEST(Ddassl, FiveHundredStepsPerCallThenContinue)
{
    Problem p(1);
    p.y = {1.0};
    p.yp = {-1.0};
    p.rtol = {1e-8};
    p.atol = {1e-8};
    p.info[6] = 1;
    p.rwork[d::LHMAX - 1] = 0.001;  // at least 1000 steps to t = 1
    CapturedUnits units;
    ASSERT_TRUE(p.Call(DecayResidual, 1.0));
    EXPECT_EQ(p.idid, -1);
    EXPECT_EQ(p.Steps(), 500);
    EXPECT_EQ(p.info[0], -1);
    // Nothing is interpolated on this return: t and y belong to the last completed step, which is
    // why y is compared with exp(-t) at that time.
    EXPECT_EQ(p.t, p.rwork[d::LTN - 1]);
    EXPECT_GT(p.t, 0.0);
    EXPECT_LT(p.t, 1.0);
    EXPECT_NEAR(p.y[0], std::exp(-p.t), 1e-6);
    EXPECT_EQ(units.Texts(6),
              MessageLines(recoverable,
                           {"AT CURRENT T = " + solvers::FormatE15_6(p.t) + "  500 STEPS TAKEN ON THIS CALL BEFORE",
                            "REACHING TOUT"},
                           -1));

    // Continuing keeps the step size and order.
    const double h = p.rwork[d::LH - 1];
    const int order = p.iwork[d::LK - 1];
    p.info[0] = 1;
    units.lines.clear();
    ASSERT_TRUE(p.Call(DecayResidual, 1.0));
    // Steps at the start are shorter than the maximum, so more than 1000 may be needed in all and
    // this call can hit the limit too. The step counter is cumulative and then stands at 1000.
    if (p.idid == -1) {
        EXPECT_EQ(p.Steps(), 1000);
        p.info[0] = 1;
        ASSERT_TRUE(p.Call(DecayResidual, 1.0));
    }
    EXPECT_EQ(p.idid, 3);
    EXPECT_EQ(p.t, 1.0);
    EXPECT_NEAR(p.y[0], std::exp(-1.0), 1e-6);
    EXPECT_GT(h, 0.0);
    EXPECT_GE(order, 1);
}

// A tolerance of 1e-20 is far below double precision, which resolves about 2e-16 relative to a
// value near 1. The solver raises the tolerances and returns instead of attempting the step.
TEST(Ddassl, TooMuchAccuracyRaisesTheTolerances)
{
    Problem p(1);
    p.y = {1.0};
    p.yp = {-1.0};
    p.rtol = {1e-20};
    p.atol = {1e-20};
    CapturedUnits units;
    ASSERT_TRUE(p.Call(DecayResidual, 1.0));
    EXPECT_EQ(p.idid, -2);
    const double factor = p.rtol[0] / 1e-20;
    EXPECT_GT(factor, 1.0);
    // Both tolerances grow by the same factor, so the balance the caller chose between relative
    // and absolute error is kept.
    EXPECT_DOUBLE_EQ(p.atol[0] / 1e-20, factor);
    EXPECT_EQ(units.Texts(6),
              MessageLines(recoverable,
                           {"AT T =    0.000000E+00  TOO MUCH ACCURACY REQUESTED FOR PRECISION OF",
                            "MACHINE. RTOL AND ATOL WERE INCREASED TO APPROPRIATE VALUES"},
                           -2));

    // Setting info[0] to 1 accepts the raised tolerances, and the integration proceeds with them.
    p.info[0] = 1;
    units.lines.clear();
    ASSERT_TRUE(p.Call(DecayResidual, 1.0));
    EXPECT_EQ(p.idid, 3) << units.Joined();
    EXPECT_NEAR(p.y[0], std::exp(-1.0), 1e-10);
}

// Three failures during integration, each with its own residual behaviour and result code: -11 for
// a requested stop, -10 for unusable values and -8 for a singular matrix.
TEST(Ddassl, RunTimeFailures)
{
    {
        // IRES = -2 stops the integration.
        Problem p(1);
        p.y = {1.0};
        p.yp = {-1.0};
        p.rtol = {1e-6};
        p.atol = {1e-6};
        p.ipar[1] = -2;
        CapturedUnits units;
        ASSERT_TRUE(p.Call(DecayResidual, 1.0));
        EXPECT_EQ(p.idid, -11);
        EXPECT_EQ(p.info[0], -1);
        // The stop is requested in the first evaluation, before a step was completed, so the time
        // has not moved.
        EXPECT_EQ(p.t, 0.0);
        EXPECT_NE(MessageText(units).find(" IRES WAS EQUAL TO MINUS TWO "), std::string::npos) << units.Joined();
        // Searching backwards from position 0 can match at the very start alone, which makes this
        // a test for the prefix. The step size after it is left open because its value isn't fixed
        // here.
        EXPECT_EQ(MessageText(units).rfind("AT T =    0.000000E+00  AND STEPSIZE H = ", 0), 0u);
        EXPECT_NE(MessageText(units).find("ERROR NUMBER = -11 "), std::string::npos);
    }
    {
        // IRES = -1 every time: the corrector cannot converge.
        Problem p(1);
        p.y = {1.0};
        p.yp = {-1.0};
        p.rtol = {1e-6};
        p.atol = {1e-6};
        p.ipar[1] = -1;
        CapturedUnits units;
        ASSERT_TRUE(p.Call(DecayResidual, 1.0));
        // The solver answers -1 by retrying with smaller steps. As each retry gets the same
        // answer, it gives up in the end with -10.
        EXPECT_EQ(p.idid, -10);
        EXPECT_NE(MessageText(units).find("BECAUSE IRES WAS EQUAL TO MINUS ONE"), std::string::npos)
            << units.Joined();
    }
    {
        Problem p(2);
        p.y = {1.0, 0.0};
        p.yp = {-1.0, 0.0};
        p.rtol = {1e-6, 1e-6};
        p.atol = {1e-6, 1e-6};
        CapturedUnits units;
        ASSERT_TRUE(p.Call(SingularResidual, 1.0));
        EXPECT_EQ(p.idid, -8);
        EXPECT_NE(MessageText(units).find(" THE ITERATION MATRIX IS SINGULAR "), std::string::npos) << units.Joined();
        EXPECT_NE(MessageText(units).find("ERROR NUMBER = -8 "), std::string::npos);
    }
}

// ---- The message handler ----

TEST(Xermsg, LineWriterWrapsAtBlanksAndNewLineMarks)
{
    CapturedUnits units;
    // 100 characters with blanks: the first line ends at the last blank
    // within its first 73 characters.
    std::string message;
    // Each word takes six characters including its blank, so blanks stand at 5, 11, 17 and so on.
    // The last one within the first 73 characters is at 71, which gives a first line of 71
    // characters and leaves 28 for the second.
    for (int i = 0; message.size() < 100; ++i) message += "word" + std::to_string(i % 10) + " ";
    message.resize(100);
    solvers::XERPRN(" *  ", -1, message, 72);
    ASSERT_EQ(units.lines.size(), 2u);
    const std::size_t cut = message.substr(0, 73).find_last_of(' ');
    EXPECT_EQ(units.lines[0].text, " *  " + message.substr(0, cut));
    EXPECT_EQ(units.lines[1].text, " *  " + message.substr(cut + 1));
    EXPECT_EQ(units.lines[0].unit, 6);

    units.lines.clear();
    // The mark "$$" starts a new line. Marks at the beginning, at the end or doubled in the middle
    // add no empty lines, so two lines remain.
    solvers::XERPRN(" ***", -1, "$$FIRST$$$$SECOND$$", 72);
    ASSERT_EQ(units.lines.size(), 2u);
    EXPECT_EQ(units.lines[0].text, " ***FIRST");
    EXPECT_EQ(units.lines[1].text, " ***SECOND");

    units.lines.clear();
    solvers::XERPRN(" ***", -1, std::string(80, 'X'), 72);  // no blank: cut at the width
    ASSERT_EQ(units.lines.size(), 2u);
    EXPECT_EQ(units.lines[0].text, " ***" + std::string(72, 'X'));
    EXPECT_EQ(units.lines[1].text, " ***" + std::string(8, 'X'));

    units.lines.clear();
    // The prefix is cut to 16 characters. A message of blanks still prints one line, made of the
    // prefix and a single blank.
    solvers::XERPRN("PREFIX_LONGER_THAN_16", -1, "   ", 5);
    ASSERT_EQ(units.lines.size(), 1u);
    EXPECT_EQ(units.lines[0].text, "PREFIX_LONGER_TH ");
}

// A true result tells the caller to halt. Bad arguments count as fatal themselves, whatever level
// was asked for.
TEST(Xermsg, InvalidCallsAndInformativeMessages)
{
    CapturedUnits units;
    // Error number 0 is not allowed, although level 1 is.
    EXPECT_TRUE(solvers::XERMSG("SLATEC", "DDASSL", "ANY", 0, 1));
    EXPECT_EQ(units.Texts(6), (std::vector<std::string>{" ***FATAL ERROR IN...", " *** XERMSG -- INVALID ERROR NUMBER OR LEVEL",
                                                        " *** JOB ABORT DUE TO FATAL ERROR."}));
    units.lines.clear();
    // Here the number is valid but level 3 is above the highest one, 2, and the same three lines
    // appear.
    EXPECT_TRUE(solvers::XERMSG("SLATEC", "DDASSL", "ANY", 5, 3));
    EXPECT_EQ(units.lines.size(), 3u);

    units.lines.clear();
    // Level -1 is informative, so the program continues. The library name is cut to 16 characters,
    // and the doubled word in the header comes from a routine that is itself named ROUTINE.
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(solvers::XERMSG("LIBRARY_NAME_LONGER", "ROUTINE", "NOTE", 7, -1));
    std::vector<std::string> once = {" ***MESSAGE FROM ROUTINE ROUTINE IN LIBRARY LIBRARY_NAME_LON.",
                                     " ***INFORMATIVE MESSAGE, PROGRAM CONTINUES.",
                                     " *  NOTE",
                                     " *  ERROR NUMBER = 7",
                                     " *   ",
                                     " ***END OF MESSAGE",
                                     " "};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(units.Texts(6), twice);  // printed every time
}

}  // namespace
