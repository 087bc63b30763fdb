// Where crossing events fire, against closed forms, with every method: a
// firing lies where its signal is within the event epsilon of 0 (fast waves
// in long steps, a crossing a rounding after a step's end), a touch of 0 is
// one rule for every method, and no run goes on past its finish time.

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

const double pi = 3.14159265358979323846;

const char* const fixedMethods[] = {"Euler", "AdamsBashforth", "RungeKutta2", "RungeKutta4", "BackwardEuler"};
const char* const variableMethods[] = {"RungeKutta8", "RungeKuttaFehlberg", "VodeAdams", "BDFMethod",
                                       "MeBDFiMethod"};

bool IsFixed(const std::string& name)
{
    return std::find(std::begin(fixedMethods), std::end(fixedMethods), name) != std::end(fixedMethods);
}

std::vector<std::string> EveryMethod()
{
    std::vector<std::string> all(std::begin(fixedMethods), std::end(fixedMethods));
    all.insert(all.end(), std::begin(variableMethods), std::end(variableMethods));
    return all;
}

// The kinds of crossing event: ev1 and rst downward, ev2 upward, ev3 either.
struct Kind {
    const char* mnemonic;
    bool down;
    bool up;
};
const Kind kinds[] = {{"ev1", true, false}, {"rst", true, false}, {"ev2", false, true}, {"ev3", true, true}};

// The method of the name: a fixed method with the step `fixedStep`, a
// variable-step one with the maximum step `maximumStep` (none when 0).
runcases::Method MakeMethod(const std::string& name, Simulator& s, double fixedStep, double maximumStep)
{
    runcases::Method m(MethodFactory::Create(name.c_str(), &s));
    if (auto* f = dynamic_cast<ExplicitFixedStep*>(m.get())) f->SetStepSize(fixedStep);
    if (auto* f = dynamic_cast<ImplicitFixedStep*>(m.get())) f->SetStepSize(fixedStep);
    if (auto* v = dynamic_cast<ExplicitVariableStep*>(m.get())) {
        v->SetUseMaximumStep(maximumStep > 0.0 ? 1 : 0);
        v->SetMaximumStepSize(maximumStep > 0.0 ? maximumStep : 1.0);
    }
    if (auto* v = dynamic_cast<ImplicitVariableStep*>(m.get())) {
        v->UseMaximumStepSize(maximumStep > 0.0 ? 1 : 0);
        v->SetMaximumStepSize(maximumStep > 0.0 ? maximumStep : 1.0);
    }
    return m;
}

// x' = 1 from x0 with a crossing event on a signal of x, and a counter the
// event's pulse resets to n + 1. The firings are recorded with x there.
struct Line {
    double pulse = 0.0, one = 1.0, zero = 0.0;
    double cells[6] = {};
    double last = 0.0;
    std::vector<double> times, xs;

