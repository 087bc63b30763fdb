/*
 * Turns the integer handles of the front end into plots, curves, axes and managers and passes each
 * call on to them. Creating, editing, storing and zooming run inside LockedExport, which is given
 * a wait time and, where there is a result, the value for failure. Replay, drawing into a given
 * context, mouse queries and the drag frame run inside GuardedExport, and those that read recorded
 * data there take the simulation lock themselves or go through ReadPlotManager. A handle that
 * names nothing makes a call do nothing or return its failure value. The only state kept here is
 * the last drag frame, so StartDragRectangle has to come before DragRectangle.
 */
#include "simulator/plots/plotexports.h"

#include <mutex>
#include <ostream>

#include "platform/draw/windowsurface.h"
#include "platform/simulationlock.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/numericalvalues.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/model/lockedexport.h"
#include "simulator/plots/plotmanageruse.h"
#include "simulator/plots/plottables.h"
#include "simulator/plots/samplearray.h"

namespace {

// Reads of recorded data from the front end wait this long for a run step.
constexpr int kDrawLockMs = 500;

// Joins the two lookups, so that the callers need a single null test for a missing plot and a
// missing curve.
Curve* CurveOf(int plot, int curve)
{
    GraphPlot* g = GraphPlotFromIndex(plot);
    return g ? g->GetCurve(curve) : nullptr;
}

// Guards lastDragRect, and is also held while the frame is drawn, so that the remembered rectangle
// and the one on the screen change together.
std::mutex dragMutex;
draw::Rect lastDragRect;

}  // namespace

namespace {

// Creates a 2-D plot of one kind through the manager and registers it.
int CreateRegistered(int plotManager, Plot* (PlotManager::*create)())
{
    // The member pointer lets one body serve the nine create exports. The manager makes the plot
    // and puts it in its own list first; RegisterNewPlot then gives it the index that the front
    // end uses. A bad manager handle gives -1 and creates nothing.
    PlotManager* m = PlotManagerFromIndex(plotManager);
    return m ? RegisterNewPlot(GraphPlotTable, *m, (m->*create)()) : -1;
}

}  // namespace

KVX_SIMULATOR_API int PlotManagerCreateGraphPlot(int plotManager)
{
    // The explicit int return type and the -1 go together: -1 can't be mistaken for a table index,
    // while 0 could. The other create exports follow the same form and differ only in the member
    // they pass.
    return LockedExport(kExportChangeLockMs, -1, [&]() -> int {
        return CreateRegistered(plotManager, &PlotManager::CreateGraphPlot);
    });
}

KVX_SIMULATOR_API int PlotManagerCreateStepResponsePlot(int plotManager)
{
    return LockedExport(kExportChangeLockMs, -1, [&]() -> int {
        return CreateRegistered(plotManager, &PlotManager::CreateStepResponsePlot);
    });
}

KVX_SIMULATOR_API int PlotManagerCreateBodePlot(int plotManager)
{
    return LockedExport(kExportChangeLockMs, -1, [&]() -> int {
        return CreateRegistered(plotManager, &PlotManager::CreateBodePlot);
    });
}

KVX_SIMULATOR_API int PlotManagerCreateBodeGainPlot(int plotManager)
{
    return LockedExport(kExportChangeLockMs, -1, [&]() -> int {
        return CreateRegistered(plotManager, &PlotManager::CreateBodeGainPlot);
    });
}

KVX_SIMULATOR_API int PlotManagerCreateBodePhasePlot(int plotManager)
{
    return LockedExport(kExportChangeLockMs, -1, [&]() -> int {
        return CreateRegistered(plotManager, &PlotManager::CreateBodePhasePlot);
    });
}

KVX_SIMULATOR_API int PlotManagerCreatePoleZeroPlot(int plotManager)
{
    return LockedExport(kExportChangeLockMs, -1, [&]() -> int {
        return CreateRegistered(plotManager, &PlotManager::CreatePoleZeroPlot);
    });
}

