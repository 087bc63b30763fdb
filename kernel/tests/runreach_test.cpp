// Runs that could never end: branches to themselves, lists that loop, run
// settings that cannot advance the time, and a deleted discrete system's
// time events. Each must end (or be refused) with its message.

#include <functional>

#include "enginemodel.h"
#include "kernel/methods/bdfmethod.h"
#include "kernel/methods/mebdfimethod.h"
#include "kernel/methods/methodfactory.h"
#include "kernel/systems/continuoussystem.h"
#include "kernel/systems/discretesystem.h"

namespace {

using kerneltest::Output;
using kerneltest::Outputs;

class PassBound : public kerneltest::EngineTest {};

TEST_F(PassBound, ABranchOfDistanceZeroIsReportedWhenMadeAndFailsWhenTaken)
{
    for (const char* mnemonic : {"bra", "beq", "bfa"}) {
        Outputs().clear();
        simulator.stopRequested = 0;
        double zero = 0.4, q = 0.0, after = 0.0, one = 1.0;  // 0.4 truncates to 0
        InstructionList list(&simulator);
        ASSERT_NE(list.AddInstruction(mnemonic, &zero, &q, &q), nullptr);
        EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', "Branch to itself at instruction 1: its distance is 0"}}));
        list.AddInstruction("mov", &after, &one, nullptr);
        Outputs().clear();
        list.Execute();
        EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', "Error during simulation:\nBranch to itself at instruction 1"}}))
            << mnemonic;
        EXPECT_EQ(simulator.stopRequested, 1);
        EXPECT_EQ(after, 0.0);  // the pass ended there
    }
}

// Two branches that jump to each other: the pass ends after the bound of
// jumps back, or at once when a stop was asked for.
TEST_F(PassBound, ALoopWithoutEndEndsThePass)
{
    const struct {
        int stopFirst;
        const char* message;
    } cases[] = {
        {0, "Error during simulation:\nThe instruction list loops without end (16777216 jumps back in one pass)"},
        {1, "Error during simulation:\nStopped inside a loop of the instruction list"},
    };
    for (const auto& c : cases) {
        Outputs().clear();
        double forward = 1.0, back = -1.0;
        InstructionList list(&simulator);
        list.AddInstruction("bra", &forward, nullptr, nullptr);
        list.AddInstruction("bra", &back, nullptr, nullptr);
        simulator.stopRequested = c.stopFirst;
        list.Execute();
        EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', c.message}}));
        EXPECT_EQ(simulator.stopRequested, 1);
        EXPECT_EQ(list.evaluationCount, 1);
    }
}

// A loop that ends by itself is not cut short, however many times it runs
// below the bound.
TEST_F(PassBound, ALongLoopBelowTheBoundRunsToItsEnd)
{
    double i = 0.0, one = 1.0, limit = 1.0e6, back = -1.0;
    InstructionList list(&simulator);
    list.AddInstruction("add", &i, &i, &one);       // 1
    list.AddInstruction("blt", &back, &i, &limit);  // 2: to 1 while i < limit
    list.Execute();
    EXPECT_EQ(i, 1.0e6);
    EXPECT_TRUE(Outputs().empty());
}

// ---- Run settings that cannot reach the finish time ----

class RunReach : public kerneltest::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        BuildExponential(simulator, cells, &cells.minusOne, 1.0);
        simulator.SetIntegrationMethod(method.get());
    }
    void TearDown() override
    {
        simulator.SetIntegrationMethod(nullptr);
        EngineTest::TearDown();
    }
    enginetest::Cells cells;
    enginetest::MethodPtr method = enginetest::MakeMethod(enginetest::Method::Euler, &simulator, 0.01);
};

using Setting = std::function<void(Simulator&, ExplicitFixedStep&)>;

Setting OutputEvery(double interval)
{
    return [interval](Simulator& s, ExplicitFixedStep&) {
        s.outputAfterEach = 1;
        s.outputAfterEachTime = interval;
    };
}

