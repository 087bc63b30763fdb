// The optimisation core: the shared routines' trial points and run counts,
// and every method on standard test problems behind a clamping evaluator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "include/matrix.h"
#include "simulator/multirun/optimcore.h"

namespace {

using Function = std::function<double(const OptVector&)>;

// Counts evaluations and clamps every point into its box, as a multiple
// run clamps parameters into their ranges; owns the method it feeds.
class Counting : public OptimizationCriterion {
public:
    // The members are initialised in the order of their declaration, so the box and the function
    // exist before CreateOptimizationMethod gets *this. Inside the initialisers, f, lo, hi and
    // method mean the parameters, which is how the int method picks the class stored in the member
    // method.
    Counting(int method, Function f, OptVector lo, OptVector hi)
        : f(std::move(f)), lo(std::move(lo)), hi(std::move(hi)), method(CreateOptimizationMethod(method, *this))
    {
    }
    // Clamps x in place, so the caller gets back the point that was really evaluated: 0.7 in the
    // box [0.1, 0.5] becomes 0.5, and both the value and the recorded point are those of 0.5.
    // Needs lo and hi to be at least as long as x.
    void Evaluate(double& v, OptVector& x, COptimizationMethod& m) override
    {
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::clamp(x[i], lo[i], hi[i]);
        points.push_back(x);
        v = f(x);
        // The point is recorded before this test, so the size is at least 1 and a stopAfter of 0
        // does not match. The flag is set during the run that reaches the count, whose value is
        // still delivered.
        if (points.size() == stopAfter) m.stop = 1;
    }
    // Lets a test write c->Optimize for the method and c.points for the evaluator's own record.
    COptimizationMethod* operator->() { return method.get(); }
    Function f;
    OptVector lo, hi;
    std::vector<OptVector> points;
    std::size_t stopAfter = 0;  // 0: never
    // Declared last, so it is made after the members that Evaluate uses and destroyed before them.
    std::unique_ptr<COptimizationMethod> method;
};

// A curved valley along v[1] = v[0]^2, with the minimum 0 at (1, 1).
double Rosenbrock(const OptVector& v) { return 100 * std::pow(v[1] - v[0] * v[0], 2) + std::pow(1 - v[0], 2); }
double Beale(const OptVector& v)
{
    // All three terms vanish at (3, 0.5): 1.5 - 3 + 1.5, 2.25 - 3 + 0.75 and 2.625 - 3 + 0.375.
    const double x = v[0], y = v[1];
    return std::pow(1.5 - x + x * y, 2) + std::pow(2.25 - x + x * y * y, 2) + std::pow(2.625 - x + x * y * y * y, 2);
}
// The free minimum (1, 1) lies outside the box [2, 4] x [-1, 0] of its problem, so the best
// reachable point is the corner (2, 0) with the value 2.
double Corner(const OptVector& v) { return std::pow(v[0] - 1, 2) + std::pow(v[1] - 1, 2); }
// The free minimum 5 lies above the range [0, 3], so the optimum is the end 3, where the slope is
// not zero.
double Face(const OptVector& v) { return std::pow(v[0] - 5, 2); }
double Bowl(const OptVector& v) { return std::pow(v[0] - 1, 2) + 10 * std::pow(v[1] + 2, 2); }
double Quadratic1(const OptVector& v) { return std::pow(v[0] - 0.237, 2) + 1; }
double Quadratic2(const OptVector& v) { return std::pow(v[0] - 0.3, 2) + 2 * std::pow(v[1] - 25, 2) + 5; }
// The fitting example of the docs: the cooling body's T(10) = 20 + 70
// e^(-10 k) brought to 30, whose k is ln 7 / 10.
double Fit(const OptVector& v) { return std::pow(20 + 70 * std::exp(-10 * v[0]) - 30, 2); }

// The starts, lo, hi and optimum of a problem have one entry per parameter and must agree in
// length. The optimum is the best point inside the box, which need not be where the function
// itself is smallest.
struct Problem {
    const char* name;
    Function f;
    std::vector<OptVector> starts;
    OptVector lo, hi, optimum;
    // Every method must reach it; else a method may also end saying that
    // it did not converge.
    bool wellPosed;
};

// Rows are addressed by position, here by the parameterised suite and below by the numbers in
// ShortEnd, so a new row belongs at the end. The names become part of test names and must be
// unique and made of letters and digits.
const Problem kProblems[] = {
    {"Quadratic1", Quadratic1, {{0.45}, {0.1}, {0.3}}, {0.1}, {0.5}, {0.237}, true},
    {"Quadratic2", Quadratic2, {{0.5, 22}, {0.9, 29}, {0.05, 20.5}}, {0, 20}, {1, 30}, {0.3, 25}, true},
    {"Fit", Fit, {{0.5}, {0.1}, {0.3}}, {0.1}, {0.5}, {std::log(7.0) / 10}, true},
    {"Bowl", Bowl, {{0, 0}, {4, 4}, {-4, 3}}, {-5, -5}, {5, 5}, {1, -2}, true},
    // The optimum on a range's end, and on a corner of two.
    {"Face", Face, {{1}, {0}}, {0}, {3}, {3}, true},
    {"Corner", Corner, {{3, -0.5}, {4, -1}}, {2, -1}, {4, 0}, {2, 0}, true},
    {"Rosenbrock", Rosenbrock, {{-1.2, 1}, {0, 0}, {1.5, 1.5}}, {-2, -2}, {2, 2}, {1, 1}, false},
    {"Beale", Beale, {{1, 1}, {2, 0}}, {-4.5, -4.5}, {4.5, 4.5}, {3, 0.5}, false},
    // From a corner of wide ranges, where f = 5 + (k - 0.3)^2 no longer tells
    // k from 0.3 by its value within the tolerance 1e-8.
    {"Quadratic2Wide", Quadratic2, {{0, 0}}, {0, 0}, {1, 50}, {0.3, 25}, true},
};

// Indexed by the method number given to CreateOptimizationMethod, so the order must follow that
// numbering.
const char* const kMethodNames[] = {"BFGS",           "DFP",         "PolakRibiere", "NewtonRaphson", "ContinuousDescent",
                                    "SteepestDescent", "LineClimber", "PerpendicularSearch"};

// Divides each difference by the same RangeScale that the tests pass to Optimize as the scale,
// which makes the result comparable with the method's tolerance. Without it, an error in a
// parameter of range 50 would outweigh the same relative error in one of range 1.
double ScaledDistance(const OptVector& a, const OptVector& b, const OptVector& lo, const OptVector& hi)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::pow((a[i] - b[i]) / RangeScale(lo[i], hi[i]), 2);
    return std::sqrt(sum);
}