    // Records each rise of the pulse in the output list.
    void Record(Simulator& s)
    {
        AddProbe(s.continuousSystem->outputList, [this, &s] {
            if (pulse == 1.0 && last != 1.0) {
                times.push_back(s.time);
                xs.push_back(s.GetKorvexIndepStates()[0]);
            }
            last = pulse;
        });
    }
    // The state x, its rate 1 and the counter; the signal is built by `signal`.
    template <class Signal>
    void Build(Simulator& s, double x0, const char* mnemonic, Signal signal)
    {
        s.AllocateStatesAndRates(2, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = x0;
        double* x = s.GetKorvexIndepStates();
        double* f = s.GetKorvexIndepRates();
        s.AddDynamicInstruction("mov", &f[0], &one, nullptr);
        s.AddDynamicInstruction("mov", &f[1], &zero, nullptr);
        signal(s, x[0]);
        s.AddDynamicInstruction(mnemonic, &pulse, &cells[0], nullptr);
        s.AddDynamicInstruction("add", &cells[1], &x[1], &one);
        s.AddDynamicInstruction("resint", &x[1], &pulse, &cells[1]);
        Record(s);
    }
};

std::string Errors()
{
    std::string errors;
    for (const auto& o : Outputs())
        if (o.kind == 'e') errors += o.text + "\n";
    return errors;
}

int WarningsBeginning(const char* prefix)
{
    int count = 0;
    for (const auto& o : Outputs())
        if (o.kind == 'w' && runcases::Begins(o.text, prefix)) ++count;
    return count;
}

class EventLocation : public kerneltest::EngineTest {};

// sin(w x) with x' = 1 from x0 = 0.01, w = 40: crossings at kπ/w − x0,
// downward for k odd, a twentieth of a period apart from the steps of a
// method without its maximum step, which spans many of them in one step.
// Every firing is at a crossing of its kind, within the event epsilon, and
// its signal within the epsilon's reach of 0; with a maximum step below the
// half period every crossing fires once, without it no more often than that.
TEST_F(EventLocation, FastWavesFireAtTheirCrossingsWithEveryMethodAndKind)
{
    constexpr double w = 40.0, x0 = 0.01, span = 10.0, epsilon = 1e-6;
    for (const Kind& kind : kinds) {
        std::vector<double> truth;
        for (int k = 1; k * pi / w - x0 <= span; ++k)
            if (k % 2 == 1 ? kind.down : kind.up) truth.push_back(k * pi / w - x0);
        for (const std::string& name : EveryMethod()) {
            for (const bool bounded : {true, false}) {
                if (IsFixed(name) && !bounded) continue;
                const std::string what = std::string(kind.mnemonic) + " " + name + (bounded ? "" : " unbounded");
                Outputs().clear();
                Simulator s;
                Line line;
                double frequency = w;
                line.Build(s, x0, kind.mnemonic, [&](Simulator& sim, double& x) {
                    sim.AddDynamicInstruction("mul", &line.cells[0], &x, &frequency);
                    sim.AddDynamicInstruction("sin", &line.cells[0], &line.cells[0], nullptr);
                });
                runcases::Method method = MakeMethod(name, s, 1.0 / 256.0, bounded ? 0.05 : 0.0);
                s.SetIntegrationMethod(method.get());
                s.eventEpsilon = epsilon;
                ASSERT_EQ(s.Initialize(0.0, span), 1) << what;
                runcases::RunToEnd(s, 1000000);
                EXPECT_EQ(s.time, span) << what;
                EXPECT_EQ(Errors(), "") << what;
                if (bounded)
                    EXPECT_EQ(line.times.size(), truth.size()) << what;
                else
                    EXPECT_LE(line.times.size(), truth.size()) << what;
                std::size_t next = 0;
                for (std::size_t i = 0; i < line.times.size(); ++i) {
                    const double t = line.times[i];
                    while (next < truth.size() && truth[next] < t - 1e-3) ++next;
                    ASSERT_LT(next, truth.size()) << what << ": a firing at " << t << " after every crossing";
                    EXPECT_NEAR(t, truth[next], 2.0 * epsilon) << what << ": firing " << i;
                    EXPECT_LE(std::fabs(std::sin(w * line.xs[i])), 2.0 * w * epsilon)
                        << what << ": the signal at the firing at " << t;
                    ++next;
                }
                s.SetIntegrationMethod(nullptr);
            }
        }
    }
}

// x − c with x' = 1 from 0: the steps' sum leaves x a rounding short of c at
// the step that ends at t = c (ten fixed steps of 0.1 make 0.9999999999999999;
// the variable-step methods with steps of 1/64 at most the same),
// so that the crossing lies a rounding after that step's end. It fires
// there, within the event epsilon, not a whole step later.
TEST_F(EventLocation, ACrossingARoundingAfterAStepsEndFiresThere)
{
    constexpr double epsilon = 1e-6;
    for (const double c : {1.0, 3.0, 7.0}) {
        for (const std::string& name : EveryMethod()) {
            const std::string what = name + " c = " + std::to_string(c);
            Outputs().clear();
            Simulator s;
            Line line;
            double level = c;
            line.Build(s, 0.0, "ev3", [&](Simulator& sim, double& x) {
                sim.AddDynamicInstruction("sub", &line.cells[0], &x, &level);
            });
            runcases::Method method = MakeMethod(name, s, 0.1, 1.0 / 64.0);
            s.SetIntegrationMethod(method.get());
            s.eventEpsilon = epsilon;
            ASSERT_EQ(s.Initialize(0.0, 10.0), 1) << what;
            runcases::RunToEnd(s, 100000);
            EXPECT_EQ(s.time, 10.0) << what;
            EXPECT_EQ(Errors(), "") << what;
            ASSERT_EQ(line.times.size(), 1u) << what;
            EXPECT_NEAR(line.times[0], c, 2.0 * epsilon) << what;
            s.SetIntegrationMethod(nullptr);
        }
    }
}

// ±(x − 2)² with x' = 1 from 0, which comes to exactly 0.0 at t = 2 at a
// step's end of the fixed steps of 1/64 (x = 2 exactly with Euler, Adams-
// Bashforth, Runge-Kutta 2 and Backward Euler), and turns back. 0 counts as
// positive: a touch from below is one upward crossing there, one from above
// none, and no touch is a downward crossing, with any method. (The
// variable-step methods rarely end a step on 2: there the touch crosses
// nothing.)
TEST_F(EventLocation, ATouchOfZeroFiresOnlyUpwardAndOnlyFromBelow)
{
    for (const bool fromBelow : {true, false}) {
        for (const Kind& kind : kinds) {
            for (const std::string& name : EveryMethod()) {
                const std::string what =
                    std::string(kind.mnemonic) + " " + name + (fromBelow ? " from below" : " from above");
                Outputs().clear();
                Simulator s;
                Line line;
                double two = 2.0;
                line.Build(s, 0.0, kind.mnemonic, [&](Simulator& sim, double& x) {
                    sim.AddDynamicInstruction("sub", &line.cells[0], &x, &two);
                    sim.AddDynamicInstruction("pw2", &line.cells[0], &line.cells[0], nullptr);
                    if (fromBelow) sim.AddDynamicInstruction("inv", &line.cells[0], &line.cells[0], nullptr);
                });
                runcases::Method method = MakeMethod(name, s, 1.0 / 64.0, 1.0 / 64.0);
                s.SetIntegrationMethod(method.get());
                ASSERT_EQ(s.Initialize(0.0, 4.0), 1) << what;
                runcases::RunToEnd(s, 100000);
                EXPECT_EQ(s.time, 4.0) << what;
                EXPECT_EQ(Errors(), "") << what;
                const bool fires = fromBelow && kind.up;
                if (fires && name == "Euler") EXPECT_EQ(line.times, std::vector<double>{2.0}) << what;
                else if (fires) EXPECT_LE(line.times.size(), 1u) << what;
                else EXPECT_TRUE(line.times.empty()) << what << ": fires at " << line.times.front();
                for (double t : line.times) EXPECT_NEAR(t, 2.0, 1e-6) << what;
                s.SetIntegrationMethod(nullptr);
            }
        }
    }
}

// The ball of docs/model-files.md on the moon (g = 1.62, e = 0.5, h0 = 2),
// past its Zeno time (4.71) at the finish: a run ends at its finish time, or
// before it with its error; no point is recorded past the finish, and no
// search for a landing gives up (Adams-Bashforth's probes started afresh
// with an Euler step, missed the landings, crept on past the finish and
// fired there).
TEST_F(EventLocation, NoRunGoesOnPastItsFinishTime)
{
    struct Run {
        double step, finish;
    };
    for (const Run run : {Run{0.001, 6.0}, Run{0.001, 13.0}, Run{0.002, 10.0}}) {
        for (const std::string& name : EveryMethod()) {
            const std::string what = name + " step " + std::to_string(run.step) + " to " + std::to_string(run.finish);
            Outputs().clear();
            Simulator s;
            eventstest::BouncingBall ball(s, 2.0, 0.5);
            ball.minusG = -1.62;
            double latest = 0.0;
            AddProbe(s.continuousSystem->outputList, [&] { latest = std::max(latest, s.time); });
            runcases::Method method = MakeMethod(name, s, run.step, 0.0);
            s.SetIntegrationMethod(method.get());
            ASSERT_EQ(s.Initialize(0.0, run.finish), 1) << what;
            runcases::RunToEnd(s, 1000000);
            EXPECT_LE(latest, run.finish) << what;
            EXPECT_LE(s.time, run.finish) << what;
            if (Errors().empty()) {
                EXPECT_EQ(s.time, run.finish) << what;
            }
            EXPECT_EQ(WarningsBeginning("Not making good progress"), 0) << what;
            s.SetIntegrationMethod(nullptr);
        }
    }
}

}  // namespace
