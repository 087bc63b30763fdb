#pragma once
// The linear-system models: one system (CreateLinearSystemModel) or the
// eight systems of a control loop (CreateControllerDesignModel: 0 pre-filter,
// 1 compensator, 2 plant, 3 measurement, 4 loop transfer, 5 sensitivity,
// 6 complementary sensitivity, 7 command response). The calls address the
// selected system; the setters recalculate the model and its plots. A handle
// that names no linear-system model gives the neutral value (nothing, 0,
// -1 or 0.0).
//
// A setting the system refuses (a negative order, a value that is not
// finite, a missing array, a denominator of zeros) shows its message and
// returns 0, and the system held before stays as it was. A getter given a
// null array where it has values to write shows "Missing array for the
// results" and returns 0.

#include "platform/windows.h"
#include "simulator/export.h"

// The model's handle, -1 when it cannot be made.
KVX_SIMULATOR_API int CreateLinearSystemModel(void);
KVX_SIMULATOR_API int CreateControllerDesignModel(void);
// A slot outside 0..7 selects none; a different slot closes the open editors.
KVX_SIMULATOR_API void SetSelectedLinearSubSystem(int model, int slot);
KVX_SIMULATOR_API int GetSelectedLinearSubSystem(int model);

// Transfer function: order + 1 coefficients each (order 0 or more),
// highest power first.
KVX_SIMULATOR_API int SetLinearSystemModelTransferPolynoms(int model, double* num, double* den, int order);
KVX_SIMULATOR_API int GetLinearSystemModelTransferPolynoms(int model, double* num, double* den);
// State space of order n (0 for a pure gain d), row by row: a n x n,
// b n x 1, c 1 x n, d 1 x 1.
KVX_SIMULATOR_API int SetLinearSystemModelABCD(int model, double* a, double* b, double* c, double* d, int n);
KVX_SIMULATOR_API int GetLinearSystemModelABCD(int model, double* a, double* b, double* c, double* d);
// Order of a form: 0 state space, 1 transfer function, 2 zeros and poles;
// -1 when not computed.
KVX_SIMULATOR_API int GetLinearSystemModelOrder(int model, int form);
KVX_SIMULATOR_API void LinearSystemModelSetTolerance(int model, double tolerance);
KVX_SIMULATOR_API double LinearSystemModelGetTolerance(int model);
KVX_SIMULATOR_API int GetLinearSystemModelNrZeros(int model);
KVX_SIMULATOR_API int GetLinearSystemModelNrPoles(int model);
// Zeros and poles as (re, im) pairs: 2 GetLinearSystemModelNrZeros and
// 2 GetLinearSystemModelNrPoles doubles (an array may be null only when
// there are none), and both gains (never null).
KVX_SIMULATOR_API int GetLinearSystemModelZerosPoles(int model, double* zeros, double* poles, double* systemGain,
                                                     double* rootLocusGain);
KVX_SIMULATOR_API int LinearSystemModelBalanceABCD(int model);

// Sampling: the sample time of a discrete system; Continuous2Discrete asks
// for the sample time and method in the "Sample" dialog.
KVX_SIMULATOR_API int LinearSystemIsDiscrete(int model);
KVX_SIMULATOR_API double LinearSystemGetSampleTime(int model);
KVX_SIMULATOR_API int LinearSystemSetSampleTime(int model, double h);
KVX_SIMULATOR_API int LinearSystemContinuous2Discrete(int model);
KVX_SIMULATOR_API int LinearSystemDiscrete2Continuous(int model);

// Filters replace the selected system. type: 2 high-pass, 3 band-pass,
// 4 band-stop, any other low-pass; band filters take w1 as the centre and
// w2 as the bandwidth.
KVX_SIMULATOR_API int LinearSystemButterworthFilter(int model, int order, double w1, int type, double w2);
KVX_SIMULATOR_API int LinearSystemBesselFilter(int model, int order, double w1, int type, double w2);
KVX_SIMULATOR_API int LinearSystemChebychev1Filter(int model, int order, double w1, int type, double w2,
                                                   double ripple);
