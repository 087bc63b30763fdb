#pragma once
// The exports of a model's multiple run: the result statistics of the last
// series and the MATLAB export. A bad model handle (or a model without a
// multiple run) gives the neutral value.

#include "simulator/export.h"

KVX_SIMULATOR_API int GetMulrunType(int model);
// Texts in the shared result buffer; null when there is none.
KVX_SIMULATOR_API const char* GetMulrunResultVariable(int model);
KVX_SIMULATOR_API const char* GetNthMulrunParameter(int model, int n);
KVX_SIMULATOR_API double GetMulrunMinResultVariableValue(int model);
KVX_SIMULATOR_API double GetMulrunMaxResultVariableValue(int model);
KVX_SIMULATOR_API double GetMulrunOptimumResultVariableValue(int model);
KVX_SIMULATOR_API double GetMulrunMeanResultVariableValue(int model);
KVX_SIMULATOR_API double GetMulrunDeviationResultVariableValue(int model);
KVX_SIMULATOR_API double GetNthMulrunMinResultParameterValue(int model, int n);
KVX_SIMULATOR_API double GetNthMulrunMaxResultParameterValue(int model, int n);
KVX_SIMULATOR_API double GetNthMulrunOptimumResultParameterValue(int model, int n);
KVX_SIMULATOR_API double GetNthMulrunMeanResultParameterValue(int model, int n);
KVX_SIMULATOR_API double GetNthMulrunDeviationResultParameterValue(int model, int n);
KVX_SIMULATOR_API void CreateMultipleRunMatlabPlot(int model);
// Histograms of the results (number 0) and of parameter number - 1; -1 when
// the model is running or has no multiple run.
KVX_SIMULATOR_API int CreateHistogram(int model);
KVX_SIMULATOR_API void SetHistogram(int model, int plot, int number);
KVX_SIMULATOR_API void ClearHistogram(int model, int plot, int number);
// The multiple-run wizard on a start choice (1 to 7; others open on the
// kind of run), the results table and the analysis dialog of the run type.
// Refused with a log error while the model is running.
KVX_SIMULATOR_API void MultipleRunDialog(int model, int choice);
KVX_SIMULATOR_API void MultipleRunResultsDialog(int model);
KVX_SIMULATOR_API void ShowMulrunResultsDialog(int model);
