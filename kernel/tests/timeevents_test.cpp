// Time events, frequency events and time triggers in runs.

#include <cmath>
#include <vector>

#include "eventstest.h"
#include "kernel/events/eventinstructions.h"
#include "kernel/methods/methodfactory.h"
#include "kernel/systems/discretesystem.h"
#include "runcases.h"

namespace {

using namespace enginetest;
using eventstest::AddProbe;
using eventstest::PulseTimes;
using eventstest::RunToEnd;
using kerneltest::Outputs;

// Runs a model whose single state equals the time and checks when time events, frequency events
// and time triggers fire, and what the state is at that moment. A test builds the model first,
// then adds the event instructions, sets the integration method, calls Initialize and only then
// takes steps. Where firing times matter, a probe placed in a list after the event looks at its
// pulse cell on each pass and notes the time. Operands are handed over as addresses of local
// cells, so these have to live as long as the run.
class TimeEvents : public kerneltest::EngineTest {
protected:
    // x' = 1, x(0) = 0, so the state is the time.
    void BuildClock(Simulator& s)
    {
        // Makes room for one state and its rate. This comes first because the next line already
        // takes the address of that rate.
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &one, nullptr);
    }
    // A member and not a local of BuildClock, as the mov instruction reads it through its address
    // long after BuildClock has returned.
    double one = 1.0;
};

TEST_F(TimeEvents, FireAtTheirExactTimesAlsoBetweenOutputPoints)
{
    // Without and with output points every 0.25. Neither 0.33 nor 0.77 falls on such a point or on
    // a multiple of the step 0.1, so the run has to stop specially for both.
    for (int grid : {0, 1}) {
        for (Method m : {Method::Euler, Method::RungeKutta4}) {
            Simulator s;
            BuildClock(s);
            double at[2] = {0.33, 0.77}, pulse[2] = {};
            std::vector<PulseTimes> fired = {{&s, &pulse[0], 0.0, {}}, {&s, &pulse[1], 0.0, {}}};
            std::vector<double> stateAtFiring;
            for (int i = 0; i < 2; ++i) s.AddOutputInstruction("timeEvent", &pulse[i], &at[i], nullptr);
            const double* x = s.GetKorvexIndepStates();
            AddProbe(s.continuousSystem->outputList, [&] {
                // Comparing the number of recorded firings before and after the two calls tells
                // whether this pass was an event, so the state is noted at events only.
                const std::size_t before = fired[0].times.size() + fired[1].times.size();
                fired[0]();
                fired[1]();
                if (fired[0].times.size() + fired[1].times.size() > before) stateAtFiring.push_back(*x);
            });
            auto method = MakeMethod(m, &s, 0.1);
            s.SetIntegrationMethod(method.get());
            s.outputAfterEach = grid;
            s.outputAfterEachTime = 0.25;
            ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
            RunToEnd(s);
            for (int i = 0; i < 2; ++i) {
                // Exactly one firing per event; the assertion also protects the access to times[0]
                // below.
                ASSERT_EQ(fired[i].times.size(), 1u) << i << MethodName(m) << grid;
                EXPECT_NEAR(fired[i].times[0], at[i], 1e-12) << i;
            }
            ASSERT_EQ(stateAtFiring.size(), 2u);
            // As the state equals the time, 0.33 shows that the integration itself stood at the
            // event. Firing at the end of the step would have given 0.4.
            EXPECT_NEAR(stateAtFiring[0], 0.33, 1e-12);
            EXPECT_NEAR(stateAtFiring[1], 0.77, 1e-12);
            EXPECT_TRUE(Outputs().empty()) << Outputs()[0].text;
        }
    }
}

