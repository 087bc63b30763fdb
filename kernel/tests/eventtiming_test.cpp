// Crossings that meet other events: a time event due in the step that
// detected a crossing, before it, on it or after it, and two crossings that
// fall on one step's end, the reset of the first moving the signal of the
// second back across 0. Each firing lies at its closed-form time, with every
// method and every kind of crossing event.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "eventstest.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/methodfactory.h"
#include "runcases.h"

namespace {

using eventstest::AddProbe;
using kerneltest::Outputs;

const char* const kEveryMethod[] = {"Euler",       "AdamsBashforth",     "RungeKutta2", "RungeKutta4",
                                    "BackwardEuler", "RungeKutta8",      "RungeKuttaFehlberg", "VodeAdams",
                                    "BDFMethod",   "MeBDFiMethod"};

bool FixedStep(const std::string& name)
{
    return MethodFactory::HasFixedStep(MethodFactory::KindOf(name.c_str()));
}

// The times at which a pulse cell rises, seen by the output list.
struct Rises {
    const double* pulse = nullptr;
    double last = 0.0;
    std::vector<double> times;
    void Look(double t)
    {
        if (*pulse == 1.0 && last != 1.0) times.push_back(t);
        last = *pulse;
    }
};

// x' = 1 from 0 (x = t), a crossing event on a signal of x counted in n, a
// time event at T counted in m.
struct CrossingBesideTimeEvent {
    double one = 1.0, zero = 0.0, level, eventTime, sign;
    double signal = 0.0, crossingPulse = 0.0, timePulse = 0.0, n1 = 0.0, m1 = 0.0;
    Rises crossing, time;

