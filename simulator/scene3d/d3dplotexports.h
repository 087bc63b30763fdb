#pragma once
// The exports of the 3D animation plots: created in a plot manager,
// entered in the table of 3D plots and driven through their handles.

#include "platform/threads.h"
#include "simulator/export.h"

class D3DPlot;

// Returns the 3D plot of a handle, or null.
D3DPlot* D3DPlotFromIndex(int plot);

KVX_SIMULATOR_API int PlotManagerCreateD3DPlot(int plotManager);
KVX_SIMULATOR_API void PlotManagerClearD3DPlot(int plotManager, int plot);
KVX_SIMULATOR_API void PlotRegisterD3DWindowHandle(int plot, platform::HWND window);
KVX_SIMULATOR_API void PlotD3DPlotSetBounds(int plot, int left, int top, int right, int bottom);
KVX_SIMULATOR_API void PlotDrawD3DPlot(int plot);
KVX_SIMULATOR_API void PlotActivateD3DPlot(int plot, int active);
KVX_SIMULATOR_API void PlotD3DPlotMoveScene(int plot, int dx, int dy, int mode, int rotate);
// Handle -1: every 3D plot in turn.
KVX_SIMULATOR_API void PlotD3DPlotNextCamera(int plot);
