// Backward Euler: single steps in closed form for every Alpha, the blend's
// order of convergence, stability on a stiff problem, an implicit model with
// a dependent state, refusals, failures and the experiment text.

#include <cmath>
#include <sstream>

#include "enginemodel.h"
#include "kernel/methods/backwardeuler.h"
#include "stiffproblems.h"
#include "variablestepproblems.h"

namespace {

using enginetest::BuildExponential;
using enginetest::Cells;
using kerneltest::Output;
using kerneltest::Outputs;

class BackwardEulerTest : public kerneltest::EngineTest {
protected:
    Cells cells;
};

// dx/dt = -x, x(0) = 1, h = 0.1: implicit Euler 1/1.1; the blend Alpha uses
// the implicit Euler end rate -1/1.1 beside the start rate -1.
TEST_F(BackwardEulerTest, OneStepOfEachAlphaMatchesItsFormula)
{
    const struct {
        double alpha;
        double afterOne;
    } cases[] = {
        {1.0, 1.0 / 1.1},
        {0.5, 1.0 + 0.1 * (0.5 * -1.0 + 0.5 * (-1.0 / 1.1))},
        {0.25, 1.0 + 0.1 * (0.75 * -1.0 + 0.25 * (-1.0 / 1.1))},
        {0.0, 0.9},
    };
    for (const auto& c : cases) {
        Simulator s;
        BuildExponential(s, cells, &cells.minusOne, 1.0);
        BackwardEuler be(&s);
        be.SetStepSize(0.1);
        be.SetAlpha(c.alpha);
        be.SetRelativeTolerance(1e-12);
        s.SetIntegrationMethod(&be);
        ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
        ASSERT_EQ(s.OneSimulationStep(), 1);
        EXPECT_NEAR(s.GetKorvexIndepStates()[0], c.afterOne, 1e-14) << c.alpha;
        EXPECT_NEAR(s.time, 0.1, 1e-15);
        // The model is left evaluated at the new state.
        EXPECT_EQ(s.GetKorvexIndepRates()[0], -s.GetKorvexIndepStates()[0]);
        EXPECT_EQ(s.majorStep, 1);
    }
}

// The global error at t = 1 of dx/dt = -x with the step halved: Alpha 1 and
// 0 are first order, 0.5 (trapezoidal rates) second order.
TEST_F(BackwardEulerTest, ObservedOrderOfConvergenceOfTheBlend)
{
    auto errorAtOne = [this](double alpha, double h, bool oscillator) {
        Simulator s;
        if (oscillator)
            enginetest::BuildOscillator(s, cells);
        else
            BuildExponential(s, cells, &cells.minusOne, 1.0);
        BackwardEuler be(&s);
        be.SetStepSize(h);
        be.SetAlpha(alpha);
        be.SetRelativeTolerance(1e-13);
        s.SetIntegrationMethod(&be);
        EXPECT_EQ(s.Initialize(0.0, 1.0), 1);
        while (s.OneSimulationStep()) {
        }
        EXPECT_NEAR(s.time, 1.0, 1e-12);
        double exact = oscillator ? std::cos(s.time) : std::exp(-s.time);
        return std::fabs(s.GetKorvexIndepStates()[0] - exact);
    };
    const struct {
        double alpha;
        double order;
    } cases[] = {{1.0, 1.0}, {0.5, 2.0}, {0.0, 1.0}};
    for (const auto& c : cases) {
        for (bool oscillator : {false, true}) {
            double coarse = errorAtOne(c.alpha, 1.0 / 32, oscillator);
            double fine = errorAtOne(c.alpha, 1.0 / 64, oscillator);
            EXPECT_NEAR(std::log2(coarse / fine), c.order, 0.1) << "Alpha " << c.alpha << (oscillator ? " oscillator" : "");
        }
    }
}

// y' = -1000 (y - cos t), y(0) = 1: explicit Euler at h = 0.1 explodes, the
// implicit method follows the exact solution
// (1e6 cos t + 1e3 sin t) / (1e6 + 1) + e^-1000t / (1e6 + 1).
TEST_F(BackwardEulerTest, AStiffProblemStaysStableWithALargeStep)
{
    double t = 0.0, c = 0.0, d = 0.0, k = -1000.0;
    Simulator s;
    s.AllocateStatesAndRates(1, 0, 0, 0);
    s.GetKorvexInitialStates()[0] = 1.0;
    s.AddDynamicInstruction("tim", &t, nullptr, nullptr);
    s.AddDynamicInstruction("cos", &c, &t, nullptr);
    s.AddDynamicInstruction("sub", &d, s.GetKorvexIndepStates(), &c);
    s.AddDynamicInstruction("mul", s.GetKorvexIndepRates(), &d, &k);
    BackwardEuler be(&s);
    be.SetStepSize(0.125);
    s.SetIntegrationMethod(&be);
    ASSERT_EQ(s.Initialize(0.0, 5.0), 1);
    while (s.OneSimulationStep()) {
        const double exact = (1e6 * std::cos(s.time) + 1e3 * std::sin(s.time) + std::exp(-1000.0 * s.time)) / (1e6 + 1.0);
        EXPECT_NEAR(s.GetKorvexIndepStates()[0], exact, 1e-4) << s.time;
    }
    EXPECT_EQ(s.time, 5.0);
}

// x' = -2x - q / (2x) with the dependent state z = x^2 (q its rate): the
// consistent solution is x = e^-t, z = e^-2t, q = -2 e^-2t.
void BuildImplicitModel(Simulator& s, double* cells)
{
    s.AllocateStatesAndRates(1, 1, 0, 0);
    s.GetKorvexInitialStates()[0] = 1.0;
    s.GetKorvexInitialStates()[1] = -2.0;  // initial value of the dependent rate
    double* x = s.GetKorvexIndepStates();
    double* f = s.GetKorvexIndepRates();
    double* z = s.GetKorvexDepStates();
    double* q = s.GetKorvexDepRates();
    double* twoX = &cells[0];
    double* a = &cells[1];
    double* minusTwo = &cells[2];
    *minusTwo = -2.0;
    s.AddDynamicInstruction("mul", z, x, x);
    s.AddDynamicInstruction("add", twoX, x, x);
    s.AddDynamicInstruction("div", a, q, twoX);
    s.AddDynamicInstruction("mul", f, x, minusTwo);
    s.AddDynamicInstruction("sub", f, f, a);
}

TEST_F(BackwardEulerTest, AnImplicitModelWithADependentStateIsIntegrated)
{
    double c[3] = {};
    double previousError = 0.0;
    for (double h : {1.0 / 64, 1.0 / 128}) {
        Simulator s;
        BuildImplicitModel(s, c);
        BackwardEuler be(&s);
        be.SetStepSize(h);
        be.SetRelativeTolerance(1e-8);
        s.SetIntegrationMethod(&be);
        ASSERT_EQ(s.Initialize(0.0, 2.0), 1);
        while (s.OneSimulationStep()) {
            EXPECT_NEAR(s.GetKorvexIndepStates()[0], std::exp(-s.time), 2.0 * h) << s.time;
            EXPECT_NEAR(s.GetKorvexDepStates()[0], std::exp(-2.0 * s.time), 4.0 * h) << s.time;
            EXPECT_NEAR(s.GetKorvexDepRates()[0], -2.0 * std::exp(-2.0 * s.time), 8.0 * h) << s.time;
        }
        EXPECT_EQ(s.time, 2.0);
        EXPECT_EQ(s.IsEverythingOk(), 1);
        const double error = std::fabs(s.GetKorvexIndepStates()[0] - std::exp(-s.time));
        if (previousError > 0.0) {
            EXPECT_NEAR(previousError / error, 2.0, 0.1);  // first order
        }
        previousError = error;
    }
    EXPECT_TRUE(Outputs().empty()) << (Outputs().empty() ? std::string() : Outputs()[0].text);
}

TEST_F(BackwardEulerTest, RefusalsOfLoopsConstraintsAndAlphaWithImplicitModels)
{
    const struct {
        int indep, dep, loop, constraints;
        double alpha;
        const char* message;  // null: accepted
    } cases[] = {
        {1, 0, 1, 0, 1.0, "The Backward Euler method cannot handle algebraic loops or constraints."},
        {1, 0, 0, 1, 1.0, "The Backward Euler method cannot handle algebraic loops or constraints."},
        {1, 1, 0, 0, 0.5, "Integration method error: Alpha value must be 1.0 when the model itself is implicit."},
        {1, 1, 0, 0, 0.0, "Integration method error: Alpha value must be 1.0 when the model itself is implicit."},
        {1, 1, 0, 0, 1.0, nullptr},
    };
    for (const auto& c : cases) {
        Outputs().clear();
        Simulator s;
        s.AllocateStatesAndRates(c.indep, c.dep, c.loop, c.constraints);
        if (c.loop) s.AddDynamicInstruction("cos", s.GetKorvexAlgLoopOut(), s.GetKorvexAlgLoopIn(), nullptr);
        if (c.dep) s.AddDynamicInstruction("mov", s.GetKorvexDepStates(), s.GetKorvexIndepStates(), nullptr);
        BackwardEuler be(&s);
        be.SetAlpha(c.alpha);
        s.SetIntegrationMethod(&be);
        if (c.message) {
            EXPECT_EQ(s.Initialize(0.0, 1.0), 0);
            EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', c.message}, {'e', "Error Initializing Simulator"}}));
        } else {
            EXPECT_EQ(s.Initialize(0.0, 1.0), 1);
            EXPECT_TRUE(Outputs().empty()) << (Outputs().empty() ? std::string() : Outputs()[0].text);
        }
    }
}

TEST_F(BackwardEulerTest, AFailedSolveStopsTheRunWithItsMessage)
{
    // x' = x^2 + 1 from x = 1 with h = 1: v = 1 + (v^2 + 1) has no real root.
    double one = 1.0, sq = 0.0;
    Simulator s;
    s.AllocateStatesAndRates(1, 0, 0, 0);
    s.GetKorvexInitialStates()[0] = 1.0;
    double* x = s.GetKorvexIndepStates();
    s.AddDynamicInstruction("mul", &sq, x, x);
    s.AddDynamicInstruction("add", s.GetKorvexIndepRates(), &sq, &one);
    BackwardEuler be(&s);
    be.SetStepSize(1.0);
    s.SetIntegrationMethod(&be);
    ASSERT_EQ(s.Initialize(0.0, 10.0), 1);
    EXPECT_EQ(s.OneSimulationStep(), 0);
    EXPECT_EQ(s.stopRequested, 1);
    ASSERT_EQ(Outputs().size(), 2u);
    EXPECT_EQ(Outputs()[0].kind, 'e');
    EXPECT_EQ(Outputs()[0].text.rfind("Error determining solution for dependent states: ", 0), 0u) << Outputs()[0].text;
    // Then where and why, for a model that may have no dependent states; the
    // run stays where the step began.
    EXPECT_EQ(Outputs()[1].kind, 'e');
    EXPECT_EQ(Outputs()[1].text.rfind("Integration error: Backward Euler cannot take its step from time 0 to 1: the "
                                      "equations of the implicit step have no solution",
                                      0),
              0u)
        << Outputs()[1].text;
    EXPECT_EQ(s.time, 0.0);
    EXPECT_EQ(s.GetKorvexIndepStates()[0], 1.0);
}

// A tolerance below what hybrd1 can reach: its "no progress" at a point
// where the equations hold to rounding is a solution, not a failed step.
TEST_F(BackwardEulerTest, ATightToleranceDoesNotEndTheRun)
{
    const struct {
        double rtol;
        double h;
    } cases[] = {{1e-10, 1e-4}, {1e-13, 1e-3}, {0.0, 1e-3}};
    const std::vector<double> exact = variablesteptest::Exact(variablesteptest::Problem::Lotka, 5.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtol);
        Outputs().clear();
        Simulator s;
        variablesteptest::Cells k;
        variablesteptest::Build(s, k, variablesteptest::Problem::Lotka);
        BackwardEuler be(&s);
        be.SetStepSize(c.h);
        be.SetRelativeTolerance(c.rtol);
        s.SetIntegrationMethod(&be);
        ASSERT_EQ(s.Initialize(0.0, 5.0), 1);
        while (s.OneSimulationStep()) {
        }
        EXPECT_EQ(s.IsEverythingOk(), 1);
        EXPECT_TRUE(Outputs().empty()) << Outputs()[0].text;
        EXPECT_LE(kerneltest::UlpDistance(s.time, 5.0), 2);
        // First order: the error at t = 5 is about 20 h.
        EXPECT_LT(variablesteptest::MaxError(s, exact), 50.0 * c.h);
    }
}