// The parameters are the method number, the row in kProblems and the tolerance.
class MethodOnProblem : public ::testing::TestWithParam<std::tuple<int, int, double>> {};

// Every method, from every start, at every tolerance: it ends at the
// optimum within its tolerance (a scaled distance), or says that it did
// not converge; never does it report success at another point.
TEST_P(MethodOnProblem, ReachesTheOptimumOrSaysItDidNot)
{
    const int method = std::get<0>(GetParam());
    const Problem& p = kProblems[std::get<1>(GetParam())];
    const double tolerance = std::get<2>(GetParam());
    for (const OptVector& start : p.starts) {
        // A fresh evaluator and method for each start, so that no state of an earlier search, such
        // as the stop flag, reaches the next one.
        Counting c(method, p.f, p.lo, p.hi);
        OptVector x = start, xOut, scale;
        for (std::size_t i = 0; i < x.size(); ++i) scale.push_back(RangeScale(p.lo[i], p.hi[i]));
        double f = 0;
        const int result = c->Optimize(xOut, f, x, scale, tolerance, 0.1);
        const std::string from = "from " + std::to_string(start[0]) + (start.size() > 1 ? ", " + std::to_string(start[1]) : "");
        // The value returned must belong to the point returned. It is recomputed from the plain
        // function, which neither clamps nor records.
        EXPECT_DOUBLE_EQ(f, p.f(xOut)) << from;
        // Holds for a search that did not converge as well: the starts lie inside their boxes, so
        // the start itself is a point the method may return.
        EXPECT_LE(f, p.f(start)) << from;
        if (p.wellPosed) {
            EXPECT_EQ(result, COptimizationMethod::kConverged) << from;
        } else {
            EXPECT_TRUE(result == COptimizationMethod::kConverged || result == COptimizationMethod::kNotConverged)
                << from;
        }
        // Distance is demanded only with a reported success; for a problem that is not well posed,
        // an end elsewhere is accepted if the result says so.
        if (result == COptimizationMethod::kConverged)
            EXPECT_LE(ScaledDistance(xOut, p.optimum, p.lo, p.hi), tolerance)
                << from << ": ended at " << xOut[0] << (xOut.size() > 1 ? ", " + std::to_string(xOut[1]) : "");
    }
}