TEST_F(TimeEvents, FrequencyEventsFireAtTheStartAndEveryIntervalAfterIt)
{
    const struct {
        double interval;
        // Tells a missing offset operand, passed as null, from an offset operand that holds 0.
        // Both give a first event at the start.
        bool offset;
        double offsetValue;
        // Offset plus whole multiples of the interval up to the finish at 1: 0.05 + 3 * 0.3 = 0.95
        // is the last for the second case, while 0.25 also gives an event at the finish time
        // itself.
        std::vector<double> expected;
    } cases[] = {
        {0.3, false, 0.0, {0.0, 0.3, 0.6, 0.9}},
        {0.3, true, 0.05, {0.05, 0.35, 0.65, 0.95}},
        {0.25, true, 0.0, {0.0, 0.25, 0.5, 0.75, 1.0}},
    };
    for (const auto& c : cases) {
        Simulator s;
        BuildClock(s);
        double interval = c.interval, offset = c.offsetValue, pulse = 0.0;
        s.AddOutputInstruction("frequencyEvent", &pulse, &interval, c.offset ? &offset : nullptr);
        PulseTimes fired{&s, &pulse, 0.0, {}};
        AddProbe(s.continuousSystem->outputList, [&fired] { fired(); });
        auto method = MakeMethod(Method::RungeKutta4, &s, 0.1);
        s.SetIntegrationMethod(method.get());
        ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
        RunToEnd(s);
        // The count comes first, as the loop below reads fired.times by the index of the expected
        // value.
        ASSERT_EQ(fired.times.size(), c.expected.size()) << c.interval << " " << c.offsetValue;
        for (std::size_t i = 0; i < c.expected.size(); ++i) EXPECT_NEAR(fired.times[i], c.expected[i], 1e-12) << i;
    }
}

TEST_F(TimeEvents, AFrequencyEventNeedsAPositiveIntervalAndAnOffsetNotBelowZero)
{
    const struct {
        double interval, offset;
        const char* error;
    } cases[] = {
        {0.0, 0.0, "Frequency Event should have a value larger than zero"},
        {0.1, -0.5, "Offset in Frequency Event should have a value larger than zero"},
    };
    for (const auto& c : cases) {
        Outputs().clear();
        Simulator s;
        BuildClock(s);
        double interval = c.interval, offset = c.offset, pulse = 0.0;
        s.AddOutputInstruction("frequencyEvent", &pulse, &interval, &offset);
        auto method = MakeMethod(Method::Euler, &s, 0.1);
        s.SetIntegrationMethod(method.get());
        // Its result is not looked at: the refusal is expected from the first step, which returns
        // 0.
        s.Initialize(0.0, 1.0);
        EXPECT_EQ(s.OneSimulationStep(), 0);
        ASSERT_FALSE(Outputs().empty());
        EXPECT_EQ(Outputs()[0].text, c.error);
    }
}

TEST_F(TimeEvents, ATimeEventDoesNotFireAgainAfterTheStateIsSetBack)
{
    Simulator s;
    BuildClock(s);
    double at = 0.25, pulse = 0.0;
    // Cast to the instruction's own type to reach pending and lastFireTime, which the test reads
    // between the steps.
    auto* e = static_cast<timeEventInstruction*>(s.AddOutputInstruction("timeEvent", &pulse, &at, nullptr));
    // 0.125 is exact in binary, so two steps arrive at exactly 0.25 and the firing time can be
    // compared without a tolerance.
    auto method = MakeMethod(Method::Euler, &s, 0.125);
    s.SetIntegrationMethod(method.get());
    ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
    s.OneSimulationStep();
    s.OneSimulationStep();  // reaches 0.25: due
    EXPECT_EQ(e->pending, 1);
    s.OneSimulationStep();  // fires
    EXPECT_EQ(e->lastFireTime, 0.25);
    EXPECT_EQ(e->pending, 0);
    // Back to the state at 0.25 and the step to it again: not due again.
    s.SetBackRememberedState();
    s.integrationMethod->TakeDesiredStep(0.0);
    EXPECT_EQ(e->pending, 0);
    EXPECT_EQ(s.eventPending, 0);
}

