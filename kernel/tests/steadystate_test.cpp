// The steady-state analysis: the detector's record and judgement, and runs
// that hold the model's time at the start while the states settle.

#include <cmath>
#include <string>
#include <vector>

#include "enginemodel.h"
#include "kernel/steadystate/steadystatedetector.h"

namespace {

using enginetest::MakeMethod;
using enginetest::Method;
using kerneltest::Output;
using kerneltest::Outputs;

// Feeds the detector hand-made signals and checks its record and verdict, then runs small models
// through the simulator with the analysis on. A run goes in a fixed order: allocate the states,
// add the instructions, set the method and the analysis, initialize, then step until stepping
// returns 0. The verdict shows in the shared Outputs() list: this message for a model still
// moving, no message for one at rest. Tests with several runs clear that list wherever a verdict
// must belong to one run.
const char* const notSteady =
    "Steady state has not been reached yet\nChoose \"Continue simulation\" to simulate further.";

std::vector<double> Kept(const MyCArray<double>& a) { return std::vector<double>(a.items, a.items + a.count); }

TEST(SteadyStateDetector, KeepsTheFirstThreeTheSamplesAfterEachExtremumAndTheNewest)
{
    SteadyStateDetector d;
    const double values[] = {0, 1, 2, 1, 0, 1, 3, 4};
    // Times run from 1 to 8. The turns at times 3 and 5 keep their following samples, 4 and 6.
    // Time 7 drops out: the signal rises through it without a turn, and time 8 takes the place of
    // the newest.
    for (int i = 0; i < 8; ++i) d.AddSample(i + 1.0, values[i]);
    EXPECT_EQ(Kept(d.values), (std::vector<double>{0, 1, 2, 1, 0, 1, 4}));
    EXPECT_EQ(Kept(d.times), (std::vector<double>{1, 2, 3, 4, 5, 6, 8}));
}

TEST(SteadyStateDetector, TooFewSamplesAndZeroTolerances)
{
    SteadyStateDetector d;
    // With both tolerances zero even an empty record counts as steady; with positive ones, the
    // next check, the same record does not.
    EXPECT_EQ(d.IsSteady(0.0, 0.0), 1);
    EXPECT_EQ(d.IsSteady(1e-3, 1e-3), 0);
    d.AddSample(0.0, 5.0);
    EXPECT_EQ(d.IsSteady(1e-3, 1e-3), 0) << "one sample";
    d.AddSample(1.0, 5.0);
    EXPECT_EQ(d.IsSteady(1e-3, 1e-3), 1) << "two samples: none before the 90 % point";
}

struct SignalCase {
    const char* name;
    double (*signal)(double);
    // Last time fed to the detector. It also fixes the part that is judged, for the last tenth of
    // 40 begins at 36 and that of 150 at 135.
    double end;
    int steady;
};

// The envelope is e^-0.1t: about 0.027 at time 36, well above the tolerances, and about 1.4e-6 at
// 135, far below them.
double DampedOscillation(double t) { return std::exp(-0.1 * t) * std::sin(t); }
// Between 2.7 and 3 it still moves by 2 (e^-2.7 - e^-3), about 0.035; between 13.5 and 15 by about
// 2e-6.
double Approach(double t) { return 2.0 - 2.0 * std::exp(-t); }
double AroundPlusTen(double t) { return 10.0 + 0.5 * std::sin(t); }
double AroundMinusTen(double t) { return -10.0 + 0.5 * std::sin(t); }

TEST(SteadyStateDetector, JudgesTheLastTenthOfTheTimeWatched)
{
    const SignalCase cases[] = {
        {"damped oscillation, peaks still 0.01 apart", DampedOscillation, 40.0, 0},
        {"damped oscillation, settled", DampedOscillation, 150.0, 1},
        // Still moving by about 0.015 over the last tenth: not steady,
        // although the record holds no sample inside that tenth.
        {"exponential approach, still moving", Approach, 3.0, 0},
        {"exponential approach, settled", Approach, 15.0, 1},
    };
    for (const SignalCase& c : cases) {
        SteadyStateDetector d;
        // Each time is computed as a product, not summed up, so rounding does not accumulate over
        // thousands of samples.
        for (int k = 0; k * 0.01 <= c.end; ++k) d.AddSample(k * 0.01, c.signal(k * 0.01));
        EXPECT_EQ(d.IsSteady(1e-3, 1e-3), c.steady) << c.name;
    }
}

TEST(SteadyStateDetector, TheRelativeTestIsTheSameForNegativeSignals)
{
    for (auto signal : {AroundPlusTen, AroundMinusTen}) {
        SteadyStateDetector d;
        for (int k = 0; k <= 5000; ++k) d.AddSample(k * 0.01, signal(k * 0.01));
        // The first argument is the relative tolerance, and the absolute one is zero, so the bound
        // rests on the size of the signal. The swing is 1.0 around a level of 10: 1e-3 allows
        // about 0.01, 0.1 about 1. A bound that kept the sign of the level would be negative
        // around -10 and reject both.
        EXPECT_EQ(d.IsSteady(1e-3, 0.0), 0) << signal(0.0);
        EXPECT_EQ(d.IsSteady(0.1, 0.0), 1) << signal(0.0);
    }
}

// x'' = F - 4 x - x' with F = 1 + 2 stp(t, 1): at rest x = F / 4, which is
// 0.25 while the time stands at the start and 0.75 once the step came.
struct DampedModel {
    // These members are the operands of the instructions, which are handed their addresses, so the
    // model must stay in place for as long as the simulator runs it.
    double stepTime = 1.0, two = 2.0, one = 1.0, four = 4.0;
    // modelTime starts at -1, a value the runs do not produce, so a check against 0 proves that
    // the output instruction wrote it.
    double force = 0.0, a = 0.0, b = 0.0, modelTime = -1.0, exitCount = 0.0;

