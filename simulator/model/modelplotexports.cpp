/*
 * Forwards C-style plot calls to the model named by an integer handle or to the plot functions,
 * through three helpers that all run inside GuardedExport. Creation goes through CreateThrough,
 * which answers with a plot index or -1. Operations that the Model class carries out itself go
 * through OnModel, which takes no lock. Bounds, moves, metafiles and clipboard copies bypass the
 * Model and go through UnderLock, which holds the global simulation lock around the plot function.
 */
#include "simulator/model/modelplotexports.h"

#include "platform/simulationlock.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotoutput.h"

namespace {

// Takes the creating method as a member pointer, so the exports below differ only in which one
// they name. A bad handle gives -1, the same answer the model gives when it cannot make the plot.
int CreateThrough(int model, int (Model::*create)())
{
    return GuardedExport(-1, [&]() -> int {
        Model* m = ModelFromIndex(model);
        return m ? (m->*create)() : -1;
    });
}

// Runs the plot operation when the model handle is good and the simulation
// lock comes within waitMs; a run step holding it longer wins.
template <typename Operation>
void UnderLock(int model, int waitMs, Operation operation)
{
    GuardedExport([&] {
        // Tested before the lock, so a bad handle returns at once instead of waiting up to waitMs.
        if (!ModelFromIndex(model)) return;
        platform::SingleLock lock(GlobalSimulationMutex());
        // On a timeout the operation is silently dropped, as the exports using this return
        // nothing. The lock is released when it goes out of scope.
        if (lock.Lock(waitMs)) operation();
    });
}

// Takes no lock itself: an operation that touches data used by a run must see to the lock, as
// RegisterWindowHandle does in its lambda.
template <typename Operation>
void OnModel(int model, Operation operation)
{
    GuardedExport([&] {
        if (Model* m = ModelFromIndex(model)) operation(*m);
    });
}

}  // namespace

KVX_SIMULATOR_API int CreateGraphPlot(int model) { return CreateThrough(model, &Model::CreateGraphPlot); }
// This and the kinds below reach a shared routine that needs an idle model with a bound plot
// manager and otherwise answers -1. All but the Bode pair start with one empty curve.
KVX_SIMULATOR_API int CreateStepResponsePlot(int model) { return CreateThrough(model, &Model::CreateStepResponsePlot); }
KVX_SIMULATOR_API int CreateBodePlot(int model) { return CreateThrough(model, &Model::CreateBodePlot); }
KVX_SIMULATOR_API int CreateBodeGainPlot(int model) { return CreateThrough(model, &Model::CreateBodeGainPlot); }
KVX_SIMULATOR_API int CreateBodePhasePlot(int model) { return CreateThrough(model, &Model::CreateBodePhasePlot); }
KVX_SIMULATOR_API int CreatePoleZeroPlot(int model) { return CreateThrough(model, &Model::CreatePoleZeroPlot); }
KVX_SIMULATOR_API int CreateNyquistPlot(int model) { return CreateThrough(model, &Model::CreateNyquistPlot); }
KVX_SIMULATOR_API int CreateNicholsPlot(int model) { return CreateThrough(model, &Model::CreateNicholsPlot); }

KVX_SIMULATOR_API void ClearGraphPlot(int model, int plot)
{
    OnModel(model, [&](Model& m) { m.ClearGraphPlot(plot); });
}

KVX_SIMULATOR_API int GetNthPlotId(int model, int n)
{
    // -1 stands for a bad handle here too, so a caller stepping through n cannot tell it from an
    // answer of -1 by the model.
    return GuardedExport(-1, [&]() -> int {
        Model* m = ModelFromIndex(model);
        return m ? m->GetNthPlotId(n) : -1;
    });
}

