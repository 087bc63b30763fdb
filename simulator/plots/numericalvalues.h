#pragma once
// The numerical-values dialog as the plot exports see it: one modeless
// window for the library that lists the values of a plot's curves at a
// cursor and draws the cursor cross into the plot window. The dialog
// itself belongs to the simulator dialogs; the factory makes it by default
// and tests may replace the factory or set it to none.

#include <functional>
#include <memory>

#include "platform/draw/dc.h"
#include "platform/windows.h"
#include "simulator/export.h"

class Plot;

class KVX_SIMULATOR_CLASS NumericalValuesView {
public:
    virtual ~NumericalValuesView();
    virtual Plot* GetPlot() const = 0;
    virtual platform::HWND GetPlotWindow() const = 0;
    // The dialog's own window: shown, visible, its place on the screen.
    virtual void Show() = 0;
    virtual bool IsVisible() const = 0;
    virtual platform::Rect GetScreenRect() const = 0;
    virtual void SetScreenRect(const platform::Rect& r) = 0;
    // Lists the values at the sample closest to the point and draws the
    // cross.
    virtual void ShowValuesAt(draw::DeviceContext& dc, draw::Point p) = 0;
    // Nothing without a cursor.
    virtual void DrawCross(draw::DeviceContext& dc) = 0;
    // -1 without a cursor, 0 when the plot window is gone, else 1.
    virtual int RedrawCross() = 0;
    virtual void MoveCursor(int step) = 0;
};

using NumericalValuesFactory = std::function<std::unique_ptr<NumericalValuesView>(Plot*, platform::HWND)>;
// Installs the factory; returns the previous one.
KVX_SIMULATOR_CLASS NumericalValuesFactory SetNumericalValuesFactory(NumericalValuesFactory factory);
// The dialog when one exists, else null.
KVX_SIMULATOR_CLASS NumericalValuesView* CurrentNumericalValues();
// The dialog shown for (plot, window): the existing one when it is visible
// and shows them, else a new one in the place of the old; null without a
// factory.
NumericalValuesView* ShowNumericalValues(Plot* plot, platform::HWND window);
// The dialog when it is visible and shows the plot.
NumericalValuesView* VisibleNumericalValuesOf(const Plot* plot);
// The cross refresh of the plot exports.
void RefreshNumericalValuesCross(const Plot* plot);
// The same for whatever plot the visible dialog shows.
void RefreshShownNumericalValuesCross();
void DestroyNumericalValues();
// The plot goes away: so does a dialog that shows it.
void ForgetNumericalValuesOf(const Plot* plot);
