// The fixed-step methods: single steps in closed form, accuracy against the
// analytic solution, the observed order of convergence, steps to a chosen
// time, refusals and the methods' experiment text.

#include <sstream>

#include "enginemodel.h"
#include "kernel/methods/generalizedadamsmoulton.h"

namespace {

using enginetest::BuildExponential;
using enginetest::BuildOscillator;
using enginetest::Cells;
using enginetest::MakeMethod;
using enginetest::Method;
using kerneltest::Output;
using kerneltest::Outputs;

// Drives the fixed-step integration methods through small models with known solutions. A test
// builds a model in a Simulator, attaches a method with SetIntegrationMethod, calls Initialize
// with start and finish time, and then calls OneSimulationStep until it returns 0. The model's
// instructions hold pointers into cells, which therefore has to outlive a run and is reused by the
// simulators a test creates in turn. Other tests call TakeDesiredStep directly, check which models
// and intervals Initialize refuses, or use a method's settings and experiment text without running
// it.
class FixedStep : public kerneltest::EngineTest {
protected:
    // Runs the model to the finish time; the number of calls that returned 1.
    int RunToEnd()
    {
        // The step that reaches the finish time still returns 1 and is counted; the call after it
        // returns 0. Four steps of 0.25 to 1.0 therefore give 4.
        int calls = 0;
        while (simulator.OneSimulationStep()) ++calls;
        return calls;
    }
    Cells cells;
};

TEST_F(FixedStep, OneStepOfEachMethodMatchesItsFormula)
{
    const double h = 0.1;
    // For dx/dt = x from x = 1, one step gives the Taylor series of exp(h) up to the method's
    // order: 1 + h = 1.1 for Euler, 1 + h + h * h / 2 = 1.105 for Runge-Kutta 2, and the terms up
    // to the fourth power for Runge-Kutta 4. Adams-Bashforth 2 has no earlier rate on its first
    // step and gives Euler's value.
    const struct {
        Method method;
        double afterOne;
    } cases[] = {
        {Method::Euler, 1.1},
        {Method::AdamsBashforth2, 1.1},
        {Method::RungeKutta2, 1.105},
        {Method::RungeKutta4, 1 + h + h * h / 2 + h * h * h / 6 + h * h * h * h / 24},
    };
    for (const auto& c : cases) {
        Simulator s;
        BuildExponential(s, cells, &cells.one, 1.0);
        auto method = MakeMethod(c.method, &s, h);
        s.SetIntegrationMethod(method.get());
        ASSERT_EQ(s.Initialize(0.0, 1.0), 1) << MethodName(c.method);
        ASSERT_EQ(s.OneSimulationStep(), 1);
        EXPECT_NEAR(s.GetKorvexIndepStates()[0], c.afterOne, 1e-15) << MethodName(c.method);
        EXPECT_NEAR(s.time, 0.1, 1e-15);
        if (c.method == Method::AdamsBashforth2) {
            // Only the second step uses the two-step formula, with the rate 1 from the start and
            // 1.1 from the present state.
            ASSERT_EQ(s.OneSimulationStep(), 1);
            EXPECT_NEAR(s.GetKorvexIndepStates()[0], 1.215, 1e-15);  // 1.1 + (3 * 1.1 - 1) * 0.05
        }
    }
}

TEST_F(FixedStep, AConstantRateGivesAStraightLineWithEveryMethod)
{
    for (Method m : {Method::Euler, Method::AdamsBashforth2, Method::RungeKutta2, Method::RungeKutta4}) {
        Simulator s;
        BuildExponential(s, cells, &cells.one, 0.0);
        // Added after the model's own instructions, this write to the rate is the one that
        // remains, so the rate no longer depends on x.
        s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &cells.one, nullptr);  // dx/dt = 1
        auto method = MakeMethod(m, &s, 0.1);
        s.SetIntegrationMethod(method.get());
        ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
        // Seven steps stay short of the finish time, so none is shortened. With a constant rate
        // every stage sees the same slope, and the tolerance only has to cover rounding.
        for (int k = 1; k <= 7; ++k) {
            ASSERT_EQ(s.OneSimulationStep(), 1);
            EXPECT_NEAR(s.GetKorvexIndepStates()[0], 0.1 * k, 1e-14) << MethodName(m) << " step " << k;
        }
    }
}