// A discrete system "d" sampled every `interval`.
Setting SampleEvery(double interval)
{
    return [interval](Simulator& s, ExplicitFixedStep&) {
        MyCString name("d");
        s.SetDiscreteTimeInterval(s.CreateDiscreteSystem(name, 0), interval);
    };
}

TEST_F(RunReach, SettingsThatCannotAdvanceTheTimeAreRefused)
{
    const auto noSetting = [](Simulator&, ExplicitFixedStep&) {};
    const struct {
        const char* name;
        double start;
        double finish;
        Setting set;
        const char* error;  // null: the run starts
    } cases[] = {
        {"plain", 0.0, 10.0, noSetting, nullptr},
        {"finish inf", 0.0, INFINITY, noSetting, "Initialization error, Start and finish time should be finite numbers"},
        {"start nan", NAN, 1.0, noSetting, "Initialization error, Start and finish time should be finite numbers"},
        {"finish before start", 1.0, 0.5, noSetting,
         "Initialization error, Finish time should be larger than start time"},
        {"step 1e-300", 0.0, 10.0, [](Simulator&, ExplicitFixedStep& m) { m.stepSize = 1e-300; },
         "Initialization error, the step size 1e-300 cannot advance the time from 0 to 10 in at most 2147483646 steps"},
        {"finish 1e300", 0.0, 1e300, noSetting,
         "Initialization error, the step size 0.01 cannot advance the time from 0 to 1e+300 in at most 2147483646 "
         "steps"},
        // 2000 steps, but each is below the resolution of the times.
        {"step below resolution", 1e16, 1e16 + 2000.0, [](Simulator&, ExplicitFixedStep& m) { m.stepSize = 1.0; },
         "Initialization error, the step size 1 cannot advance the time from 1e+16 to 1e+16 in at most 2147483646 "
         "steps"},
        // 0 or less is said plainly, as the command line's --step says it.
        {"step -0.1", 0.0, 1.0, [](Simulator&, ExplicitFixedStep& m) { m.stepSize = -0.1; },
         "Initialization error, the step size -0.1 must be positive"},
        {"output interval 0", 0.0, 10.0,
         OutputEvery(0.0),
         "Initialization error, the output interval 0 must be positive"},
        {"output interval -1", 0.0, 10.0,
         OutputEvery(-1.0),
         "Initialization error, the output interval -1 must be positive"},
        {"output interval 1e-300", 0.0, 10.0,
         OutputEvery(1e-300),
         "Initialization error, the output interval 1e-300 cannot advance the time from 0 to 10 in at most "
         "2147483646 steps"},
        {"output interval unused", 0.0, 10.0,
         [](Simulator& s, ExplicitFixedStep&) { s.outputAfterEachTime = 0.0; },
         nullptr},
        {"sample time 1e-300", 0.0, 10.0,
         SampleEvery(1e-300),
         "Initialization error, the sample time of discrete system \"d\" 1e-300 cannot advance the time from 0 to 10 "
         "in at most 2147483646 steps"},
        {"sample time 0 is never sampled", 0.0, 10.0,
         SampleEvery(0.0),
         nullptr},
    };
    for (const auto& c : cases) {
        Outputs().clear();
        simulator.outputAfterEach = 0;
        simulator.outputAfterEachTime = 0.1;
        method->stepSize = 0.01;
        c.set(simulator, *method);
        const int ok = simulator.Initialize(c.start, c.finish);
        if (c.error) {
            EXPECT_EQ(ok, 0) << c.name;
            EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', c.error}})) << c.name;
        } else {
            EXPECT_EQ(ok, 1) << c.name;
            EXPECT_TRUE(Outputs().empty()) << c.name << ": " << Outputs()[0].text;
        }
        for (int i = 0; i < simulator.discreteSystems.count; ++i) simulator.DeleteDiscreteSystem(i);
        simulator.preInitialized = 0;
    }
}