// Eight methods, nine problems and three tolerances make 216 tests. The range of problems follows
// the table, but the 8 has to be changed by hand when a method is added.
INSTANTIATE_TEST_SUITE_P(All, MethodOnProblem,
                         ::testing::Combine(::testing::Range(0, 8),
                                            ::testing::Range(0, static_cast<int>(std::size(kProblems))),
                                            ::testing::Values(1e-3, 1e-6, 1e-8)),
                         [](const auto& info) {
                             // Test names may not contain the minus sign of 1e-3, so the tolerance
                             // is mapped to a word. The limits 1e-4 and 1e-7 lie between the
                             // values used, which avoids comparing doubles for equality; a further
                             // tolerance needs its own branch, or two tests get the same name.
                             return std::string(kMethodNames[std::get<0>(info.param)]) + "_" +
                                    kProblems[std::get<1>(info.param)].name + "_" +
                                    (std::get<2>(info.param) > 1e-4   ? "1e3"
                                     : std::get<2>(info.param) > 1e-7 ? "1e6"
                                                                      : "1e8");
                         });

// The cases seen to end short of the optimum with success, each at the
// tolerance it was seen at.
struct ShortEnd {
    int method;
    // Row in kProblems, so 0 is Quadratic1, 1 is Quadratic2 and 2 is Fit.
    int problem;
    OptVector start;
    double tolerance;
};

TEST(OptimizationMethods, TheEndsSeenShortOfTheOptimumReachIt)
{
    // The tolerance 1e-5 is not among those of the parameterised suite, so the two rows with it
    // are tested only here.
    const ShortEnd cases[] = {
        {PerpendicularSearchMethod, 0, {0.45}, 1e-8}, {PerpendicularSearchMethod, 2, {0.5}, 1e-8},
        {PerpendicularSearchMethod, 2, {0.5}, 1e-5},  {LineClimberMethod, 2, {0.5}, 1e-8},
        {LineClimberMethod, 2, {0.5}, 1e-3},          {ContinuousDescentMethod, 1, {0.5, 22}, 1e-3},
        {ContinuousDescentMethod, 1, {0.5, 22}, 1e-5},
    };
    for (const ShortEnd& e : cases) {
        const Problem& p = kProblems[e.problem];
        Counting c(e.method, p.f, p.lo, p.hi);
        OptVector x = e.start, xOut, scale;
        for (std::size_t i = 0; i < x.size(); ++i) scale.push_back(RangeScale(p.lo[i], p.hi[i]));
        double f = 0;
        EXPECT_EQ(c->Optimize(xOut, f, x, scale, e.tolerance, 0.1), COptimizationMethod::kConverged)
            << kMethodNames[e.method] << " " << p.name << " " << e.tolerance;
        EXPECT_LE(ScaledDistance(xOut, p.optimum, p.lo, p.hi), e.tolerance)
            << kMethodNames[e.method] << " " << p.name << " " << e.tolerance << ": ended at " << xOut[0];
    }
}

