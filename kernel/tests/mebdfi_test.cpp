// MEBDFI: standard stiff and DAE problems against references computed once
// with an independent integrator (testdata/mebdfi/make_references.py), the
// input checks and calling modes with their codes and messages, and the
// per-problem state.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/solvers/mebdfi.h"
#include "solverstest.h"
#include "stiffproblems.h"
#include "testdata.h"

namespace {

using solvers::MebdfiState;
using solverstest::CapturedUnits;

using testdata::Reference;

// Returns the records in file order. The tests walk a single run through this list, so each
// record's time has to lie beyond the one before it.
std::vector<Reference> LoadReference(const std::string& name)
{
    std::vector<Reference> references;
    testdata::ForEachLine(testdata::Folder("mebdfi") / name,
                          [&](std::istream& fields) { references.push_back(testdata::ReadReference(fields)); });
    return references;
}

// ---- Problems ----

void Robertson(int*, double*, double* y, double* delta, double* yp, int*, double*, int*)
{
    // Residuals here have the form f(y) - y', so a consistent start makes them zero. With y = (1,
    // 0, 0) and y' = (-0.04, 0.04, 0) the first row gives -0.04 + 0.04 = 0 and the second 0.04 -
    // 0.04 = 0.
    delta[0] = -0.04 * y[0] + 1e4 * y[1] * y[2] - yp[0];
    delta[1] = 0.04 * y[0] - 1e4 * y[1] * y[2] - 3e7 * y[1] * y[1] - yp[1];
    // No yp appears in this row, which makes the system a DAE. It stands in for the third rate
    // equation: the three rates sum to zero, so the sum of y keeps its starting value of 1.
    delta[2] = y[0] + y[1] + y[2] - 1.0;
}

// Because the residual is f(y) - y', calling this with a zero derivative returns the plain rates;
// the HIRES test uses that to get its starting yp.
void Hires(int*, double*, double* y, double* delta, double* yp, int*, double*, int*)
{
    double f[8];
    stiffproblems::HiresRates(y, f);
    for (int i = 0; i < 8; ++i) delta[i] = f[i] - yp[i];
}

constexpr double gravity = 9.81;

// Unit pendulum (x, y, u, v, lambda); the position constraint (index 3) or
// the velocity constraint (index 2).
void PendulumCommon(const double* y, const double* yp, double* delta)
{
    delta[0] = y[2] - yp[0];
    delta[1] = y[3] - yp[1];
    // The multiplier y[4] acts along the rod. It has no derivative in any row, so it is fixed only
    // indirectly, through the constraint the caller adds as the fifth row.
    delta[2] = -y[4] * y[0] - yp[2];
    delta[3] = -y[4] * y[1] - gravity - yp[3];
}
void PendulumIndex3(int*, double*, double* y, double* delta, double* yp, int*, double*, int*)
{
    PendulumCommon(y, yp, delta);
    delta[4] = y[0] * y[0] + y[1] * y[1] - 1.0;
}
void PendulumIndex2(int*, double*, double* y, double* delta, double* yp, int*, double*, int*)
{
    PendulumCommon(y, yp, delta);
    // This is half the time derivative of the position constraint: d/dt (x*x + y*y - 1) = 2 (x*u +
    // y*v). One differentiation lowers the index from 3 to 2 while the motion stays the same for a
    // start on the circle.
    delta[4] = y[0] * y[2] + y[1] * y[3];
}

void Decay(int*, double*, double* y, double* delta, double* yp, int*, double*, int*)
{
    delta[0] = -y[0] - yp[0];
}

// One problem set up for the solver with scalar tolerances (ITOL 2).
struct Problem {
    int n;
    // The vectors own everything the solver works on through pointers, and Call takes those
    // pointers afresh each time, so a Problem can be copied and assigned as a plain value.
    std::vector<double> y, yp, work, rtol, atol;
    std::vector<int> iwork;
    int mbnd[4] = {0, 0, 0, 0};
    // idid carries the calling mode in and the result code out through the same variable. It
    // starts at 1, the mode for a first call, and must be set again wherever a different mode is
    // wanted. maxder 7 is accepted, while the checks below refuse 8.
    int mf = 22, idid = 1, lout = 0, maxder = 7, itol = 2, ierr = 0, lwork = 0, liwork = 0;
    double t = 0.0, h = 1e-6, tend = 1000.0, rpar = 0.0;
    int ipar = 0;
    solvers::MebdfiResidual resid;
    MebdfiState state;

