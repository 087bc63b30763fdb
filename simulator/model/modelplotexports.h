#pragma once
// The exports of a model's 2-D plots: the model handle first, then the
// plot handle (an index of the 2-D plot table). A bad model handle gives -1
// or does nothing. Bounds, moves and drawing wait at most 500 ms for the
// simulation lock, files and the clipboard 5000 ms; without it they do
// nothing.

#include "platform/draw/dc.h"
#include "platform/threads.h"
#include "simulator/export.h"

KVX_SIMULATOR_API int CreateGraphPlot(int model);
KVX_SIMULATOR_API int CreateStepResponsePlot(int model);
KVX_SIMULATOR_API int CreateBodePlot(int model);
KVX_SIMULATOR_API int CreateBodeGainPlot(int model);
KVX_SIMULATOR_API int CreateBodePhasePlot(int model);
KVX_SIMULATOR_API int CreatePoleZeroPlot(int model);
KVX_SIMULATOR_API int CreateNyquistPlot(int model);
KVX_SIMULATOR_API int CreateNicholsPlot(int model);
KVX_SIMULATOR_API void ClearGraphPlot(int model, int plot);
KVX_SIMULATOR_API int GetNthPlotId(int model, int n);
KVX_SIMULATOR_API void RegisterWindowHandle(int model, int plot, platform::HWND window);
KVX_SIMULATOR_API void GraphPlotSetBounds(int model, int plot, int left, int top, int right, int bottom);
KVX_SIMULATOR_API void GraphPlotMove(int model, int plot, int dx, int dy);
KVX_SIMULATOR_API void DrawPlot(int model, int plot);
KVX_SIMULATOR_API void ZoomInArea(int model, int plot, int left, int top, int right, int bottom);
KVX_SIMULATOR_API void ZoomOut(int model, int plot);
KVX_SIMULATOR_API void ZoomNormal(int model, int plot);
KVX_SIMULATOR_API void DistributeCurves(int model, int plot);
KVX_SIMULATOR_API void DrawOldStyleMetaFileWithName(int model, int plot, draw::DeviceContext* dc, const char* file);
KVX_SIMULATOR_API void DrawMetaFileWithName(int model, int plot, draw::DeviceContext* dc, const char* file);
KVX_SIMULATOR_API void DrawOldStyleMetaFileWithNameFromWindowHandle(int model, int plot, platform::HWND window,
                                                                    const char* file);
KVX_SIMULATOR_API void DrawMetaFileWithNameFromWindowHandle(int model, int plot, platform::HWND window,
                                                            const char* file);
KVX_SIMULATOR_API void CopyToClipboardFromWindowHandle(int model, int plot, platform::HWND window);
KVX_SIMULATOR_API void CopyToClipboard(int model, int plot, draw::DeviceContext* dc);
// Resamples the recorded runs between a start and a finish time, asked for
// in the "Resample Properties" dialog with the interval and whether the
// result is a new run or replaces the last one; 1 when done, 0 when
// cancelled, without recorded times or while the model runs.
KVX_SIMULATOR_API int ResampleData(int model);
