// How often crossing events fire over whole runs: each true change of sign
// of the signal once, whichever side of 0 the location left the signal on,
// with every method, against the closed-form times of the crossings.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "eventstest.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/methodfactory.h"
#include "runcases.h"

namespace {

using eventstest::AddProbe;
using eventstest::PulseTimes;
using kerneltest::Outputs;

const double pi = 3.14159265358979323846;

const char* const fixedMethods[] = {"Euler", "AdamsBashforth", "RungeKutta2", "RungeKutta4", "BackwardEuler"};
const char* const variableMethods[] = {"RungeKutta8", "RungeKuttaFehlberg", "VodeAdams", "BDFMethod",
                                       "MeBDFiMethod"};

// The fixed steps: a power of two, so that a sawtooth's tooth ends exactly on
// a step's end (its signal is 0.0 there).
constexpr double fixedStep = 1.0 / 64.0;

// The kinds of crossing event: ev1 downward, ev2 upward, ev3 either.
struct Kind {
    const char* mnemonic;
    bool down;
    bool up;
};
const Kind kinds[] = {{"ev1", true, false}, {"ev2", false, true}, {"ev3", true, true}};

// A model with one crossing event whose pulse is `pulse`; `Times` gives the
// closed-form times of the crossings the event of a kind fires at, up to the
// finish time.
struct Model {
    double pulse = 0.0;
    double one = 1.0;
    double cells[6] = {};
};

struct Case {
    const char* name;
    std::vector<double> spans;
    // Methods whose solution is too far from the closed form for its
    // crossings (the first-order ones on the ball's parabolas).
    std::vector<std::string> inexact;
    // Variable-step methods without their maximum step may step over
    // crossings: then no firing more than the true ones, each at one of them.
    bool boundedStep;
    std::function<void(Simulator&, Model&, const char*)> build;
    std::function<std::vector<double>(const Kind&, double)> times;
};

// Times k·period + phase (k >= 0) up to `span`, those with k even from `even`
// on and those with k odd from `odd` on.
std::vector<double> Every(double phase, double period, double span, bool even, bool odd)
{
    std::vector<double> t;
    for (int k = 0; phase + k * period <= span; ++k)
        if ((k % 2 == 0) ? even : odd) t.push_back(phase + k * period);
    return t;
}

// θ' = 1 from θ = 1 with the event on sin θ and a counter n: the model of
// docs/model-files.md. Crossings at kπ − 1, downward for k odd.
void BuildSinev(Simulator& s, Model& m, const char* mnemonic)
{
    s.AllocateStatesAndRates(2, 0, 0, 0);
    s.GetKorvexInitialStates()[0] = 1.0;
    double* x = s.GetKorvexIndepStates();
    double* f = s.GetKorvexIndepRates();
    s.AddDynamicInstruction("mov", &f[0], &m.one, nullptr);
    s.AddDynamicInstruction("mov", &f[1], &m.cells[5], nullptr);
    s.AddDynamicInstruction("sin", &m.cells[0], &x[0], nullptr);
    s.AddDynamicInstruction(mnemonic, &m.pulse, &m.cells[0], nullptr);
    s.AddDynamicInstruction("add", &m.cells[1], &x[1], &m.one);
    s.AddDynamicInstruction("resint", &x[1], &m.pulse, &m.cells[1]);
}

std::vector<double> SinevTimes(const Kind& k, double span) { return Every(pi - 1.0, pi, span, k.down, k.up); }

// A sawtooth: x' = 1 from 0, set back to 0 by the event when it reaches the
// tooth length 0.375 (a whole number of fixed steps). ev1 watches
// 0.375 − x, ev2 x − 0.375, ev3 0.375 − x.
void BuildSawtooth(Simulator& s, Model& m, const char* mnemonic)
{
    s.AllocateStatesAndRates(1, 0, 0, 0);
    double* x = s.GetKorvexIndepStates();
    m.cells[2] = 0.375;
    s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &m.one, nullptr);
    if (std::string(mnemonic) == "ev2")
        s.AddDynamicInstruction("sub", &m.cells[0], x, &m.cells[2]);
    else
        s.AddDynamicInstruction("sub", &m.cells[0], &m.cells[2], x);
    s.AddDynamicInstruction(mnemonic, &m.pulse, &m.cells[0], nullptr);
    s.AddDynamicInstruction("resint", x, &m.pulse, &m.cells[5]);
}