    void Build(Simulator& s)
    {
        s.AllocateStatesAndRates(2, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = 1.0;
        s.GetKorvexInitialStates()[1] = 0.0;
        double* x = s.GetKorvexIndepStates();
        double* f = s.GetKorvexIndepRates();
        // The three input instructions build F in place, so their order matters: the step gives 0
        // or 1, doubling gives 0 or 2, adding one gives 1 or 3.
        s.AddInputInstruction("stp", &force, &stepTime, nullptr);
        s.AddInputInstruction("mul", &force, &force, &two);
        s.AddInputInstruction("add", &force, &force, &one);
        s.AddDynamicInstruction("mov", &f[0], &x[1], nullptr);
        // a and b hold partial results: a = 4 x, b = F - a, and the last subtraction takes off the
        // velocity. Each instruction needs the ones before it.
        s.AddDynamicInstruction("mul", &a, &x[0], &four);
        s.AddDynamicInstruction("sub", &b, &force, &a);
        s.AddDynamicInstruction("sub", &f[1], &b, &x[1]);
        s.AddOutputInstruction("tim", &modelTime, nullptr, nullptr);
        // Counts how often the exit instructions run; a finished run should add exactly one.
        s.AddExitInstruction("add", &exitCount, &exitCount, &one);
    }
};

class SteadyState : public kerneltest::EngineTest {};

TEST_F(SteadyState, ADampedSystemComesToRestWithTheTimeHeldAtTheStart)
{
    for (Method m : {Method::Euler, Method::AdamsBashforth2, Method::RungeKutta2, Method::RungeKutta4}) {
        SCOPED_TRACE(MethodName(m));
        Outputs().clear();
        // Each method gets a simulator and a model of its own, so no state or counter carries over
        // to the next.
        Simulator s;
        DampedModel model;
        model.Build(s);
        auto method = MakeMethod(m, &s, 0.01);
        s.SetIntegrationMethod(method.get());
        s.SetSteadyStateAnalysis(1);
        ASSERT_EQ(s.Initialize(0.0, 40.0), 1);
        while (s.OneSimulationStep()) ASSERT_EQ(model.modelTime, 0.0) << "at " << s.time;
        // Two clocks are at work: the simulator's own time advances to the finish, while the time
        // the model reads stayed at 0 in the loop above.
        EXPECT_NEAR(s.time, 40.0, 1e-6);
        EXPECT_TRUE(Outputs().empty()) << Outputs().front().text;
        EXPECT_EQ(model.exitCount, 1.0);
        // Oscillations die away as e^-0.5t. The start is 0.75 away from rest, and by 40 the factor
        // is about 2e-9, far inside the tolerance.
        EXPECT_NEAR(s.GetKorvexIndepStates()[0], 0.25, 1e-6);
        EXPECT_NEAR(s.GetKorvexIndepStates()[1], 0.0, 1e-6);
    }
}

TEST_F(SteadyState, WithoutTheAnalysisTheSameModelFollowsTheStep)
{
    DampedModel model;
    model.Build(simulator);
    auto method = MakeMethod(Method::RungeKutta4, &simulator, 0.01);
    simulator.SetIntegrationMethod(method.get());
    ASSERT_EQ(simulator.Initialize(0.0, 40.0), 1);
    while (simulator.OneSimulationStep()) {
    }
    // The force goes from 1 to 3 at time 1, and the 39 time units left are ample to settle at 3 /
    // 4. This shows that the 0.25 of the other test comes from holding the time.
    EXPECT_NEAR(simulator.GetKorvexIndepStates()[0], 0.75, 1e-6);
    EXPECT_NEAR(model.modelTime, 40.0, 1e-6);
}

TEST_F(SteadyState, ARunEndedTooEarlyReportsItAndContinuingFindsTheRest)
{
    DampedModel model;
    model.Build(simulator);
    auto method = MakeMethod(Method::RungeKutta4, &simulator, 0.01);
    simulator.SetIntegrationMethod(method.get());
    simulator.SetSteadyStateAnalysis(1);
    // At 3 the oscillation still has e^-1.5, about 22 %, of its size, so this finish is too early
    // for rest.
    ASSERT_EQ(simulator.Initialize(0.0, 3.0), 1);
    while (simulator.OneSimulationStep()) {
    }
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', notSteady}}));
    EXPECT_EQ(model.exitCount, 1.0) << "the run ends all the same";
    EXPECT_EQ(simulator.IsEverythingOk(), 1);

    // Emptied so that the check after the second leg sees the messages of that leg alone.
    Outputs().clear();
    // No new Initialize: the run goes on from the states reached at the first finish and settles
    // from there.
    simulator.AddTimeToFinishTime(40.0);
    while (simulator.OneSimulationStep()) {
    }
    EXPECT_TRUE(Outputs().empty()) << Outputs().front().text;
    EXPECT_NEAR(simulator.GetKorvexIndepStates()[0], 0.25, 1e-6);
}

TEST_F(SteadyState, AFirstOrderLagIsSteadyAfterTenTimeConstantsNotAfterThree)
{
    struct Case {
        double finish;
        // True when the message is expected, that is when the model has not settled by the finish.
        bool reported;
    };
    for (const Case& c : {Case{3.0, true}, Case{10.0, false}}) {
        Outputs().clear();
        Simulator s;
        double one = 1.0;
        s.AllocateStatesAndRates(1, 0, 0, 0);
        double* x = s.GetKorvexIndepStates();
        // The rate 1 - x shrinks as e^-t: to about 5 % of its first value at 3, to about 0.005 %
        // at 10.
        s.AddDynamicInstruction("sub", s.GetKorvexIndepRates(), &one, x);
        auto method = MakeMethod(Method::RungeKutta4, &s, 0.01);
        s.SetIntegrationMethod(method.get());
        s.SetSteadyStateAnalysis(1);
        ASSERT_EQ(s.Initialize(0.0, c.finish), 1);
        while (s.OneSimulationStep()) {
        }
        EXPECT_EQ(!Outputs().empty(), c.reported) << "finish " << c.finish;
    }
}

TEST(SteadyStateDetector, AConstantRateHasSettledButOnlyAtZeroIsItsStateAtRest)
{
    struct Case {
        const char* name;
        double rate, state;
        int steady;
    };
    // At rest |rate| <= 0.001 + 0.001 |state|.
    const Case cases[] = {
        {"rate 0", 0.0, 5.0, 1},
        {"rate 1, state 21", 1.0, 21.0, 0},
        {"rate -1, state 21", -1.0, 21.0, 0},
        {"rate 0.0015, state 0.03", 0.0015, 0.03, 0},
        {"rate 0.0009, state 0", 0.0009, 0.0, 1},
        {"rate 0.0015, state 1000", 0.0015, 1000.0, 1},
        {"rate 2, state 1000", 2.0, 1000.0, 0},
    };
    for (const Case& c : cases) {
        // Both detectors get the same constant numbers. Only the first is told that they are a
        // rate and which state they belong to, so a difference in the verdicts comes from that
        // alone.
        SteadyStateDetector rate, signal;
        for (int k = 0; k <= 2000; ++k) {
            rate.AddRateSample(k * 0.01, c.rate, c.state);
            signal.AddSample(k * 0.01, c.rate);
        }
        // Worked bounds: a state of 0.03 allows 0.00103, so 0.0015 fails; a state of 1000 allows
        // 1.001, so 0.0015 passes and 2 fails.
        EXPECT_EQ(rate.IsSteady(1e-3, 1e-3), c.steady) << c.name;
        EXPECT_EQ(signal.IsSteady(1e-3, 1e-3), 1) << c.name << ": any other signal may settle anywhere";
        // The verdict on a rate must not depend on a long record: two equal samples have to give
        // the same answer as two thousand.
        SteadyStateDetector twoSamples;
        twoSamples.AddRateSample(0.0, c.rate, c.state);
        twoSamples.AddRateSample(1.0, c.rate, c.state);
        EXPECT_EQ(twoSamples.IsSteady(1e-3, 1e-3), c.steady) << c.name << ", with no window to judge";
    }
}

// One-state models and their verdicts after runs of Runge-Kutta 4 with the
// time held at the start; x at the finish is checked against the closed form.
struct VerdictCase {
    const char* name;
    double x0;
    double finish;
    int steady;
    double x;  // closed form at the finish
    // Adds the instructions of the model; null stands for the bistable one, which the test builds
    // itself. A plain function pointer accepts only lambdas without captures, so scratch cells
    // come in as a parameter.
    void (*build)(Simulator&, enginetest::Cells&);
};

// Adds the instruction that writes the rate of the single state. It belongs last, after those that
// compute its operands; "mov" takes no second operand and gets null.
void Rate(Simulator& s, const char* op, double* a, double* b)
{
    s.AddDynamicInstruction(op, s.GetKorvexIndepRates(), a, b);
}

TEST_F(SteadyState, EachModelGetsTheVerdictOfItsClosedForm)
{
    // Static, because the lambdas below must use these operands without capturing them, and
    // because the instructions keep working on them after the lambda has returned.
    static double minusOne = -1.0, one = 1.0, rise = 0.0015, halfRate = 0.5, drift = -1e-4, tenth = 0.1,
                  inflow = 0.05, outflow = -0.01;
    const double e20 = std::exp(-20.0);
    const VerdictCase cases[] = {
        // x' = -x: x = e^-t.
        {"decay", 1.0, 20.0, 1, e20,
         [](Simulator& s, enginetest::Cells&) { Rate(s, "mul", s.GetKorvexIndepStates(), &minusOne); }},
        // x' = x - x^3: x = x0 / sqrt(x0^2 + (1 - x0^2) e^-2t), towards the
        // equilibrium of its basin, or at rest on the unstable one.
        {"bistable from 0.5", 0.5, 20.0, 1, 0.5 / std::sqrt(0.25 + 0.75 * e20 * e20), nullptr},
        {"bistable from -0.3", -0.3, 20.0, 1, -0.3 / std::sqrt(0.09 + 0.91 * e20 * e20), nullptr},
        {"bistable at rest on 0", 0.0, 20.0, 1, 0.0, nullptr},
        // x' = (t + 1) - x with t held at 0: x = 1 - e^-t.
        {"time held at the start", 0.0, 20.0, 1, 1.0 - e20,
         [](Simulator& s, enginetest::Cells& c) {
             // Computes t + 1 in the scratch cell. Were the time running, the solution from 0
             // would be x = t, which is 20 at the finish and not near 1, so the closed form also
             // checks that the time is held.
             s.AddDynamicInstruction("tim", &c.a, nullptr, nullptr);
             s.AddDynamicInstruction("add", &c.a, &c.a, &one);
             Rate(s, "sub", &c.a, s.GetKorvexIndepStates());
         }},
        // Constant rates: x = x0 + c t, at rest only where c is within
        // 0.001 + 0.001 |x|.
        {"ramp x' = 1", 1.0, 20.0, 0, 21.0, [](Simulator& s, enginetest::Cells&) { Rate(s, "mov", &one, nullptr); }},
        {"ramp x' = 0.0015", 0.0, 20.0, 0, 0.03,
         [](Simulator& s, enginetest::Cells&) { Rate(s, "mov", &rise, nullptr); }},
        {"drift x' = -1e-4", 1.0, 20.0, 1, 0.998,
         [](Simulator& s, enginetest::Cells&) { Rate(s, "mov", &drift, nullptr); }},
        {"x' = 0.5 on a state of 1000", 1000.0, 20.0, 1, 1010.0,
         [](Simulator& s, enginetest::Cells&) { Rate(s, "mov", &halfRate, nullptr); }},
        // x' = 0.05 - 0.01 x: x = 5 - (5 - x0) e^-0.01t, far from 5 at 20.
        {"slow decay", 1.0, 20.0, 0, 5.0 - 4.0 * std::exp(-0.2),
         [](Simulator& s, enginetest::Cells& c) {
             // The negative coefficient makes this product the outflow, and the inflow is added
             // after it. At 20, x is about 1.73 and the rate about 0.033, more than ten times the
             // 0.0027 allowed.
             s.AddDynamicInstruction("mul", &c.a, s.GetKorvexIndepStates(), &outflow);
             Rate(s, "add", &c.a, &inflow);
         }},
        // x' = 0.1 x: x = e^0.1t.
        {"growth", 1.0, 20.0, 0, std::exp(2.0),
         [](Simulator& s, enginetest::Cells&) { Rate(s, "mul", s.GetKorvexIndepStates(), &tenth); }},
    };
    for (const VerdictCase& c : cases) {
        SCOPED_TRACE(c.name);
        Outputs().clear();
        Simulator s;
        enginetest::Cells cells;
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = c.x0;
        if (c.build) {
            c.build(s, cells);
        } else {
            double* x = s.GetKorvexIndepStates();
            // The cell becomes x squared, then x cubed, and the rate is x minus the cell. Starting
            // at exactly 0, each product is 0 and the state does not leave the unstable
            // equilibrium.
            s.AddDynamicInstruction("mul", &cells.a, x, x);
            s.AddDynamicInstruction("mul", &cells.a, &cells.a, x);
            Rate(s, "sub", x, &cells.a);
        }
        auto method = MakeMethod(Method::RungeKutta4, &s, 0.01);
        s.SetIntegrationMethod(method.get());
        s.SetSteadyStateAnalysis(1);
        ASSERT_EQ(s.Initialize(0.0, c.finish), 1);
        while (s.OneSimulationStep()) {
        }
        EXPECT_NEAR(s.time, c.finish, 1e-9);
        // The tolerance scales with the expected value: about 1e-8 near 0 and 1e-5 at 1010.
        EXPECT_NEAR(s.GetKorvexIndepStates()[0], c.x, 1e-8 * (1.0 + std::fabs(c.x)));
        if (c.steady) {
            EXPECT_TRUE(Outputs().empty()) << Outputs().front().text;
        } else {
            EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', notSteady}}));
        }
    }
}

TEST_F(SteadyState, TheOscillatorHasNoRest)
{
    enginetest::Cells cells;
    enginetest::BuildOscillator(simulator, cells);
    auto method = MakeMethod(Method::RungeKutta4, &simulator, 0.01);
    simulator.SetIntegrationMethod(method.get());
    simulator.SetSteadyStateAnalysis(1);
    ASSERT_EQ(simulator.Initialize(0.0, 20.0), 1);
    while (simulator.OneSimulationStep()) {
    }
    // The amplitude is still 1 at the finish, so the message below reports a real motion and not
    // an inaccurate integration.
    EXPECT_NEAR(simulator.GetKorvexIndepStates()[0], std::cos(20.0), 1e-8);
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', notSteady}}));
}

// x' = z - x with the loop z = z / 2 + 1: z settles at 2 and x follows it;
// a loop input, unlike a rate, may settle away from 0.
TEST_F(SteadyState, ALoopInputSettlesAnywhere)
{
    double half = 0.5, one = 1.0, u = 0.0;
    // The third argument asks for one algebraic loop variable. The instructions read the guess z
    // and write z / 2 + 1 as the loop's output; the two agree at z = 2.
    simulator.AllocateStatesAndRates(1, 0, 1, 0);
    double* z = simulator.GetKorvexAlgLoopIn();
    simulator.AddDynamicInstruction("mul", &u, z, &half);
    simulator.AddDynamicInstruction("add", simulator.GetKorvexAlgLoopOut(), &u, &one);
    simulator.AddDynamicInstruction("sub", simulator.GetKorvexIndepRates(), z, simulator.GetKorvexIndepStates());
    auto method = MakeMethod(Method::RungeKutta4, &simulator, 0.01);
    simulator.SetIntegrationMethod(method.get());
    simulator.SetSteadyStateAnalysis(1);
    ASSERT_EQ(simulator.Initialize(0.0, 20.0), 1);
    while (simulator.OneSimulationStep()) {
    }
    EXPECT_NEAR(z[0], 2.0, 1e-6);
    EXPECT_NEAR(simulator.GetKorvexIndepStates()[0], 2.0 - 2.0 * std::exp(-20.0), 1e-6);
    EXPECT_TRUE(Outputs().empty()) << Outputs().front().text;
}

// A start that failed (the loop z = z^2 + 1 has no real root) began no
// run: it says why, and nothing of a steady state.
TEST_F(SteadyState, AStartThatFailedIsNotJudged)
{
    double one = 1.0, square = 0.0;
    simulator.AllocateStatesAndRates(1, 0, 1, 0);
    double* z = simulator.GetKorvexAlgLoopIn();
    simulator.AddDynamicInstruction("mul", &square, z, z);
    simulator.AddDynamicInstruction("add", simulator.GetKorvexAlgLoopOut(), &square, &one);
    auto method = MakeMethod(Method::RungeKutta4, &simulator, 0.01);
    simulator.SetIntegrationMethod(method.get());
    simulator.SetSteadyStateAnalysis(1);
    // A return of 0 means that the start failed, so the test takes no steps.
    EXPECT_EQ(simulator.Initialize(0.0, 20.0), 0);
    // Exactly two messages, the cause and the failed start, leave no room for a verdict.
    ASSERT_EQ(Outputs().size(), 2u);
    // Searching backwards from position 0 tests for a prefix; the rest of the message is left
    // open.
    EXPECT_EQ(Outputs()[0].text.rfind("Error determining algebraic loop variables: ", 0), 0u) << Outputs()[0].text;
    EXPECT_EQ(Outputs()[1], (Output{'e', "Error Initializing Simulator"}));
}

// x' = 1 with a "plf" that ends the run when x passes 1: the run error is
// the reason the run ended; no verdict on a steady state follows it.
TEST_F(SteadyState, ARunEndedByARunErrorIsNotJudged)
{
    double one = 1.0, low = 0.0, high = 1.0;
    simulator.AllocateStatesAndRates(1, 0, 0, 0);
    simulator.AddDynamicInstruction("mov", simulator.GetKorvexIndepRates(), &one, nullptr);
    // The state is looked up between 0 and 1. It grows at rate 1, so it leaves that range soon
    // after time 1, long before the finish at 20.
    simulator.AddDynamicInstruction("plf", simulator.GetKorvexIndepStates(), &low, &high);
    auto method = MakeMethod(Method::RungeKutta4, &simulator, 0.01);
    simulator.SetIntegrationMethod(method.get());
    simulator.SetSteadyStateAnalysis(1);
    ASSERT_EQ(simulator.Initialize(0.0, 20.0), 1);
    while (simulator.OneSimulationStep()) {
    }
    EXPECT_LT(simulator.time, 2.5);
    ASSERT_FALSE(Outputs().empty());
    EXPECT_NE(Outputs()[0].text.find("Array index out of bounds"), std::string::npos) << Outputs()[0].text;
    // A constant rate of 1 is far from rest and would earn the message at a normal end, so its
    // absence shows that the judgement was skipped.
    for (const auto& o : Outputs()) EXPECT_NE(o.text, notSteady);
}

TEST_F(SteadyState, ANewModelGetsTheWrappersAgain)
{
    DampedModel first;
    first.Build(simulator);
    auto method = MakeMethod(Method::RungeKutta4, &simulator, 0.01);
    simulator.SetIntegrationMethod(method.get());
    simulator.SetSteadyStateAnalysis(1);
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    while (simulator.OneSimulationStep()) {
    }

    // Method and analysis are not set again: the second model must get the held time from the
    // settings already in the simulator, which its own modelTime then confirms.
    simulator.ClearInstructions();
    DampedModel second;
    second.Build(simulator);
    ASSERT_EQ(simulator.Initialize(0.0, 40.0), 1);
    while (simulator.OneSimulationStep()) ASSERT_EQ(second.modelTime, 0.0);
    EXPECT_NEAR(simulator.GetKorvexIndepStates()[0], 0.25, 1e-6);
    // The list was not cleared between the runs, so it still holds the message of the run to 1.0;
    // a second entry would have come from the new model.
    EXPECT_EQ(Outputs().size(), 1u) << "only the first, short run was reported";
}

}  // namespace
