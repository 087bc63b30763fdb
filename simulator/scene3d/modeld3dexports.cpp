/*
 * Exposes a model's 3-D plots through integer handles. Each function looks up the model and
 * forwards to a Model method inside GuardedExport. No lock is taken here: the Model methods take
 * the simulation mutex where they need it, so a call may wait or give up silently.
 */
#include "simulator/scene3d/modeld3dexports.h"

#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/scene3d/d3dplotexports.h"

KVX_SIMULATOR_API int CreateD3DPlot(int model)
{
    return GuardedExport(-1, [&]() -> int {
        Model* m = ModelFromIndex(model);
        // Also -1 when TryLockIdle fails or no plot could be registered.
        return m ? m->CreateD3DPlot() : -1;
    });
}

KVX_SIMULATOR_API void ClearD3DPlot(int model, int plot)
{
    GuardedExport([&] {
        // Keeps the plot's settings as text before removing it; the model's next CreateD3DPlot
        // uses them once.
        if (Model* m = ModelFromIndex(model)) m->ClearD3DPlot(plot);
    });
}

KVX_SIMULATOR_API void RegisterD3DPlotWindowHandle(int model, int plot, platform::HWND window)
{
    GuardedExport([&] {
        if (Model* m = ModelFromIndex(model)) m->RegisterD3DPlotWindowHandle(plot, window);
    });
}

KVX_SIMULATOR_API void D3DPlotSetBounds(int model, int plot, int left, int top, int right, int bottom)
{
    GuardedExport([&] {
        // While the model runs, the rectangle is only stored, a later one replacing it, until
        // ApplyPendingD3DPlotBounds.
        if (Model* m = ModelFromIndex(model)) m->D3DPlotSetBounds(plot, left, top, right, bottom);
    });
}

KVX_SIMULATOR_API void DrawD3DPlot(int model, int plot)
{
    GuardedExport([&] {
        // Skips the drawing if the mutex is not free within 500 ms.
        if (Model* m = ModelFromIndex(model)) m->DrawD3DPlot(plot);
    });
}

KVX_SIMULATOR_API void ActivateD3DPlot(int model, int plot, int active)
{
    GuardedExport([&] {
        if (Model* m = ModelFromIndex(model)) m->ActivateD3DPlot(plot, active);
    });
}

KVX_SIMULATOR_API void D3DPlotNextCamera(int model, int plot)
{
    GuardedExport([&] {
        // A visible 3-D dialog takes the switch instead of the plot.
        if (Model* m = ModelFromIndex(model)) m->D3DPlotNextCamera(plot);
    });
}

KVX_SIMULATOR_API int GetNthD3DPlotId(int model, int n)
{
    return GuardedExport(-1, [&]() -> int {
        Model* m = ModelFromIndex(model);
        return m ? m->GetNthD3DPlotId(n) : -1;
    });
}

KVX_SIMULATOR_API void D3DPlotMoveScene(int model, int plot, int dx, int dy, int mode, int rotate)
{
    GuardedExport([&] {
        if (Model* m = ModelFromIndex(model)) m->D3DPlotMoveScene(plot, dx, dy, mode, rotate);
    });
}

KVX_SIMULATOR_API void D3DPlotPick(int model, int plot, int x, int y)
{
    GuardedExport([&] {
        if (Model* m = ModelFromIndex(model)) m->D3DPlotPick(plot, x, y);
    });
}

KVX_SIMULATOR_API void GetD3DPlotProperties(int plot, int model)
{
    GuardedExport([&] {
        // The plot handle comes first here, unlike in the other exports.
        Model* m = ModelFromIndex(model);
        D3DPlot* p = D3DPlotFromIndex(plot);
        if (m && p) m->ShowD3DPlotProperties(p);
    });
}
