#pragma once
// The plain exported functions of the main library for C++ callers: the
// engine facade (simulators, integration methods, instruction lists) and the
// message log. Handles are indexes into the library's tables; a refused
// handle gives the neutral value (nothing, 0, -1, null or 0.0).
//
// GetAdditionalInfo fills a MyCString, so it is for C++ callers built with
// the same foundation types.

#include "simulator/export.h"

class Instruction;
class IntegrationMethod;
class MyCString;
class EulerMethod;
class AdamsBashforth2;
class RungeKutta2;
class RungeKutta4;
class RungeKutta8;
class RungeKuttaFehlberg;
class GeneralizedAdamsMoulton;
class BackwardEuler;
class VodeAdams;
class BDFMethod;
class MeBDFiMethod;

// Simulators
KVX_SIMULATOR_API int CreateSimulator(void);
KVX_SIMULATOR_API void ClearSimulator(int sim);
KVX_SIMULATOR_API void ClearAllSimulators(void);
KVX_SIMULATOR_API double GetStartTime(int sim);
KVX_SIMULATOR_API double GetFinishTime(int sim);
KVX_SIMULATOR_API int InitializeSimulatorTime(int sim, double start, double finish);

// Integration methods: Create gives the method handle (-1 refused),
// CreateGetAndSet also makes the method current and gives the method object.
#define KVX_DECLARE_METHOD_EXPORTS(createName, createGetAndSetName, Method) \
    KVX_SIMULATOR_API int createName(int sim);                             \
    KVX_SIMULATOR_API Method* createGetAndSetName(int sim);
KVX_DECLARE_METHOD_EXPORTS(CreateEulerMethod, CreateGetAndSetEulerMethod, EulerMethod)
KVX_DECLARE_METHOD_EXPORTS(CreateAdamsBashforth2, CreateGetAndSetAdamsBashforth2, AdamsBashforth2)
KVX_DECLARE_METHOD_EXPORTS(CreateRungeKutta2, CreateGetAndSetRungeKutta2, RungeKutta2)
KVX_DECLARE_METHOD_EXPORTS(CreateRungeKutta4, CreateGetAndSetRungeKutta4, RungeKutta4)
KVX_DECLARE_METHOD_EXPORTS(CreateRungeKutta8, CreateGetAndSetRungeKutta8, RungeKutta8)
KVX_DECLARE_METHOD_EXPORTS(CreateRungeKuttaFehlberg, CreateGetAndSetRungeFehlberg, RungeKuttaFehlberg)
KVX_DECLARE_METHOD_EXPORTS(CreateBackwardEuler, CreateGetAndSetBackwardEulerMethod, BackwardEuler)
KVX_SIMULATOR_API int CreateBackwardEulerMethod(int sim);  // the same as CreateBackwardEuler
KVX_DECLARE_METHOD_EXPORTS(CreateVodeAdams, CreateGetAndSetVodeAdams, VodeAdams)
KVX_DECLARE_METHOD_EXPORTS(CreateBDFMethod, CreateGetAndSetBDFMethod, BDFMethod)
KVX_DECLARE_METHOD_EXPORTS(CreateMeBDFiMethod, CreateGetAndSetMeBDFiMethod, MeBDFiMethod)
KVX_DECLARE_METHOD_EXPORTS(CreateGeneralizedAdamsMoulton, CreateGetAndSetGeneralizedAdamsMoulton,
                           GeneralizedAdamsMoulton)
#undef KVX_DECLARE_METHOD_EXPORTS
KVX_SIMULATOR_API void SetIntegrationMethod(int sim, int method);
KVX_SIMULATOR_API IntegrationMethod* GetIntegrationMethod(int method);
KVX_SIMULATOR_API const char* GetIntegrationMethodName(int sim);
KVX_SIMULATOR_API double GetLastStepSize(int sim);
KVX_SIMULATOR_API void ClearIntegrationMethod(int method);
KVX_SIMULATOR_API void ClearIntegrationMethodsWithSimulator(int sim);
KVX_SIMULATOR_API void ClearAllIntegrationMethods(void);
// A method of the kind with that experiment name (MethodFactory), as its
// kind's Create export makes it; -1 for an unknown name or simulator.
KVX_SIMULATOR_API int CreateIntegrationMethodByName(int sim, const char* experimentName);

// Instruction lists; the second names (AddMatrix...) are the same functions.
#define KVX_DECLARE_ADD_INSTRUCTION(name) \
    KVX_SIMULATOR_API Instruction* name(int sim, const char* mnemonic, double* p, double* q, double* r);
