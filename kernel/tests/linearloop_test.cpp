// Algebraic loops closed by the engine while an explicit method integrates:
// a linear loop at tight tolerances, and a loop that loses its solution in
// the middle of a run.

#include <functional>
#include <memory>

#include "enginemodel.h"
#include "kernel/methods/rungekuttafehlberg.h"
#include "kernel/methods/vodeadams.h"

namespace {

using kerneltest::Outputs;

struct MethodCase {
    const char* name;
    std::function<IntegrationMethod*(Simulator*)> make;
};

const MethodCase kMethods[] = {
    {"RungeKutta4",
     [](Simulator* s) {
         auto* m = new RungeKutta4(s);
         m->SetStepSize(0.01);
         return m;
     }},
    {"RungeKuttaFehlberg",
     [](Simulator* s) {
         auto* m = new RungeKuttaFehlberg(s);
         m->SetAbsoluteTolerance(1e-10);
         m->SetRelativeTolerance(1e-10);
         // Steps short enough to come near where a loop loses its solution.
         m->useMaximumStep = 1;
         m->maximumStepSize = 0.05;
         return m;
     }},
    {"VodeAdams",
     [](Simulator* s) {
         auto* m = new VodeAdams(s);
         m->SetAbsoluteTolerance(1e-10);
         m->SetRelativeTolerance(1e-10);
         return m;
     }},
};

class LoopRun : public kerneltest::EngineTest {
protected:
    double* in() { return simulator.GetKorvexAlgLoopIn(); }
    double* out() { return simulator.GetKorvexAlgLoopOut(); }
    double* y() { return simulator.GetKorvexIndepStates(); }
    double* dy() { return simulator.GetKorvexIndepRates(); }

    // One state y and one loop variable z:
    //   z = 0.5 z + 0.25 y + 0.5 sin t   (so z = 0.5 y + sin t exactly)
    //   y' = z - y                        (so y' = sin t - 0.5 y)
    void BuildLinearLoop()
    {
        simulator.AllocateStatesAndRates(1, 0, 1, 0);
        simulator.AddDynamicInstruction("tim", &t, nullptr, nullptr);
        simulator.AddDynamicInstruction("sin", &u, &t, nullptr);
        simulator.AddDynamicInstruction("mul", &u, &u, &half);
        simulator.AddDynamicInstruction("mul", &v, in(), &half);
        simulator.AddDynamicInstruction("add", &v, &v, &u);
        simulator.AddDynamicInstruction("mul", &u, y(), &quarter);
        simulator.AddDynamicInstruction("add", out(), &v, &u);
        simulator.AddDynamicInstruction("sub", dy(), in(), y());
    }

    // z = z^2 + t has a solution, z = (1 - sqrt(1 - 4t)) / 2, only up to
    // t = 1/4; y' = z.
    void BuildVanishingLoop()
    {
        simulator.AllocateStatesAndRates(1, 0, 1, 0);
        simulator.AddDynamicInstruction("tim", &t, nullptr, nullptr);
        simulator.AddDynamicInstruction("mul", &u, in(), in());
        simulator.AddDynamicInstruction("add", out(), &u, &t);
        simulator.AddDynamicInstruction("mov", dy(), in(), nullptr);
    }

    void Use(const MethodCase& c)
    {
        method.reset(c.make(&simulator));
        simulator.SetIntegrationMethod(method.get());
    }

    double t = 0.0, u = 0.0, v = 0.0;
    double half = 0.5, quarter = 0.25;
    std::unique_ptr<IntegrationMethod> method;
};

// y(0) = 0: y = 0.4 sin t - 0.8 cos t + 0.8 exp(-t/2).
double ClosedY(double t) { return 0.4 * std::sin(t) - 0.8 * std::cos(t) + 0.8 * std::exp(-0.5 * t); }

TEST_F(LoopRun, ALinearLoopIsClosedAtEveryToleranceTheArithmeticMeets)
{
    BuildLinearLoop();
    for (const MethodCase& c : kMethods) {
        for (double tolerance : {1e-7, 1e-9, 1e-10, 1e-12}) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << tolerance);
            Outputs().clear();
            Use(c);
            simulator.SetAlgebraicTolerance(tolerance);
            ASSERT_EQ(simulator.Initialize(0.0, 4.0), 1);
            double worstLoop = 0.0, worstState = 0.0;
            int steps = 0;
            while (simulator.OneSimulationStep()) {
                ++steps;
                const double time = simulator.time;
                const double z = 0.5 * y()[0] + std::sin(time);
                worstLoop = std::max(worstLoop, std::fabs(in()[0] - z));
                worstState = std::max(worstState, std::fabs(y()[0] - ClosedY(time)));
            }
            EXPECT_TRUE(Outputs().empty()) << Outputs()[0].text;
            EXPECT_EQ(simulator.time, 4.0);
            EXPECT_GT(steps, 10);
            // The loop is linear: its variable is exact to its tolerance
            // (times the size of z, about 1) whatever the method.
            EXPECT_LE(worstLoop, 2.0 * tolerance);
            EXPECT_LE(worstState, 1e-7);
        }
    }
}

TEST_F(LoopRun, ALoopWithoutSolutionEndsTheRunWithOneMessageWhereTheLastStepEnded)
{
    BuildVanishingLoop();
    for (const MethodCase& c : kMethods) {
        SCOPED_TRACE(c.name);
        Outputs().clear();
        Use(c);
        ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
        ASSERT_TRUE(Outputs().empty()) << Outputs()[0].text;
        double reached = simulator.time;
        double reachedY = y()[0];
        while (simulator.OneSimulationStep()) {
            reached = simulator.time;
            reachedY = y()[0];
        }
        ASSERT_EQ(Outputs().size(), 1u) << Outputs().back().text;
        EXPECT_EQ(Outputs()[0].kind, 'e');
        EXPECT_EQ(Outputs()[0].text.rfind("Error determining algebraic loop variables: ", 0), 0u) << Outputs()[0].text;
        // The run got as far as the solution reaches (to the loop's
        // tolerance), and no farther than the last step it completed.
        EXPECT_GE(reached, 0.15);
        EXPECT_LE(reached, 0.25 + 1e-6);
        EXPECT_EQ(simulator.time, reached);
        EXPECT_EQ(y()[0], reachedY);
        EXPECT_EQ(simulator.OneSimulationStep(), 0);
        EXPECT_EQ(Outputs().size(), 1u);
    }
}

TEST_F(LoopRun, RungeKuttaFehlbergRejectsATrialStepWhoseLoopFails)
{
    // Its first step would span the whole run: the stages beyond t = 1/4
    // find no solution. Such a stage is a trial of a step too long, which
    // is rejected: the run goes on with shorter steps up to where the
    // solution ends, and ends there saying why.
    BuildVanishingLoop();
    method = std::make_unique<RungeKuttaFehlberg>(&simulator);
    simulator.SetIntegrationMethod(method.get());
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    while (simulator.OneSimulationStep()) {
    }
    ASSERT_EQ(Outputs().size(), 1u) << Outputs().back().text;
    EXPECT_EQ(Outputs()[0].text.rfind("Error determining algebraic loop variables: ", 0), 0u) << Outputs()[0].text;
    EXPECT_NEAR(simulator.time, 0.25, 1e-6);
    // y' = a with a = (1 - sqrt(1 - 4t)) / 2: y(1/4) = 1/16 - 1/24 + ... as
    // integrated, at least up to where the loop closes.
    EXPECT_GT(y()[0], 0.0);
}

}  // namespace
