// The start a successful Initialize leaves stands, for a run that takes it as
// its own, only while nothing has run or changed since: each change below
// makes it fall, and a failed start never stands.

#include <functional>
#include <string>

#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/methodfactory.h"
#include "kernel/simulator.h"
#include "kernel/systems/discretesystem.h"
#include "kerneltest.h"
#include "runcases.h"

namespace {

using runcases::Method;

// Checks when InitializationStands still reports the start left by Initialize as usable. Bench
// builds a model with one state, an input instruction and a discrete system sampled every 0.5,
// driven by Runge-Kutta 4 with a step of 0.1. The instructions point to Bench's own members, so
// the model and its data live and end together. Each case initialises a new Bench, makes one
// change and asks again.
struct Bench {
    Simulator s;
    double u = 0.0, one = 1.0, count = 0.0;
    Method method;
    // Holds the index CreateDiscreteSystem returns, which later selects the system in calls that
    // change its timing; -1 until then.
    int discrete = -1;
    Bench()
    {
        s.AllocateStatesAndRates(1, 0, 0, 0);
        s.AddDynamicInstruction("mov", s.GetKorvexIndepRates(), &one, nullptr);
        s.AddInputInstruction("add", &count, &count, &one);
        MyCString name("sampled");
        discrete = s.CreateDiscreteSystem(name, 0);
        s.AddDiscreteInstruction(discrete, "mov", &u, &one, nullptr);
        s.SetDiscreteTimeInterval(discrete, 0.5);
        method.reset(MethodFactory::Create("RungeKutta4", &s));
        MethodFactory::SetStep(*method, 0.1);
        s.SetIntegrationMethod(method.get());
    }
    // Members are destroyed in reverse order, so method goes before s. Detaching it first keeps
    // the simulator from holding a pointer to a deleted method.
    ~Bench() { s.SetIntegrationMethod(nullptr); }
};

TEST(InitializedStart, StandsUntilSomethingRunsOrChanges)
{
    const struct {
        const char* change;
        // Applied only after a successful start. A new initialisation keeps the result at 1
        // because it leaves a fresh start of its own.
        std::function<void(Bench&)> make;
        bool stands;
    } cases[] = {
        {"nothing", [](Bench&) {}, true},
        {"a step", [](Bench& b) { b.s.OneSimulationStep(); }, false},
        {"one evaluation of the model", [](Bench& b) { b.s.CalculateOnce(1); }, false},
        {"one pass of a list", [](Bench& b) { b.s.CalcInput(); }, false},
        {"the finish time", [](Bench& b) { b.s.SetFinishTime(2.0); }, false},
        {"the start time", [](Bench& b) { b.s.SetStartTime(-1.0); }, false},
        {"the method's step", [](Bench& b) { MethodFactory::SetStep(*b.method, 0.05); }, false},
        {"another method", [](Bench& b) { b.s.SetIntegrationMethod(nullptr); }, false},
        {"the sample time", [](Bench& b) { b.s.SetDiscreteTimeInterval(b.discrete, 0.25); }, false},
        {"the first sample's delay",
         [](Bench& b) { (*b.s.GetDiscreteSystems())[b.discrete]->initialSampleTimeDelay = 0.1; }, false},
        {"the instructions", [](Bench& b) { b.s.ClearInstructions(); }, false},
        {"the states allocated again", [](Bench& b) { b.s.PreInitialize(); }, false},
        {"a new initialisation", [](Bench& b) { b.s.Initialize(0.0, 1.0); }, true},
        {"warp mode", [](Bench& b) { b.s.SetWarp(1); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        Bench b;
        EXPECT_EQ(b.s.InitializationStands(), 0) << "before any start";
        ASSERT_EQ(b.s.Initialize(0.0, 1.0), 1);
        EXPECT_EQ(b.s.InitializationStands(), 1);
        c.make(b);
        EXPECT_EQ(b.s.InitializationStands(), c.stands ? 1 : 0);
    }
}

TEST(InitializedStart, AFailedStartNeverStands)
{
    Bench b;
    ASSERT_EQ(b.s.Initialize(0.0, 1.0), 1);
    ASSERT_EQ(b.s.InitializationStands(), 1);
    kerneltest::Outputs().clear();
    // Equal start and finish times are refused. The refusal also ends the earlier valid start,
    // which is not brought back.
    EXPECT_EQ(b.s.Initialize(1.0, 1.0), 0);
    EXPECT_EQ(b.s.InitializationStands(), 0);
}

}  // namespace