KVX_SIMULATOR_API int PlotManagerCreateNyquistPlot(int plotManager)
{
    return LockedExport(kExportChangeLockMs, -1, [&]() -> int {
        return CreateRegistered(plotManager, &PlotManager::CreateNyquistPlot);
    });
}

KVX_SIMULATOR_API int PlotManagerCreateNicholsPlot(int plotManager)
{
    return LockedExport(kExportChangeLockMs, -1, [&]() -> int {
        return CreateRegistered(plotManager, &PlotManager::CreateNicholsPlot);
    });
}

KVX_SIMULATOR_API int PlotManagerCreateHistogram(int plotManager)
{
    // A histogram goes into the 2-D table like the graphs, so the exports that take a plot index
    // reach it in the same way.
    return LockedExport(kExportChangeLockMs, -1, [&]() -> int {
        return CreateRegistered(plotManager, &PlotManager::CreateHistogram);
    });
}

KVX_SIMULATOR_API void PlotManagerClearGraphPlot(int plotManager, int plot)
{
    LockedExport(kExportChangeLockMs, [&] {
        ClearRegisteredPlot(GraphPlotTable, PlotManagerFromIndex(plotManager), plot);
    });
}

KVX_SIMULATOR_API int PlotManagerGraphPlotIndex(int plotManager, int n)
{
    // Here n is a position among one manager's plots, while the result is an index into the table
    // shared by all managers. The two differ as soon as a second manager has registered plots.
    return LockedExport(kExportChangeLockMs, -1, [&]() -> int {
        return IndexOfNthPlot(GraphPlotTable, PlotManagerFromIndex(plotManager), n);
    });
}

KVX_SIMULATOR_API int PlotManagerD3DPlotIndex(int plotManager, int n)
{
    return LockedExport(kExportChangeLockMs, -1, [&]() -> int {
        return IndexOfNthPlot(D3DPlotTable, PlotManagerFromIndex(plotManager), n);
    });
}

KVX_SIMULATOR_API void PlotManagerUpdateTitles(int plotManager, const char* newName, const char* oldName)
{
    LockedExport(kExportChangeLockMs, [&] {
        // A std::string can't be built from a null pointer, so a missing name is passed on as an
        // empty one.
        if (PlotManager* m = PlotManagerFromIndex(plotManager)) m->UpdateTitles(newName ? newName : "", oldName ? oldName : "");
    });
}

KVX_SIMULATOR_API int PlotManagerReplayPoint(int plotManager, int run, int sample)
{
    return GuardedExport(0, [&]() -> int {
        // The result is 1 when at least one plot took the point, and 0 when none did or the
        // manager could not be read.
        return ReadPlotManager(plotManager, 0, [&](PlotManager& m) { return m.ReplayPoint(run, sample); });
    });
}

KVX_SIMULATOR_API void ReadAllPlotDefaults()
{
    LockedExport(kExportChangeLockMs, [&] {
        // Goes through both tables by slot, whichever manager owns the plots. A slot may be empty
        // after its plot was cleared, hence the null test on each.
        for (HandleTable<Plot>* table : {&GraphPlotTable, &D3DPlotTable})
            for (int i = 0; i < table->Count(); ++i)
                if (Plot* p = table->Get(i)) p->ReadDefaults();
    });
}

KVX_SIMULATOR_API int PlotManagerWritePlots(int plotManager, std::ostream* out, double version, const char* trailing)
{
    return LockedExport(kExportChangeLockMs, -1, [&]() -> int {
        PlotManager* m = PlotManagerFromIndex(plotManager);
        // A missing stream counts as a bad call and gives -1, which keeps it apart from the 0 that
        // WritePlots returns when the writing itself fails.
        if (!m || !out) return -1;
        return m->WritePlots(*out, version, trailing ? trailing : "");
    });
}

