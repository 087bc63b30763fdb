#pragma once
// The model exports for C++ callers: create, bind and name models, run them
// (completion by a callback on the model thread, or by a message posted to
// a window), declare variables and clear recorded runs.

#include "platform/threads.h"
#include "simulator/export.h"
#include "simulator/model/variablestructure.h"

KVX_SIMULATOR_API int CreateModel(const char* name);
// A simulator serves one model at a time: binding one that another live
// model is bound to is refused with a log error (-1 from
// CreateModelWithSimulator, 0 from SetSimulatorAndPlotManager), until that
// model is cleared or bound elsewhere. Binding is also refused (0) while
// the model has a command under way.
KVX_SIMULATOR_API int CreateModelWithSimulator(const char* name, int sim);
KVX_SIMULATOR_API int SetSimulatorAndPlotManager(int model, int sim, int plotManager);
KVX_SIMULATOR_API void SetModelName(int model, const char* name);
KVX_SIMULATOR_API void GetModelName(int model, char* buffer, int size);
KVX_SIMULATOR_API void ClearModel(int model);
KVX_SIMULATOR_API void ClearModelVariables(int model);
KVX_SIMULATOR_API void SetModelNofityWindowHandle(int model, platform::HWND window);

// Each run command calls done on the model thread when it ends, or its
// ...WithHwnd form posts message to window: a command taken reports its end
// exactly once. A command the model does not take returns 0 at once and
// never reports an end: one on a handle that names no model (never made, or
// freed by ClearModel); one given while another command of the model is
// under way, from its taking (before the model's thread has begun it) to the
// report of its end: a run, a series, a replay, a run asked to stop but not
// yet ended (the log says "Simulation Still running: Stop simulation
// first."); one when the simulation lock cannot be had within 5 s; and,
// for the commands that run the model (all but ReadDataFile and the
// replays), one on a model whose last LoadModel failed after it began to
// replace the model: such a part of a model is not run, nothing is written
// (the log says why). Else 1: the command went to the model. done may give
// the next command itself. docs/libraries.md says which exports may be
// called while a command is under way.
KVX_SIMULATOR_API int StartSimulation(int model, void (*done)(void));
KVX_SIMULATOR_API int ContinueSimulation(int model, void (*done)(void));
KVX_SIMULATOR_API int AttemptRealtimeSimulation(int model, void (*done)(void));
KVX_SIMULATOR_API int StartMultipleRunSimulation(int model, void (*done)(void));
KVX_SIMULATOR_API int BruteForceSimulation(int model, void (*done)(void));
KVX_SIMULATOR_API int ReadDataFile(int model, void (*done)(void));
KVX_SIMULATOR_API int ReplaySimulation(int model, void (*done)(void));
KVX_SIMULATOR_API int ReplayRealTimeSimulation(int model, void (*done)(void));
KVX_SIMULATOR_API int StartSimulationWithHwnd(int model, platform::HWND window, unsigned message);
KVX_SIMULATOR_API int ContinueSimulationWithHwnd(int model, platform::HWND window, unsigned message);
KVX_SIMULATOR_API int AttemptRealtimeSimulationWithHwnd(int model, platform::HWND window, unsigned message);
KVX_SIMULATOR_API int StartMultipleRunSimulationWithHwnd(int model, platform::HWND window, unsigned message);
KVX_SIMULATOR_API int BruteForceSimulationWithHwnd(int model, platform::HWND window, unsigned message);
KVX_SIMULATOR_API int ReadDataFileWithHwnd(int model, platform::HWND window, unsigned message);
KVX_SIMULATOR_API int ReplaySimulationWithHwnd(int model, platform::HWND window, unsigned message);
KVX_SIMULATOR_API int ReplayRealTimeSimulationWithHwnd(int model, platform::HWND window, unsigned message);
KVX_SIMULATOR_API int OneSimulationStepWithHwnd(int model, platform::HWND window, unsigned message);

// Asks a run, a multiple run, a load or a long call of the model (a
// linearisation, a change of a linear-system model, from its start to its
// return) to stop: 1 when there was one, 0 when the model is idle or the
// handle names no model.
KVX_SIMULATOR_API int StopSimulation(int model);
KVX_SIMULATOR_API void ExplicitEndSimulation(int model);
KVX_SIMULATOR_API void CalculateModelOnce(int model);
KVX_SIMULATOR_API void CalculateDiscreteModelOnce(int model, int system);
KVX_SIMULATOR_API void InitializeModel(int model);
KVX_SIMULATOR_API int ModelInitializeSimulator(int model);
KVX_SIMULATOR_API int ModelIsSimulatorInitialized(int model);
KVX_SIMULATOR_API void SetModelNotInitialized(int model);
KVX_SIMULATOR_API void CopyStatesToInitials(int model);
KVX_SIMULATOR_API void CacheInstructions(int model);
KVX_SIMULATOR_API void RestoreInstructions(int model);
KVX_SIMULATOR_API int GetInWarpMode(int model);
KVX_SIMULATOR_API void SetWarpMode(int model, int on);
KVX_SIMULATOR_API int GetFastMode(int model);
KVX_SIMULATOR_API void SetFastMode(int model, int on);
KVX_SIMULATOR_API void SetUpdateAfterNPoints(int model, int n);
KVX_SIMULATOR_API void ModelStartMatlab(int model);

KVX_SIMULATOR_API int LoadModel(int model, const char* file);
// The errors the model's last LoadModel, LoadExperiment or WriteExperiment
// logged (what it refused or why it failed), without the log's "Error: ",
// for a caller that has no log to read; the count is -1 for a bad handle,
// the text null past the last.
KVX_SIMULATOR_API int GetModelErrorCount(int model);
KVX_SIMULATOR_API const char* GetModelError(int model, int index);
KVX_SIMULATOR_API const char* GetExperimentFileName(int model);
KVX_SIMULATOR_API void SetExperimentName(int model, const char* file);
KVX_SIMULATOR_API void GetExperimentName(int model, char* buffer, int size);

KVX_SIMULATOR_API int ModelAllocateStatesAndRates(int model, int nIndependent, int nDependent, int nAlgebraicLoop,
                                                  int nConstraints);
KVX_SIMULATOR_API int ModelAllocateDiscreteStatesAndRates(int model, int system, int nStates);
KVX_SIMULATOR_API double* AddVariable(int model, const char* name, int kind, int arithmeticType, double* storage,
                                      int flag, const char* unit, const char* description);
KVX_SIMULATOR_API void AddVariableStructure(int model, VariableStructure* record);
KVX_SIMULATOR_API void AddAliasVariableName(int model, const char* name, const char* alias, int option);
KVX_SIMULATOR_API void AddVariableToFavorites(const char* name, int model);
KVX_SIMULATOR_API void AddVariableToInputProbes(const char* name, int model);
KVX_SIMULATOR_API void AddVariableToOutputProbes(const char* name, int model);
KVX_SIMULATOR_API double* GetMemorySpace(int model, const char* name);
KVX_SIMULATOR_API void CreateNewRun(int model);
KVX_SIMULATOR_API void ClearLastRun(int model);
KVX_SIMULATOR_API void ClearPreviousRuns(int model);
KVX_SIMULATOR_API void ClearAllRuns(int model);