    // The tolerance vectors get n entries although ITOL 2 reads just the first of each; this lets
    // a test switch itol to 3 and use atol as a vector without resizing. Inside the constructor n
    // means the parameter, not the member.
    Problem(int n, solvers::MebdfiResidual resid, std::vector<double> y0, std::vector<double> yp0, double tol,
        double atolValue)
        : n(n), y(std::move(y0)), yp(std::move(yp0)), rtol(n, tol), atol(n, atolValue), resid(resid)
    {
        lwork = static_cast<int>(solvers::mebdfi::RealWorkLength(n, n));
        liwork = static_cast<int>(solvers::mebdfi::IntegerWorkLength(n));
        work.assign(lwork, 0.0);
        iwork.assign(liwork, 0);
        // Step limit of the run. With 5 here the solver stops with -6 once its step count reaches
        // 6, so the default is set high enough not to disturb the accuracy tests.
        iwork[13] = 100000;
    }

    // Runs the solver once with whatever idid holds and returns the code it leaves there. Since t,
    // h, y and yp are passed by address too, the next call continues from the updated values.
    int Call(double tout)
    {
        solvers::MEBDFI(&n, &t, &h, y.data(), yp.data(), &tout, &tend, &mf, &idid, &lout, &lwork, work.data(),
                        &liwork, iwork.data(), mbnd, &maxder, &itol, rtol.data(), atol.data(), &rpar, &ipar, nullptr,
                        resid, &ierr, state);
        return idid;
    }

