// State events: the crossing test, location of crossings to within the event
// delta, the firing order, integration resets and triggers.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "eventstest.h"
#include "kernel/events/eventinstructions.h"
#include "kernel/instructiontable.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/methodfactory.h"
#include "kernel/systems/discretesystem.h"

namespace {

using namespace enginetest;
using eventstest::AddProbe;
using eventstest::BouncingBall;
using eventstest::PulseTimes;
using eventstest::RunToEnd;
using kerneltest::Output;
using kerneltest::Outputs;

class Events : public kerneltest::EngineTest {};

// ---- The crossing test, driven by hand ----

TEST_F(Events, TheCrossingTestCountsZeroAsPositive)
{
    const double nan = std::nan("");
    // The signal takes the values of the path at the ends of successive
    // steps; whether the last step fires.
    const struct {
        const char* mnemonic;
        std::vector<double> path;
        int fires;
    } cases[] = {
        {"ev2", {-1.0, 0.0}, 1},  {"ev2", {0.0, 1.0}, 0},  {"ev2", {1.0, -1.0}, 0}, {"rst", {2.0, -0.5}, 1},
        {"rst", {-1.0, 2.0}, 0},  {"ev1", {1.0, nan}, 1},  {"ev3", {1.0, -1.0}, 1}, {"ev3", {-1.0, 1.0}, 1},
        {"ev3", {0.0, 0.0}, 0},   {"triggerUp", {-2.0, 3.0}, 1},
        // A signal that starts at exactly 0 has no previous value: its first
        // move is no crossing, and neither is its second while it stays at 0.
        {"rst", {0.0, -1.0}, 0},  {"ev3", {0.0, -1.0}, 0}, {"ev1", {0.0, 0.0, -1.0}, 0},
        {"rst", {0.0, -1.0, 1.0, -1.0}, 1},
        // One that lands on exactly 0 from above and goes on below crosses.
        {"ev1", {1.0, 0.0, -1.0}, 1}, {"ev3", {1.0, 0.0, -1.0}, 1}, {"ev1", {1.0, 0.0, 0.0, -1.0}, 1},
        {"ev1", {1.0, 0.0, 1.0}, 0},
    };
    for (const auto& c : cases) {
        Simulator s;
        MyCString name("d");
        s.CreateDiscreteSystem(name, 1);
        double pulse = 0.0, value = c.path[0], index = 0.0;
        std::unique_ptr<Instruction> owned(FindInstructionFactory(c.mnemonic)(1, &pulse, &value, &index, &s));
        auto* e = static_cast<rstInstruction*>(owned.get());
        s.initialCalculation = 0;
        s.majorStep = 1;
        s.initializing = 1;
        e->Execute();
        e->RememberState();
        s.initializing = 0;
        s.rememberedTime = s.time;
        for (std::size_t k = 1; k < c.path.size(); ++k) {
            ++s.stepCount;
            s.time += 0.1;
            value = c.path[k];
            e->Execute();
            if (k + 1 == c.path.size()) break;
            ASSERT_EQ(e->pending, 0) << c.mnemonic << " step " << k;
            e->RememberState();
            s.rememberedTime = s.time;
        }
        const std::string what = std::string(c.mnemonic) + " to " + std::to_string(c.path.back()) + " after " +
                                 std::to_string(c.path.size() - 1) + " steps";
        EXPECT_EQ(e->pending, c.fires) << what;
        EXPECT_EQ(s.eventPending, c.fires) << what;
        EXPECT_EQ(e->HasCrossed(), c.fires) << what;
        EXPECT_EQ(s.discreteSystems[0]->triggerPending, std::string(c.mnemonic) == "triggerUp" ? 1 : 0);
    }
}

TEST_F(Events, AFiredPulseLastsToTheNextMajorStepAndIsNotTakenTwice)
{
    double pulse = 0.0, value = 2.0;
    std::unique_ptr<Instruction> owned(FindInstructionFactory("rst")(1, &pulse, &value, nullptr, &simulator));
    auto* e = static_cast<rstInstruction*>(owned.get());
    simulator.initialCalculation = 0;
    simulator.majorStep = 1;
    e->Execute();
    e->RememberState();
    value = -0.5;
    ++simulator.stepCount;
    e->Execute();
    ASSERT_EQ(e->pending, 1);
    e->Fire();
    EXPECT_EQ(pulse, 1.0);
    simulator.majorStep = 0;
    e->Execute();
    EXPECT_EQ(pulse, 1.0);
    simulator.majorStep = 1;
    e->Execute();
    EXPECT_EQ(pulse, 1.0);  // written before the major step clears it
    e->Execute();
    EXPECT_EQ(pulse, 0.0);
    EXPECT_EQ(e->pending, 0);
}

TEST_F(Events, ATriggerWithABadIndexStopsTheRun)
{
    double pulse = 0.0, value = 1.0, index = 3.0;
    std::unique_ptr<Instruction> owned(FindInstructionFactory("trigger")(1, &pulse, &value, &index, &simulator));
    auto* e = static_cast<rstInstruction*>(owned.get());
    simulator.initialCalculation = 0;
    e->Execute();
    e->RememberState();
    value = -1.0;
    ++simulator.stepCount;
    e->Execute();
    EXPECT_EQ(simulator.stopRequested, 1);
    ASSERT_EQ(Outputs().size(), 1u);
    EXPECT_EQ(Outputs()[0].kind, 'e');
}

TEST_F(Events, EvtWatchesNothing)
{
    double pulse = 5.0;
    std::unique_ptr<Instruction> e(FindInstructionFactory("evt")(1, &pulse, nullptr, nullptr, &simulator));
    simulator.initialCalculation = 0;
    for (int i = 0; i < 3; ++i) {
        e->Execute();
        static_cast<rstInstruction*>(e.get())->RememberState();
        ++simulator.stepCount;
    }
    EXPECT_EQ(pulse, 0.0);
    EXPECT_EQ(simulator.eventPending, 0);
    EXPECT_EQ(simulator.hasEvents, 1);
}

// ---- Location in runs ----

// x' = 1 from x(0) = x0 with events on x - c for each c: the times at which
// each event fired.
struct RampModel {
    double one = 1.0;
    std::vector<double> offsets;
    std::vector<double> shifted;
    std::vector<double> pulses;
    std::vector<PulseTimes> fired;