// Tolerance 0 on HIRES, whose smaller components carry the rounding of
// rates made of larger terms: still a solution at every step. Reference at
// t = 1 from testdata/methods/stiff_reference.txt.
TEST_F(BackwardEulerTest, AZeroToleranceOnAStiffProblemDoesNotEndTheRun)
{
    Simulator s;
    stiffproblems::Model model(s, stiffproblems::Problem::Hires);
    BackwardEuler be(&s);
    be.SetStepSize(1.0 / 128);
    be.SetRelativeTolerance(0.0);
    s.SetIntegrationMethod(&be);
    const stiffproblems::RunResult r = stiffproblems::Run(s, model, 1.0, 1000);
    EXPECT_EQ(r.steps, 128);
    EXPECT_EQ(r.time, 1.0);
    EXPECT_TRUE(Outputs().empty()) << Outputs()[0].text;
    EXPECT_NEAR(r.states[0], 0.2554926929715438, 5e-3);
    EXPECT_NEAR(r.states[3], 0.4585194696711232, 5e-3);
}

// A million steps of 1e-5 end on the finish time, not one step past it.
TEST_F(BackwardEulerTest, AWholeNumberOfStepsEndsOnTheFinishTime)
{
    double t = 0.0;
    simulator.AllocateStatesAndRates(0, 0, 0, 0);
    simulator.AddDynamicInstruction("tim", &t, nullptr, nullptr);
    BackwardEuler be(&simulator);
    be.SetStepSize(1e-5);
    simulator.SetIntegrationMethod(&be);
    ASSERT_EQ(simulator.Initialize(0.0, 10.0), 1);
    int steps = 0;
    while (simulator.OneSimulationStep()) ++steps;
    EXPECT_EQ(steps, 1000000);
    EXPECT_LE(kerneltest::UlpDistance(simulator.time, 10.0), 2);
}