TEST_F(TimeEvents, ATimeTriggerSamplesItsTriggeredSystemAtTheEventTime)
{
    Simulator s;
    BuildClock(s);
    MyCString name("triggered");
    const int d = s.CreateDiscreteSystem(name, 1);
    s.AllocateDiscreteStatesAndRates(d, 1);
    double* xd = s.GetDiscreteStates(d);
    // Each sample computes xd + 1 as the next value, so xd counts how often the discrete state was
    // moved on.
    s.AddDiscreteInstruction(d, "add", s.GetDiscreteRates(d), xd, &one);
    std::vector<double> sampleTimes;
    // The probe sits in the discrete system's own list, so it notes a time whenever that system is
    // computed.
    AddProbe(s.GetDiscreteSystems()->ElementAt(d)->dynamicList, [&] { sampleTimes.push_back(s.time); });
    // The number of the system to trigger is passed as a double, as operands are cells of that
    // type. The time 0.35 lies between two steps of 0.1.
    double at = 0.35, index = d, pulse = 0.0;
    s.AddOutputInstruction("timeTrigger", &pulse, &at, &index);
    auto method = MakeMethod(Method::RungeKutta4, &s, 0.1);
    s.SetIntegrationMethod(method.get());
    ASSERT_EQ(s.Initialize(0.0, 1.0), 1);
    RunToEnd(s);
    // The preparation at the start, then the trigger.
    ASSERT_EQ(sampleTimes.size(), 2u);
    EXPECT_EQ(sampleTimes[0], 0.0);
    EXPECT_NEAR(sampleTimes[1], 0.35, 1e-12);
    // The system was computed twice but xd rose by one only: the preparation at the start does not
    // advance the state, the trigger does.
    EXPECT_EQ(xd[0], 1.0);
}

// x' = 1 with a time event just before the finish that adds 100 to x: the
// run goes on from the event to the finish time itself, whatever share of a
// step is left (a remainder below a millionth of the step ended the run at
// the event), with every method, also far from time 0.
TEST_F(TimeEvents, ATimeEventJustBeforeTheFinishLeavesALastStepToTheFinish)
{
    const char* const methods[] = {"Euler",       "AdamsBashforth",     "RungeKutta2", "RungeKutta4",
                                   "BackwardEuler", "RungeKutta8",      "RungeKuttaFehlberg", "VodeAdams",
                                   "BDFMethod",   "MeBDFiMethod"};
    const struct {
        // With 1e-7 before the finish and a step of 0.3, about 3.3e-7 of a step is left after the
        // event, which is below a millionth.
        double start, finish, before;  // the event at finish - before
    } spans[] = {
        {0.0, 10.0, 1e-7}, {0.0, 10.0, 1e-8}, {0.0, 10.0, 1e-12}, {1e4, 1e4 + 10.0, 1e-7}, {0.0, 1.0, 1e-9},
    };
    for (const auto& span : spans) {
        for (const char* name : methods) {
            Outputs().clear();
            Simulator s;
            BuildClock(s);
            s.GetKorvexInitialStates()[0] = 0.0;
            double* x = s.GetKorvexIndepStates();
            double at = span.finish - span.before, pulse = 0.0, hundred = 100.0, raised = 0.0;
            // The order of these three matters within a pass: the pulse is set first, then raised
            // becomes x + 100, and resint puts raised into x when the pulse is on.
            s.AddDynamicInstruction("timeEvent", &pulse, &at, nullptr);
            s.AddDynamicInstruction("add", &raised, x, &hundred);
            s.AddDynamicInstruction("resint", x, &pulse, &raised);
            runcases::Method method(MethodFactory::Create(name, &s));
            // A method of neither class gives null in both casts and keeps its own step setting.
            if (auto* f = dynamic_cast<ExplicitFixedStep*>(method.get())) f->SetStepSize(0.3);
            if (auto* f = dynamic_cast<ImplicitFixedStep*>(method.get())) f->SetStepSize(0.3);
            s.SetIntegrationMethod(method.get());
            ASSERT_EQ(s.Initialize(span.start, span.finish), 1) << name;
            RunToEnd(s);
            const std::string what = std::string(name) + " event " + std::to_string(span.before) +
                                     " before " + std::to_string(span.finish);
            // An exact comparison, and the one that catches a run ending at the event: x would
            // then be short by 1e-7 at most, which the tolerance of the next check lets through.
            EXPECT_EQ(s.time, span.finish) << what;
            // The elapsed time plus the 100 of one event, so 110 for a span of 10. An event that
            // fired twice or not at all would miss it by 100.
            EXPECT_NEAR(*x, span.finish - span.start + 100.0, 1e-6) << what;
            EXPECT_TRUE(Outputs().empty()) << what << ": " << Outputs()[0].text;
            // The method was declared after the simulator and is destroyed before it, so the
            // simulator lets go of it first.
            s.SetIntegrationMethod(nullptr);
        }
    }
}

}  // namespace