KVX_SIMULATOR_API int PlotManagerReadPlots(int plotManager, std::vector<int>* newIndices, std::istream* in,
                                           double version)
{
    return LockedExport(kExportChangeLockMs, 0, [&]() -> int {
        // The stream is tested before the manager is asked for, because the lambda below
        // dereferences it.
        if (!in) return 0;
        // Reading adds plots to the manager, so it goes through ChangeUnusedPlotManager, with the
        // export's own name and 0 as the result when the change is not made.
        return ChangeUnusedPlotManager(plotManager, "PlotManagerReadPlots", 0, [&](PlotManager& m) {
            return ReadRegisteredPlots(m, newIndices, *in, version);
        });
    });
}

KVX_SIMULATOR_API void PlotManagerDescribePlots(int plotManager, std::vector<std::string>* lines)
{
    LockedExport(kExportChangeLockMs, [&] {
        PlotManager* m = PlotManagerFromIndex(plotManager);
        // Both the manager and the caller's vector must exist; otherwise nothing is added and the
        // caller gets no sign of it.
        if (m && lines) m->DescribePlots(*lines);
    });
}

KVX_SIMULATOR_API int PlotManagerReadVariableData(int plotManager, const char* name, SampleArray* column)
{
    return LockedExport(kExportChangeLockMs, 0, [&]() -> int {
        // Both pointers are needed inside the lambda, where the name becomes the key and the
        // column is dereferenced, so they are tested before the manager is touched.
        if (!name || !column) return 0;
        return ChangeUnusedPlotManager(plotManager, "PlotManagerReadVariableData", 0, [&](PlotManager& m) {
            return m.GetVariableDataList().ReadData(name, *column);
        });
    });
}

KVX_SIMULATOR_API void AddVariableToPlot(const char* name, int model, int plot)
{
    LockedExport(kExportChangeLockMs, [&] {
        Model* m = ModelFromIndex(model);
        // Only the upper end is refused here, since a negative plot has a meaning of its own. Any
        // negative number becomes -1: plot -7 acts as -1, plot 2 stays 2, and with three slots in
        // the table plot 3 is dropped.
        if (!m || !name || plot >= GraphPlotTable.Count()) return;
        m->AddVariableToPlot(name, plot < 0 ? -1 : plot);
    });
}

KVX_SIMULATOR_API void SetPlotTitle(int plot, const char* title)
{
    LockedExport(kExportChangeLockMs, [&] {
        // A null title clears the title instead of being ignored.
        if (Plot* p = GraphPlotTable.Get(plot)) p->SetTitle(title ? title : "");
    });
}

KVX_SIMULATOR_API void PlotRegisterWindowHandle(int plot, platform::HWND window)
{
    LockedExport(kExportChangeLockMs, [&] {
        if (Plot* p = GraphPlotTable.Get(plot)) p->SetWindowHandle(window);
    });
}

KVX_SIMULATOR_API void PlotSetBounds(int plot, int left, int top, int right, int bottom)
{
    LockedExport(kExportChangeLockMs, [&] {
        if (Plot* p = GraphPlotTable.Get(plot)) p->SetBounds(left, top, right, bottom);
    });
}

KVX_SIMULATOR_API int PlotAddCurve(int plot)
{
    return LockedExport(kExportChangeLockMs, -1, [&]() -> int {
        GraphPlot* g = GraphPlotFromIndex(plot);
        // The result is the number to pass as the curve argument of the other calls, or -1 when
        // there is no such plot.
        return g ? g->AddCurve() : -1;
    });
}

KVX_SIMULATOR_API void PlotSetCurveXVariable(int plot, int curve, const char* name, double* live)
{
    LockedExport(kExportChangeLockMs, [&] {
        GraphPlot* g = GraphPlotFromIndex(plot);
        // Unlike a title, a null name is ignored here, and the curve keeps the variable it had.
        if (g && name) g->SetXVariable(curve, name, live);
    });
}

