// A state that sat within its absolute tolerance of 0 and then grew far
// beyond every magnitude it had is warned of, once a run, and the run goes
// on with its own exit: Vode Adams on Robertson's kinetics to 4e10 at its
// default tolerances (y1 let below 0 there, then carried off to -1.9e7 by
// the equations). A state that starts at 0 and grows, one that swings
// across 0, and one an event resets are no runaways; nor is the same run at
// a tighter absolute tolerance, which gives the published y1.

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "kernel/run/runawaywatch.h"
#include "kernel/run/runwarning.h"
#include "kerneltest.h"
#include "runcases.h"

namespace {

using kerneltest::Outputs;
using runcases::Method;

// The watch fed the ends of steps of one state under an absolute tolerance
// of 1e-6; a step's value of nan stands for an event that resets the state
// to the value that follows.
struct WatchCase {
    const char* what;
    std::vector<double> steps;
    int warnsAt;  // the step that warns, -1: none
    std::vector<double> rates = {};  // at the steps' ends (none: not given)
};

TEST(RunawayWatch, WarnsOfAStateThatLeftTheToleranceOf0AndGrewFarBeyondItsPast)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const WatchCase cases[] = {
        {"decays below the tolerance, crosses 0 there and runs away",
         {1.0, 0.1, 1e-3, 6e-6, 2.5e-6, -2.4e-6, -9e-6, -1e-3, -1.0, -500.0, -1001.0, -2e4},
         10},
        {"the same runaway in a step past 1000", {1.0, 6e-6, -2.4e-6, -5.0, -5e4}, 4},
        {"grows only to 1000 times its past", {1.0, 6e-6, -2.4e-6, -5.0, -999.0}, -1},
        {"starts at 0 and grows", {0.0, 1e-9, 3e-7, 1e-3, 1.0, 1e6}, -1},
        {"close to 0 for one step end only", {1.0, 1e-3, 1e-7, -1e-3, -1.0, -1e6}, -1},
        {"swings across 0 by resolved steps as it grows",
         {1.0, 2e-6, -2e-6, -1.0, 0.5, 30.0, -900.0, 2e4, -5e5},
         -1},
        {"reset by an event from 0", {1.0, 2e-6, -2e-6, nan, 5e3, 1e4}, -1},
        // Near 0 and growing again on the side it came from: driven there
        // (x' = e^(t - 20) - x from 0.01; a tank drained nearly dry and
        // filled again), not carried off from the tolerance.
        {"dips to its tolerance and is driven up again", {0.01, 1e-3, 8e-6, 6.4e-6, 9e-6, 1e-3, 1.0, 74.2}, -1},
        {"drained nearly dry and filled", {1e-3, 1e-4, 5e-6, 2e-6, 4e-6, 1e-2, 1.0, 181.0}, -1},
        {"the same from below", {-0.01, -8e-6, -6.4e-6, -1e-3, -74.2}, -1},
        {"crosses on its way out", {-0.01, -8e-6, 6.4e-6, 1e-3, 74.2}, 4},
        // Across 0 by a step whose rates at both ends point the way it
        // went: driven there (x' = -e^(t - 20) - x from 0.01), not let
        // across by the error control.
        {"driven across 0 by its rates",
         {0.01, 1e-3, 8e-6, 3e-6, -3e-6, -9e-6, -1e-3, -1.0, -74.2},
         -1,
         {-0.01, -1e-3, -6.5e-6, -6.4e-6, -6.4e-6, -7e-6, -1e-3, -1.0, -74.2}},
        // The same values where the rates at the step across point back
        // towards 0 (Robertson's y1, whose rates there are rounding noise),
        // or only one of them points the way it went.
        {"let across 0 against its rates",
         {0.01, 1e-3, 8e-6, 3e-6, -3e-6, -9e-6, -1e-3, -1.0, -74.2},
         8,
         {-0.01, -1e-3, 1e-12, 5e-12, 7e-12, -1e-12, -1e-3, -1.0, -74.2}},
        {"across 0 with one rate pointing back",
         {0.01, 1e-3, 8e-6, 3e-6, -3e-6, -9e-6, -1e-3, -1.0, -74.2},
         8,
         {-0.01, -1e-3, -6.5e-6, -6.4e-6, 7e-12, -7e-6, -1e-3, -1.0, -74.2}},
        // Driven across, then let back and forth across against its rates:
        // the last step across decides.
        {"driven across, then let back and forth",
         {0.01, 8e-6, 3e-6, -3e-6, -9e-6, -2e-6, 2e-6, -2e-6, -9e-6, -1e-3, -20.0},
         10,
         {-0.01, -6.5e-6, -6.4e-6, -6.4e-6, -7e-6, -1e-12, -1e-12, 1e-12, -1e-6, -1e-3, -20.0}},
    };
    for (const WatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        kernel::RunawayWatch watch;
        int warned = -1;
        for (std::size_t k = 0; k < c.steps.size(); ++k) {
            double x = c.steps[k];
            const double* rate = c.rates.empty() ? nullptr : &c.rates[k];
            if (std::isnan(x)) {
                x = c.steps[++k];
                watch.PassOver(&x, 1);
                continue;
            }
            if (watch.StepEnded(&x, 1, 1e-6, rate)) {
                EXPECT_EQ(warned, -1) << "warned twice";
                warned = static_cast<int>(k);
                EXPECT_EQ(watch.State(), 0);
                watch.SetWarning("warned");
            }
        }
        EXPECT_EQ(warned, c.warnsAt);
    }
    // Without an absolute tolerance nothing is near 0 but 0 itself.
    kernel::RunawayWatch watch;
    for (double x : {1.0, 0.0, 0.0, -1e4}) EXPECT_FALSE(watch.StepEnded(&x, 1, 0.0));
}