TEST_F(FixedStep, EveryMethodFollowsTheAnalyticSolutionToTheFinishTime)
{
    // The tolerances follow the orders at h = 1/256. Euler inflates the oscillation by about h * t
    // / 2, which is 0.0039 at t = 2. For the second-order methods h * h is about 1.5e-5, and
    // Runge-Kutta 4 lies far below its limit.
    const struct {
        Method method;
        double tolerance;
    } cases[] = {
        {Method::Euler, 5e-3},
        {Method::AdamsBashforth2, 2e-5},
        {Method::RungeKutta2, 2e-5},
        {Method::RungeKutta4, 1e-10},
    };
    for (const auto& c : cases) {
        Simulator s;
        BuildOscillator(s, cells);
        auto method = MakeMethod(c.method, &s, 1.0 / 256);
        s.SetIntegrationMethod(method.get());
        ASSERT_EQ(s.Initialize(0.0, 2.0), 1);
        while (s.OneSimulationStep()) {
            // The states are compared at the time actually reached after each step, not just at
            // the end.
            EXPECT_NEAR(s.GetKorvexIndepStates()[0], std::cos(s.time), c.tolerance) << MethodName(c.method);
            EXPECT_NEAR(s.GetKorvexIndepStates()[1], -std::sin(s.time), c.tolerance) << MethodName(c.method);
        }
        // 1/256 is a power of two, so the 512 step times are exact doubles and the finish can be
        // compared without a tolerance.
        EXPECT_EQ(s.time, 2.0);
        EXPECT_EQ(s.IsEverythingOk(), 1);
    }
}

// The global error at t = 1 of dx/dt = -x and of the oscillator, with the
// step halved: log2 of the error ratio is the order of the method.
TEST_F(FixedStep, ObservedOrderOfConvergenceMatchesTheMethod)
{
    // Steps small enough for the leading error term to dominate, large
    // enough for the rounding errors to stay far below it.
    const struct {
        // An error proportional to the step to the power p shrinks by 2 to the power p when the
        // step is halved. Runge-Kutta 4 should improve about 16 times, and log2(16) = 4. Its
        // starting step is the largest because its error soonest falls to the level of rounding.
        Method method;
        double order;
        double step;
    } cases[] = {
        {Method::Euler, 1.0, 1.0 / 64},
        {Method::AdamsBashforth2, 2.0, 1.0 / 128},
        {Method::RungeKutta2, 2.0, 1.0 / 64},
        {Method::RungeKutta4, 4.0, 1.0 / 16},
    };
    // Each call runs a new simulator, so the coarse and the fine run share no history. The checks
    // inside are EXPECT because ASSERT returns without a value, which a lambda returning double
    // cannot do.
    auto errorAtOne = [this](Method m, double h, bool oscillator) {
        Simulator s;
        if (oscillator)
            BuildOscillator(s, cells);
        else
            BuildExponential(s, cells, &cells.minusOne, 1.0);
        auto method = MakeMethod(m, &s, h);
        s.SetIntegrationMethod(method.get());
        EXPECT_EQ(s.Initialize(0.0, 1.0), 1);
        while (s.OneSimulationStep()) {
        }
        // The exact value is taken at t = 1, so a run ending elsewhere would mix a time error into
        // the measured one.
        EXPECT_EQ(s.time, 1.0);
        double exact = oscillator ? std::cos(1.0) : std::exp(-1.0);
        return std::fabs(s.GetKorvexIndepStates()[0] - exact);
    };
    for (const auto& c : cases) {
        for (bool oscillator : {false, true}) {
            double coarse = errorAtOne(c.method, c.step, oscillator);
            double fine = errorAtOne(c.method, c.step / 2, oscillator);
            // A deviation of 0.1 in the order lets the error ratio of Euler lie between about 1.87
            // and 2.14.
            EXPECT_NEAR(std::log2(coarse / fine), c.order, 0.1)
                << MethodName(c.method) << (oscillator ? " oscillator" : " decay");
        }
    }
}