KVX_SIMULATOR_API void PlotSetCurveYVariable(int plot, int curve, const char* name, double* live)
{
    LockedExport(kExportChangeLockMs, [&] {
        GraphPlot* g = GraphPlotFromIndex(plot);
        if (g && name) g->SetYVariable(curve, name, live);
    });
}

KVX_SIMULATOR_API void PlotSetCurveXAxisScaling(int plot, int curve, int mode)
{
    LockedExport(kExportChangeLockMs, [&] {
        GraphPlot* g = GraphPlotFromIndex(plot);
        Axis* a = g ? g->GetCurveXAxis(curve) : nullptr;
        // The four modes are the range that the Scaling key allows in an experiment's text. A
        // number outside 0 to 3 leaves the axis as it was, so a plot can't get a mode that its own
        // reader would refuse.
        if (a && mode >= 0 && mode <= 3) a->SetScaling(mode);
    });
}

KVX_SIMULATOR_API void PlotSetCurveYAxisScaling(int plot, int curve, int mode)
{
    LockedExport(kExportChangeLockMs, [&] {
        GraphPlot* g = GraphPlotFromIndex(plot);
        Axis* a = g ? g->GetCurveYAxis(curve) : nullptr;
        if (a && mode >= 0 && mode <= 3) a->SetScaling(mode);
    });
}

KVX_SIMULATOR_API void PlotSetCurveXAxisBounds(int plot, int curve, double minimum, double maximum)
{
    LockedExport(kExportChangeLockMs, [&] {
        GraphPlot* g = GraphPlotFromIndex(plot);
        if (Axis* a = g ? g->GetCurveXAxis(curve) : nullptr) {
            // The ends are set one after the other. Moving an axis from 0..1 to 5..10 therefore
            // sets a minimum of 5 while the maximum is still 1, which the axis has to accept for
            // the moment.
            a->SetMinimum(minimum);
            a->SetMaximum(maximum);
        }
    });
}

KVX_SIMULATOR_API void PlotSetCurveYAxisBounds(int plot, int curve, double minimum, double maximum)
{
    LockedExport(kExportChangeLockMs, [&] {
        GraphPlot* g = GraphPlotFromIndex(plot);
        if (Axis* a = g ? g->GetCurveYAxis(curve) : nullptr) {
            a->SetMinimum(minimum);
            a->SetMaximum(maximum);
        }
    });
}

KVX_SIMULATOR_API int PlotSetCurveYAxisLabel(int plot, int curve, const char* text)
{
    return LockedExport(kExportChangeLockMs, 0, [&]() -> int {
        GraphPlot* g = GraphPlotFromIndex(plot);
        Axis* a = g ? g->GetCurveYAxis(curve) : nullptr;
        // Reports 0 for a missing plot, curve or axis. A null text still counts as success, and
        // empties the label.
        if (!a) return 0;
        a->SetLabel(text ? text : "");
        return 1;
    });
}

KVX_SIMULATOR_API void PlotSetSharedYAxis(int plot, int flag)
{
    LockedExport(kExportChangeLockMs, [&] {
        if (GraphPlot* g = GraphPlotFromIndex(plot)) g->SetSharedYAxis(flag);
    });
}

KVX_SIMULATOR_API void PlotSetCurveColor(int plot, int curve, draw::COLORREF color)
{
    LockedExport(kExportChangeLockMs, [&] {
        if (Curve* c = CurveOf(plot, curve)) c->SetLineColor(color);
    });
}

KVX_SIMULATOR_API void PlotSetCurveTickColor(int plot, int curve, draw::COLORREF color)
{
    LockedExport(kExportChangeLockMs, [&] {
        if (Curve* c = CurveOf(plot, curve)) c->SetTickColor(color);
    });
}

