#pragma once
// The exported experiment commands of a model (by its handle).

#include "platform/windows.h"
#include "simulator/export.h"

// Format version 3.3; an empty or null name asks for one. 0 on failure.
KVX_SIMULATOR_API int WriteExperiment(int model, const char* file);
KVX_SIMULATOR_API int ExperimentSave(int model);
KVX_SIMULATOR_API int ExperimentSaveAs(int model);
// The load's result; -1 for a bad handle, refusal, cancel or failure.
KVX_SIMULATOR_API int LoadExperiment(int model, const char* file);
// How many parameter and initial-value names of the experiment that
// LoadExperiment read last the model does not have (the log names each; the
// load goes on without them); -1 for a bad handle.
KVX_SIMULATOR_API int GetUnmatchedExperimentNames(int model);
// The data file that a run of the model writes as its experiment's [Export
// Data] section asks (the name resolved against the experiment's folder);
// "" when a run writes none, null for a bad handle. The text lives in the
// shared result buffer.
KVX_SIMULATOR_API const char* GetDataFileToWrite(int model);
// Why the last run's data file could not be written (its old file is then
// kept); "" when it was written or the run writes none, null for a bad
// handle. The text lives in the shared result buffer.
KVX_SIMULATOR_API const char* GetDataFileError(int model);
// Names the data file a run writes instead of the experiment's (for this
// session; the experiment written keeps its own name): 1, or 0 for a bad
// handle or a run that writes none.
KVX_SIMULATOR_API int SetDataFileToWrite(int model, const char* file);
KVX_SIMULATOR_API int CheckForExperimentSave(int model);
KVX_SIMULATOR_API void ClearExperiment(int model);

// Reads a run-specification file of the 2.x generation into the simulator,
// choosing among its methods; 1 on success, 0 for a bad handle, a file that
// cannot be read or a method the simulator lacks.
KVX_SIMULATOR_API int LoadRunSpecs(int sim, const char* file);

// Puts the readable description of the experiment on the clipboard for the
// window.
KVX_SIMULATOR_API void ExperimentToClipboardFromWindowHandle(int model, platform::HWND window);