    RampModel(Simulator& s, const char* mnemonic, std::vector<double> at) : offsets(std::move(at))
    {
        const std::size_t n = offsets.size();
        shifted.assign(n, 0.0);
        pulses.assign(n, 0.0);
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.GetKorvexInitialStates()[0] = 0.0;
        s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &one, nullptr);
        fired.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            offsets[i] = -offsets[i];
            s.AddDynamicInstruction("add", &shifted[i], s.GetKorvexIndepStates(), &offsets[i]);
            s.AddDynamicInstruction(mnemonic, &pulses[i], &shifted[i], nullptr);
            fired.push_back(PulseTimes{&s, &pulses[i], 0.0, {}});
        }
        for (std::size_t i = 0; i < n; ++i) {
            PulseTimes* p = &fired[i];
            AddProbe(s.continuousSystem->outputList, [p] { (*p)(); });
        }
    }
};

TEST_F(Events, ACrossingInsideAStepIsLocatedWithinTheEventDelta)
{
    for (int grid : {0, 1}) {
        for (Method m : {Method::Euler, Method::RungeKutta4}) {
            Simulator s;
            RampModel model(s, "ev3", {0.55});
            auto method = MakeMethod(m, &s, 0.1);
            s.SetIntegrationMethod(method.get());
            s.outputAfterEach = grid;
            s.outputAfterEachTime = 0.25;
            ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
            RunToEnd(s);
            ASSERT_EQ(model.fired[0].times.size(), 1u) << MethodName(m) << grid;
            EXPECT_NEAR(model.fired[0].times[0], 0.55, s.eventEpsilon) << MethodName(m) << grid;
        }
    }
}

TEST_F(Events, TwoCrossingsInOneStepFireEachAtItsOwnTime)
{
    Simulator s;
    RampModel model(s, "ev3", {0.56, 0.53});
    auto method = MakeMethod(Method::RungeKutta4, &s, 0.1);
    s.SetIntegrationMethod(method.get());
    ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
    RunToEnd(s);
    ASSERT_EQ(model.fired[0].times.size(), 1u);
    ASSERT_EQ(model.fired[1].times.size(), 1u);
    EXPECT_NEAR(model.fired[0].times[0], 0.56, s.eventEpsilon);
    EXPECT_NEAR(model.fired[1].times[0], 0.53, s.eventEpsilon);
}

