/*
 * Gives callers a handle-based way to create, drive and clear 3D plots. The exported calls go
 * through LockedExport and look the plot up inside it, so the pointer is not kept beyond the call;
 * a handle that yields no 3D plot leaves the call without effect. Calls that paint use the draw
 * time limit, the others the change limit.
 */
#include "simulator/scene3d/d3dplotexports.h"

#include "simulator/model/guardedexport.h"
#include "simulator/model/lockedexport.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"
#include "simulator/scene3d/d3dplot.h"

// Takes no lock itself, so a caller uses it inside a locked call. The cast turns a null entry, or
// a plot of another type, into null.
D3DPlot* D3DPlotFromIndex(int plot) { return dynamic_cast<D3DPlot*>(D3DPlotTable.Get(plot)); }

KVX_SIMULATOR_API int PlotManagerCreateD3DPlot(int plotManager)
{
    return LockedExport(kExportChangeLockMs, -1, [&]() -> int {
        PlotManager* m = PlotManagerFromIndex(plotManager);
        // The -1 says that no plot was made; handed on to PlotD3DPlotNextCamera it would mean
        // every plot.
        return m ? RegisterNewPlot(D3DPlotTable, *m, m->CreateD3DPlot()) : -1;
    });
}

KVX_SIMULATOR_API void PlotManagerClearD3DPlot(int plotManager, int plot)
{
    LockedExport(kExportChangeLockMs, [&] {
        ClearRegisteredPlot(D3DPlotTable, PlotManagerFromIndex(plotManager), plot);
    });
}

KVX_SIMULATOR_API void PlotRegisterD3DWindowHandle(int plot, platform::HWND window)
{
    LockedExport(kExportChangeLockMs, [&] {
        if (D3DPlot* p = D3DPlotFromIndex(plot)) p->SetWindowHandle(window);
    });
}

KVX_SIMULATOR_API void PlotD3DPlotSetBounds(int plot, int left, int top, int right, int bottom)
{
    LockedExport(kExportChangeLockMs, [&] {
        if (D3DPlot* p = D3DPlotFromIndex(plot)) p->SetBounds(left, top, right, bottom);
    });
}

KVX_SIMULATOR_API void PlotDrawD3DPlot(int plot)
{
    LockedExport(kExportDrawLockMs, [&] {
        if (D3DPlot* p = D3DPlotFromIndex(plot)) p->Redraw();
    });
}

KVX_SIMULATOR_API void PlotActivateD3DPlot(int plot, int active)
{
    LockedExport(kExportChangeLockMs, [&] {
        if (D3DPlot* p = D3DPlotFromIndex(plot)) p->Activate(active);
    });
}

KVX_SIMULATOR_API void PlotD3DPlotMoveScene(int plot, int dx, int dy, int mode, int rotate)
{
    LockedExport(kExportDrawLockMs, [&] {
        if (D3DPlot* p = D3DPlotFromIndex(plot)) p->MoveScene(dx, dy, mode, rotate);
    });
}

KVX_SIMULATOR_API void PlotD3DPlotNextCamera(int plot)
{
    LockedExport(kExportDrawLockMs, [&] {
        if (plot != -1) {
            if (D3DPlot* p = D3DPlotFromIndex(plot)) p->NextCamera();
            return;
        }
        // An index may hold no plot, so each one gets its own null check.
        for (int i = 0; i < D3DPlotTable.Count(); ++i)
            if (D3DPlot* p = D3DPlotFromIndex(i)) p->NextCamera();
    });
}