KVX_SIMULATOR_API int LinearSystemChebychev2Filter(int model, int order, double w1, int type, double w2,
                                                   double attenuation);
// Series (product) or parallel (sum) connection with a filter of order + 1
// numerator and denominator coefficients.
KVX_SIMULATOR_API int LinearSystemApplyFilterSerial(int model, double* num, double* den, int order);
KVX_SIMULATOR_API int LinearSystemApplyFilterParallel(int model, double* num, double* den, int order);

// Frequency range of the plots: automatic 1, or minimum to maximum (in Hz
// when inHz is 1, else rad/s).
KVX_SIMULATOR_API int SetLinearSystemFrequencyRange(int model, int automatic, double minimum, double maximum,
                                                    int inHz);
// Display and calculation flags (0 or 1).
KVX_SIMULATOR_API void LinearSystemModelSetUseRadPerSec(int model, int on);
KVX_SIMULATOR_API void LinearSystemModelSetUseDecibels(int model, int on);
KVX_SIMULATOR_API void LinearSystemModelSetUseDegrees(int model, int on);
KVX_SIMULATOR_API void LinearSystemModelSetCalculatePhaseGainMargin(int model, int on);
KVX_SIMULATOR_API void LinearSystemModelSetCalculateStabilityMargin(int model, int on);
KVX_SIMULATOR_API void LinearSystemModelSetCalculatePeakResponse(int model, int on);
KVX_SIMULATOR_API void LinearSystemModelSetCalculateStepResponseValues(int model, int on);
KVX_SIMULATOR_API void LinearSystemModelSetCalculateRootLocus(int model, int on);
KVX_SIMULATOR_API int GetLinearSystemModelUseRadPerSec(int model);
KVX_SIMULATOR_API int GetLinearSystemModelUseDecibels(int model);
KVX_SIMULATOR_API int GetLinearSystemModelUseDegrees(int model);
KVX_SIMULATOR_API int GetLinearSystemModelCalculatePhaseGainMargin(int model);
KVX_SIMULATOR_API int GetLinearSystemModelCalculateStabilityMargin(int model);
KVX_SIMULATOR_API int GetLinearSystemModelCalculatePeakResponse(int model);
KVX_SIMULATOR_API int GetLinearSystemModelCalculateStepResponseValues(int model);
KVX_SIMULATOR_API int GetLinearSystemModelCalculateRootLocus(int model);
// The model's plots: the handle of a plot of the model's own plot manager
// that shows this kind; any other handle is refused.
KVX_SIMULATOR_API void LinearSystemModelSetStepResponsePlot(int model, int plot);
KVX_SIMULATOR_API void LinearSystemModelSetBodePlot(int model, int plot);
KVX_SIMULATOR_API void LinearSystemModelSetNyquistPlot(int model, int plot);
KVX_SIMULATOR_API void LinearSystemModelSetNicholsPlot(int model, int plot);
KVX_SIMULATOR_API void LinearSystemModelSetPoleZeroPlot(int model, int plot);
// Measured frequency data from a text file (frequency with gain and phase,
// or with real and imaginary part); 0 when the file cannot be read.
KVX_SIMULATOR_API int LinearSystemLoadFreqGainPhase(int model, const char* file);
KVX_SIMULATOR_API int LinearSystemLoadFreqRealImag(int model, const char* file);
// Shows the minimum B-spline width of the selected system in a message box.
KVX_SIMULATOR_API int GetLinearSystemModelCalculateMinimumBSplineWidth(int model);

// The editors of the selected system (modeless; read-only for the computed
// systems 4 to 7); message is posted to window whenever the editor hands an
// edited system to the model.
// 1 when the editor opened.
KVX_SIMULATOR_API int LinearSystemModelABCDEditDialog(int model, platform::HWND window, unsigned message);
KVX_SIMULATOR_API int LinearSystemModelTransferFunctionEditDialog(int model, platform::HWND window,
                                                                  unsigned message);
KVX_SIMULATOR_API int LinearSystemModelZerosPolesEditDialog(int model, platform::HWND window, unsigned message);