TEST_F(Events, ATimeEventBeforeACrossingInTheSameStepGoesFirst)
{
    Simulator s;
    RampModel model(s, "ev3", {0.27});
    double eventTime = 0.25, timePulse = 0.0;
    s.AddOutputInstruction("timeEvent", &timePulse, &eventTime, nullptr);
    PulseTimes timeFired{&s, &timePulse, 0.0, {}};
    AddProbe(s.continuousSystem->outputList, [&timeFired] { timeFired(); });
    auto method = MakeMethod(Method::RungeKutta4, &s, 0.1);
    s.SetIntegrationMethod(method.get());
    ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
    RunToEnd(s);
    ASSERT_EQ(timeFired.times.size(), 1u);
    EXPECT_NEAR(timeFired.times[0], 0.25, 1e-12);
    ASSERT_EQ(model.fired[0].times.size(), 1u);
    EXPECT_NEAR(model.fired[0].times[0], 0.27, s.eventEpsilon);
    EXPECT_TRUE(Outputs().empty()) << Outputs()[0].text;
}

TEST_F(Events, ABouncingBallHitsTheGroundAtTheAnalyticTimesAndLosesEnergyByTheRestitution)
{
    const double h0 = 10.0, e = 0.8, g = 9.81;
    for (int grid : {0, 1}) {
        Simulator s;
        BouncingBall ball(s, h0, e);
        auto method = MakeMethod(Method::RungeKutta4, &s, 0.01);
        s.SetIntegrationMethod(method.get());
        s.outputAfterEach = grid;
        s.outputAfterEachTime = 0.1;
        ASSERT_EQ(s.Initialize(0.0, 10.0), 1);
        const double* x = s.GetKorvexIndepStates();
        // The state just before and just after each reset, seen by a probe.
        struct Bounce {
            double time, h, vBefore, vAfter;
        };
        std::vector<Bounce> bounces;
        double lastV = 0.0, lastT = 0.0;
        std::vector<Bounce> flights;  // state at the start of each flight
        flights.push_back({0.0, h0, 0.0, 0.0});
        AddProbe(s.continuousSystem->dynamicList, [&] {
            if (x[1] > 0.0 && lastV < 0.0 && s.time == lastT) {
                bounces.push_back({s.time, x[0], lastV, x[1]});
                flights.push_back({s.time, x[0], x[1], x[1]});
            }
            lastV = x[1];
            lastT = s.time;
        });
        RunToEnd(s);
        ASSERT_GE(bounces.size(), 5u) << grid;
        // Ideal impacts: t1 = sqrt(2 h0 / g), then flights of 2 e^k v1 / g.
        const double v1 = std::sqrt(2.0 * g * h0);
        double ideal = v1 / g;
        for (std::size_t k = 0; k < 5; ++k) {
            // From the state the previous flight started with, the closed form
            // of its impact; the location must meet it within the delta.
            const Bounce& start = flights[k];
            const double v0 = start.vAfter;
            const double local = start.time + (v0 + std::sqrt(v0 * v0 + 2.0 * g * start.h)) / g;
            EXPECT_NEAR(bounces[k].time, local, 2.0 * s.eventEpsilon) << "bounce " << k << " grid " << grid;
            EXPECT_NEAR(bounces[k].time, ideal, 1e-5) << "bounce " << k << " grid " << grid;
            EXPECT_LE(std::fabs(bounces[k].h), 20.0 * s.eventEpsilon) << k;
            // Energy after / before at the ground: e^2.
            EXPECT_NEAR(bounces[k].vAfter * bounces[k].vAfter / (bounces[k].vBefore * bounces[k].vBefore), e * e, 1e-12)
                << k;
            ideal += 2.0 * std::pow(e, static_cast<double>(k + 1)) * v1 / g;
        }
        EXPECT_TRUE(Outputs().empty()) << Outputs()[0].text;
    }
}