std::vector<double> SawtoothTimes(const Kind&, double span) { return Every(0.375, 0.375, span, true, true); }

// The bouncing ball of docs/model-files.md (g = 9.81, e = 0.8, h0 = 10) with
// the event on h: it lands (a downward crossing) and bounces; an upward
// event never fires, and the ball falls without bouncing.
constexpr double ballG = 9.81, ballE = 0.8, ballH0 = 10.0;

void BuildBall(Simulator& s, Model& m, const char* mnemonic)
{
    s.AllocateStatesAndRates(2, 0, 0, 0);
    s.GetKorvexInitialStates()[0] = ballH0;
    double* x = s.GetKorvexIndepStates();
    double* f = s.GetKorvexIndepRates();
    m.cells[2] = -ballG;
    m.cells[3] = -ballE;
    s.AddDynamicInstruction("mov", &f[0], &x[1], nullptr);
    s.AddDynamicInstruction("mov", &f[1], &m.cells[2], nullptr);
    s.AddDynamicInstruction(mnemonic, &m.pulse, &x[0], nullptr);
    s.AddDynamicInstruction("mul", &m.cells[0], &x[1], &m.cells[3]);
    s.AddDynamicInstruction("resint", &x[1], &m.pulse, &m.cells[0]);
}

std::vector<double> BallTimes(const Kind& k, double span)
{
    std::vector<double> t;
    if (!k.down) return t;
    const double t1 = std::sqrt(2.0 * ballH0 / ballG);
    double landing = t1, flight = 2.0 * t1;
    while (landing <= span) {
        t.push_back(landing);
        flight *= ballE;
        landing += flight;
    }
    return t;
}

// The oscillator x'' = −x from (1, 0), x = cos t, with the event on x:
// crossings at π/2 + kπ, downward for k even.
void BuildOscillator(Simulator& s, Model& m, const char* mnemonic)
{
    s.AllocateStatesAndRates(2, 0, 0, 0);
    s.GetKorvexInitialStates()[0] = 1.0;
    double* x = s.GetKorvexIndepStates();
    double* f = s.GetKorvexIndepRates();
    m.cells[2] = -1.0;
    s.AddDynamicInstruction("mov", &f[0], &x[1], nullptr);
    s.AddDynamicInstruction("mul", &f[1], &x[0], &m.cells[2]);
    s.AddDynamicInstruction(mnemonic, &m.pulse, &x[0], nullptr);
}

std::vector<double> OscillatorTimes(const Kind& k, double span) { return Every(pi / 2.0, pi, span, k.down, k.up); }

// x' = 1 from −0.25, set back to −0.25 by a frequency event every 0.5 (from
// 0.5 on), with the event on x: x crosses 0 upward at 0.25 + 0.5k. The jump
// of a reset across 0 (from 0.25 to −0.25) is no crossing.
void BuildResetJump(Simulator& s, Model& m, const char* mnemonic)
{
    s.AllocateStatesAndRates(1, 0, 0, 0);
    s.GetKorvexInitialStates()[0] = -0.25;
    double* x = s.GetKorvexIndepStates();
    m.cells[2] = -0.25;
    m.cells[3] = 0.5;
    s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &m.one, nullptr);
    s.AddDynamicInstruction("frequencyEvent", &m.cells[0], &m.cells[3], &m.cells[3]);
    s.AddDynamicInstruction("resint", x, &m.cells[0], &m.cells[2]);
    s.AddDynamicInstruction(mnemonic, &m.pulse, x, nullptr);
}

std::vector<double> ResetJumpTimes(const Kind& k, double span) { return Every(0.25, 0.5, span, k.up, k.up); }