// A step of 0 (from an experiment or an older run file) is the step the
// method takes: every kind is checked by the step it really takes, with and
// without states to integrate, and with an output grid, which would
// otherwise make one step call never return.
TEST_F(RunReach, AStepOfZeroIsRefusedForEveryMethodThatTakesIt)
{
    const auto zeroStep = [](IntegrationMethod* m) {
        if (auto* f = dynamic_cast<ExplicitFixedStep*>(m)) f->stepSize = 0.0;
        if (auto* f = dynamic_cast<ImplicitFixedStep*>(m)) f->stepSize = 0.0;
    };
    const auto zeroMaximum = [](IntegrationMethod* m) {
        if (auto* v = dynamic_cast<ExplicitVariableStep*>(m)) v->useMaximumStep = 1, v->maximumStepSize = 0.0;
        if (auto* v = dynamic_cast<ImplicitVariableStep*>(m)) v->useMaximumStep = 1, v->maximumStepSize = 0.0;
    };
    const auto zeroInitial = [](IntegrationMethod* m) {
        if (auto* v = dynamic_cast<ImplicitVariableStep*>(m)) v->useInitialStep = 1, v->initialStepSize = 0.0;
    };
    const auto zeroInterval = [](IntegrationMethod* m) {
        if (auto* b = dynamic_cast<BDFMethod*>(m)) b->useCommunicationInterval = 1, b->communicationInterval = 0.0;
        if (auto* b = dynamic_cast<MeBDFiMethod*>(m)) b->useCommunicationInterval = 1, b->communicationInterval = 0.0;
    };
    const char* const stepError = "Initialization error, the step size 0 must be positive";
    const char* const maximumError = "Initialization error, the maximum step size 0 must be positive";
    const char* const initialError = "Initialization error, the initial step size 0 must be positive";
    const char* const intervalError = "Initialization error, the communication interval 0 must be positive";
    const struct {
        const char* method;
        bool states;
        std::function<void(IntegrationMethod*)> set;
        const char* error;  // null: the run starts and ends
    } cases[] = {
        {"Euler", true, zeroStep, stepError},
        {"Euler", false, zeroStep, stepError},
        {"AdamsBashforth", true, zeroStep, stepError},
        {"RungeKutta2", true, zeroStep, stepError},
        {"RungeKutta4", false, zeroStep, stepError},
        {"BackwardEuler", true, zeroStep, stepError},
        // A maximum of 0 is no bound where the method integrates.
        {"RungeKutta8", true, zeroMaximum, nullptr},
        {"RungeKuttaFehlberg", true, zeroMaximum, nullptr},
        {"VodeAdams", true, zeroMaximum, nullptr},
        // ... nor where they have nothing to integrate.
        {"VodeAdams", false, zeroMaximum, nullptr},
        {"RungeKutta8", false, zeroMaximum, nullptr},
        {"RungeKuttaFehlberg", false, zeroMaximum, nullptr},
        // Without states these step by their maximum, initial step or
        // communication interval.
        {"BDFMethod", false, zeroMaximum, maximumError},
        {"MeBDFiMethod", false, zeroMaximum, maximumError},
        {"BDFMethod", false, zeroInitial, initialError},
        {"MeBDFiMethod", false, zeroInitial, initialError},
        {"BDFMethod", true, zeroInterval, intervalError},
        {"MeBDFiMethod", false, zeroInterval, intervalError},
    };
    for (const auto& c : cases) {
        Simulator engine;
        enginetest::Cells modelCells;
        if (c.states) BuildExponential(engine, modelCells, &modelCells.minusOne, 1.0);
        IntegrationMethod* m = MethodFactory::Create(c.method, &engine);
        ASSERT_NE(m, nullptr) << c.method;
        c.set(m);
        engine.SetIntegrationMethod(m);
        engine.outputAfterEach = 1;
        engine.outputAfterEachTime = 0.25;
        Outputs().clear();
        const int ok = engine.Initialize(0.0, 1.0);
        if (c.error) {
            EXPECT_EQ(ok, 0) << c.method << " " << c.states;
            EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', c.error}})) << c.method << " " << c.states;
        } else {
            ASSERT_EQ(ok, 1) << c.method;
            int steps = 0;
            while (engine.OneSimulationStep() && ++steps < 100000) {
            }
            EXPECT_EQ(engine.time, 1.0) << c.method;
        }
        engine.SetIntegrationMethod(nullptr);
        delete m;
    }
}