TEST_F(Events, AResetIsWrittenAtTheFiringAndReinitializesTheMethod)
{
    // An Euler method that counts its re-initialisations after events.
    struct CountingEuler : EulerMethod {
        using EulerMethod::EulerMethod;
        int afterEvents = 0;
        int ReInitialize(int major, int evaluate) override
        {
            if (simulator->initialCalculation && !simulator->initializing) ++afterEvents;
            return EulerMethod::ReInitialize(major, evaluate);
        }
    };
    Simulator s;
    double one = 1.0, at = 0.5, pulse = 0.0, zero = 0.0, seenAtFiring = -1.0;
    s.AllocateStatesAndRates(1, 0, 0, 0);
    double* x = s.GetKorvexIndepStates();
    s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &one, nullptr);
    s.AddOutputInstruction("timeEvent", &pulse, &at, nullptr);
    s.AddOutputInstruction("resint", x, &pulse, &zero);
    CountingEuler* method = new CountingEuler(&s);
    method->SetStepSize(0.125);
    s.SetIntegrationMethod(method);
    ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
    // The reset is requested by the evaluation that sees the pulse; the state
    // is still the old one until the events fire.
    AddProbe(s.continuousSystem->outputList, [&] {
        if (s.resetPending && seenAtFiring < 0.0) seenAtFiring = *x;
    });
    RunToEnd(s);
    EXPECT_EQ(seenAtFiring, 0.5);
    EXPECT_DOUBLE_EQ(*x, 0.5);  // reset to 0 at 0.5, then 0.5 more
    EXPECT_GE(method->afterEvents, 2);  // the time event, then the reset
    delete method;
}

// ---- Continued runs ----

TEST_F(Events, ACrossingKeepsFiringAfterEachContinuationOfTheRun)
{
    struct Deleter {
        void operator()(IntegrationMethod* m) const { delete m; }
    };
    const double span = 10.0;
    // 0.01 ends the first run with a tooth due exactly at the finish time;
    // 0.013 ends it in the middle of a tooth.
    for (double length : {0.01, 0.013}) {
        for (const char* name :
             {"RungeKuttaFehlberg", "RungeKutta8", "BDFMethod", "RungeKutta4", "VodeAdams", "MeBDFiMethod"}) {
            Simulator s;
            eventstest::Sawtooth model(s, length);
            std::unique_ptr<IntegrationMethod, Deleter> method(MethodFactory::Create(name, &s));
            ASSERT_NE(method, nullptr) << name;
            s.SetIntegrationMethod(method.get());
            ASSERT_EQ(s.Initialize(0.0, span), 1) << name;
            const double* x = s.GetKorvexIndepStates();
            // The run, then three continuations by the same span.
            for (int segment = 0; segment < 4; ++segment) {
                int teeth = 0;
                double last = *x;
                for (int calls = 0; calls < 1000000 && s.OneSimulationStep(); ++calls) {
                    if (last - *x > 0.5 * length) ++teeth;
                    last = *x;
                }
                const std::string where = std::string(name) + " length " + std::to_string(length) + " segment " +
                                          std::to_string(segment);
                EXPECT_DOUBLE_EQ(s.time, span * (segment + 1)) << where;
                EXPECT_GE(*x, 0.0) << where;
                EXPECT_LE(*x, 1.01 * length) << where;
                EXPECT_NEAR(teeth, span / length, 2.0) << where;
                s.AddTimeToFinishTime(span);
            }
            EXPECT_TRUE(Outputs().empty()) << name << ": " << Outputs()[0].text;
            s.SetIntegrationMethod(nullptr);
        }
    }
}

// The ball of h0 with restitution e under g lands at t1 = sqrt(2 h0 / g) and
// then after flights that shrink by e: the landings pile up at the Zeno time
// t1 (1 + e) / (1 - e), where the model's solution ends. Its height at a
// time before that.
double BallHeightAt(double g, double e, double h0, double t)
{
    double start = 0.0, h = h0, v = 0.0;
    for (;;) {
        const double flight = (v + std::sqrt(v * v + 2.0 * g * h)) / g;
        if (start + flight > t) {
            const double dt = t - start;
            return h + v * dt - 0.5 * g * dt * dt;
        }
        start += flight;
        v = e * g * flight - e * v;  // the landing speed, reversed and reduced
        h = 0.0;
    }
}

