// The 3-D animation plots of a Model: creating one with the settings of the
// last one cleared, clearing, the window and its rectangle (deferred to the
// model thread during a run), drawing, activation and camera switching.
#include <sstream>

#include "platform/simulationlock.h"
#include "platform/timers.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/model.h"
#include "simulator/model/playbackclock.h"
#include "simulator/dialogs/d3dplotdialog.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"
#include "simulator/plots/plottext.h"
#include "simulator/scene3d/d3dplot.h"
#include "simulator/scene3d/d3dplotexports.h"

namespace {

// Drawing skips its work when a run step holds the lock longer; the rest
// may wait for a slow step.
constexpr int kDrawWaitMs = 500;
constexpr int kCommandWaitMs = 5000;

// The settings format of the kept text.
constexpr double kSettingsVersion = 3.3;

}  // namespace

int Model::CreateD3DPlot()
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!TryLockIdle(lock)) return -1;
    const int plot =
        boundPlotManager.Call(-1, [](PlotManager& m) { return RegisterNewPlot(D3DPlotTable, m, m.CreateD3DPlot()); });
    if (plot < 0) return -1;
    D3DPlot* p = D3DPlotFromIndex(plot);
    if (!p) return plot;
    p->AutoScale();
    p->Redraw();
    if (!lastD3DPlotSettings.empty()) {
        // Taken once, whether or not it reads: a text that failed once
        // would fail again.
        std::istringstream text(std::move(lastD3DPlotSettings));
        lastD3DPlotSettings.clear();
        PlotTextReader reader(text);
        // The model may have been loaded again since the text was kept: a
        // value bound to a name it lacks now fails the text.
        reader.SetNameCheck([this](const std::string& name) { return FindStorage(name) != nullptr; });
        if (reader.Word() == "D3DPlot") {
            if (!p->Read(reader, kSettingsVersion) && !reader.Refused().empty())
                PostLogError(("Error reading the settings of the 3D plot cleared last at " + reader.Refused()).c_str());
            p->Redraw();
        }
    }
    return plot;
}

void Model::ClearD3DPlot(int plot)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!TryLockIdle(lock)) return;
    D3DPlot* p = D3DPlotFromIndex(plot);
    if (!p) return;
    // Kept in memory rather than a temporary file; the text is the plot's
    // own settings block, "D3DPlot" first.
    lastD3DPlotSettings.clear();
    std::ostringstream text;
    PlotTextWriter writer(text);
    if (p->Write(writer, kSettingsVersion)) lastD3DPlotSettings = text.str();
    RemoveD3DPlotLocked(plot);
}

void Model::RemoveD3DPlotLocked(int plot)
{
    if (D3DPlot* p = D3DPlotFromIndex(plot)) CloseD3DPlotDialog(*this, p);
    {
        std::lock_guard<std::mutex> pending(pendingBoundsMutex);
        if (pendingBoundsPlot == plot) pendingBoundsSet = 0;
    }
    GuardedExport([&] { ClearRegisteredPlot(D3DPlotTable, boundPlotManager.Get(), plot); });
}

void Model::RegisterD3DPlotWindowHandle(int plot, platform::HWND window)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!TryLockIdle(lock)) return;
    PlotRegisterD3DWindowHandle(plot, window);
}

void Model::D3DPlotSetBounds(int plot, int left, int top, int right, int bottom)
{
    {
        std::lock_guard<std::mutex> pending(pendingBoundsMutex);
        if (runState == RunRunning) {
            pendingBoundsPlot = plot;
            pendingBoundsLeft = left;
            pendingBoundsTop = top;
            pendingBoundsRight = right;
            pendingBoundsBottom = bottom;
            pendingBoundsSet = 1;
            return;
        }
        // A rectangle left over from a run that ended before its next
        // sample must not overwrite this newer one later.
        pendingBoundsSet = 0;
    }
    platform::SingleLock lock(GlobalSimulationMutex());
    if (lock.Lock(kCommandWaitMs)) PlotD3DPlotSetBounds(plot, left, top, right, bottom);
}

void Model::ApplyPendingD3DPlotBounds()
{
    int plot, left, top, right, bottom;
    {
        std::lock_guard<std::mutex> pending(pendingBoundsMutex);
        if (!pendingBoundsSet) return;
        pendingBoundsSet = 0;
        plot = pendingBoundsPlot;
        left = pendingBoundsLeft;
        top = pendingBoundsTop;
        right = pendingBoundsRight;
        bottom = pendingBoundsBottom;
    }
    PlotD3DPlotSetBounds(plot, left, top, right, bottom);
}

void Model::DrawD3DPlot(int plot)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (lock.Lock(kDrawWaitMs)) PlotDrawD3DPlot(plot);
}

void Model::ActivateD3DPlot(int plot, int active)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (lock.Lock(kCommandWaitMs)) PlotActivateD3DPlot(plot, active);
}

void Model::D3DPlotNextCamera(int plot)
{
    // A playing replay pauses while the camera flies.
    bool wasPlaying = false;
    {
        platform::SingleLock lock(GlobalSimulationMutex());
        if (!lock.Lock(kCommandWaitMs)) return;
        if (playbackClock && playbackClock->IsPlaying()) {
            playbackClock->Pause();
            wasPlaying = true;
        }
    }
    if (!D3DDialogNextCamera()) {
        platform::SingleLock lock(GlobalSimulationMutex());
        if (lock.Lock(kCommandWaitMs)) {
            // The camera flight is not run time.
            const bool running = runState == RunRunning || multipleRunBusy;
            if (running) AddElapsedTime();
            PlotD3DPlotNextCamera(plot);
            if (running) runStartTick = platform::timeGetTime();
        }
    }
    if (wasPlaying) {
        platform::SingleLock lock(GlobalSimulationMutex());
        if (lock.Lock(kCommandWaitMs) && playbackClock) playbackClock->Play();
    }
}

int Model::GetNthD3DPlotId(int n)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!TryLockIdle(lock)) return 0;
    return IndexOfNthPlot(D3DPlotTable, boundPlotManager.Get(), n);
}

void Model::ShowD3DPlotProperties(D3DPlot* plot)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockIdleOrReport(lock)) return;
    ShowD3DPlotDialog(*this, plot);
    experimentChanged = 1;
}

int Model::D3DDialogNextCamera()
{
    CD3DPlotDialog* dialog = FindD3DPlotDialog(*this);
    if (!dialog || !dialog->HasWindow() || !dialog->IsWindowVisible()) return 0;
    dialog->NextCamera();
    return 1;
}

void Model::CloseD3DPlotDialogFor(int plot)
{
    if (D3DPlot* p = D3DPlotFromIndex(plot)) CloseD3DPlotDialog(*this, p);
}

void Model::D3DPlotMoveScene(int, int dx, int dy, int mode, int rotate)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!lock.Lock(kCommandWaitMs)) return;
    if (CD3DPlotDialog* dialog = FindD3DPlotDialog(*this)) dialog->ManipulateSelectedObject(dx, dy, mode, rotate);
}

void Model::D3DPlotPick(int, int x, int y)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!lock.Lock(kCommandWaitMs)) return;
    if (CD3DPlotDialog* dialog = FindD3DPlotDialog(*this)) dialog->SelectObjectAt(x, y);
}