TEST(OptimizationRoutines, GradientCostsTwoRunsPerParameterAndIsCentral)
{
    // Linear in the first parameter, quadratic in the second and independent of the third, whose
    // derivative must come out as 0 although it still costs its two runs.
    Counting c(SteepestDescentMethod, [](const OptVector& v) { return 3 * v[0] + v[1] * v[1]; }, {-10, -10, -10},
               {10, 10, 10});
    OptVector g;
    c->Gradient(g, {1, 2, 0}, {2, 1, 1}, 0.01);
    EXPECT_EQ(c.points.size(), 6u);
    // The step is scaled per parameter, 0.01 * 2 = 0.02, and the lower point is evaluated first.
    EXPECT_DOUBLE_EQ(c.points[0][0], 1 - 0.02);
    EXPECT_NEAR(g[0], 3, 1e-9);
    // A central difference is exact for a square: (2.01^2 - 1.99^2) / 0.02 = 4. A forward
    // difference would give 4.01 and fail here.
    EXPECT_NEAR(g[1], 4, 1e-9);
    EXPECT_NEAR(g[2], 0, 1e-12);
}

TEST(OptimizationRoutines, HessianCostsTwoNSquaredRuns)
{
    Counting c(NewtonRaphsonMethod, Bowl, {-5, -5}, {5, 5});
    OptVector g, h;
    const OptVector x{0, 0}, scale{1, 1};
    c->Gradient(g, x, scale, 0.001);
    // Drops the four runs of the gradient, so that the count below is that of the Hessian alone.
    c.points.clear();
    c->Hessian(h, x, g, scale, 0.001);
    // Two parameters give 2 * 2^2 = 8 runs, as many as one central gradient of four runs for each
    // parameter.
    EXPECT_EQ(c.points.size(), 8u);
    // The matrix is stored flat, with the diagonal at 0 and 3. The second derivatives of Bowl are
    // 2 and 2 * 10 = 20, and its mixed one is 0.
    EXPECT_NEAR(h[0], 2, 1e-3);
    EXPECT_NEAR(h[3], 20, 1e-3);
    EXPECT_NEAR(h[1], 0, 1e-3);
}

TEST(OptimizationRoutines, LineSearchDoublesUpToTheMaximumStepOnALinearSlope)
{
    // The criterion falls without end, so only the clamp at 0.05 can stop the search.
    Counting c(SteepestDescentMethod, [](const OptVector& v) { return -v[0]; }, {-100}, {0.05});
    double a0, a1, a2, f0, f1, f2;
    OptVector x0, x1, x2;
    c->LineSearch(a0, a1, a2, x0, x1, x2, f0, f1, f2, {0}, {1}, 0, 0.001, 0.001, 0.01);
    std::vector<double> trials;
    for (const auto& p : c.points) trials.push_back(p[0]);
    // 0.001, then steps 0.002, 0.004, 0.008, 0.01 (the maximum) until the
    // bound at 0.05 stops the decrease.
    const std::vector<double> expected{0.001, 0.003, 0.007, 0.015, 0.025, 0.035, 0.045, 0.05, 0.05};
    // The last two trials are both 0.05: 0.045 + 0.01 = 0.055 is clamped and still improves on
    // 0.045, while the next one is clamped to the same point, no longer improves and closes the
    // bracket.
    ASSERT_EQ(trials.size(), expected.size());
    for (std::size_t i = 0; i < trials.size(); ++i) EXPECT_NEAR(trials[i], expected[i], 1e-12) << i;
    EXPECT_DOUBLE_EQ(f1, -0.05);
}

// Each search starts at 0 in the direction 1, so a trial's position equals the distance stepped so
// far.
struct LineSearchCase {
    const char* name;
    Function f;
    double minStep, step, maxStep;
    std::vector<double> trials;   // positions evaluated, in order
    // On success a1 is the best trial and a0 and a2 are its neighbours, so that a minimum lies
    // between them.
    double a0, a1, a2;            // the bracket returned (all 0: failed)
};