TEST_F(Events, ABallPastItsZenoTimeEndsThereWithAnErrorOrStaysOnTheGround)
{
    const char* const methods[] = {"Euler",       "AdamsBashforth",     "RungeKutta2", "RungeKutta4", "BackwardEuler",
                                   "RungeKutta8", "RungeKuttaFehlberg", "VodeAdams",   "BDFMethod",   "MeBDFiMethod"};
    // Euler and Adams-Bashforth gain energy at each bounce: their bounces
    // never pile up, and the ball keeps hopping near the ground.
    const auto hopsOn = [](const std::string& name) { return name == "Euler" || name == "AdamsBashforth"; };
    const struct {
        double g, e, h0, finish;
    } balls[] = {
        {1.62, 0.5, 2.0, 6.0},   // Zeno at 4.714
        {9.81, 0.8, 10.0, 20.0}, // Zeno at 12.85
        {9.81, 0.5, 1.0, 3.0},   // Zeno at 1.355
        {1.62, 0.5, 2.0, 4.0},   // the finish before the Zeno time
        {9.81, 0.8, 10.0, 8.0},
    };
    for (const auto& b : balls) {
        const double t1 = std::sqrt(2.0 * b.h0 / b.g);
        const double zeno = t1 * (1.0 + b.e) / (1.0 - b.e);
        for (const char* name : methods) {
            Outputs().clear();
            Simulator s;
            BouncingBall ball(s, b.h0, b.e);
            ball.minusG = -b.g;
            std::unique_ptr<IntegrationMethod, void (*)(IntegrationMethod*)> method(
                MethodFactory::Create(name, &s), [](IntegrationMethod* m) { delete m; });
            if (auto* f = dynamic_cast<ExplicitFixedStep*>(method.get())) f->SetStepSize(0.02);
            if (auto* f = dynamic_cast<ImplicitFixedStep*>(method.get())) f->SetStepSize(0.02);
            s.SetIntegrationMethod(method.get());
            s.eventEpsilon = 1e-9;
            ASSERT_EQ(s.Initialize(0.0, b.finish), 1) << name;
            RunToEnd(s, 2000000);
            const double h = s.GetKorvexIndepStates()[0];
            const std::string what = std::string(name) + " g " + std::to_string(b.g) + " e " + std::to_string(b.e) +
                                     " h0 " + std::to_string(b.h0) + " to " + std::to_string(b.finish);
            // The first-order methods' parabolas are off by about g step t,
            // their bounces by g step^2; Backward Euler loses energy at
            // every step, and its bounces pile up before the Zeno time.
            const bool firstOrder = std::string(name) == "Euler" || std::string(name) == "BackwardEuler" ||
                                    std::string(name) == "AdamsBashforth";
            std::string error;
            for (const auto& o : Outputs())
                if (o.kind == 'e') error = o.text;
            if (zeno > b.finish) {
                EXPECT_EQ(error, "") << what;
                EXPECT_EQ(s.time, b.finish) << what;
                EXPECT_NEAR(h, BallHeightAt(b.g, b.e, b.h0, b.finish), firstOrder ? b.g * 0.02 * b.finish : 2e-3 * b.h0)
                    << what;
            } else if (hopsOn(name)) {
                // Finished: on the ground, within the step's error.
                EXPECT_EQ(error, "") << what;
                EXPECT_EQ(s.time, b.finish) << what;
                EXPECT_NEAR(h, 0.0, 1e-3 * b.h0 + b.g * 0.02 * 0.02) << what;
            } else {
                // Ended with the error where the landings pile up, on the
                // ground.
                EXPECT_NE(error.find("events pile up"), std::string::npos) << what << ": " << error;
                EXPECT_LT(s.time, zeno + 1e-6 * zeno) << what;
                EXPECT_GT(s.time, (firstOrder ? 0.75 : 0.99) * zeno) << what;
                EXPECT_NEAR(h, 0.0, firstOrder ? 1e-3 * b.h0 : 1e-6 * b.h0) << what;
            }
            s.SetIntegrationMethod(nullptr);
        }
    }
}

}  // namespace