KVX_SIMULATOR_API void PlotSetCurveLineStyle(int plot, int curve, int style)
{
    LockedExport(kExportChangeLockMs, [&] {
        // Maps the interface's style number to the stored one: 3 and 4 change places, the others
        // stay. Interface style 3, dash-dot-dot, is stored as 4, which is also the number under
        // which the style list draws two dots after the dash.
        static constexpr int kStored[6] = {0, 1, 2, 4, 3, 5};
        // This test must stay ahead of the table access, which has entries for 0 to 5 only.
        if (style < 0 || style > 5) return;
        if (Curve* c = CurveOf(plot, curve)) c->SetLineStyle(kStored[style]);
    });
}

KVX_SIMULATOR_API void PlotZoomInArea(int plot, int left, int top, int right, int bottom)
{
    LockedExport(kExportDrawLockMs, [&] {
        if (GraphPlot* g = GraphPlotFromIndex(plot)) {
            // The corners are passed on as given, in pixels. The view changes first, then the plot
            // is redrawn in it, and the numerical-values cross comes last, since its place on the
            // screen depends on the new view.
            g->ZoomInArea(draw::Rect{left, top, right, bottom});
            g->Redraw();
            RefreshNumericalValuesCross(g);
        }
    });
}

KVX_SIMULATOR_API void PlotZoomOut(int plot)
{
    LockedExport(kExportDrawLockMs, [&] {
        if (GraphPlot* g = GraphPlotFromIndex(plot)) {
            // Same order as for zooming in: view, redraw, cross.
            g->ZoomOut();
            g->Redraw();
            RefreshNumericalValuesCross(g);
        }
    });
}

KVX_SIMULATOR_API void PlotZoomNormal(int plot)
{
    LockedExport(kExportDrawLockMs, [&] {
        if (GraphPlot* g = GraphPlotFromIndex(plot)) {
            g->ZoomNormal();
            g->Redraw();
            RefreshNumericalValuesCross(g);
        }
    });
}

KVX_SIMULATOR_API int PlotDistributeCurves(int plot)
{
    return LockedExport(kExportDrawLockMs, 0, [&]() -> int {
        Plot* p = GraphPlotTable.Get(plot);
        if (!p) return 0;
        // The result is taken before the redraw, so it tells whether the curves could be
        // distributed and says nothing about the drawing.
        const int result = p->DistributeCurves();
        p->Redraw();
        return result;
    });
}

KVX_SIMULATOR_API int PlotMove(int plot, int dx, int dy)
{
    return LockedExport(kExportDrawLockMs, 0, [&]() -> int {
        GraphPlot* g = GraphPlotFromIndex(plot);
        if (!g) return 0;
        // Shifts the view by a distance in pixels. The 1 below only says that the plot exists; a
        // shift of 0, 0 gives it as well.
        g->Pan(dx, dy);
        g->Redraw();
        RefreshNumericalValuesCross(g);
        return 1;
    });
}

KVX_SIMULATOR_API void PlotRedraw(int plot)
{
    LockedExport(kExportDrawLockMs, [&] {
        if (Plot* p = GraphPlotTable.Get(plot)) {
            // The cross is refreshed after the redraw, as in the zoom calls, so that it ends up on
            // the finished picture.
            p->Redraw();
            RefreshNumericalValuesCross(p);
        }
    });
}

KVX_SIMULATOR_API void DrawFromDC(int plot, draw::DeviceContext* dc)
{
    GuardedExport([&] {
        Plot* p = GraphPlotTable.Get(plot);
        if (!p || !dc) return;
        // The lock is released when the lambda ends, by whichever return. If a run step holds it
        // for more than 500 ms the call gives up, and the caller's context stays as it was.
        platform::SingleLock lock(GlobalSimulationMutex());
        if (!lock.Lock(kDrawLockMs)) return;
        p->Draw(*dc, nullptr, 1);
        // The cross goes into the same context after the plot, so that it lies on top of the
        // curves, and while the lock still protects the data it reads.
        if (NumericalValuesView* view = VisibleNumericalValuesOf(p)) view->DrawCross(*dc);
    });
}