// In the first row f(0) = 0.0001. The trial 0.05 gives 0.0016 and is worse, the retry at 0.001 is
// better, 0.007 gives 0.000009 and 0.015 gives 0.000025, so the bracket is 0.003, 0.007, 0.015. In
// the last row the step 0.5 is cut to 0.1, and 0.4 is the first trial worse than the one before
// it.
const LineSearchCase kLineSearches[] = {
    // The first trial is worse: the retry at the smallest step is followed
    // by steps doubling from there (0.002, 0.004, 0.008).
    {"RetryDoublesFromTheSmallestStep", [](const OptVector& v) { return std::pow(v[0] - 0.01, 2); }, 0.001, 0.05,
     0.1, {0.05, 0.001, 0.003, 0.007, 0.015}, 0.003, 0.007, 0.015},
    {"RetryWorseTooFails", [](const OptVector& v) { return v[0]; }, 0.001, 0.05, 0.1, {0.05, 0.001}, 0, 0, 0},
    // A first step at or below the smallest one is not retried.
    {"SmallestStepWorseFails", [](const OptVector& v) { return v[0]; }, 0.001, 0.0005, 0.1, {0.001}, 0, 0, 0},
    {"StepAboveTheMaximumIsCut", [](const OptVector& v) { return std::pow(v[0] - 0.33, 2); }, 0.001, 0.5, 0.1,
     {0.1, 0.2, 0.3, 0.4}, 0.2, 0.3, 0.4},
};

// GoogleTest finds this overload through the namespace of the type and prints the name in its
// messages instead of the bytes of the struct.
void PrintTo(const LineSearchCase& c, std::ostream* out) { *out << c.name; }

class LineSearchTrials : public ::testing::TestWithParam<LineSearchCase> {};

TEST_P(LineSearchTrials, FollowTheStepRule)
{
    const LineSearchCase& t = GetParam();
    // The box is far wider than any trial in the table, so clamping does not change the positions
    // compared below.
    Counting c(SteepestDescentMethod, t.f, {-100}, {100});
    double a0, a1, a2, f0, f1, f2;
    OptVector x0, x1, x2;
    c->LineSearch(a0, a1, a2, x0, x1, x2, f0, f1, f2, {0}, {1}, t.f({0}), t.minStep, t.step, t.maxStep);
    std::vector<double> trials;
    for (const auto& p : c.points) trials.push_back(p[0]);
    ASSERT_EQ(trials.size(), t.trials.size());
    for (std::size_t i = 0; i < trials.size(); ++i) EXPECT_NEAR(trials[i], t.trials[i], 1e-12) << i;
    EXPECT_NEAR(a0, t.a0, 1e-12);
    EXPECT_NEAR(a1, t.a1, 1e-12);
    EXPECT_NEAR(a2, t.a2, 1e-12);
    // The points and values belong to the positions.
    EXPECT_NEAR(x0[0], t.a0, 1e-12);
    EXPECT_NEAR(x2[0], t.a2, 1e-12);
    // Checks x1 through its value, as a0 and a2 are checked through x0 and x2.
    EXPECT_DOUBLE_EQ(f1, t.f(x1));
    // After a failed search the bracket has collapsed onto the start, so f2 must be the start's
    // value and not that of the rejected trial. The table holds a literal 0 there, which makes the
    // exact comparison valid.
    if (t.a2 == 0) {
        EXPECT_DOUBLE_EQ(f2, t.f({0}));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LineSearchTrials, ::testing::ValuesIn(kLineSearches),
                         [](const auto& info) { return std::string(info.param.name); });

// Gradients of a criterion this small change by far less than the rounding
// of the identity, so the first update leaves an exactly singular matrix:
// its inverse is reported and the matrix serves itself.
TEST(OptimizationMethods, SingularQuasiNewtonMatrixIsReported)
{
    // Static, so that the lambda below can use it without a capture. It therefore outlives the
    // test and is cleared first, in case the test is repeated in one process.
    static std::vector<std::string> errors;
    errors.clear();
    const CMatrix::ErrorFunction previous = CMatrix::GetErrorMessageFunction();
    CMatrix::SetErrorMessageFunction([](const char* text) { errors.emplace_back(text); });
    Counting c(BfgsMethod, [](const OptVector& v) { return 1e-30 * std::pow(v[0] - 1, 2); }, {-2}, {2});
    OptVector x{0}, xOut;
    double f = 0;
    const int result = c->Optimize(xOut, f, x, {4}, 0.001, 0.1);
    // The former handler is put back before the checks, because a failing ASSERT returns at once
    // and would leave this one installed for later tests.
    CMatrix::SetErrorMessageFunction(previous);
    EXPECT_EQ(result, 1);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], "zero determinant in determining inverse matrix");
    // The start 0 has the value 1e-30, so the strict comparison shows that the search still moved
    // towards 1 after the singular matrix was reported.
    EXPECT_LT(f, 1e-30);
}