// A million steps of 1e-5: time summed step by step drifts past the finish
// test's allowance and took one step more; counted from the start it lands.
TEST_F(FixedStep, AWholeNumberOfStepsEndsOnTheFinishTime)
{
    for (Method m : {Method::Euler, Method::AdamsBashforth2, Method::RungeKutta2, Method::RungeKutta4}) {
        SCOPED_TRACE(enginetest::MethodName(m));
        Simulator s;
        BuildExponential(s, cells, &cells.minusOne, 1.0);
        auto method = MakeMethod(m, &s, 1e-5);
        s.SetIntegrationMethod(method.get());
        ASSERT_EQ(s.Initialize(0.0, 10.0), 1);
        int steps = 0;
        while (s.OneSimulationStep()) ++steps;
        EXPECT_EQ(steps, 1000000);
        // 1e-5 has no exact binary form, so the end may miss 10 by up to two neighbouring doubles,
        // unlike the runs whose step is a power of two.
        EXPECT_LE(kerneltest::UlpDistance(s.time, 10.0), 2);
        // Euler sets the tolerance: its error is about h * t / 2 = 5e-5 relative to exp(-10) =
        // 4.5e-5, or 2.3e-9.
        EXPECT_NEAR(s.GetKorvexIndepStates()[0], std::exp(-10.0), 1e-8);
    }
}

TEST_F(FixedStep, ADesiredStepLandsExactlyAndKeepsTheStepSize)
{
    for (Method m : {Method::Euler, Method::AdamsBashforth2, Method::RungeKutta2, Method::RungeKutta4}) {
        Simulator s;
        BuildExponential(s, cells, &cells.one, 1.0);
        auto method = MakeMethod(m, &s, 0.01);
        s.SetIntegrationMethod(method.get());
        ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
        double before = s.time;
        // The call bypasses OneSimulationStep and asks for three times the configured step, which
        // must serve this one step only.
        method->TakeDesiredStep(0.03);
        // Exact equality holds because the expected time is formed by the same single addition.
        EXPECT_EQ(s.time, before + 0.03) << MethodName(m);
        EXPECT_EQ(method->GetStepSize(), 0.01);
        EXPECT_EQ(s.majorStep, 1);
        // One step of 0.03 from x = 1 (the first step of every method is
        // one of its own, Adams-Bashforth 2 starting with Euler).
        EXPECT_GT(s.GetKorvexIndepStates()[0], 1.03 - 1e-15);
        EXPECT_LT(s.GetKorvexIndepStates()[0], std::exp(0.03));
    }
}

TEST_F(FixedStep, AModelErrorInsideADesiredStepLeavesTheStepSizeAsItWas)
{
    // log(0.02 - t) has no value at the end of a step of 0.03.
    double limit = 0.02;
    for (Method m : {Method::Euler, Method::AdamsBashforth2, Method::RungeKutta2, Method::RungeKutta4}) {
        Simulator s;
        BuildExponential(s, cells, &cells.minusOne, 1.0);
        s.AddDynamicInstruction("tim", &cells.t, nullptr, nullptr);
        // The three instructions depend on their order: tim stores the time, sub forms limit - t,
        // and log reads that. At the start the argument is 0.02, so Initialize succeeds; at t =
        // 0.03 it is -0.01.
        s.AddDynamicInstruction("sub", &cells.a, &limit, &cells.t);
        s.AddDynamicInstruction("log", &cells.b, &cells.a, nullptr);
        auto method = MakeMethod(m, &s, 0.01);
        s.SetIntegrationMethod(method.get());
        ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
        // The error leaves as an exception, so the configured step has to survive the early exit
        // as well as a normal return.
        EXPECT_ANY_THROW(method->TakeDesiredStep(0.03)) << MethodName(m);
        EXPECT_EQ(method->GetStepSize(), 0.01) << MethodName(m);
        std::ostringstream out;
        // The written settings are checked too, since a step of 0.03 left behind would otherwise
        // end up in a saved experiment.
        method->WriteExperimentData(out);
        EXPECT_EQ(out.str(), std::string(method->GetNameInExperiment()) + "\n\t0.01\n") << MethodName(m);
    }
}

