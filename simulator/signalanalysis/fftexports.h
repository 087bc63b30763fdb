#pragma once
// The export of the Fourier analysis of plot curves.

#include "simulator/export.h"

// -1 for a bad model index; else the model's analysis of the source plot's
// curves into the target plot (-1: a new plot), the result plot's index or -1.
KVX_SIMULATOR_API int DoFastFourierAnalysis(int model, int sourcePlot, int targetPlot);