TEST(OptimizationRoutines, ParabolicStepLandsOnTheMinimumOfAQuadratic)
{
    Counting c(SteepestDescentMethod, [](const OptVector& v) { return std::pow(v[0] - 0.37, 2); }, {-9}, {9});
    OptVector xOut;
    double f;
    auto q = [](double a) { return std::pow(a - 0.37, 2); };
    // The parabola through three points of a quadratic is that quadratic, so its vertex is 0.37
    // even with the uneven positions 0, 0.2 and 0.6, and one evaluation there is enough.
    c->ParabolicMinimum(xOut, f, 0, 0.2, 0.6, {0}, {0.2}, q(0), q(0.2), q(0.6), {1});
    EXPECT_NEAR(xOut[0], 0.37, 1e-12);
    EXPECT_EQ(c.points.size(), 1u);
    // Degenerate: the middle point, without a run.
    c->ParabolicMinimum(xOut, f, 0, 0, 0, {0}, {0.5}, 1, 2, 3, {1});
    EXPECT_DOUBLE_EQ(xOut[0], 0.5);
    // The value 2 is the one passed in for the middle point, which is why no evaluation is needed.
    EXPECT_DOUBLE_EQ(f, 2);
    EXPECT_EQ(c.points.size(), 1u);
}

// The method's end is checked by the two points around it, which are no
// better.
TEST(OptimizationRoutines, ConstantCriterionEndsAfterTheFirstGradientAtTheStart)
{
    Counting c(BfgsMethod, [](const OptVector&) { return 7.0; }, {0}, {10});
    OptVector x{4}, xOut;
    double f;
    EXPECT_EQ(c->Optimize(xOut, f, x, {10}, 0.001, 0.1), 1);
    // One run at the start, two for the central gradient of the single parameter and two for the
    // check around the end.
    EXPECT_EQ(c.points.size(), 5u);
    EXPECT_DOUBLE_EQ(xOut[0], 4);
}

TEST(OptimizationRoutines, NoParametersEndAtOnce)
{
    for (int m = 0; m < 8; ++m) {
        Counting c(m, [](const OptVector&) { return 1.0; }, {}, {});
        OptVector x, xOut;
        double f;
        EXPECT_EQ(c->Optimize(xOut, f, x, {}, 0.01, 0.1), 1) << m;
        // Without parameters a gradient costs no runs, which leaves only the one evaluation of the
        // start.
        EXPECT_EQ(c.points.size(), 1u) << m;
    }
}

TEST(OptimizationRoutines, StopFlagEndsTheMethodWithZero)
{
    Counting c(BfgsMethod, Bowl, {-5, -5}, {5, 5});
    // The third run falls inside the first gradient, after the start and one pair of points. The
    // count of exactly 3 shows that the method does not finish the gradient once the flag is set.
    c.stopAfter = 3;
    OptVector x{0, 0}, xOut;
    double f;
    EXPECT_EQ(c->Optimize(xOut, f, x, {10, 10}, 0.01, 0.1), 0);
    EXPECT_EQ(c.points.size(), 3u);
}

