#pragma once
// The exported plot functions: creating and clearing 2-D plots, filling
// them with curves, drawing them into the caller's device context, zoom,
// pan and distribution, mouse queries and the drag rectangle, and the
// plot specifications of an experiment.
//
// A device context crosses the interface as an opaque draw::DeviceContext*
// and a window as a platform::HWND. Functions that read recorded data from
// the front end's thread take the simulation lock (waiting at most 500 ms,
// doing nothing without it), so a run cannot grow the data under them.

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/draw/dc.h"
#include "simulator/export.h"

class SampleArray;

// Plots of a manager.
KVX_SIMULATOR_API int PlotManagerCreateGraphPlot(int plotManager);
// The analysis kinds, each registered in the 2-D table like a graph.
KVX_SIMULATOR_API int PlotManagerCreateStepResponsePlot(int plotManager);
KVX_SIMULATOR_API int PlotManagerCreateBodePlot(int plotManager);
KVX_SIMULATOR_API int PlotManagerCreateBodeGainPlot(int plotManager);
KVX_SIMULATOR_API int PlotManagerCreateBodePhasePlot(int plotManager);
KVX_SIMULATOR_API int PlotManagerCreatePoleZeroPlot(int plotManager);
KVX_SIMULATOR_API int PlotManagerCreateNyquistPlot(int plotManager);
KVX_SIMULATOR_API int PlotManagerCreateNicholsPlot(int plotManager);
KVX_SIMULATOR_API int PlotManagerCreateHistogram(int plotManager);
KVX_SIMULATOR_API void PlotManagerClearGraphPlot(int plotManager, int plot);
KVX_SIMULATOR_API int PlotManagerGraphPlotIndex(int plotManager, int n);
KVX_SIMULATOR_API int PlotManagerD3DPlotIndex(int plotManager, int n);
KVX_SIMULATOR_API void PlotManagerUpdateTitles(int plotManager, const char* newName, const char* oldName);
KVX_SIMULATOR_API int PlotManagerReplayPoint(int plotManager, int run, int sample);
KVX_SIMULATOR_API void ReadAllPlotDefaults(void);
// -1 for a bad manager, 0 when writing failed, else 1.
KVX_SIMULATOR_API int PlotManagerWritePlots(int plotManager, std::ostream* out, double version, const char* trailing);
// Reads the plots; the table indices of the new 2-D graphs go to newIndices.
KVX_SIMULATOR_API int PlotManagerReadPlots(int plotManager, std::vector<int>* newIndices, std::istream* in,
                                           double version);
KVX_SIMULATOR_API void PlotManagerDescribePlots(int plotManager, std::vector<std::string>* lines);
// Offers a column read from a data file to the recorded variable of that name.
KVX_SIMULATOR_API int PlotManagerReadVariableData(int plotManager, const char* name, SampleArray* column);

// One plot.
KVX_SIMULATOR_API void SetPlotTitle(int plot, const char* title);
// Adds curves of a model's variable; plot -1 is the model's only plot.
KVX_SIMULATOR_API void AddVariableToPlot(const char* name, int model, int plot);
KVX_SIMULATOR_API void PlotRegisterWindowHandle(int plot, platform::HWND window);
KVX_SIMULATOR_API void PlotSetBounds(int plot, int left, int top, int right, int bottom);
KVX_SIMULATOR_API int PlotAddCurve(int plot);
KVX_SIMULATOR_API void PlotSetCurveXVariable(int plot, int curve, const char* name, double* live);
KVX_SIMULATOR_API void PlotSetCurveYVariable(int plot, int curve, const char* name, double* live);
KVX_SIMULATOR_API void PlotSetCurveXAxisScaling(int plot, int curve, int mode);
KVX_SIMULATOR_API void PlotSetCurveYAxisScaling(int plot, int curve, int mode);
KVX_SIMULATOR_API void PlotSetCurveXAxisBounds(int plot, int curve, double minimum, double maximum);
KVX_SIMULATOR_API void PlotSetCurveYAxisBounds(int plot, int curve, double minimum, double maximum);
KVX_SIMULATOR_API int PlotSetCurveYAxisLabel(int plot, int curve, const char* text);
KVX_SIMULATOR_API void PlotSetSharedYAxis(int plot, int flag);
KVX_SIMULATOR_API void PlotSetCurveColor(int plot, int curve, draw::COLORREF color);
KVX_SIMULATOR_API void PlotSetCurveTickColor(int plot, int curve, draw::COLORREF color);
// Styles 3 and 4 of the interface are dash-dot-dot and dash-dot.
KVX_SIMULATOR_API void PlotSetCurveLineStyle(int plot, int curve, int style);
KVX_SIMULATOR_API void PlotZoomInArea(int plot, int left, int top, int right, int bottom);
KVX_SIMULATOR_API void PlotZoomOut(int plot);
KVX_SIMULATOR_API void PlotZoomNormal(int plot);
KVX_SIMULATOR_API int PlotDistributeCurves(int plot);
KVX_SIMULATOR_API int PlotMove(int plot, int dx, int dy);
KVX_SIMULATOR_API void PlotRedraw(int plot);

// Drawing and the mouse.
KVX_SIMULATOR_API void DrawFromDC(int plot, draw::DeviceContext* dc);
KVX_SIMULATOR_API void ActivateFromClickedPoint(platform::HWND window, int x, int y, int plot);
KVX_SIMULATOR_API int GetClosestData(int plot, int x, int y, double* xValue, double* yValue, int* pixelX,
                                     int* pixelY);
// The numerical-values dialog and the double click (a point outside the
// plot area opens the plot properties); GetPlotProperties gives 0 for a
// model index that names no model.
KVX_SIMULATOR_API void DrawNumericalValuesCross(platform::HWND window, int plot, int x, int y);
KVX_SIMULATOR_API int HasNumericalValuesDialog(void);
KVX_SIMULATOR_API int ScrollNumericalValuesDialog(int step);
KVX_SIMULATOR_API void DestroyNumericalValuesDialog(void);
KVX_SIMULATOR_API void ActivateFromDoubleClickedPoint(platform::HWND window, int x, int y, int plot, int model);
KVX_SIMULATOR_API int GetPlotProperties(int plot, int model);
// The library's icons on a front-end window: WM_SETICON small, then big;
// the answer to the last.
KVX_SIMULATOR_API platform::LRESULT SetDefaultIcon(platform::HWND window);
KVX_SIMULATOR_API platform::LRESULT SetGraphEditorIcon(platform::HWND window);
KVX_SIMULATOR_API platform::LRESULT SetSimulatorIcon(platform::HWND window);
KVX_SIMULATOR_API platform::LRESULT SetD3DPlotIcon(platform::HWND window);
KVX_SIMULATOR_API void StartDragRectangle(platform::HWND window, int left, int top, int right, int bottom);
KVX_SIMULATOR_API void DragRectangle(platform::HWND window, int left, int top, int right, int bottom);
