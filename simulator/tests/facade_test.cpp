// The engine facade exports: refused handles, method creation and choice,
// the clearing order and the by-handle operations.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kernel/methods/euler.h"
#include "kernel/methods/rungekutta4.h"
#include "mycstring.h"
#include "simulator/model/enginefacade.h"
#include "simulator/model/intmethodcontainer.h"
#include "simulator/model/tables.h"
#include "simulatortest.h"
#include "facadecases.h"

namespace {

using simtest::TablesTest;

using facadecases::RefusalCase;

// The live simulator and method sit at index 1 above a freed slot 0, so three kinds of bad handle
// can be tried: -1 below the table, the count past its end, and 0 inside it but empty.
TEST_F(TablesTest, EveryExportRefusesBadHandlesWithItsNeutralValue)
{
    // Live: simulator 1 (0 is freed) with method 1 (0 is freed) current.
    ASSERT_EQ(CreateSimulator(), 0);
    ASSERT_EQ(CreateSimulator(), 1);
    ASSERT_EQ(CreateEulerMethod(1), 0);
    ASSERT_EQ(CreateEulerMethod(1), 1);
    // Method 1 has to be current before the probes run; the checks at the end compare against it
    // to show that no refused call changed the simulator.
    SetIntegrationMethod(1, 1);
    ClearIntegrationMethod(0);
    ClearSimulator(0);
    // The freed slot must still count: with index 1 live, Count() has to be 2 for simulatorCount
    // to lie one past the end. A count of 1 would name the live simulator, and the ClearSimulator
    // probe would delete it.
    const int simulatorCount = SimulatorTable.Count();
    const int methodCount = IntegrationMethodTable.Count();
    IntegrationMethod* current = GetIntegrationMethod(1);

    std::vector<RefusalCase> cases = facadecases::SimulatorHandleCases();
    for (auto& c : facadecases::ModelThreadOperationCases()) cases.push_back(std::move(c));
    for (const auto& c : cases) {
        for (int bad : {-1, simulatorCount, 0}) {
            EXPECT_TRUE(c.neutral(bad)) << c.name << " with simulator handle " << bad;
            // A refused create must not leave a method behind; that would also turn methodCount,
            // used below as a bad handle, into a live one.
            EXPECT_EQ(IntegrationMethodTable.Count(), methodCount) << c.name << " appended a method";
        }
    }
    for (const auto& c : facadecases::MethodHandleCases())
        for (int bad : {-1, methodCount, 0}) EXPECT_TRUE(c.neutral(bad)) << c.name << " with method handle " << bad;

    // Nothing reached the live objects.
    EXPECT_EQ(SimulatorTable.Count(), simulatorCount);
    // Probes of calls without a result report true whatever happens, so the unchanged pointer and
    // name are what show that those calls did nothing here.
    EXPECT_EQ(SimulatorFromIndex(1)->integrationMethod, current);
    EXPECT_STREQ(GetIntegrationMethodName(1), "Euler");
}

// A plain create form only appends and returns the index, so the name stays empty after it. The
// CreateGetAndSet form appends, makes the method current and returns its pointer.
TEST_F(TablesTest, CreateFormsAppendAndOnlyTheCreateGetAndSetFormSetsTheMethod)
{
    const int sim = CreateSimulator();
    EXPECT_STREQ(GetIntegrationMethodName(sim), "");  // empty, not null
    const int euler = CreateEulerMethod(sim);
    EXPECT_EQ(euler, 0);
    EXPECT_STREQ(GetIntegrationMethodName(sim), "");
    RungeKutta4* rk4 = CreateGetAndSetRungeKutta4(sim);
    ASSERT_NE(rk4, nullptr);
    EXPECT_EQ(GetIntegrationMethod(1), rk4);
    EXPECT_EQ(SimulatorFromIndex(sim)->integrationMethod, rk4);
    EXPECT_EQ(rk4->GetSimulator(), SimulatorFromIndex(sim));
    SetIntegrationMethod(sim, euler);
    EXPECT_EQ(SimulatorFromIndex(sim)->integrationMethod, GetIntegrationMethod(euler));
}

TEST_F(TablesTest, ClearingTheCurrentMethodLeavesTheSimulatorWithoutOne)
{
    const int sim = CreateSimulator();
    CreateGetAndSetRungeKutta4(sim);
    ClearIntegrationMethod(0);
    // The simulator handle is still good but there is no method to ask, so the step size is 0.0
    // and the name is empty; a null name is kept for a refused handle.
    EXPECT_EQ(GetLastStepSize(sim), 0.0);
    EXPECT_STREQ(GetIntegrationMethodName(sim), "");
}

// A method goes with the simulator it was created for, yet another simulator may have it current.
// Clearing the owner must therefore also reset the pointer in a, which would otherwise refer to a
// deleted method.
TEST_F(TablesTest, AMethodUsedByAnotherSimulatorIsDetachedWhenItGoes)
{
    const int a = CreateSimulator();
    const int b = CreateSimulator();
    const int method = CreateEulerMethod(b);
    SetIntegrationMethod(a, method);  // accepted: another simulator's method
    ClearSimulator(b);                // takes b's methods with it
    EXPECT_EQ(SimulatorFromIndex(a)->integrationMethod, nullptr);
    EXPECT_EQ(GetIntegrationMethod(method), nullptr);
    EXPECT_EQ(GetLastStepSize(a), 0.0);
}

TEST_F(TablesTest, ClearingSimulatorsBeforeTheirMethodsLeavesNothingDangling)
{
    // The front end's other order: simulators first, then all methods.
    const int sim = CreateSimulator();
    CreateGetAndSetRungeKutta4(sim);
    CreateEulerMethod(sim);
    // Clearing the simulator takes its methods with it, so slots 0 and 1 are already empty when
    // the methods are cleared.
    ClearAllSimulators();
    EXPECT_EQ(GetIntegrationMethod(0), nullptr);
    EXPECT_EQ(GetIntegrationMethod(1), nullptr);
    ClearAllIntegrationMethods();  // must not touch the deleted simulator
    EXPECT_EQ(IntegrationMethodTable.Count(), 0);
    EXPECT_EQ(CreateSimulator(), 0);
    EXPECT_EQ(CreateEulerMethod(0), 0);
}

TEST_F(TablesTest, ClearIntegrationMethodsWithSimulatorClearsOnlyThatSimulatorsMethods)
{
    const int a = CreateSimulator();
    const int b = CreateSimulator();
    const int ma = CreateEulerMethod(a);
    const int mb = CreateEulerMethod(b);
    SetIntegrationMethod(b, mb);
    ClearIntegrationMethodsWithSimulator(a);
    EXPECT_EQ(GetIntegrationMethod(ma), nullptr);
    EXPECT_NE(GetIntegrationMethod(mb), nullptr);
    EXPECT_STREQ(GetIntegrationMethodName(b), "Euler");
}

int unboundSimulators[8];
int unboundCount = 0;
// Handles are kept in the order of the calls. Calls past the eighth are dropped so that the array
// is not overrun.
void RecordUnbind(int simulator)
{
    if (unboundCount < 8) unboundSimulators[unboundCount++] = simulator;
}

TEST_F(TablesTest, ModelsAreToldOfEveryClearedSimulator)
{
    unboundCount = 0;
    SimulatorClearedListener previous = SetSimulatorClearedListener(RecordUnbind);
    CreateSimulator();
    CreateSimulator();
    CreateSimulator();
    // Slot 1 is freed first and the clear-all must skip it: three simulators give the three calls
    // 1, 2, 0, with no second report of 1.
    ClearSimulator(1);
    ClearAllSimulators();
    // The old listener goes back before the assertions, since a failed ASSERT returns at once and
    // would leave the recorder installed.
    SetSimulatorClearedListener(previous);
    ASSERT_EQ(unboundCount, 3);
    EXPECT_EQ(unboundSimulators[0], 1);
    EXPECT_EQ(unboundSimulators[1], 2);  // clear-all goes from the last slot
    EXPECT_EQ(unboundSimulators[2], 0);
}

TEST_F(TablesTest, EngineIsSimulatorInitializedFollowsTheInitialisation)
{
    const int sim = CreateSimulator();
    EXPECT_EQ(EngineIsSimulatorInitialized(sim), 0);
    CreateGetAndSetEulerMethod(sim);
    ASSERT_EQ(AllocateStatesAndRates(sim, 1, 0, 0, 0), 1);
    // The instruction gets the address of the constant; static storage keeps that address valid
    // after the test body returns.
    static double one = 1.0;
    AddDynamicInstruction(sim, "mov", GetIndepRates(sim), &one, nullptr);
    ASSERT_EQ(EngineInitializeSimulator(sim), 1);
    EXPECT_EQ(EngineIsSimulatorInitialized(sim), 1);
}

// The handles run Euler 0, b's BDF 1, a's BDF 2 and a's MeBDFi 3. Allocating a dependent state
// picks the lowest handle among a's own BDF-type methods, which is 2; while a has none, Euler
// stays.
TEST_F(TablesTest, DependentStatesHandTheSimulatorToItsEarliestBdfTypeMethod)
{
    const int a = CreateSimulator();
    const int b = CreateSimulator();
    EulerMethod* euler = CreateGetAndSetEulerMethod(a);
    CreateBDFMethod(b);  // another simulator's BDF is never chosen
    AllocateStatesAndRates(a, 4, 1, 0, 0);
    EXPECT_EQ(SimulatorFromIndex(a)->integrationMethod, euler);

    const int bdf = CreateBDFMethod(a);
    CreateMeBDFiMethod(a);
    AllocateStatesAndRates(a, 4, 0, 0, 0);  // no dependent states: no change
    EXPECT_EQ(SimulatorFromIndex(a)->integrationMethod, euler);
    AllocateStatesAndRates(a, 4, 1, 0, 0);
    EXPECT_EQ(SimulatorFromIndex(a)->integrationMethod, GetIntegrationMethod(bdf));
}

TEST_F(TablesTest, CreateBackwardEulerMethodIsTheSameExport)
{
    const int sim = CreateSimulator();
    EXPECT_EQ(CreateBackwardEuler(sim), 0);
    EXPECT_EQ(CreateBackwardEulerMethod(sim), 1);
    EXPECT_STREQ(GetIntegrationMethod(1)->GetName(), GetIntegrationMethod(0)->GetName());
}

TEST_F(TablesTest, TheByHandleOperationsRunTheSimulator)
{
    const int sim = CreateSimulator();
    CreateGetAndSetEulerMethod(sim);
    AllocateStatesAndRates(sim, 1, 0, 0, 0);
    static double one = 1.0;
    AddDynamicInstruction(sim, "mov", GetIndepRates(sim), &one, nullptr);
    ASSERT_EQ(InitializeSimulatorTime(sim, 0.0, 1.0), 1);
    EXPECT_EQ(SimulatorStartTime(sim), 0.0);
    EXPECT_EQ(SimulatorCanContinue(sim), 1);
    EXPECT_EQ(SimulatorOneStep(sim), 1);
    EXPECT_GT(SimulatorCurrentTime(sim), 0.0);
    // The request alone must stop the run: a step succeeded just before it, and afterwards both
    // the query and the step answer 0.
    SimulatorRequestFinish(sim);
    EXPECT_EQ(GetFinishRequest(sim), 1);
    EXPECT_EQ(SimulatorCanContinue(sim), 0);
    EXPECT_EQ(SimulatorOneStep(sim), 0);
}

}  // namespace