// ---- A deleted discrete system takes its time events with it ----

TEST_F(RunReach, DeletingADiscreteSystemRemovesItsTimeEventsAndRegistrations)
{
    double held = 0.0, in = 1.0, initial = 0.0;
    MyCString name("sampler");
    const int index = simulator.CreateDiscreteSystem(name, 0);
    simulator.SetDiscreteTimeInterval(index, 0.1);
    simulator.AllocateDiscreteStatesAndRates(index, 1);
    simulator.AddDiscreteInstruction(index, "hold", &held, &in, &initial);
    simulator.AddDiscreteInstruction(index, "delay", &held, &in, &initial);
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    // The sample and the hold time are watched from the output list.
    ASSERT_EQ(simulator.timeEvents.count, 2);
    ASSERT_EQ(simulator.holds.count, 1);
    ASSERT_EQ(simulator.delays.count, 1);
    const int outputItems = simulator.continuousSystem->outputList->items.count;
    simulator.DeleteDiscreteSystem(index);
    EXPECT_EQ(simulator.timeEvents.count, 0);
    EXPECT_EQ(simulator.holds.count, 0);
    EXPECT_EQ(simulator.delays.count, 0);
    InstructionList& output = *simulator.continuousSystem->outputList;
    EXPECT_EQ(output.items.count, outputItems - 2);
    for (int i = 0; i + 1 < output.items.count; ++i) EXPECT_EQ(output.items[i]->index, i);
    EXPECT_EQ(output.items[output.items.count - 1]->index, 0);
    // A new run neither fires nor executes what was deleted.
    simulator.preInitialized = 0;
    ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
    while (simulator.OneSimulationStep()) {
    }
    EXPECT_EQ(simulator.time, 1.0);
    EXPECT_TRUE(Outputs().empty()) << Outputs()[0].text;
}

// A multiple run keeps its preparation between runs: a system deleted
// between them must be neither sampled nor watched in the next one, whether
// or not the cache still holds it.
TEST_F(RunReach, ADiscreteSystemDeletedBetweenRunsOfAMultipleRunIsNotSampled)
{
    simulator.inMultipleRun = 1;
    for (const bool cached : {false, true}) {
        Outputs().clear();
        double counts[2] = {0.0, 0.0}, one = 1.0;
        for (int k = 0; k < 2; ++k) {
            MyCString name(k == 0 ? "first" : "second");
            const int index = simulator.CreateDiscreteSystem(name, 0);
            ASSERT_EQ(index, k);
            simulator.SetDiscreteTimeInterval(index, 0.05);
            simulator.AllocateDiscreteStatesAndRates(index, 1);
            simulator.AddDiscreteInstruction(index, "add", &counts[k], &counts[k], &one);
        }
        ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
        while (simulator.OneSimulationStep()) {
        }
        ASSERT_GT(counts[1], 0.0);
        if (cached) simulator.TransferDiscreteSystemsToCache();
        simulator.DeleteDiscreteSystem(1);
        if (cached) simulator.ClearDiscreteSystemsCache();  // frees the deleted one
        const double secondBefore = counts[1];
        const double firstBefore = counts[0];
        ASSERT_EQ(simulator.preInitialized, 1);
        ASSERT_EQ(simulator.Initialize(0.0, 1.0), 1);
        while (simulator.OneSimulationStep()) {
        }
        EXPECT_EQ(simulator.time, 1.0) << cached;
        EXPECT_GT(counts[0], firstBefore) << cached;
        EXPECT_EQ(counts[1], secondBefore) << cached;
        EXPECT_TRUE(Outputs().empty()) << Outputs()[0].text;
        simulator.DeleteDiscreteSystem(0);
        simulator.preInitialized = 0;
    }
    simulator.inMultipleRun = 0;
}

}  // namespace
