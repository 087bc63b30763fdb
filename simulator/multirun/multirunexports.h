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