const Case cases[] = {
    {"sinev", {10.0, 100.0, 1000.0}, {}, true, BuildSinev, SinevTimes},
    {"sinev without a maximum step", {10.0, 100.0, 1000.0}, {}, false, BuildSinev, SinevTimes},
    {"sawtooth", {10.0, 100.0, 1000.0}, {}, true, BuildSawtooth, SawtoothTimes},
    {"ball", {10.0}, {"Euler", "AdamsBashforth", "BackwardEuler"}, true, BuildBall, BallTimes},
    {"oscillator", {10.0, 100.0, 1000.0}, {}, true, BuildOscillator, OscillatorTimes},
    {"reset across 0", {10.0, 100.0, 1000.0}, {}, true, BuildResetJump, ResetJumpTimes},
};

// The method of the name, its maximum step 1 where the case bounds the step.
runcases::Method MakeMethod(const char* name, Simulator& s, bool boundedStep)
{
    runcases::Method m(MethodFactory::Create(name, &s));
    if (auto* f = dynamic_cast<ExplicitFixedStep*>(m.get())) f->SetStepSize(fixedStep);
    if (auto* f = dynamic_cast<ImplicitFixedStep*>(m.get())) f->SetStepSize(fixedStep);
    if (auto* v = dynamic_cast<ExplicitVariableStep*>(m.get())) {
        v->SetUseMaximumStep(boundedStep ? 1 : 0);
        v->SetMaximumStepSize(1.0);
    }
    if (auto* v = dynamic_cast<ImplicitVariableStep*>(m.get())) {
        v->UseMaximumStepSize(boundedStep ? 1 : 0);
        v->SetMaximumStepSize(1.0);
    }
    return m;
}

class CrossingCounts : public kerneltest::EngineTest {};

TEST_F(CrossingCounts, EachTrueChangeOfSignFiresOnceWithEveryMethod)
{
    std::vector<const char*> methods(std::begin(fixedMethods), std::end(fixedMethods));
    methods.insert(methods.end(), std::begin(variableMethods), std::end(variableMethods));
    for (const Case& c : cases) {
        for (const Kind& kind : kinds) {
            for (const char* name : methods) {
                const bool fixed = std::find_if(std::begin(fixedMethods), std::end(fixedMethods), [name](const char* f) {
                                       return std::string(f) == name;
                                   }) != std::end(fixedMethods);
                // A fixed step is the step: the case without a maximum step
                // is the one with it.
                if (fixed && !c.boundedStep) continue;
                if (std::find(c.inexact.begin(), c.inexact.end(), name) != c.inexact.end()) continue;
                for (double span : c.spans) {
                    const std::string what =
                        std::string(c.name) + " " + kind.mnemonic + " " + name + " to " + std::to_string(span);
                    Outputs().clear();
                    Simulator s;
                    Model model;
                    c.build(s, model, kind.mnemonic);
                    PulseTimes fired{&s, &model.pulse, 0.0, {}};
                    AddProbe(s.continuousSystem->outputList, [&fired] { fired(); });
                    runcases::Method method = MakeMethod(name, s, c.boundedStep);
                    s.SetIntegrationMethod(method.get());
                    ASSERT_EQ(s.Initialize(0.0, span), 1) << what;
                    runcases::RunToEnd(s, 10000000);
                    EXPECT_EQ(s.time, span) << what;
                    const std::vector<double> truth = c.times(kind, span);
                    // The low-order fixed-step methods drift from the closed
                    // form along the oscillator; the others meet it closely.
                    const double tolerance = 1e-3 + 2e-4 * span;
                    if (c.boundedStep)
                        EXPECT_EQ(fired.times.size(), truth.size()) << what;
                    else
                        EXPECT_LE(fired.times.size(), truth.size()) << what;
                    // Each firing at a crossing of its own, in order.
                    std::size_t next = 0;
                    for (double t : fired.times) {
                        while (next < truth.size() && truth[next] < t - tolerance) ++next;
                        ASSERT_LT(next, truth.size()) << what << ": a firing at " << t << " after every crossing";
                        EXPECT_NEAR(t, truth[next], tolerance) << what;
                        ++next;
                    }
                    for (const auto& o : Outputs()) EXPECT_NE(o.kind, 'e') << what << ": " << o.text;
                    s.SetIntegrationMethod(nullptr);
                }
            }
        }
    }
}

