#pragma once
// The exports of a model's 3-D animation plots: the model handle first, then
// the 3-D plot handle. A bad model handle gives -1 or does nothing.

#include "platform/threads.h"
#include "simulator/export.h"

KVX_SIMULATOR_API int CreateD3DPlot(int model);
KVX_SIMULATOR_API void ClearD3DPlot(int model, int plot);
KVX_SIMULATOR_API void RegisterD3DPlotWindowHandle(int model, int plot, platform::HWND window);
KVX_SIMULATOR_API void D3DPlotSetBounds(int model, int plot, int left, int top, int right, int bottom);
KVX_SIMULATOR_API void DrawD3DPlot(int model, int plot);
KVX_SIMULATOR_API void ActivateD3DPlot(int model, int plot, int active);
// Plot -1: every 3-D plot.
KVX_SIMULATOR_API void D3DPlotNextCamera(int model, int plot);
KVX_SIMULATOR_API int GetNthD3DPlotId(int model, int n);
// Forwarded to the model's open 3-D animation window (the plot is not used).
KVX_SIMULATOR_API void D3DPlotMoveScene(int model, int plot, int dx, int dy, int mode, int rotate);
KVX_SIMULATOR_API void D3DPlotPick(int model, int plot, int x, int y);
// Opens the model's 3-D animation window for the plot.
KVX_SIMULATOR_API void GetD3DPlotProperties(int plot, int model);