TEST(OptimizationMethods, EachIndexHasItsOwnClass)
{
    Counting c(BfgsMethod, Bowl, {-5, -5}, {5, 5});
    // typed is a null pointer passed only for its type, which decltype turns into the target of
    // the dynamic_cast. An index without a method gives a null m and so false.
    const auto is = [&](int index, auto* typed) {
        const std::unique_ptr<COptimizationMethod> m = CreateOptimizationMethod(index, c);
        return m && dynamic_cast<decltype(typed)>(m.get()) != nullptr;
    };
    EXPECT_TRUE(is(BfgsMethod, static_cast<CBroydonFletcherGoldfarbShanno*>(nullptr)));
    EXPECT_TRUE(is(DfpMethod, static_cast<CDavidsonFletcherPowell*>(nullptr)));
    EXPECT_TRUE(is(PolakRibiereMethod, static_cast<CPolackRibiere*>(nullptr)));
    EXPECT_TRUE(is(NewtonRaphsonMethod, static_cast<CNewtonRaphson*>(nullptr)));
    EXPECT_TRUE(is(ContinuousDescentMethod, static_cast<CContinuousDescent*>(nullptr)));
    EXPECT_TRUE(is(SteepestDescentMethod, static_cast<CSteepestDescent*>(nullptr)));
    EXPECT_TRUE(is(LineClimberMethod, static_cast<CLineClimber*>(nullptr)));
    EXPECT_TRUE(is(PerpendicularSearchMethod, static_cast<CPerpendicularSearch*>(nullptr)));
    // The numbers just outside the valid range 0 to 7 give a null pointer instead of a method.
    EXPECT_EQ(CreateOptimizationMethod(-1, c), nullptr);
    EXPECT_EQ(CreateOptimizationMethod(8, c), nullptr);
}

TEST(OptimizationMethods, AClassMadeDirectlyWorksLikeTheOneByIndex)
{
    Counting byIndex(DfpMethod, Beale, {-4.5, -4.5}, {4.5, 4.5});
    Counting direct(DfpMethod, Beale, {-4.5, -4.5}, {4.5, 4.5});
    // Feeds its runs into direct, whose own method stays idle, so direct.points holds the runs of
    // this object alone.
    CDavidsonFletcherPowell own(direct);
    OptVector x{1, 1}, y{1, 1}, xOut, yOut;
    double f = 0, g = 0;
    EXPECT_EQ(byIndex->Optimize(xOut, f, x, {9, 9}, 0.01, 0.1), 1);
    EXPECT_EQ(own.Optimize(yOut, g, y, {9, 9}, 0.01, 0.1), 1);
    // Compared exactly: both searches must do the same arithmetic in the same order, and the
    // recorded points below must agree one by one.
    EXPECT_EQ(xOut, yOut);
    EXPECT_EQ(f, g);
    EXPECT_EQ(byIndex.points, direct.points);
}

TEST(OptimizationRoutines, SolveLinearRefusesSingularMatrices)
{
    OptVector b{1, 2};
    // The second row is twice the first, so there is no pivot left for it.
    EXPECT_FALSE(SolveLinear({1, 2, 2, 4}, b, 2));
    // b is both the right side and the place of the solution, so it is filled anew after the
    // refused call. The solution is (0.8, 1.4): 2 * 0.8 + 1.4 = 3 and 0.8 + 3 * 1.4 = 5.
    b = {3, 5};
    ASSERT_TRUE(SolveLinear({2, 1, 1, 3}, b, 2));
    EXPECT_NEAR(b[0], 0.8, 1e-12);
    EXPECT_NEAR(b[1], 1.4, 1e-12);
}

}  // namespace