    // Integrates to tout in the given continuation mode (the first call is
    // made in mode 1 as the interface requires).
    void Advance(double tout, int mode)
    {
        // True for a fresh problem. The first call takes one step and normally returns 1; if that
        // step happens to end on tout there is nothing left to do. Later calls of Advance find
        // another code here and go straight to the loop.
        if (idid == 1) {
            // A fatal assertion leaves Advance but not the test that called it, so the caller goes
            // on to its own checks. It also requires Advance to return void.
            ASSERT_GE(Call(tout), 0);
            if (t == tout) return;
        }
        int guard = 0;
        for (;;) {
            // Set on each pass because the previous call has overwritten idid with its result
            // code.
            idid = mode;
            ASSERT_GE(Call(tout), 0) << "at t = " << t;
            // Modes 0 and 2 reach tout within one call, so the loop ends after a single pass. Mode
            // 3 comes back after each step and repeats until t is at or past tout.
            if (mode != 3 || (t - tout) >= 0.0) break;
            // Keeps a solver that stops making progress in mode 3 from hanging the test run.
            ASSERT_LT(++guard, 1000000);
        }
        if (mode == 3 && t > tout) {
            // Mode 3 steps past TOUT; the next call interpolates back.
            idid = 3;
            ASSERT_EQ(Call(tout), 0);
        }
    }
};

// |error| within c times the tolerance scale of the component.
void ExpectNear(const Problem& run, const Reference& ref, const std::vector<int>& components, double c, double rtol,
                double atol)
{
    for (int i : components) {
        const double expected = ref.values[static_cast<std::size_t>(i)];
        // For a component near 1 with c = 50, rtol = 1e-7 and atol = 1e-11 the allowed error is 50
        // * (1e-7 + 1e-11), about 5e-6. The factor c leaves room for error built up over many
        // steps, as the tolerances steer the error of a single step.
        EXPECT_NEAR(run.y[static_cast<std::size_t>(i)], expected, c * (rtol * std::abs(expected) + atol))
            << "component " << i << " at t = " << ref.t;
    }
}

// ---- Reference problems ----

class MebdfiRobertson : public ::testing::TestWithParam<int> {};

TEST_P(MebdfiRobertson, MatchesTheReferenceInEveryContinuationMode)
{
    CapturedUnits quiet;
    const int mode = GetParam();
    const double rtol = 1e-7, atol = 1e-11;
    Problem run(3, Robertson, {1.0, 0.0, 0.0}, {-0.04, 0.04, 0.0}, rtol, atol);
    run.tend = 400.0;
    for (const Reference& ref : LoadReference("robertson.txt")) {
        run.Advance(ref.t, mode);
        ASSERT_DOUBLE_EQ(run.t, ref.t);
        ExpectNear(run, ref, {0, 2}, 50.0, rtol, atol);
        // y2 is tiny: its error counts against the absolute tolerance.
        EXPECT_NEAR(run.y[1], ref.values[1], 50.0 * (rtol * ref.values[1] + atol) + 1e-3 * ref.values[1]);
        EXPECT_NEAR(run.y[0] + run.y[1] + run.y[2], 1.0, 1e-12) << "the algebraic equation holds";
    }
    // LMAXORD and LSTEPS count positions in the work array from one, hence the subtraction of 1
    // for a C++ index.
    EXPECT_GE(run.iwork[solvers::mebdfi::LMAXORD - 1], 3) << "the order rises on a smooth solution";
    EXPECT_GT(run.iwork[solvers::mebdfi::LSTEPS - 1], 10);
}

INSTANTIATE_TEST_SUITE_P(Modes, MebdfiRobertson, ::testing::Values(0, 2, 3));

TEST(Mebdfi, HiresMatchesTheReference)
{
    CapturedUnits quiet;
    const double rtol = 1e-8, atol = 1e-11;
    std::vector<double> y0 = {1.0, 0, 0, 0, 0, 0, 0, 0.0057};
    int n = 8;
    double t = 0.0, r = 0.0;
    int ip = 0, ierr = 0;
    // A consistent start: y'(0) = f(y(0)).
    std::vector<double> zero(8, 0.0), f(8);
    // With y' = 0 the residual f(y) - y' is f(y) itself, so the call writes the wanted derivative
    // into f.
    Hires(&n, &t, y0.data(), f.data(), zero.data(), &ip, &r, &ierr);
    Problem run(8, Hires, y0, f, rtol, atol);
    run.tend = 321.8122;
    for (const Reference& ref : LoadReference("hires.txt")) {
        run.Advance(ref.t, 0);
        ASSERT_DOUBLE_EQ(run.t, ref.t);
        ExpectNear(run, ref, {0, 1, 2, 3, 4, 5, 6, 7}, 100.0, rtol, atol);
    }
}

struct PendulumCase {
    const char* name;
    solvers::MebdfiResidual resid;
    // Number of variables of index 1, 2 and 3, which must add up to the five unknowns. For the
    // index 3 form these are the positions (2), the velocities (2) and the multiplier (1); for the
    // index 2 form positions and velocities count together as 4.
    int groups[3];
};

class MebdfiPendulum : public ::testing::TestWithParam<PendulumCase> {};

TEST_P(MebdfiPendulum, PositionsVelocitiesAndMultiplierMatchTheOdeForm)
{
    CapturedUnits quiet;
    const PendulumCase& c = GetParam();
    const double rtol = 1e-7, atol = 1e-7;
    // Starts at rest with the rod horizontal. Gravity then acts across the rod, so the multiplier
    // is zero: u*u + v*v - gravity * y = 0. Both constraint forms hold at this point, and so do
    // the four common rows.
    Problem run(5, c.resid, {1.0, 0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, -gravity, 0.0}, rtol, atol);
    // Must be in place before the first call, which checks the sum of the three entries.
    for (int k = 0; k < 3; ++k) run.iwork[k] = c.groups[k];
    run.tend = 3.0;
    for (const Reference& ref : LoadReference("pendulum.txt")) {
        run.Advance(ref.t, 0);
        ASSERT_DOUBLE_EQ(run.t, ref.t);
        ExpectNear(run, ref, {0, 1}, 1000.0, rtol, atol);
        // The bounds widen with the index of the variable: for values near 1, about 2e-4 for
        // positions, 6e-4 for velocities and 1e-2 for the multiplier.
        ExpectNear(run, ref, {2, 3}, 3000.0, rtol, atol);
        EXPECT_NEAR(run.y[4], ref.values[4], 1e-2 * std::abs(ref.values[4]) + 1e-3) << "multiplier";
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, MebdfiPendulum,
                         ::testing::Values(PendulumCase{"Index3", PendulumIndex3, {2, 2, 1}},
                                           PendulumCase{"Index2", PendulumIndex2, {4, 1, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Per-problem state ----

TEST(Mebdfi, SavedWorkArraysAndStateBringTheProblemBack)
{
    CapturedUnits quiet;
    Problem run(3, Robertson, {1.0, 0.0, 0.0}, {-0.04, 0.04, 0.0}, 1e-6, 1e-10);
    run.tend = 40.0;
    run.Advance(1.0, 0);
    // Copies the work arrays and the solver state along with t, h, y and the codes. Leaving out
    // any part that the solver carries between calls would make the continuation after the restore
    // differ.
    const Problem saved = run;
    run.idid = 0;
    run.Call(40.0);
    const std::vector<double> first = run.y;
    // Another problem in between must not disturb it.
    Problem other(1, Decay, {1.0}, {-1.0}, 1e-6, 1e-10);
    other.tend = 5.0;
    other.Advance(5.0, 0);
    EXPECT_NEAR(other.y[0], std::exp(-5.0), 1e-4);
    run = saved;
    run.idid = 0;
    run.Call(40.0);
    // Exact comparison is right here: both continuations do the same arithmetic from the same
    // saved values, so even a last-bit difference would mean that something was not restored or
    // was changed by the other problem.
    EXPECT_EQ(run.y, first) << "bit for bit the same continuation";
}

TEST(Mebdfi, TwoProblemsMayAlternateTheirCalls)
{
    CapturedUnits quiet;
    Problem alone(1, Decay, {1.0}, {-1.0}, 1e-8, 1e-12);
    alone.tend = 3.0;
    Problem a(1, Decay, {1.0}, {-1.0}, 1e-8, 1e-12);
    a.tend = 3.0;
    Problem b(3, Robertson, {1.0, 0.0, 0.0}, {-0.04, 0.04, 0.0}, 1e-6, 1e-10);
    b.tend = 3.0;
    for (double tout : {1.0, 2.0, 3.0}) {
        alone.Advance(tout, 0);
        a.Advance(tout, 0);
        b.Advance(tout, 0);
        // a repeats the set-up and calls of alone, so the results must agree to the last bit even
        // though b, with another size and other equations, runs in between. The next check ties
        // them to the true solution.
        EXPECT_EQ(a.y, alone.y);
        EXPECT_NEAR(a.y[0], std::exp(-tout), 1e-6);
    }
}

// ---- Set-up checks ----

TEST(Mebdfi, ShortRealWorkspaceNamesTheLengthNeeded)
{
    CapturedUnits units;
    Problem run(3, Robertson, {1.0, 0.0, 0.0}, {-0.04, 0.04, 0.0}, 1e-6, 1e-10);
    // For three equations the need is 96 + 2 + 18 = 116, so this claims 115, one too few. Just the
    // stated length changes; the vector itself keeps its full size.
    run.lwork = 32 * 3 + 2 + 2 * 3 * 3 - 1;
    EXPECT_EQ(run.Call(1.0), -11);
    const std::vector<std::string> lines = units.Texts(0);
    // Blank lines count as lines of the message, so the exact layout is part of what is tested.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], " ***** ERROR ***** INTEGRATION HALTED IN DRIVER");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "   >>> REAL WORKSPACE IS INSUFFICIENT <<< ");
    EXPECT_EQ(lines[5], "       WORKSPACE MUST BE AT LEAST      116 ELEMENTS LONG");
}

TEST(Mebdfi, BothWorkspacesShortGiveBothMessagesAndTheIntegerCode)
{
    CapturedUnits units;
    Problem run(3, Robertson, {1.0, 0.0, 0.0}, {-0.04, 0.04, 0.0}, 1e-6, 1e-10);
    run.lwork = 100;
    run.liwork = 16;
    // 100 is below the 116 reals needed and 16 below the 17 integers. Both shortages are reported,
    // but a single code can be returned, and it is the integer one (-12) rather than -11.
    EXPECT_EQ(run.Call(1.0), -12);
    const std::string all = units.Joined();
    EXPECT_NE(all.find("   >>> REAL WORKSPACE IS INSUFFICIENT <<< "), std::string::npos);
    EXPECT_NE(all.find("   >>> INTEGER WORKSPACE IS INSUFFICIENT <<< \n"
                       "       WORKSPACE MUST BE AT LEAST     17 ELEMENTS LONG"),
              std::string::npos);
}

TEST(Mebdfi, NoEquationsIsRefusedByTheDriver)
{
    CapturedUnits units;
    Problem run(1, Decay, {1.0}, {-1.0}, 1e-6, 1e-10);
    // Changed after construction, so the arrays and their lengths still suit one equation and the
    // workspace checks have nothing to report.
    run.n = 0;
    EXPECT_EQ(run.Call(1.0), -4);
    const std::vector<std::string> lines = units.Texts(0);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], "   >>> ILLEGAL VALUE FOR NUMBER OF EQUATIONS <<< ");
    EXPECT_EQ(lines[5], "                     WITH N =      0");
}

// ---- First-call checks ----

struct CheckCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything. It runs on a
    // valid Robertson problem just before the first call.
    void (*modify)(Problem&);
    std::vector<std::string> messages;  // in order
};

class MebdfiFirstCallChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(MebdfiFirstCallChecks, ReportEachFaultAndReturnIllegalInput)
{
    CapturedUnits units;
    Problem run(3, Robertson, {1.0, 0.0, 0.0}, {-0.04, 0.04, 0.0}, 1e-6, 1e-10);
    GetParam().modify(run);
    EXPECT_EQ(run.Call(1.0), -4);
    std::vector<std::string> texts;
    for (const std::string& line : units.Texts(0))
        if (!line.empty()) texts.push_back(line);
    // Compares the whole list, so a missing, extra or reordered message fails as well. Blank lines
    // are dropped first.
    EXPECT_EQ(texts, GetParam().messages);
    EXPECT_EQ(run.iwork[solvers::mebdfi::LSTEPS - 1], 0) << "no step taken";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MebdfiFirstCallChecks,
    ::testing::Values(
        CheckCase{"ToutAtStart", [](Problem& r) { r.t = 1.0; }, {" ILLEGAL INPUT.. (T0-TOUT)*H .GE. 0."}},
        CheckCase{"ToutAtStartAndMaxder8",
                  [](Problem& r) {
                      // With tout also 1.0 the product is (1.0 - 1.0) * 1e-6 = 0, and zero already
                      // counts as illegal. Together with the bad maxder it shows that checking
                      // goes on after the first fault.
                      r.t = 1.0;
                      r.maxder = 8;
                  },
                  {" ILLEGAL INPUT.. (T0-TOUT)*H .GE. 0.", " ILLEGAL VALUE FOR MAXDER"}},
        CheckCase{"BadIndexGroups",
                  [](Problem& r) {
                      // 2 + 1 + 1 = 4 does not match the three equations.
                      r.iwork[0] = 2;
                      r.iwork[1] = 1;
                      r.iwork[2] = 1;
                  },
                  {"BAD INPUT FOR NUMBER OF VARIABLES OF INDEX 1,2,3"}},
        CheckCase{"NegativeRtol", [](Problem& r) { r.rtol[0] = -1.0; }, {" ILLEGAL INPUT.. RTOL .LE. 0."}},
        CheckCase{"NegativeAtolVector",
                  [](Problem& r) {
                      // ITOL 3 makes atol a vector, so entries 1 and 2 are each reported, while
                      // atol[0] stays valid. This gives two messages.
                      r.itol = 3;
                      r.atol[1] = -1.0;
                      r.atol[2] = -1.0;
                  },
                  {" ILLEGAL INPUT.. ATOL .LE. 0.", " ILLEGAL INPUT.. ATOL .LE. 0."}},
        CheckCase{"BothTolerancesZero",
                  [](Problem& r) {
                      // The pair of zeros is scalar, yet the fault shows up once per equation:
                      // three messages for n = 3, where a negative scalar rtol gives one.
                      r.rtol[0] = 0.0;
                      r.atol[0] = 0.0;
                  },
                  {" ILLEGAL INPUT.. RTOL .LE. 0.", " ILLEGAL INPUT.. RTOL .LE. 0.", " ILLEGAL INPUT.. RTOL .LE. 0."}},
        CheckCase{"Itol1WithZeroRtol",
                  [](Problem& r) {
                      r.itol = 1;
                      r.rtol[0] = 0.0;
                  },
                  {" ILLEGAL INPUT.. RTOL .LE. 0."}},
        CheckCase{"BadItol", [](Problem& r) { r.itol = 6; }, {" ILLEGAL VALUE FOR ITOL"}},
        CheckCase{"BadMethodFlag", [](Problem& r) { r.mf = 25; },
                  {" ILLEGAL INPUT.. METHOD FLAG, MF, =     25", "         ALLOWED VALUES ARE 21, 22, 23 OR 24"}},
        CheckCase{"BadCallingMode", [](Problem& r) { r.idid = 5; }, {" ILLEGAL INPUT.. IDID =    5"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Mebdfi, ZeroIndexGroupsMeanAllOfIndexOne)
{
    CapturedUnits quiet;
    Problem run(3, Robertson, {1.0, 0.0, 0.0}, {-0.04, 0.04, 0.0}, 1e-6, 1e-10);
    EXPECT_EQ(run.Call(1.0), 1);
    // The constructor left all three group counts at zero; the solver writes the assumed count
    // back into the caller's array.
    EXPECT_EQ(run.iwork[0], 3);
}

TEST(Mebdfi, ScalarTolerancesReadOnlyTheFirstEntries)
{
    CapturedUnits quiet;
    Problem scalar(3, Robertson, {1.0, 0.0, 0.0}, {-0.04, 0.04, 0.0}, 1e-6, 1e-10);
    Problem garbage(3, Robertson, {1.0, 0.0, 0.0}, {-0.04, 0.04, 0.0}, 1e-6, 1e-10);
    // A negative rtol would be refused and an atol of 1e300 would switch off error control, so
    // reading any of these entries would change the result. The comparison below is exact for that
    // reason.
    garbage.rtol[1] = garbage.rtol[2] = -5.0;
    garbage.atol[1] = garbage.atol[2] = 1e300;
    scalar.Advance(10.0, 0);
    garbage.Advance(10.0, 0);
    EXPECT_EQ(scalar.y, garbage.y);
}

// ---- Calling modes ----

TEST(Mebdfi, TheFirstCallTakesExactlyOneStep)
{
    CapturedUnits quiet;
    Problem run(1, Decay, {1.0}, {-1.0}, 1e-6, 1e-10);
    run.h = 1e-4;
    // Code 1 means the first step was taken and tout is still ahead.
    EXPECT_EQ(run.Call(1.0), 1);
    EXPECT_EQ(run.iwork[solvers::mebdfi::LSTEPS - 1], 1);
    EXPECT_DOUBLE_EQ(run.t, 1e-4) << "T0 at the end of the step";
    EXPECT_NEAR(run.y[0], std::exp(-1e-4), 1e-9);
    EXPECT_NEAR(run.yp[0], -run.y[0], 1e-9) << "the derivative at the end of the step";
}

TEST(Mebdfi, AFirstStepEndingAtToutReturnsZero)
{
    CapturedUnits quiet;
    Problem run(1, Decay, {1.0}, {-1.0}, 1e-6, 1e-10);
    run.h = 1e-4;
    // Here h equals tout, so the one step of the first call finishes the job and the code is 0
    // instead of 1. Advance relies on this case when it returns early.
    EXPECT_EQ(run.Call(1e-4), 0);
    EXPECT_EQ(run.t, 1e-4);
}

TEST(Mebdfi, OneStepModeReturnsAfterEachStepAndInterpolatesBackToTout)
{
    CapturedUnits quiet;
    Problem run(1, Decay, {1.0}, {-1.0}, 1e-8, 1e-12);
    run.Call(2.0);
    double last = run.t;
    int steps = run.iwork[solvers::mebdfi::LSTEPS - 1];
    while (run.t < 2.0) {
        run.idid = 3;
        // The code stays 3 even for the step that passes 2.0; the return to tout takes a call of
        // its own.
        ASSERT_EQ(run.Call(2.0), 3);
        EXPECT_GT(run.t, last);
        EXPECT_EQ(run.iwork[solvers::mebdfi::LSTEPS - 1], ++steps) << "one step per call";
        EXPECT_NEAR(run.y[0], std::exp(-run.t), 1e-6);
        last = run.t;
    }
    // Now t is at or beyond 2.0. Another call in mode 3 sets t and y back to tout and reports 0.
    run.idid = 3;
    EXPECT_EQ(run.Call(2.0), 0);
    EXPECT_EQ(run.t, 2.0);
    EXPECT_NEAR(run.y[0], std::exp(-2.0), 1e-6);
}

TEST(Mebdfi, ModeTwoHitsToutWithoutPassingIt)
{
    CapturedUnits quiet;
    Problem run(1, Decay, {1.0}, {-1.0}, 1e-8, 1e-12);
    run.tend = 10.0;
    run.Call(0.7);
    for (double tout : {0.7, 1.3, 2.9}) {
        run.idid = 2;
        ASSERT_EQ(run.Call(tout), 0);
        // Exact equality, not a tolerance: the solver has to deliver tout itself and not a sum of
        // steps close to it.
        EXPECT_EQ(run.t, tout);
        EXPECT_NEAR(run.y[0], std::exp(-tout), 1e-6);
    }
}

// Landing step by step: each call of mode 2 takes one step towards TOUT
// (IDID stays 2), never past it, and the last lands on it (IDID 0) with
// the solution there.
TEST(Mebdfi, LandingStepByStepReturnsAfterEachStepAndEndsOnTout)
{
    CapturedUnits quiet;
    Problem run(1, Decay, {1.0}, {-1.0}, 1e-8, 1e-12);
    run.tend = 10.0;
    run.Call(2.9);
    // Switched on after the first call, through the state object and not through an argument of
    // the solver.
    run.state.landStepByStep = true;
    int calls = 0;
    double last = run.t;
    run.idid = 2;
    // idid is not set again inside the loop: the solver leaves 2 while tout is ahead, which is
    // also the mode for the next call. Zero or an error code ends the loop, and the check after it
    // tells them apart.
    while (run.idid == 2 && calls < 100000) {
        run.Call(2.9);
        ++calls;
        ASSERT_GT(run.t, last);
        ASSERT_LE(run.t, 2.9);
        EXPECT_NEAR(run.y[0], std::exp(-run.t), 1e-6);
        last = run.t;
    }
    EXPECT_EQ(run.idid, 0);
    EXPECT_EQ(run.t, 2.9);
    EXPECT_GT(calls, 10);  // the steps of a tolerance of 1e-8, one a call
}

TEST(Mebdfi, RestartWithATinyStepIsRefused)
{
    CapturedUnits units;
    Problem run(1, Decay, {1.0}, {-1.0}, 1e-6, 1e-10);
    run.Call(1.0);
    // Mode -1 continues the run with parameters the caller has changed, here h.
    run.idid = -1;
    run.h = 1e-12;
    EXPECT_EQ(run.Call(1.0), -7);
    // This message goes to unit 6, whereas those of the set-up and first-call checks go to unit 0.
    EXPECT_EQ(units.Texts(6), std::vector<std::string>{"STEPSIZE IS TOO SMALL"});
}

TEST(Mebdfi, RestartWithToutBehindInterpolatesAndReportsMinusFive)
{
    CapturedUnits units;
    Problem run(1, Decay, {1.0}, {-1.0}, 1e-8, 1e-12);
    // Mode 3 matters here: the solver itself has stepped beyond 1.0, although run.t reads 1.0
    // after the interpolation.
    run.Advance(1.0, 3);
    run.idid = -1;
    EXPECT_EQ(run.Call(0.5), -5);
    EXPECT_EQ(run.t, 0.5);
    EXPECT_NEAR(run.y[0], std::exp(-0.5), 1e-6);
    // The solver's own time (past TOUT after one-step calls) in E16.8.
    const std::string all = units.Joined();
    // Matches just the first digit, since the solver's own time depends on its steps. Any time
    // from 1.0 to below 2.0 prints this way; 1.03, for example, gives 0.10300000E+01.
    EXPECT_NE(all.find("\n\n IDID = -1 ON INPUT WITH (T-TOUT)*H .GE. 0.\n T =  0.1"), std::string::npos) << all;
    EXPECT_NE(all.find("   TOUT =  0.50000000E+00   H =  0."), std::string::npos) << all;
    EXPECT_NE(all.find(" INTERPOLATION WAS DONE AS ON NORMAL RETURN.\n DESIRED PARAMETER CHANGES WERE NOT MADE."),
              std::string::npos);
    // A restart with a later TOUT goes on.
    run.idid = -1;
    EXPECT_EQ(run.Call(3.0), 0);
    EXPECT_NEAR(run.y[0], std::exp(-3.0), 1e-5);
}

TEST(Mebdfi, TooManyStepsStopWithMinusSix)
{
    CapturedUnits units;
    Problem run(3, Robertson, {1.0, 0.0, 0.0}, {-0.04, 0.04, 0.0}, 1e-6, 1e-10);
    run.iwork[13] = 5;
    run.Call(100.0);
    run.idid = 0;
    EXPECT_EQ(run.Call(100.0), -6);
    // The first call takes one step and the second goes on until the count exceeds the limit, so
    // it stands at 6 with a limit of 5.
    EXPECT_EQ(run.iwork[solvers::mebdfi::LSTEPS - 1], 6);
    EXPECT_NE(units.Joined().find(" NUMBER OF STEPS EXCEEDS MAXIMUM"), std::string::npos);
}

// Refuses y below 0.3 once, as a model may refuse values it cannot take.
int refusals = 0;
void DecayRefusingOnce(int* n, double* t, double* y, double* delta, double* yp, int* ipar, double* rpar, int* ierr)
{
    Decay(n, t, y, delta, yp, ipar, rpar, ierr);
    // The trigger is the time: the first evaluation with t above 1.0 is refused and later ones
    // pass. The residual has already been filled in, so ierr alone signals the refusal.
    if (*t > 1.0 && refusals == 0) {
        ++refusals;
        *ierr = 1;
    }
}

TEST(Mebdfi, AnIllegalCallHalvesTheStepAndRetries)
{
    CapturedUnits units;
    refusals = 0;
    Problem run(1, DecayRefusingOnce, {1.0}, {-1.0}, 1e-8, 1e-12);
    run.Advance(2.0, 0);
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(run.t, 2.0);
    EXPECT_NEAR(run.y[0], std::exp(-2.0), 1e-6);
    EXPECT_EQ(units.Texts(6), std::vector<std::string>{"IERR IS NON-ZERO BECAUSE OF AN ILLEGAL FUNCTION   CALL"});
    // The residual function sets this flag but does not clear it, so a zero here means the refusal
    // was dealt with and does not linger for the caller.
    EXPECT_EQ(run.ierr, 0);
}

TEST(Mebdfi, MaximumStepCapsTheSteps)
{
    CapturedUnits quiet;
    // The loose tolerance lets the steps of a decaying solution grow well beyond the cap, so that
    // the cap and not the error control limits them.
    Problem run(1, Decay, {1.0}, {-1.0}, 1e-4, 1e-6);
    run.state.maximumStep = 0.05;
    run.Call(5.0);
    double last = run.t;
    while (run.t < 5.0) {
        run.idid = 3;
        ASSERT_EQ(run.Call(5.0), 3);
        // The small factor covers rounding in the difference of two times.
        EXPECT_LE(run.t - last, 0.05 * (1 + 1e-12));
        last = run.t;
    }
}

// ---- Step-size choice ----

// The history starts as a first step sets it (ratios 1, sizes the step) and
// moves from 1 to h before the choice.
struct StepChoiceCase {
    const char* name;
    double h;         // the present step, after a first step of 1
    double proposed;  // ratio proposed for the next step
    // Equal to proposed in all but one case. After growing from 1 to 2, a proposal of 0.8 becomes
    // 0.5, since 2 * 0.5 = 1 is the earlier step. A proposal of 0.4 gives 0.8, already below 1,
    // and is kept.
    double chosen;
};

class MebdfiStepChoice : public ::testing::TestWithParam<StepChoiceCase> {};

TEST_P(MebdfiStepChoice, OnlyADecreaseAfterAnIncreaseIsAdjusted)
{
    const StepChoiceCase& c = GetParam();
    double history[2][14];
    for (int i = 0; i < 14; ++i) {
        // Row 0 holds step ratios and row 1 step sizes, the latest first.
        history[0][i] = 1.0;
        history[1][i] = 1.0;
    }
    double rh = c.proposed;
    // rh is both input and output: the proposal goes in and the chosen ratio comes back. The call
    // also shifts the history by one place.
    solvers::mebdfi::ChooseStepRatio(rh, c.h, history);
    EXPECT_DOUBLE_EQ(rh, c.chosen);
    EXPECT_EQ(history[1][0], c.h) << "the present step is the latest of the history";
    EXPECT_EQ(history[1][1], 1.0);
    // The ratio of the present step to the earlier one, c.h / 1, has moved back one place to make
    // room for the newly chosen ratio.
    EXPECT_DOUBLE_EQ(history[0][1], c.h);
    EXPECT_EQ(history[0][0], rh);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MebdfiStepChoice,
    ::testing::Values(
        // An increase after a decrease of 3 % is taken whole: capping it at
        // the earlier step held the step constant for ever.
        StepChoiceCase{"IncreaseAfterDecrease", 0.97, 1.5, 1.5},
        StepChoiceCase{"IncreaseAfterIncrease", 2.0, 1.5, 1.5},
        StepChoiceCase{"DecreaseAfterDecrease", 0.5, 0.8, 0.8},
        // 2 x 0.8 = 1.6 is still above the step of 1 before the increase:
        // back to that step.
        StepChoiceCase{"DecreaseAfterIncreaseGoesBackToTheEarlierStep", 2.0, 0.8, 0.5},
        StepChoiceCase{"DecreaseAfterIncreaseBelowTheEarlierStep", 2.0, 0.4, 0.4}),
    [](const auto& info) { return std::string(info.param.name); });

// The first step is a guess and no lower bound: a thousandth of a range to
// 4e7 must shrink by far more than the ten reductions of ten the minimum
// step allows. Reference computed once with scipy's LSODA (rtol 1e-13).
TEST(Mebdfi, AFirstStepFarTooLargeShrinksAsTheProblemNeeds)
{
    CapturedUnits quiet;
    Problem run(3, Robertson, {1.0, 0.0, 0.0}, {-0.04, 0.04, 0.0}, 1e-6, 1e-12);
    run.tend = 4e7;
    // The thousandth of the range: 4e7 / 1000.
    run.h = 4e4;
    run.Advance(4e7, 0);
    EXPECT_EQ(run.t, 4e7);
    EXPECT_NEAR(run.y[0], 5.203071844487936e-05, 1e-8);
    // y2 ends near 2e-10, which is why the run uses an atol of 1e-12; the bound allows about half
    // a percent of the value.
    EXPECT_NEAR(run.y[1], 2.0813357320394996e-10, 1e-12);
    EXPECT_NEAR(run.y[2], 0.9999479690734234, 1e-8);
    // Reaching the end is not enough: the step must also grow again after the early reductions, or
    // the count would be far higher.
    EXPECT_LT(run.iwork[solvers::mebdfi::LSTEPS - 1], 5000);
}

// ---- Message formats ----

TEST(Mebdfi, RealsInMessagesUseE16_8)
{
    // The mantissa lies between 0.1 and 1 with eight digits. 9.999999999 rounds up to 1.0 and so
    // carries into the exponent, giving 0.10000000E+02. A three-digit exponent takes the place of
    // the letter E, which keeps the width at 16.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "  0.00000000E+00"},      {1.0, "  0.10000000E+01"},        {-2.5e-3, " -0.25000000E-02"},
        {123456789.0, "  0.12345679E+09"}, {9.999999999, "  0.10000000E+02"}, {1e100, "  0.10000000+101"},
    };
    for (const Case& c : cases) EXPECT_EQ(solvers::FormatE16_8(c.value), c.text) << c.value;
}

}  // namespace