KVX_DECLARE_ADD_INSTRUCTION(AddInitInstruction)
KVX_DECLARE_ADD_INSTRUCTION(AddMatrixInitInstruction)
KVX_DECLARE_ADD_INSTRUCTION(AddStaticInstruction)
KVX_DECLARE_ADD_INSTRUCTION(AddMatrixStaticInstruction)
KVX_DECLARE_ADD_INSTRUCTION(AddInputInstruction)
KVX_DECLARE_ADD_INSTRUCTION(AddMatrixInputInstruction)
KVX_DECLARE_ADD_INSTRUCTION(AddDynamicInstruction)
KVX_DECLARE_ADD_INSTRUCTION(AddMatrixDynamicInstruction)
KVX_DECLARE_ADD_INSTRUCTION(AddOutputInstruction)
KVX_DECLARE_ADD_INSTRUCTION(AddMatrixOutputInstruction)
KVX_DECLARE_ADD_INSTRUCTION(AddExitInstruction)
KVX_DECLARE_ADD_INSTRUCTION(AddMatrixExitInstruction)
KVX_DECLARE_ADD_INSTRUCTION(AddAlgebraicInstruction)
KVX_DECLARE_ADD_INSTRUCTION(AddMatrixAlgebraicInstruction)
#undef KVX_DECLARE_ADD_INSTRUCTION
KVX_SIMULATOR_API Instruction* AddDiscreteInstruction(int sim, int system, const char* mnemonic, double* p, double* q,
                                                      double* r);

// Forwarders to the simulator
KVX_SIMULATOR_API void ClearInstructions(int sim);
KVX_SIMULATOR_API void ClearAlgebraicInstructions(int sim);
KVX_SIMULATOR_API int AllocateStatesAndRates(int sim, int nIndependent, int nDependent, int nAlgebraicLoop,
                                             int nConstraints);
KVX_SIMULATOR_API int AllocateDiscreteStatesAndRates(int sim, int system, int nStates);
KVX_SIMULATOR_API double* GetIndepStates(int sim);
KVX_SIMULATOR_API double* GetIndepRates(int sim);
KVX_SIMULATOR_API double* GetDepStates(int sim);
KVX_SIMULATOR_API double* GetDepRates(int sim);
KVX_SIMULATOR_API double* GetAlgLoopIn(int sim);
KVX_SIMULATOR_API double* GetAlgLoopOut(int sim);
KVX_SIMULATOR_API double* GetConstraintIn(int sim);
KVX_SIMULATOR_API double* GetConstraintOut(int sim);
KVX_SIMULATOR_API double* GetInitialStates(int sim);
KVX_SIMULATOR_API double* GetDiscreteStates(int sim, int system);
KVX_SIMULATOR_API double* GetDiscreteRates(int sim, int system);
KVX_SIMULATOR_API double* GetInitialDiscreteStates(int sim, int system);
KVX_SIMULATOR_API double* GetDiscreteTimeInterval(int sim, int system);
KVX_SIMULATOR_API void SetDiscreteTimeInterval(int sim, int system, double interval);
KVX_SIMULATOR_API int CreateDiscreteSystem(int sim, const char* name, int triggered);
KVX_SIMULATOR_API void DeleteDiscreteSystem(int sim, int system);
KVX_SIMULATOR_API void TransferDiscreteSystemsToCache(int sim);
KVX_SIMULATOR_API void InitialCondsToStates(int sim);
KVX_SIMULATOR_API void CondsToInitialValues(int sim);
KVX_SIMULATOR_API int PreInitializeSimulator(int sim);
KVX_SIMULATOR_API int EngineInitializeSimulator(int sim);
KVX_SIMULATOR_API int EngineIsSimulatorInitialized(int sim);
KVX_SIMULATOR_API void InitializeWarp(int sim);
KVX_SIMULATOR_API void SetWarpCode(int sim, int on);
KVX_SIMULATOR_API int GetWarpCode(int sim);
KVX_SIMULATOR_API int GetFinishRequest(int sim);
KVX_SIMULATOR_API int GetNumberOfStepsTaken(int sim);
KVX_SIMULATOR_API double* GetSimulationTime(int sim);
KVX_SIMULATOR_API void GetAdditionalInfo(int sim, MyCString& text);
KVX_SIMULATOR_API void EngineCacheInstructions(int sim);
KVX_SIMULATOR_API void EngineRestoreInstructions(int sim);

// Message log
KVX_SIMULATOR_API int ShowLogWindow(void);