// A phase p' = w from p0 with an event on sin p and a counter: crossings at
// every multiple of pi (ev2: every even one), pi / w apart. A clock takes
// its phase from the time, w t, in place of the state.
struct Dense {
    double rate, zero = 0.0, one = 1.0, sine = 0.0, pulse = 0.0, next = 0.0, phase = 0.0;
    Dense(Simulator& s, double w, double p0, const char* mnemonic, bool clock) : rate(w)
    {
        s.AllocateStatesAndRates(2, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = p0;
        double* x = s.GetKorvexIndepStates();
        double* f = s.GetKorvexIndepRates();
        s.AddDynamicInstruction("mov", &f[0], &rate, nullptr);
        s.AddDynamicInstruction("mov", &f[1], &zero, nullptr);
        if (clock) {
            s.AddDynamicInstruction("tim", &phase, nullptr, nullptr);
            s.AddDynamicInstruction("mul", &phase, &phase, &rate);
        } else {
            s.AddDynamicInstruction("mov", &phase, &x[0], nullptr);
        }
        s.AddDynamicInstruction("sin", &sine, &phase, nullptr);
        s.AddDynamicInstruction(mnemonic, &pulse, &sine, nullptr);
        s.AddDynamicInstruction("add", &next, &x[1], &one);
        s.AddDynamicInstruction("resint", &x[1], &pulse, &next);
    }
};

// Crossings at a steady spacing, however dense against the event epsilon
// and the steps, never end a run as a pile-up: a method that chooses its own
// steps finishes, counting the crossings its steps see (all of them where
// its maximum step resolves them), never more than there are.
TEST_F(CrossingCounts, CrossingsAtASteadySpacingNeverEndTheRun)
{
    const double clock = 3769911.1843077517;  // 600 kHz
    const struct {
        const char* mnemonic;
        double w, p0, epsilon, finish;
        const char* method;
        double tolerance;  // 0: the method's own
        double maximumStep;  // 0: none
        bool everyCrossing;
        bool clock;  // the phase from the time, not from the state
    } cases[] = {
        {"ev3", 2e6, 0.0, 1e-6, 3e-4, "BDFMethod", 1e-5, 0.0, false, false},
        {"ev3", 2e6, 0.0, 1e-6, 3e-4, "MeBDFiMethod", 1e-5, 0.0, false, false},
        {"ev3", 2e6, 0.0, 1e-6, 3e-4, "BDFMethod", 1e-5, 1e-7, true, false},
        {"ev3", 2e6, 0.0, 1e-6, 3e-4, "MeBDFiMethod", 1e-5, 1e-7, true, false},
        {"ev3", 1e4, 0.1, 1e-3, 0.05, "RungeKutta8", 0.0, 0.0, false, false},
        {"ev3", 1e4, 0.1, 1e-3, 0.05, "RungeKuttaFehlberg", 0.0, 0.0, false, false},
        {"ev3", 1e4, 0.1, 1e-3, 0.05, "VodeAdams", 0.0, 0.0, false, false},
        {"ev3", 1e4, 0.1, 1e-3, 0.05, "BDFMethod", 0.0, 0.0, false, false},
        {"ev3", 1e4, 0.1, 1e-3, 0.05, "MeBDFiMethod", 0.0, 0.0, false, false},
        {"ev3", 1e4, 0.1, 1e-3, 0.05, "RungeKuttaFehlberg", 1e-6, 0.0, false, false},
        {"ev3", 1e4, 0.1, 1e-3, 0.05, "BDFMethod", 1e-6, 0.0, false, false},
        {"ev3", 1e4, 0.1, 1e-3, 0.05, "MeBDFiMethod", 1e-6, 0.0, false, false},
        {"ev2", clock, 0.0, 1e-6, 0.010000416666666666, "MeBDFiMethod", 1e-6, 1e-7, true, true},
        // Steps that span many periods: the crossings they see, one at a
        // time, never piled up.
        {"ev2", clock, 0.0, 1e-6, 0.010000416666666666, "MeBDFiMethod", 1e-6, 0.0, false, false},
        {"ev2", clock, 0.0, 1e-6, 0.010000416666666666, "BDFMethod", 1e-6, 0.0, false, false},
        {"ev2", clock, 0.0, 1e-6, 0.010000416666666666, "VodeAdams", 1e-6, 0.0, false, false},
        {"ev2", clock, 0.0, 1e-6, 0.010000416666666666, "RungeKuttaFehlberg", 1e-6, 0.0, false, false},
        {"ev2", clock, 0.0, 1e-6, 0.010000416666666666, "RungeKutta8", 1e-6, 0.0, false, false},
        {"ev3", clock, 0.0, 1e-6, 0.010000416666666666, "MeBDFiMethod", 1e-6, 0.0, false, false},
        {"ev3", clock, 0.0, 1e-6, 0.010000416666666666, "BDFMethod", 1e-6, 0.0, false, false},
        {"ev3", clock, 0.0, 1e-6, 0.010000416666666666, "VodeAdams", 1e-6, 0.0, false, false},
        {"ev3", clock, 0.0, 1e-6, 0.010000416666666666, "RungeKuttaFehlberg", 1e-6, 0.0, false, false},
        {"ev3", clock, 0.0, 1e-6, 0.010000416666666666, "RungeKutta8", 1e-6, 0.0, false, false},
        {"ev1", clock, 0.0, 1e-6, 0.010000416666666666, "MeBDFiMethod", 1e-6, 0.0, false, false},
        {"ev1", clock, 0.0, 1e-6, 0.010000416666666666, "BDFMethod", 1e-6, 0.0, false, false},
        {"ev1", clock, 0.0, 1e-6, 0.010000416666666666, "VodeAdams", 1e-6, 0.0, false, false},
        {"ev1", clock, 0.0, 1e-6, 0.010000416666666666, "RungeKuttaFehlberg", 1e-6, 0.0, false, false},
        {"ev1", clock, 0.0, 1e-6, 0.010000416666666666, "RungeKutta8", 1e-6, 0.0, false, false},
        {"ev2", clock, 0.0, 1e-6, 0.010000416666666666, "MeBDFiMethod", 0.0, 0.0, false, false},
        {"ev2", clock, 0.0, 1e-6, 0.010000416666666666, "BDFMethod", 0.0, 0.0, false, false},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.method) + " " + c.mnemonic + " w " + std::to_string(c.w) + " tolerance " +
                                 std::to_string(c.tolerance) + " maximum step " + std::to_string(c.maximumStep) +
                                 (c.clock ? " clock" : " state");
        Outputs().clear();
        Simulator s;
        Dense model(s, c.w, c.p0, c.mnemonic, c.clock);
        s.eventEpsilon = c.epsilon;
        runcases::Method method = MakeMethod(c.method, s, c.maximumStep > 0.0);
        if (c.maximumStep > 0.0) {
            if (auto* v = dynamic_cast<ExplicitVariableStep*>(method.get())) v->SetMaximumStepSize(c.maximumStep);
            if (auto* v = dynamic_cast<ImplicitVariableStep*>(method.get())) v->SetMaximumStepSize(c.maximumStep);
        }
        if (c.tolerance > 0.0) runcases::SetTolerances(*method, c.tolerance, c.tolerance);
        s.SetIntegrationMethod(method.get());
        ASSERT_EQ(s.Initialize(0.0, c.finish), 1) << what;
        runcases::RunToEnd(s, 10000000);
        EXPECT_EQ(s.stopRequested, 0) << what << ": " << runcases::LastError();
        EXPECT_EQ(s.time, c.finish) << what;
        // Multiples of pi passed (ev2: even ones, ev1: odd ones), the
        // start's own excluded.
        const bool either = std::string(c.mnemonic) == "ev3";
        const double step = either ? pi : 2.0 * pi;
        const double from = std::string(c.mnemonic) == "ev1" ? c.p0 + pi : c.p0;
        const double crossings = std::floor((from + c.w * c.finish) / step) - std::floor(from / step);
        const double n = s.GetKorvexIndepStates()[1];
        if (c.everyCrossing)
            EXPECT_EQ(n, crossings) << what;
        else
            EXPECT_LE(n, crossings) << what;
        for (const auto& o : Outputs()) EXPECT_NE(o.kind, 'e') << what << ": " << o.text;
        s.SetIntegrationMethod(nullptr);
    }
}

}  // namespace
