/*
 * Builds lists of named probes, each of which calls one function with the handle it is given and
 * reports whether the answer was the refusal value. That value is 0 for numbers, -1 for functions
 * that return a new handle and null for pointers; calls without a result report true. A test loops
 * over the lists and passes handles that it knows to be refused. The probes do not check this
 * themselves, so a live handle would be acted on, and ClearSimulator, for one, would delete that
 * simulator. The three builders are split by the table the handle indexes and by the thread that
 * may make the call.
 */
#pragma once
// The engine facade's exports as one table, each with its neutral value for
// a refused handle: the bad-handle test and the test of calls made while a
// model runs go through the same list.

#include <functional>
#include <vector>

#include "mycstring.h"
#include "simulator/model/enginefacade.h"
#include "simulator/model/intmethodcontainer.h"
#include "simulator/model/tables.h"

namespace facadecases {

// One probe. The std::function member lets lambdas with different captures, or none, sit in one
// vector, so that a test can join lists and run them in a single loop.
struct RefusalCase {
    // Points at a string literal, so nothing owns or frees it and cases can be copied or moved
    // freely. Tests print it to tell which call failed inside the loop.
    const char* name;
    // True when the export gave its neutral value for the refused handle.
    std::function<bool(int handle)> neutral;
};

// Each probe fixes the other arguments and varies the handle alone; InitializeSimulatorTime, for
// example, is given the span 0.0 to 1.0. A function added to the facade is not covered until it
// gets an entry here.
inline std::vector<RefusalCase> SimulatorHandleCases()
{
    // Static because the instruction probes capture this address and run after the builder has
    // returned; an ordinary local would be gone by then. All three operands of an instruction
    // point to this one cell.
    static double cell = 0.0;
    double* c = &cell;
    // Adapts a call without a result to the bool signature. The inner lambda holds a copy of the
    // call, since the argument is a temporary. The true it returns only means that the call came
    // back, so a test has to look at the tables to see that nothing changed.
    auto nothing = [](auto call) { return [call](int h) { call(h); return true; }; };
    // The create functions come in pairs with different refusals: the plain form gives -1, because
    // 0 is the first real handle, and the CreateGetAndSet form gives null. A zero is weaker
    // evidence, as a live simulator can also have start time 0.0 or be uninitialised. For
    // GetIntegrationMethodName the refusal is null and not an empty string, which is the answer
    // for a live simulator without a method. Where a call takes a discrete system as well, index 0
    // is passed.
    return {
        {"ClearSimulator", nothing([](int h) { ClearSimulator(h); })},
        {"GetStartTime", [](int h) { return GetStartTime(h) == 0.0; }},
        {"GetFinishTime", [](int h) { return GetFinishTime(h) == 0.0; }},
        {"InitializeSimulatorTime", [](int h) { return InitializeSimulatorTime(h, 0.0, 1.0) == 0; }},
        {"CreateEulerMethod", [](int h) { return CreateEulerMethod(h) == -1; }},
        {"CreateGetAndSetEulerMethod", [](int h) { return CreateGetAndSetEulerMethod(h) == nullptr; }},
        {"CreateAdamsBashforth2", [](int h) { return CreateAdamsBashforth2(h) == -1; }},
        {"CreateGetAndSetAdamsBashforth2", [](int h) { return CreateGetAndSetAdamsBashforth2(h) == nullptr; }},
        {"CreateRungeKutta2", [](int h) { return CreateRungeKutta2(h) == -1; }},
        {"CreateGetAndSetRungeKutta2", [](int h) { return CreateGetAndSetRungeKutta2(h) == nullptr; }},
        {"CreateRungeKutta4", [](int h) { return CreateRungeKutta4(h) == -1; }},
        {"CreateGetAndSetRungeKutta4", [](int h) { return CreateGetAndSetRungeKutta4(h) == nullptr; }},
        {"CreateRungeKutta8", [](int h) { return CreateRungeKutta8(h) == -1; }},
        {"CreateGetAndSetRungeKutta8", [](int h) { return CreateGetAndSetRungeKutta8(h) == nullptr; }},
        {"CreateRungeKuttaFehlberg", [](int h) { return CreateRungeKuttaFehlberg(h) == -1; }},
        {"CreateGetAndSetRungeFehlberg", [](int h) { return CreateGetAndSetRungeFehlberg(h) == nullptr; }},
        {"CreateBackwardEuler", [](int h) { return CreateBackwardEuler(h) == -1; }},
        {"CreateBackwardEulerMethod", [](int h) { return CreateBackwardEulerMethod(h) == -1; }},
        {"CreateGetAndSetBackwardEulerMethod", [](int h) { return CreateGetAndSetBackwardEulerMethod(h) == nullptr; }},
        {"CreateVodeAdams", [](int h) { return CreateVodeAdams(h) == -1; }},
        {"CreateGetAndSetVodeAdams", [](int h) { return CreateGetAndSetVodeAdams(h) == nullptr; }},
        {"CreateBDFMethod", [](int h) { return CreateBDFMethod(h) == -1; }},
        {"CreateGetAndSetBDFMethod", [](int h) { return CreateGetAndSetBDFMethod(h) == nullptr; }},
        {"CreateMeBDFiMethod", [](int h) { return CreateMeBDFiMethod(h) == -1; }},
        {"CreateGetAndSetMeBDFiMethod", [](int h) { return CreateGetAndSetMeBDFiMethod(h) == nullptr; }},
        {"CreateGeneralizedAdamsMoulton", [](int h) { return CreateGeneralizedAdamsMoulton(h) == -1; }},
        {"CreateGetAndSetGeneralizedAdamsMoulton",
         [](int h) { return CreateGetAndSetGeneralizedAdamsMoulton(h) == nullptr; }},
        {"SetIntegrationMethod", nothing([](int h) { SetIntegrationMethod(h, 0); })},
        {"GetIntegrationMethodName", [](int h) { return GetIntegrationMethodName(h) == nullptr; }},
        {"GetLastStepSize", [](int h) { return GetLastStepSize(h) == 0.0; }},
        {"ClearIntegrationMethodsWithSimulator", nothing([](int h) { ClearIntegrationMethodsWithSimulator(h); })},
        {"AddInitInstruction", [c](int h) { return AddInitInstruction(h, "mov", c, c, c) == nullptr; }},
        {"AddMatrixInitInstruction", [c](int h) { return AddMatrixInitInstruction(h, "mov", c, c, c) == nullptr; }},
        {"AddStaticInstruction", [c](int h) { return AddStaticInstruction(h, "mov", c, c, c) == nullptr; }},
        {"AddMatrixStaticInstruction",
         [c](int h) { return AddMatrixStaticInstruction(h, "mov", c, c, c) == nullptr; }},
        {"AddInputInstruction", [c](int h) { return AddInputInstruction(h, "mov", c, c, c) == nullptr; }},
        {"AddMatrixInputInstruction", [c](int h) { return AddMatrixInputInstruction(h, "mov", c, c, c) == nullptr; }},
        {"AddDynamicInstruction", [c](int h) { return AddDynamicInstruction(h, "mov", c, c, c) == nullptr; }},
        {"AddMatrixDynamicInstruction",
         [c](int h) { return AddMatrixDynamicInstruction(h, "mov", c, c, c) == nullptr; }},
        {"AddOutputInstruction", [c](int h) { return AddOutputInstruction(h, "mov", c, c, c) == nullptr; }},
        {"AddMatrixOutputInstruction",
         [c](int h) { return AddMatrixOutputInstruction(h, "mov", c, c, c) == nullptr; }},
        {"AddExitInstruction", [c](int h) { return AddExitInstruction(h, "mov", c, c, c) == nullptr; }},
        {"AddMatrixExitInstruction", [c](int h) { return AddMatrixExitInstruction(h, "mov", c, c, c) == nullptr; }},
        {"AddAlgebraicInstruction", [c](int h) { return AddAlgebraicInstruction(h, "mov", c, c, c) == nullptr; }},
        {"AddMatrixAlgebraicInstruction",
         [c](int h) { return AddMatrixAlgebraicInstruction(h, "mov", c, c, c) == nullptr; }},
        {"AddDiscreteInstruction", [c](int h) { return AddDiscreteInstruction(h, 0, "mov", c, c, c) == nullptr; }},
        {"ClearInstructions", nothing([](int h) { ClearInstructions(h); })},
        {"ClearAlgebraicInstructions", nothing([](int h) { ClearAlgebraicInstructions(h); })},
        {"AllocateStatesAndRates", [](int h) { return AllocateStatesAndRates(h, 2, 0, 0, 0) == 0; }},
        {"AllocateDiscreteStatesAndRates", [](int h) { return AllocateDiscreteStatesAndRates(h, 0, 2) == 0; }},
        {"GetIndepStates", [](int h) { return GetIndepStates(h) == nullptr; }},
        {"GetIndepRates", [](int h) { return GetIndepRates(h) == nullptr; }},
        {"GetDepStates", [](int h) { return GetDepStates(h) == nullptr; }},
        {"GetDepRates", [](int h) { return GetDepRates(h) == nullptr; }},
        {"GetAlgLoopIn", [](int h) { return GetAlgLoopIn(h) == nullptr; }},
        {"GetAlgLoopOut", [](int h) { return GetAlgLoopOut(h) == nullptr; }},
        {"GetConstraintIn", [](int h) { return GetConstraintIn(h) == nullptr; }},
        {"GetConstraintOut", [](int h) { return GetConstraintOut(h) == nullptr; }},
        {"GetInitialStates", [](int h) { return GetInitialStates(h) == nullptr; }},
        {"GetDiscreteStates", [](int h) { return GetDiscreteStates(h, 0) == nullptr; }},
        {"GetDiscreteRates", [](int h) { return GetDiscreteRates(h, 0) == nullptr; }},
        {"GetInitialDiscreteStates", [](int h) { return GetInitialDiscreteStates(h, 0) == nullptr; }},
        {"GetDiscreteTimeInterval", [](int h) { return GetDiscreteTimeInterval(h, 0) == nullptr; }},
        {"SetDiscreteTimeInterval", nothing([](int h) { SetDiscreteTimeInterval(h, 0, 1.0); })},
        {"CreateDiscreteSystem", [](int h) { return CreateDiscreteSystem(h, "d", 0) == -1; }},
        {"DeleteDiscreteSystem", nothing([](int h) { DeleteDiscreteSystem(h, 0); })},
        {"TransferDiscreteSystemsToCache", nothing([](int h) { TransferDiscreteSystemsToCache(h); })},
        {"InitialCondsToStates", nothing([](int h) { InitialCondsToStates(h); })},
        {"CondsToInitialValues", nothing([](int h) { CondsToInitialValues(h); })},
        {"PreInitializeSimulator", [](int h) { return PreInitializeSimulator(h) == 0; }},
        {"EngineInitializeSimulator", [](int h) { return EngineInitializeSimulator(h) == 0; }},
        {"EngineIsSimulatorInitialized", [](int h) { return EngineIsSimulatorInitialized(h) == 0; }},
        {"InitializeWarp", nothing([](int h) { InitializeWarp(h); })},
        {"SetWarpCode", nothing([](int h) { SetWarpCode(h, 1); })},
        {"GetWarpCode", [](int h) { return GetWarpCode(h) == 0; }},
        {"GetFinishRequest", [](int h) { return GetFinishRequest(h) == 0; }},
        {"GetNumberOfStepsTaken", [](int h) { return GetNumberOfStepsTaken(h) == 0; }},
        {"GetSimulationTime", [](int h) { return GetSimulationTime(h) == nullptr; }},
        {"GetAdditionalInfo",
         [](int h) {
             // The result comes back through the argument, so a marker text stands in for a return
             // value. A refused call must leave it as it is; clearing or filling it would make
             // Compare give something other than 0.
             MyCString text("unchanged");
             GetAdditionalInfo(h, text);
             return text.Compare("unchanged") == 0;
         }},
        {"EngineCacheInstructions", nothing([](int h) { EngineCacheInstructions(h); })},
        {"EngineRestoreInstructions", nothing([](int h) { EngineRestoreInstructions(h); })},
    };
}

// The model thread's operations by handle (not exports): only refused
// handles may be given from another thread.
inline std::vector<RefusalCase> ModelThreadOperationCases()
{
    // The same adapter as in the list of exports, repeated because that one is local to its
    // function. It serves the operations that return nothing to compare.
    auto nothing = [](auto call) { return [call](int h) { call(h); return true; }; };
    // The step and continue functions answer 0 for a refused handle, the same value as for a run
    // that has finished, so a loop that steps while the answer is 1 ends by itself.
    return {
        {"SimulatorCalculateOnce", [](int h) { return SimulatorCalculateOnce(h) == 0; }},
        {"SimulatorCalculateDiscreteOnce", [](int h) { return SimulatorCalculateDiscreteOnce(h, 0) == 0; }},
        {"SimulatorOneStep", [](int h) { return SimulatorOneStep(h) == 0; }},
        {"SimulatorCanContinue", [](int h) { return SimulatorCanContinue(h) == 0; }},
        {"SimulatorRequestFinish", nothing([](int h) { SimulatorRequestFinish(h); })},
        {"SimulatorCurrentTime", [](int h) { return SimulatorCurrentTime(h) == 0.0; }},
        {"SimulatorStartTime", [](int h) { return SimulatorStartTime(h) == 0.0; }},
        {"SimulatorSetInMultipleRun", nothing([](int h) { SimulatorSetInMultipleRun(h, 1); })},
    };
}

// Kept apart from the simulator lists because these handles index the method table, whose length
// can differ. An index past the end of one table may be live in the other, so a caller must take
// its bad values from the method count.
inline std::vector<RefusalCase> MethodHandleCases()
{
    auto nothing = [](auto call) { return [call](int h) { call(h); return true; }; };
    // SetIntegrationMethod takes two handles and so appears in two lists. Here the simulator is
    // fixed at 0 and the method varies; the label says so, to keep its failures apart from those
    // of the simulator probe.
    return {
        {"GetIntegrationMethod", [](int h) { return GetIntegrationMethod(h) == nullptr; }},
        {"ClearIntegrationMethod", nothing([](int h) { ClearIntegrationMethod(h); })},
        {"SetIntegrationMethod (method)", nothing([](int h) { SetIntegrationMethod(0, h); })},
    };
}

}  // namespace facadecases
