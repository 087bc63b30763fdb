// Fixed-step runs end on the finish time: after an event the steps start
// again from the event's time, and the last one is shortened to land on it.

#include <cmath>
#include <memory>
#include <string>

#include "eventstest.h"
#include "kernel/methods/backwardeuler.h"

namespace {

using enginetest::Method;
using eventstest::RunToEnd;
using kerneltest::Outputs;

struct MethodCase {
    const char* name;
    IntegrationMethod* (*make)(Simulator*, double);
};

template <Method M>
IntegrationMethod* MakeExplicit(Simulator* s, double h)
{
    return enginetest::MakeMethod(M, s, h).release();
}

IntegrationMethod* MakeBackwardEuler(Simulator* s, double h)
{
    auto* method = new BackwardEuler(s);
    method->stepSize = h;
    return method;
}

const MethodCase kMethods[] = {
    {"Euler", &MakeExplicit<Method::Euler>},
    {"AdamsBashforth2", &MakeExplicit<Method::AdamsBashforth2>},
    {"RungeKutta2", &MakeExplicit<Method::RungeKutta2>},
    {"RungeKutta4", &MakeExplicit<Method::RungeKutta4>},
    {"BackwardEuler", &MakeBackwardEuler},
};

struct MethodDeleter {
    void operator()(IntegrationMethod* m) const { delete m; }
};

class FixedStepFinish : public kerneltest::EngineTest, public ::testing::WithParamInterface<MethodCase> {
protected:
    std::unique_ptr<IntegrationMethod, MethodDeleter> Use(Simulator& s, double h)
    {
        std::unique_ptr<IntegrationMethod, MethodDeleter> method(GetParam().make(&s, h));
        s.SetIntegrationMethod(method.get());
        return method;
    }
};

TEST_P(FixedStepFinish, ABouncingBallEndsOnTheFinishTime)
{
    // Dropped from 10 with restitution 0.8: it bounces at 1.43 s and 3.71 s,
    // so that the steps after the second bounce no longer meet 4.
    for (int grid : {0, 1}) {
        Simulator s;
        eventstest::BouncingBall ball(s, 10.0, 0.8);
        const double* x = s.GetKorvexIndepStates();
        auto method = Use(s, 0.01);
        s.outputAfterEach = grid;
        s.outputAfterEachTime = 0.1;
        ASSERT_EQ(s.Initialize(0.0, 4.0), 1);
        double before = 0.0;
        eventstest::AddProbe(s.continuousSystem->outputList, [&] {
            if (s.time < 4.0 - 1e-9) before = s.time;
        });
        RunToEnd(s);
        EXPECT_NEAR(s.time, 4.0, 1e-12) << "grid " << grid;
        // The last step was a shortened one: the one before it ended off the
        // grid of the step size that began at the start.
        EXPECT_LT(4.0 - before, 0.01) << "grid " << grid;
        EXPECT_GT(4.0 - before, 1e-6) << "grid " << grid;
        // In flight after the second bounce: h(4) from the closed form.
        const double v1 = std::sqrt(2.0 * 9.81 * 10.0), t2 = v1 / 9.81 * (1.0 + 2.0 * 0.8);
        const double v2 = 0.64 * v1, dt = 4.0 - t2;
        EXPECT_NEAR(x[0], v2 * dt - 0.5 * 9.81 * dt * dt, 0.15) << "grid " << grid;
        EXPECT_TRUE(Outputs().empty()) << Outputs()[0].text;
    }
}

TEST_P(FixedStepFinish, ATimeEventWithAResetEndsOnTheFinishTimeWithTheExactState)
{
    // dx/dt = 1, reset to 0 at 0.3 with steps of 0.125: x(1) = 0.7 for every
    // method, reached by a last step of 0.075.
    Simulator s;
    double one = 1.0, at = 0.3, pulse = 0.0, zero = 0.0;
    s.AllocateStatesAndRates(1, 0, 0, 0);
    double* x = s.GetKorvexIndepStates();
    s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &one, nullptr);
    s.AddOutputInstruction("timeEvent", &pulse, &at, nullptr);
    s.AddOutputInstruction("resint", x, &pulse, &zero);
    auto method = Use(s, 0.125);
    ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
    RunToEnd(s);
    EXPECT_NEAR(s.time, 1.0, 1e-12);
    EXPECT_NEAR(*x, 0.7, 1e-12);
    EXPECT_TRUE(Outputs().empty()) << Outputs()[0].text;
}

TEST_P(FixedStepFinish, WithoutEventsTheStepsStayOnTheirGrid)
{
    // A finish time a whole number of steps away is met by full steps only;
    // one that is not ends with the remainder.
    const struct {
        double finish, lastStep;
    } cases[] = {{1.0, 0.1}, {1.05, 0.05}};
    for (const auto& c : cases) {
        Simulator s;
        double one = 1.0;
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &one, nullptr);
        auto method = Use(s, 0.1);
        ASSERT_EQ(s.Initialize(0.0, c.finish), 1);
        double before = 0.0, last = 0.0;
        eventstest::AddProbe(s.continuousSystem->outputList, [&] {
            before = last;
            last = s.time;
        });
        RunToEnd(s);
        EXPECT_NEAR(s.time, c.finish, 1e-12) << c.finish;
        EXPECT_NEAR(last - before, c.lastStep, 1e-12) << c.finish;
        EXPECT_NEAR(*s.GetKorvexIndepStates(), c.finish, 1e-12) << c.finish;
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, FixedStepFinish, ::testing::ValuesIn(kMethods),
                         [](const ::testing::TestParamInfo<MethodCase>& info) { return std::string(info.param.name); });

}  // namespace