TEST_F(BackwardEulerTest, AModelWithoutStatesAdvancesByTheStep)
{
    double t = 0.0;
    simulator.AllocateStatesAndRates(0, 0, 0, 0);
    simulator.AddDynamicInstruction("tim", &t, nullptr, nullptr);
    BackwardEuler be(&simulator);
    be.SetStepSize(0.25);
    simulator.SetIntegrationMethod(&be);
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    int steps = 0;
    while (simulator.OneSimulationStep()) ++steps;
    EXPECT_EQ(steps, 4);
    EXPECT_EQ(t, 1.0);
}

TEST_F(BackwardEulerTest, AlphaIsKeptBetweenZeroAndOne)
{
    BackwardEuler be(&simulator);
    EXPECT_EQ(be.GetAlpha(), 1.0);
    const struct {
        double in, out;
    } cases[] = {{-0.3, 0.0}, {1.7, 1.0}, {0.4, 0.4}, {NAN, 0.0}, {0.0, 0.0}, {1.0, 1.0}};
    for (const auto& c : cases) {
        be.SetAlpha(c.in);
        EXPECT_EQ(be.GetAlpha(), c.out) << c.in;
    }
}

TEST_F(BackwardEulerTest, NamesAndExperimentText)
{
    BackwardEuler be(&simulator);
    EXPECT_STREQ(be.GetName(), "Backward Euler");
    EXPECT_STREQ(be.GetNameInExperiment(), "BackwardEuler");
    EXPECT_EQ(be.GetMinimumVersion(), 3.0);
    EXPECT_EQ(be.CanHandleAlgebraicRelations(), 0);
    be.SetStepSize(0.05);
    be.SetAlpha(0.5);
    std::ostringstream out;
    EXPECT_EQ(be.WriteExperimentData(out), 1);
    EXPECT_EQ(out.str(), "BackwardEuler\n\t1e-05\t1e-05\t1e-05\t1e-05\t0.05\t0.5\n");

    BackwardEuler other(&simulator);
    std::istringstream in("\t1e-06\t2e-06\t3e-06\t4e-06\t0.125\t2\n");
    EXPECT_EQ(other.ReadExperimentData(in), 1);
    EXPECT_EQ(other.GetRelativeTolerance(), 2e-06);
    EXPECT_EQ(other.GetAlgRelativeTolerance(), 4e-06);
    EXPECT_EQ(other.GetStepSize(), 0.125);
    EXPECT_EQ(other.GetAlpha(), 1.0);  // 2 brought into [0, 1]

    MyCArray<MyCString*> strings;
    be.WriteExperimentStrings(strings);
    ASSERT_EQ(strings.count, 7);
    EXPECT_STREQ(*strings[0], "BackwardEuler");
    EXPECT_STREQ(*strings[1], "Absolute Tolerance:\t1e-05");
    EXPECT_STREQ(*strings[5], "Step Size:\t0.05");
    EXPECT_STREQ(*strings[6], "Alpha = 0.5");
    be.ClearExperimentStrings(strings);

    EXPECT_EQ(be.ReadOldVersionString("#Tstep 0.1"), 0);
    EXPECT_EQ(be.ReadOldVersionString("#Irelerr 1e-7"), 1);
    EXPECT_EQ(be.GetRelativeTolerance(), 1e-7);
}

}  // namespace