KVX_SIMULATOR_API void RegisterWindowHandle(int model, int plot, platform::HWND window)
{
    OnModel(model, [&](Model& m) {
        platform::SingleLock lock(GlobalSimulationMutex());
        // Needs an idle model, not just a free lock: between two steps of a run the lock may be
        // free while the run goes on. The refusal is logged because the export has no return value
        // to carry it.
        if (!m.TryLockIdle(lock)) {
            PostLogError("Simulation Still running: Stop simulation first.");
            return;
        }
        PlotRegisterWindowHandle(plot, window);
    });
}

KVX_SIMULATOR_API void GraphPlotSetBounds(int model, int plot, int left, int top, int right, int bottom)
{
    // The plot index goes straight to the plot function; the model handle serves only for the
    // check in UnderLock. The short draw wait keeps a caller that is dragging or resizing from
    // hanging on a slow run step.
    UnderLock(model, kDrawLockWaitMs, [&] { PlotSetBounds(plot, left, top, right, bottom); });
}

KVX_SIMULATOR_API void GraphPlotMove(int model, int plot, int dx, int dy)
{
    UnderLock(model, kDrawLockWaitMs, [&] { PlotMove(plot, dx, dy); });
}

KVX_SIMULATOR_API void DrawPlot(int model, int plot)
{
    // Goes to the Model method instead of UnderLock, as do the zoom and curve layout exports
    // below, so the waiting is left to that method.
    OnModel(model, [&](Model& m) { m.DrawPlot(plot); });
}

KVX_SIMULATOR_API void ZoomInArea(int model, int plot, int left, int top, int right, int bottom)
{
    OnModel(model, [&](Model& m) { m.ZoomInArea(plot, left, top, right, bottom); });
}

KVX_SIMULATOR_API void ZoomOut(int model, int plot)
{
    OnModel(model, [&](Model& m) { m.ZoomOut(plot); });
}

KVX_SIMULATOR_API void ZoomNormal(int model, int plot)
{
    OnModel(model, [&](Model& m) { m.ZoomNormal(plot); });
}

KVX_SIMULATOR_API void DistributeCurves(int model, int plot)
{
    OnModel(model, [&](Model& m) { m.DistributeCurves(plot); });
}

KVX_SIMULATOR_API void DrawOldStyleMetaFileWithName(int model, int plot, draw::DeviceContext* dc, const char* file)
{
    // Files and the clipboard use the longer command wait, since a dropped request here would cost
    // the user an output and not just one redraw.
    UnderLock(model, kCommandLockWaitMs, [&] { PlotDrawOldStyleMetaFileWithName(plot, dc, file); });
}

KVX_SIMULATOR_API void DrawMetaFileWithName(int model, int plot, draw::DeviceContext* dc, const char* file)
{
    UnderLock(model, kCommandLockWaitMs, [&] { PlotDrawMetaFileWithName(plot, dc, file); });
}

KVX_SIMULATOR_API void DrawOldStyleMetaFileWithNameFromWindowHandle(int model, int plot, platform::HWND window,
                                                                    const char* file)
{
    // The window forms differ from those above only in passing a window where the others pass a
    // device context; lock and wait are the same.
    UnderLock(model, kCommandLockWaitMs,
              [&] { PlotDrawOldStyleMetaFileWithNameFromWindowHandle(plot, window, file); });
}

KVX_SIMULATOR_API void DrawMetaFileWithNameFromWindowHandle(int model, int plot, platform::HWND window,
                                                            const char* file)
{
    UnderLock(model, kCommandLockWaitMs, [&] { PlotDrawMetaFileWithNameFromWindowHandle(plot, window, file); });
}

KVX_SIMULATOR_API void CopyToClipboardFromWindowHandle(int model, int plot, platform::HWND window)
{
    UnderLock(model, kCommandLockWaitMs, [&] { PlotCopyToClipboardFromWindowHandle(plot, window); });
}

KVX_SIMULATOR_API void CopyToClipboard(int model, int plot, draw::DeviceContext* dc)
{
    UnderLock(model, kCommandLockWaitMs, [&] { PlotCopyToClipboard(plot, dc); });
}