TEST_F(FixedStep, AModelWithoutStatesIsSteppedInTimeOnly)
{
    // With no states there is nothing to integrate; the steps only advance the time and evaluate
    // the model.
    simulator.AllocateStatesAndRates(0, 0, 0, 0);
    simulator.AddDynamicInstruction("tim", &cells.t, nullptr, nullptr);
    auto method = MakeMethod(Method::RungeKutta4, &simulator, 0.25);
    simulator.SetIntegrationMethod(method.get());
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    EXPECT_EQ(RunToEnd(), 4);
    EXPECT_EQ(simulator.time, 1.0);
    // tim wrote this cell, so the model was evaluated at the finish time itself and not only at
    // the starts of steps.
    EXPECT_EQ(cells.t, 1.0);
}

TEST_F(FixedStep, ExplicitMethodsRefuseImplicitModelsAndEmptyIntervals)
{
    {
        Simulator s;
        // The second count asks for a dependent state, which makes the model implicit even though
        // no instructions have been added.
        s.AllocateStatesAndRates(1, 1, 0, 0);
        auto method = MakeMethod(Method::Euler, &s, 0.1);
        s.SetIntegrationMethod(method.get());
        EXPECT_EQ(s.Initialize(0.0, 1.0), 0);
    }
    // The specific reason comes first, followed by the general failure message.
    EXPECT_EQ(Outputs(), (std::vector<Output>{
                             {'e', "The model is implicit, simulation with an explicit integration method is not possible"},
                             {'e', "Error Initializing Simulator"}}));

    // Cleared so that the second refusal is compared on its own. Equal start and finish times give
    // a single message, without the general one that follows the first refusal.
    Outputs().clear();
    BuildExponential(simulator, cells, &cells.one, 1.0);
    auto method = MakeMethod(Method::Euler, &simulator, 0.1);
    simulator.SetIntegrationMethod(method.get());
    EXPECT_EQ(simulator.Initialize(0.0, 0.0), 0);
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', "Initialization error, Finish time should be larger than start time"}}));
    EXPECT_EQ(cells.exitCount, 1.0);  // the refused run still ends properly
}

TEST_F(FixedStep, AnAlgebraicLoopWithoutDependentStatesIsAccepted)
{
    // One independent state and one algebraic loop, with no dependent states. Euler accepts this
    // although it reports CanHandleAlgebraicRelations as 0.
    simulator.AllocateStatesAndRates(1, 0, 1, 0);
    // loop: y = cos(y); the state only integrates it.
    simulator.AddDynamicInstruction("cos", simulator.GetKorvexAlgLoopOut(), simulator.GetKorvexAlgLoopIn(), nullptr);
    // The rate reads the loop's input cell, which holds y once input and output agree.
    simulator.AddDynamicInstruction("mov", simulator.GetKorvexIndepRates(), simulator.GetKorvexAlgLoopIn(), nullptr);
    auto method = MakeMethod(Method::Euler, &simulator, 0.5);
    simulator.SetIntegrationMethod(method.get());
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    EXPECT_EQ(RunToEnd(), 2);
    // The number solves y = cos(y). The rate stays constant, so two steps of 0.5 add exactly one
    // y, and the tolerance is there for the accuracy of the loop solution.
    EXPECT_NEAR(simulator.GetKorvexIndepStates()[0], 0.7390851332151607, 1e-6);
    EXPECT_TRUE(Outputs().empty());
}

TEST_F(FixedStep, StepSizeSetterRefusesNonPositiveSteps)
{
    EulerMethod euler(&simulator);
    EXPECT_EQ(euler.GetStepSize(), 0.01);
    // A refused value returns 0 and leaves the default of 0.01 in place. Zero is refused as well
    // as negative steps.
    EXPECT_EQ(euler.SetStepSize(0.0), 0);
    EXPECT_EQ(euler.SetStepSize(-1.0), 0);
    EXPECT_EQ(euler.GetStepSize(), 0.01);
    EXPECT_EQ(euler.SetStepSize(0.2), 1);
    // An accepted step size also becomes the last step size at once, before any step has been
    // taken.
    EXPECT_EQ(euler.GetLastStepSize(), 0.2);
}

