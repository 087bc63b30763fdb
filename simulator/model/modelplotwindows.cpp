/*
 * Passes window, placement and output requests for 2-D plots to the plot functions while holding
 * the global simulation lock. Registering a window asks for an idle model; the other requests only
 * wait for the lock, briefly for placement and longer for files and the clipboard, so they can
 * also be served between the steps of a run. Each answers 1 when the request was handed on and 0
 * when the lock was not obtained.
 */
#include "simulator/model/modelplotwindows.h"

#include "platform/simulationlock.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/model.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotoutput.h"

namespace modelplots {

namespace {

// Runs the request while holding the simulation lock, waited for at most
// waitMs; 0 when the lock was not had.
template <typename Request>
int UnderSimulationLock(int waitMs, Request request)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!lock.Lock(waitMs)) return 0;
    // Runs on the calling thread before the function returns, so the lambdas below may capture
    // their arguments by reference.
    request();
    // Says that the request was made, not that it succeeded: a result of the plot function is not
    // looked at.
    return 1;
}

}  // namespace

int RegisterPlotWindow(Model& model, int plot, platform::HWND window)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    // Stricter than UnderSimulationLock: the lock alone could be had between two steps of a run,
    // when the window must not change.
    if (!model.TryLockIdle(lock)) return 0;
    PlotRegisterWindowHandle(plot, window);
    return 1;
}

int SetPlotBounds(int plot, int left, int top, int right, int bottom)
{
    return UnderSimulationLock(kMoveLockWaitMs, [&] { PlotSetBounds(plot, left, top, right, bottom); });
}

int MovePlot(int plot, int dx, int dy)
{
    return UnderSimulationLock(kMoveLockWaitMs, [&] { PlotMove(plot, dx, dy); });
}

int SavePlotMetafile(int plot, draw::DeviceContext* dc, const char* fileName, MetafileFormat format)
{
    return UnderSimulationLock(kOutputLockWaitMs, [&] {
        // The format is chosen under the lock, but only the plot function differs; anything other
        // than Enhanced is written in the old style.
        if (format == MetafileFormat::Enhanced)
            PlotDrawMetaFileWithName(plot, dc, fileName);
        else
            PlotDrawOldStyleMetaFileWithName(plot, dc, fileName);
    });
}

int SavePlotMetafileFromWindow(int plot, platform::HWND window, const char* fileName, MetafileFormat format)
{
    return UnderSimulationLock(kOutputLockWaitMs, [&] {
        if (format == MetafileFormat::Enhanced)
            PlotDrawMetaFileWithNameFromWindowHandle(plot, window, fileName);
        else
            PlotDrawOldStyleMetaFileWithNameFromWindowHandle(plot, window, fileName);
    });
}

int CopyPlotToClipboard(int plot, draw::DeviceContext* dc)
{
    return UnderSimulationLock(kOutputLockWaitMs, [&] { PlotCopyToClipboard(plot, dc); });
}

int CopyPlotToClipboardFromWindow(int plot, platform::HWND window)
{
    return UnderSimulationLock(kOutputLockWaitMs, [&] { PlotCopyToClipboardFromWindowHandle(plot, window); });
}

}  // namespace modelplots