KVX_SIMULATOR_API void ActivateFromClickedPoint(platform::HWND window, int x, int y, int plot)
{
    GuardedExport([&] {
        GraphPlot* g = GraphPlotFromIndex(plot);
        // A click on the title, the labels or the margin does nothing.
        if (!g || !g->IsInPlotArea(draw::Point{x, y})) return;
        // With the dialog open a click moves its cross; without it, the click undoes a zoom-out
        // around the point. The first case leaves before the lock is taken here.
        if (HasNumericalValuesDialog()) return DrawNumericalValuesCross(window, plot, x, y);
        platform::SingleLock lock(GlobalSimulationMutex());
        if (!lock.Lock(kDrawLockMs)) return;
        g->UndoZoomOut(draw::Point{x, y});
        g->Redraw();
    });
}

KVX_SIMULATOR_API int GetClosestData(int plot, int x, int y, double* xValue, double* yValue, int* pixelX,
                                     int* pixelY)
{
    return GuardedExport(0, [&]() -> int {
        GraphPlot* g = GraphPlotFromIndex(plot);
        if (!g) return 0;
        platform::SingleLock lock(GlobalSimulationMutex());
        if (!lock.Lock(kDrawLockMs)) return 0;
        draw::Point pixel;
        int curveId = -1, run = 0;
        // Gives the sample's number and fills in its pixel, curve and run; a negative number means
        // that no point was found. The curve number starts at -1 so that a value never filled in
        // can't pass for the first curve.
        const int sample = g->FindClosestPoint(draw::Point{x, y}, pixel, curveId, run);
        if (sample < 0) return 0;
        // Each output pointer may be null when the caller doesn't need that value. The pixel is
        // written before the data are checked, so it may have changed even when the result is 0;
        // callers must go by the result.
        if (pixelX) *pixelX = pixel.x;
        if (pixelY) *pixelY = pixel.y;
        Curve* c = g->GetCurve(curveId);
        if (!c || !c->GetXData() || !c->GetYData()) return 0;
        const SampleArray* xs = c->GetXData()->GetRun(run);
        const SampleArray* ys = c->GetYData()->GetRun(run);
        // The x and y columns are separate arrays and may differ in length. Sample 100 with 101 x
        // values but only 100 y values is refused, because both must hold it.
        if (!xs || !ys || sample >= xs->GetSize() || sample >= ys->GetSize()) return 0;
        if (xValue) *xValue = (*xs)[sample];
        if (yValue) *yValue = (*ys)[sample];
        return 1;
    });
}

KVX_SIMULATOR_API void StartDragRectangle(platform::HWND window, int left, int top, int right, int bottom)
{
    GuardedExport([&] {
        auto dc = draw::GetDC(window);
        if (!dc) return;
        std::lock_guard<std::mutex> guard(dragMutex);
        // Remembered so that the first DragRectangle knows which frame to erase.
        lastDragRect = draw::Rect{left, top, right, bottom};
        dc->DrawDragRect(lastDragRect, 1);
        draw::ReleaseDC(window, dc);
    });
}

KVX_SIMULATOR_API void DragRectangle(platform::HWND window, int left, int top, int right, int bottom)
{
    GuardedExport([&] {
        auto dc = draw::GetDC(window);
        if (!dc) return;
        std::lock_guard<std::mutex> guard(dragMutex);
        // Drawing the old frame again erases it.
        dc->DrawDragRect(lastDragRect, 1);
        // The old frame must be erased before this assignment, as its corners are kept nowhere
        // else. After a start at 10, 10, 50, 40, a move to 10, 10, 60, 45 draws the first
        // rectangle again, stores the second and draws that.
        lastDragRect = draw::Rect{left, top, right, bottom};
        dc->DrawDragRect(lastDragRect, 1);
        // Matches the GetDC above; the early return needs no release because no context was
        // obtained there.
        draw::ReleaseDC(window, dc);
    });
}