TEST_F(FixedStep, NamesAndExperimentTextOfEachMethod)
{
    // Display name and experiment name are separate strings: the experiment name of
    // Adams-Bashforth 2 carries no number, so neither can be derived from the other.
    const struct {
        Method method;
        const char* display;
        const char* experiment;
    } cases[] = {
        {Method::Euler, "Euler", "Euler"},
        {Method::AdamsBashforth2, "Adams-Bashforth 2", "AdamsBashforth"},
        {Method::RungeKutta2, "Runge-Kutta 2", "RungeKutta2"},
        {Method::RungeKutta4, "Runge-Kutta 4", "RungeKutta4"},
    };
    for (const auto& c : cases) {
        auto method = MakeMethod(c.method, &simulator, 0.01);
        EXPECT_STREQ(method->GetName(), c.display);
        EXPECT_STREQ(method->GetNameInExperiment(), c.experiment);
        EXPECT_EQ(method->GetMinimumVersion(), 3.0);
        EXPECT_EQ(method->CanHandleAlgebraicRelations(), 0);

        std::ostringstream out;
        out.precision(13);
        EXPECT_EQ(method->WriteExperimentData(out), 1);
        EXPECT_EQ(out.str(), std::string(c.experiment) + "\n\t0.01\n");

        auto other = MakeMethod(c.method, &simulator, 0.5);
        // Reading starts after the name line that WriteExperimentData puts first, so the input
        // holds only the step size. Its twelve significant digits must all survive.
        std::istringstream in("\t0.0123456789012\n");
        EXPECT_EQ(other->ReadExperimentData(in), 1);
        EXPECT_EQ(other->GetStepSize(), 0.0123456789012);

        MyCArray<MyCString*> strings;
        method->WriteExperimentStrings(strings);
        ASSERT_EQ(strings.count, 2);
        EXPECT_STREQ(*strings[0], c.experiment);
        EXPECT_STREQ(*strings[1], "Step Size:\t0.01");
        // The method filled the array with string pointers, and the method also empties it. The
        // capacity of 0 shows that the array's storage was released, not just its count reset.
        method->ClearExperimentStrings(strings);
        EXPECT_EQ(strings.count, 0);
        EXPECT_EQ(strings.capacity, 0);

        // The result tells whether the line was recognised: #Tstep sets the step, while #Iabserr
        // is not a setting of these methods and returns 0.
        EXPECT_EQ(method->ReadOldVersionString("#Tstep 0.1"), 1);
        EXPECT_EQ(method->GetStepSize(), 0.1);
        EXPECT_EQ(method->ReadOldVersionString("#Iabserr 0.1"), 0);
    }
}

TEST_F(FixedStep, GeneralizedAdamsMoultonKeepsItsSettingsButRefusesToRun)
{
    BuildExponential(simulator, cells, &cells.one, 1.0);
    GeneralizedAdamsMoulton* gam = new GeneralizedAdamsMoulton(&simulator);
    // Setting an initial step size also switches its use on, as the next check shows.
    gam->SetInitialStepSize(0.01);
    EXPECT_EQ(gam->GetUseInitialStepSize(), 1);
    // One line in the old format sets both the absolute and the relative algebraic tolerance.
    EXPECT_EQ(gam->ReadOldVersionString("#Ialpabserr 1e-4"), 1);
    EXPECT_EQ(gam->GetAlgAbsoluteTolerance(), 1e-4);
    EXPECT_EQ(gam->GetAlgRelativeTolerance(), 1e-4);
    std::ostringstream out;
    gam->WriteExperimentData(out);
    EXPECT_EQ(out.str(), "GeneralizedAdamsMoulton\n\t1e-05\t1e-05\t0.0001\t0.0001\t1\t0.01\t0\t1\n");

    simulator.SetIntegrationMethod(gam);
    // The settings can be changed and written, but Initialize refuses to start a run with this
    // method.
    EXPECT_EQ(simulator.Initialize(0.0, 1.0), 0);
    // At least one message must come before the general one. Its wording is left open, and the
    // size is asserted before the last element is read.
    ASSERT_GE(Outputs().size(), 2u);
    EXPECT_EQ(Outputs().back(), (Output{'e', "Error Initializing Simulator"}));
    delete gam;
}

}  // namespace
