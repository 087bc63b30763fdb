// The sample a discrete system takes at the start of a run is seen by the
// method's first step, as every later sample is by the step after it: a
// sampled controller u = K (r - x) held over each period drives the plant
// x' = u - x, whose closed form over the first period is u0 (1 - e^-t).

#include <cmath>

#include "kernel/simulator.h"
#include "kernel/systems/discretesystem.h"
#include "kerneltest.h"
#include "runcases.h"

namespace {

using runcases::Method;

TEST(StartSample, TheFirstStepOfEveryMethodSeesTheSampleAtTheStart)
{
    const struct {
        const char* method;
        double step;       // fixed-step methods
        double tolerance;  // of x at the end of the first period
    } cases[] = {
        {"Euler", 0.01, 5e-3},          {"RungeKutta4", 0.01, 1e-9},       {"RungeKutta4", 0.5, 1e-3},
        {"RungeKuttaFehlberg", 0, 1e-5}, {"RungeKutta8", 0, 1e-5},         {"VodeAdams", 0, 1e-4},
        {"BDFMethod", 0, 1e-3},          {"MeBDFiMethod", 0, 1e-3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.step));
        kerneltest::Outputs().clear();
        Simulator s;
        s.AllocateStatesAndRates(1, 0, 0, 0);
        double u = 0.0, error = 0.0, K = 2.0, r = 1.0;
        double* x = s.GetKorvexIndepStates();
        // x' = u - x, with u written only by the samples.
        s.AddDynamicInstruction("sub", s.GetKorvexIndepRates(), &u, x);
        MyCString name("controller");
        const int d = s.CreateDiscreteSystem(name, 0);
        s.AddDiscreteInstruction(d, "sub", &error, &r, x);
        s.AddDiscreteInstruction(d, "mul", &u, &error, &K);
        s.SetDiscreteTimeInterval(d, 0.5);
        Method m(MethodFactory::Create(c.method, &s));
        ASSERT_TRUE(m);
        if (c.step > 0) {
            ASSERT_TRUE(MethodFactory::SetStep(*m, c.step));
        }
        s.SetIntegrationMethod(m.get());
        ASSERT_EQ(s.Initialize(0.0, 0.5), 1);
        // The sample at the start set u = K r = 2; the rates there see it.
        EXPECT_EQ(u, 2.0);
        EXPECT_EQ(s.GetKorvexIndepRates()[0], 2.0);
        runcases::RunToEnd(s);
        EXPECT_EQ(s.time, 0.5);
        EXPECT_NEAR(x[0], 2.0 * (1.0 - std::exp(-0.5)), c.tolerance) << runcases::LastError();
        s.SetIntegrationMethod(nullptr);
    }
}

}  // namespace
