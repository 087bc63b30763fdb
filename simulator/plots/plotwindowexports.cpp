// Exports of the plot windows: the numerical-values cross, the double
// click, the plot properties and the icons of the front end's windows.
#include "platform/draw/windowsurface.h"
#include "platform/simulationlock.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/tables.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/numericalvalues.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotpropertiessheet.h"
#include "simulator/plots/plottables.h"

namespace {

constexpr unsigned kSetIcon = 0x0080;  // WM_SETICON
constexpr int kSmall = 0, kBig = 1;    // ICON_SMALL, ICON_BIG

// Both icons go out as separate messages; the caller gets the answer to the big one, and the
// answer to the small one is dropped.
platform::LRESULT SetIcons(platform::HWND window, int small, int big)
{
    platform::SendMessage(window, kSetIcon, kSmall, small);
    return platform::SendMessage(window, kSetIcon, kBig, big);
}

}  // namespace

// Shows the numerical values for a plot and draws the cross at a window position. An unknown plot
// index, a simulation mutex that stays taken or a missing view or device context each end the call
// with nothing drawn.
KVX_SIMULATOR_API void DrawNumericalValuesCross(platform::HWND window, int plot, int x, int y)
{
    GuardedExport([&] {
        GraphPlot* g = GraphPlotFromIndex(plot);
        if (!g) return;
        const bool inside = g->IsInPlotArea(draw::Point{x, y});
        platform::SingleLock lock(GlobalSimulationMutex());
        // The wait is bounded, so a long step of the simulation costs this call its cross instead
        // of blocking the window.
        if (!lock.Lock(500)) return;
        NumericalValuesView* view = ShowNumericalValues(g, window);
        if (!view) return;
        // A point outside the plot area is replaced by the middle of the area: with left 100 and
        // right 300, x becomes 200.
        if (!inside) {
            const draw::Rect& a = g->GetPlotArea();
            x = a.left + (a.right - a.left) / 2;
            y = a.top + (a.bottom - a.top) / 2;
        }
        auto dc = draw::GetDC(window);
        if (!dc) return;
        view->ShowValuesAt(*dc, draw::Point{x, y});
        draw::ReleaseDC(window, dc);
    });
}

KVX_SIMULATOR_API int HasNumericalValuesDialog()
{
    return GuardedExport(0, []() -> int {
        NumericalValuesView* view = CurrentNumericalValues();
        return view && view->IsVisible() ? 1 : 0;
    });
}

// The 1 says that a visible view was asked to move its cursor, not that the cursor changed place;
// without a visible view the step is dropped and the result is 0.
KVX_SIMULATOR_API int ScrollNumericalValuesDialog(int step)
{
    return GuardedExport(0, [&]() -> int {
        NumericalValuesView* view = CurrentNumericalValues();
        if (!view || !view->IsVisible()) return 0;
        view->MoveCursor(step);
        return 1;
    });
}

KVX_SIMULATOR_API void DestroyNumericalValuesDialog()
{
    GuardedExport([] { DestroyNumericalValues(); });
}

KVX_SIMULATOR_API int GetPlotProperties(int plot, int model)
{
    return GuardedExport(0, [&]() -> int {
        Plot* p = GraphPlotTable.Get(plot);
        // Both indices are checked before the sheet opens, though the sheet is then given the
        // model's index and not what the lookup found.
        if (!p || !ModelFromIndex(model)) return 0;
        const bool shown = ShowPlotProperties(p, model);
        // Done whatever the sheet returned, before the result is turned into 1 or 0.
        RefreshNumericalValuesCross(p);
        return shown ? 1 : 0;
    });
}

// Inside the plot area a double click opens the numerical values at that point, or does nothing
// when they are already visible; anywhere else it opens the plot's properties. It goes through the
// other exports, so their own checks of plot and model apply here too.
KVX_SIMULATOR_API void ActivateFromDoubleClickedPoint(platform::HWND window, int x, int y, int plot, int model)
{
    GuardedExport([&] {
        GraphPlot* g = GraphPlotFromIndex(plot);
        if (!g) return;
        const bool visible = HasNumericalValuesDialog() == 1;
        if (g->IsInPlotArea(draw::Point{x, y})) {
            if (!visible) DrawNumericalValuesCross(window, plot, x, y);
            return;
        }
        GetPlotProperties(plot, model);
    });
}

// Here and in the three exports below, the first number is for the small icon and the second for
// the big one.
KVX_SIMULATOR_API platform::LRESULT SetDefaultIcon(platform::HWND window)
{
    return GuardedExport(platform::LRESULT(0), [&] { return SetIcons(window, 182, 181); });
}

KVX_SIMULATOR_API platform::LRESULT SetGraphEditorIcon(platform::HWND window)
{
    return GuardedExport(platform::LRESULT(0), [&] { return SetIcons(window, 144, 138); });
}

KVX_SIMULATOR_API platform::LRESULT SetSimulatorIcon(platform::HWND window)
{
    return GuardedExport(platform::LRESULT(0), [&] { return SetIcons(window, 145, 139); });
}

KVX_SIMULATOR_API platform::LRESULT SetD3DPlotIcon(platform::HWND window)
{
    return GuardedExport(platform::LRESULT(0), [&] { return SetIcons(window, 157, 156); });
}