class Runaways : public kerneltest::EngineTest {};

std::vector<std::string> RunawayWarnings()
{
    std::vector<std::string> found;
    for (const auto& o : Outputs())
        if (o.kind == 'w' && o.text.find("ran away") != std::string::npos) found.push_back(o.text);
    return found;
}

// Robertson to 4e10 with Vode Adams as it comes (relative and absolute
// tolerance 1e-6): every step meets its error test and the run finishes,
// y1 at -1.9e7; the warning names y1 (s0) and the remedy, and is the run's
// doubtful warning. At an absolute tolerance of 1e-10 the run gives the
// published y1(4e10) = 5.2e-8 and no warning.
TEST_F(Runaways, VodeAdamsOnRobertsonAtItsDefaultToleranceWarnsOfY1)
{
    struct Case {
        double absolute;
        bool warns;
    };
    for (const Case c : {Case{1e-6, true}, Case{1e-10, false}}) {
        SCOPED_TRACE(c.absolute);
        Outputs().clear();
        Simulator s;
        runcases::Robertson model(s);
        Method m(MethodFactory::Create("VodeAdams", &s));
        runcases::SetTolerances(*m, 1e-6, c.absolute);
        s.SetIntegrationMethod(m.get());
        ASSERT_EQ(s.Initialize(0.0, 4e10), 1);
        runcases::RunToEnd(s);
        EXPECT_EQ(s.time, 4e10);
        EXPECT_EQ(runcases::LastError(), "");
        const double y1 = s.GetKorvexIndepStates()[0];
        const std::vector<std::string> warnings = RunawayWarnings();
        if (c.warns) {
            EXPECT_LT(y1, -1e3);
            ASSERT_EQ(warnings.size(), 1u);
            const std::string& w = warnings[0];
            EXPECT_TRUE(runcases::Begins(w, "Simulation warning: s0 ran away at time 74")) << w;
            EXPECT_NE(w.find("Remedy: a tighter absolute tolerance"), std::string::npos) << w;
            EXPECT_NE(kernel::DoubtfulRunWarning(s).find(w), std::string::npos);
        } else {
            EXPECT_NEAR(y1, 5.2e-8, 0.1e-8);
            EXPECT_TRUE(warnings.empty()) << warnings[0];
            EXPECT_EQ(kernel::DoubtfulRunWarning(s), "");
        }
        s.SetIntegrationMethod(nullptr);
    }
}

// x' = u - x from 1, where u = -(t - 21)^2 from t = 21 (0 before): at t = 20,
// where x has decayed to 2e-9, a time event sets x to -5e-6, near 0 on the
// other side, and from t = 21 its input drives it far on that side:
// x(60) = -(39^2 - 2 * 39 + 2) + (2 + x(21)) e^-39 = -1445.
struct ResetAcrossAndDriven {
    double t = 0.0, u = 0.0, on = 0.0, start = 21.0, when = 20.0, value = -5e-6, pulse = 0.0;
    explicit ResetAcrossAndDriven(Simulator& s)
    {
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = 1.0;
        double* x = s.GetKorvexIndepStates();
        s.AddDynamicInstruction("tim", &t, nullptr, nullptr);
        s.AddDynamicInstruction("sub", &u, &t, &start);
        s.AddDynamicInstruction("tgt", &on, &t, &start);
        s.AddDynamicInstruction("mul", &u, &u, &on);
        s.AddDynamicInstruction("pw2", &u, &u, nullptr);
        s.AddDynamicInstruction("add", &u, &u, x);
        s.AddDynamicInstruction("inv", s.GetKorvexIndepRates(), &u, nullptr);
        s.AddDynamicInstruction("timeEvent", &pulse, &when, nullptr);
        s.AddDynamicInstruction("resint", x, &pulse, &value);
    }
};

// A state an event sets near 0 on the other side is watched from the value
// the event left, in a run as in the watch alone: driven far on that side
// by its input, it is no runaway, for the step after the firing does not
// take the state from where it was before the reset.
TEST_F(Runaways, AStateAnEventSetAcross0IsWatchedFromItsNewValue)
{
    for (const char* method : {"RungeKuttaFehlberg", "VodeAdams", "BDFMethod", "MeBDFiMethod", "RungeKutta8"}) {
        SCOPED_TRACE(method);
        Outputs().clear();
        Simulator s;
        ResetAcrossAndDriven model(s);
        Method m(MethodFactory::Create(method, &s));
        runcases::SetTolerances(*m, 1e-6, 1e-6);
        s.SetIntegrationMethod(m.get());
        ASSERT_EQ(s.Initialize(0.0, 60.0), 1);
        runcases::RunToEnd(s);
        EXPECT_EQ(s.time, 60.0);
        EXPECT_EQ(runcases::LastError(), "");
        EXPECT_NEAR(s.GetKorvexIndepStates()[0], -1445.0, 1e-2);
        const std::vector<std::string> warnings = RunawayWarnings();
        EXPECT_TRUE(warnings.empty()) << warnings[0];
        s.SetIntegrationMethod(nullptr);
    }
}

}  // namespace