    // root: sign (sqrt(x) - c), crossing at c^2; else sign (x - c).
    CrossingBesideTimeEvent(Simulator& s, const char* kind, bool root, double c, double T, bool down)
        : level(c), eventTime(T), sign(down ? -1.0 : 1.0)
    {
        s.AllocateStatesAndRates(3, 0, 0, 0);
        double* x = s.GetKorvexIndepStates();
        double* f = s.GetKorvexIndepRates();
        s.AddDynamicInstruction("mov", &f[0], &one, nullptr);
        s.AddDynamicInstruction("mov", &f[1], &zero, nullptr);
        s.AddDynamicInstruction("mov", &f[2], &zero, nullptr);
        if (root) {
            s.AddDynamicInstruction("sqt", &signal, &x[0], nullptr);
            s.AddDynamicInstruction("sub", &signal, &signal, &level);
        } else {
            s.AddDynamicInstruction("sub", &signal, &x[0], &level);
        }
        s.AddDynamicInstruction("mul", &signal, &signal, &sign);
        s.AddDynamicInstruction(kind, &crossingPulse, &signal, nullptr);
        s.AddDynamicInstruction("add", &n1, &x[1], &one);
        s.AddDynamicInstruction("resint", &x[1], &crossingPulse, &n1);
        s.AddDynamicInstruction("timeEvent", &timePulse, &eventTime, nullptr);
        s.AddDynamicInstruction("add", &m1, &x[2], &one);
        s.AddDynamicInstruction("resint", &x[2], &timePulse, &m1);
        crossing.pulse = &crossingPulse;
        time.pulse = &timePulse;
        AddProbe(s.continuousSystem->outputList, [this, &s] {
            crossing.Look(s.time);
            time.Look(s.time);
        });
    }
};

class EventTiming : public kerneltest::EngineTest {};

// A time event due before a crossing, on it or after it, in the step that
// detected the crossing (fixed steps of 1 and 0.1, the variable-step methods
// with their own steps): the crossing fires once, where its signal crossed
// (within the event epsilon), never at the time event's time far from it,
// and the time event fires once, on its time. A crossing that comes to
// exactly 0 on the time event's time fires there with it. The signals are
// x - c and sqrt(x) - c (far from linear over a step: its secant estimate
// lies past the time event where the crossing lies before it), turned for
// the downward kinds.
TEST_F(EventTiming, ACrossingBesideATimeEventFiresWhereItsSignalCrossed)
{
    constexpr double epsilon = 1e-6;
    const struct {
        const char* kind;
        bool down;
    } kinds[] = {{"ev1", true}, {"rst", true}, {"ev2", false}, {"ev3", false}, {"ev3", true}};
    const struct {
        bool root;
        double c, crossing;
    } signals[] = {{false, 0.6, 0.6}, {false, 0.7, 0.7}, {false, 0.9, 0.9}, {true, 0.5, 0.25}};
    for (const auto& kind : kinds) {
        for (const auto& signal : signals) {
            for (const double offset : {-0.15, 0.0, 0.15}) {
                for (const char* name : kEveryMethod) {
                    for (const double step : {1.0, 0.1}) {
                        if (!FixedStep(name) && step != 1.0) continue;
                        const double T = signal.crossing + offset;
                        SCOPED_TRACE(testing::Message()
                                     << kind.kind << (kind.down ? " down" : " up") << (signal.root ? " sqrt(x)" : " x")
                                     << " - " << signal.c << ", time event at " << T << ", " << name << " step "
                                     << step);
                        Outputs().clear();
                        Simulator s;
                        CrossingBesideTimeEvent model(s, kind.kind, signal.root, signal.c, T, kind.down);
                        s.eventEpsilon = epsilon;
                        runcases::Method m = runcases::RunToFinish(s, name, step, 0.0, 2.0, 100000);
                        EXPECT_EQ(model.crossing.times.size(), 1u);
                        for (double t : model.crossing.times) EXPECT_NEAR(t, signal.crossing, 2.0 * epsilon);
                        EXPECT_EQ(model.time.times, std::vector<double>{T});
                        const double* x = s.GetKorvexIndepStates();
                        EXPECT_EQ(x[1], 1.0);
                        EXPECT_EQ(x[2], 1.0);
                        s.SetIntegrationMethod(nullptr);
                    }
                }
            }
        }
    }
}

// x' = 1 from 0 and y' = 1 from -0.5: A (ev2 on x - 0.5) fires at 0.5 and
// sets y to y - 1; B (ev3 on y) crosses at 0.5 too, and again at 1.5 after
// the reset. Where the steps end on 0.5, y is a rounding short of 0 there
// (-2.8e-17 after five Euler steps of 0.1): both fire at 0.5, A first, and
// B again at 1.5, with each counter right.
TEST_F(EventTiming, TwoEventsDueAtOneStepsEndBothFire)
{
    for (const char* name : kEveryMethod) {
        // The fixed steps, or (for a method that chooses its steps) its own
        // tolerances (0.1) and tight ones (1e-9).
        for (const double step : {0.1, 0.05, 1.0 / 64.0, 1e-9}) {
            if (!FixedStep(name) && step != 0.1 && step != 1e-9) continue;
            if (FixedStep(name) && step == 1e-9) continue;
            SCOPED_TRACE(testing::Message() << name << " step " << step);
            Outputs().clear();
            Simulator s;
            double one = 1.0, zero = 0.0, a = 0.5, signalA = 0.0, pulseA = 0.0, pulseB = 0.0, k1 = 0.0, y1 = 0.0, n1 = 0.0;
            s.AllocateStatesAndRates(4, 0, 0, 0);
            double* x = s.GetKorvexIndepStates();
            double* f = s.GetKorvexIndepRates();
            s.GetKorvexInitialStates()[1] = -0.5;
            s.AddDynamicInstruction("mov", &f[0], &one, nullptr);
            s.AddDynamicInstruction("mov", &f[1], &one, nullptr);
            s.AddDynamicInstruction("mov", &f[2], &zero, nullptr);
            s.AddDynamicInstruction("mov", &f[3], &zero, nullptr);
            s.AddDynamicInstruction("sub", &signalA, &x[0], &a);
            s.AddDynamicInstruction("ev2", &pulseA, &signalA, nullptr);
            s.AddDynamicInstruction("add", &k1, &x[3], &one);
            s.AddDynamicInstruction("resint", &x[3], &pulseA, &k1);
            s.AddDynamicInstruction("sub", &y1, &x[1], &one);
            s.AddDynamicInstruction("resint", &x[1], &pulseA, &y1);
            s.AddDynamicInstruction("ev3", &pulseB, &x[1], nullptr);
            s.AddDynamicInstruction("add", &n1, &x[2], &one);
            s.AddDynamicInstruction("resint", &x[2], &pulseB, &n1);
            Rises A, B;
            A.pulse = &pulseA;
            B.pulse = &pulseB;
            AddProbe(s.continuousSystem->outputList, [&] {
                A.Look(s.time);
                B.Look(s.time);
            });
            runcases::Method m = runcases::RunToFinish(s, name, step, step == 1e-9 ? step : 0.0, 2.0, 100000);
            ASSERT_EQ(A.times.size(), 1u);
            EXPECT_NEAR(A.times[0], 0.5, 2e-6);
            ASSERT_EQ(B.times.size(), 2u);
            EXPECT_NEAR(B.times[0], 0.5, 2e-6);
            EXPECT_NEAR(B.times[1], 1.5, 2e-6);
            EXPECT_EQ(x[3], 1.0);  // A's counter
            EXPECT_EQ(x[2], 2.0);  // B's counter
            EXPECT_NEAR(x[1], 0.5, 1e-5);
            s.SetIntegrationMethod(nullptr);
        }
    }
}

// The counted sawtooth of eventstest.h (x reset to 0 where it crosses 1
// upward), 1000 teeth to 1000.5: each tooth fires as close to its crossing as the location
// resolves, so that the teeth do not drift (a firing a probe's margin late
// at every tooth left x(1000.5) 2.5e-4 short of 0.5).
TEST_F(EventTiming, ASawtoothFiresAtEveryToothWithoutDrift)
{
    for (const char* name : {"Euler", "RungeKutta4", "RungeKutta8", "RungeKuttaFehlberg", "MeBDFiMethod"}) {
        SCOPED_TRACE(name);
        Outputs().clear();
        Simulator s;
        eventstest::CountedSawtooth model(s);
        const double* x = s.GetKorvexIndepStates();
        Rises teeth;
        teeth.pulse = &model.pulse;
        AddProbe(s.continuousSystem->outputList, [&] { teeth.Look(s.time); });
        runcases::Method m = runcases::RunToFinish(s, name, 0.1, 0.0, 1000.5, 2000000);
        ASSERT_EQ(teeth.times.size(), 1000u);
        double late = 0.0;
        for (std::size_t k = 0; k < teeth.times.size(); ++k)
            late = std::max(late, std::fabs(teeth.times[k] - static_cast<double>(k + 1)));
        EXPECT_LT(late, 1e-7);
        EXPECT_EQ(x[1], 1000.0);
        EXPECT_NEAR(x[0], 0.5, 1e-6);
        s.SetIntegrationMethod(nullptr);
    }
}

}  // namespace
