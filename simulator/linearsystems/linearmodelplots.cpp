// The plots of a linear-system model: binding the model's own plots to the
// selected sub-system, frequency data read from files beside the computed
// response, letting go of plots that are deleted, and recomputing a Bode
// plot over the range it was zoomed to.
#include "simulator/linearsystems/linearsystemmodel.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/bodeplots.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/nicholsplot.h"
#include "simulator/plots/nyquistplot.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"
#include "simulator/plots/polezeroplot.h"

Plot* LinearSystemModel::OwnPlot(int plot) const
{
    // A plot of another model would be fed data of this one, and its
    // deletion would not be heard of here.
    PlotManager* m = GetOwnPlotManager();
    Plot* p = GraphPlotTable.Get(plot);
    return m && p && m->Owns(p) ? p : nullptr;
}

void LinearSystemModel::ListenToPlotRemovals()
{
    PlotManager* m = GetOwnPlotManager();
    if (!m || m == listenedManager) return;
    // A manager that went has said so (null plot), so this one is alive.
    if (listenedManager) listenedManager->RemovePlotRemovalListeners(this);
    listenedManager = m;
    m->AddPlotRemovalListener(this, [this](const Plot* plot) {
        if (plot)
            ForgetPlot(plot);
        else
            listenedManager = nullptr;
    });
}

void LinearSystemModel::ForgetPlot(const Plot* plot)
{
    for (auto& s : slots)
        if (s) s->ForgetPlot(plot);
}

namespace {

// Binds the plot of the index to the selected sub-system when it is a
// plot of the model and of the kind the binding takes.
template <class Kind>
bool Bind(LinearSubSystem* s, Plot* plot, void (LinearSubSystem::*bind)(Kind*))
{
    Kind* p = dynamic_cast<Kind*>(plot);
    if (!s || !p) return false;
    (s->*bind)(p);
    return true;
}

}  // namespace

Plot* LinearSystemModel::PlotToBind(int plot)
{
    ListenToPlotRemovals();
    return GetSelectedSubSystem() ? OwnPlot(plot) : nullptr;
}

void LinearSystemModel::SetStepResponsePlot(int plot)
{
    if (Bind(GetSelectedSubSystem(), PlotToBind(plot), &LinearSubSystem::SetStepResponsePlot)) Recalculate(1);
}
void LinearSystemModel::SetBodePlot(int plot)
{
    if (Bind(GetSelectedSubSystem(), PlotToBind(plot), &LinearSubSystem::SetBodePlot)) Recalculate(1);
}
void LinearSystemModel::SetNyquistPlot(int plot)
{
    if (Bind(GetSelectedSubSystem(), PlotToBind(plot), &LinearSubSystem::SetNyquistPlot)) Recalculate(1);
}
void LinearSystemModel::SetNicholsPlot(int plot)
{
    if (Bind(GetSelectedSubSystem(), PlotToBind(plot), &LinearSubSystem::SetNicholsPlot)) Recalculate(1);
}
void LinearSystemModel::SetPoleZeroPlot(int plot)
{
    if (Bind(GetSelectedSubSystem(), PlotToBind(plot), &LinearSubSystem::SetPoleZeroPlot)) Recalculate(1);
}

namespace {

int LoadFrequencyFile(LinearSystemModel& model, const std::string& path, bool gainPhase)
{
    const LinearSystemModel::AnalysisMark mark(model, "change");
    LinearSubSystem* s = model.GetSelectedSubSystem();
    if (!s) return 0;
    if (!(gainPhase ? s->LoadFreqGainPhase(path) : s->LoadFreqRealImag(path))) {
        // Nothing read: the plots keep what they show, the arrays the
        // system's own response.
        s->CalculateFrequencyResponse();
        return 0;
    }
    PlotManager* m = model.GetOwnPlotManager();
    if (m) m->CreateNewRun();
    s->Recalculate(0);
    if (!m) return 1;
    // The file's data become the previous run, beside the system's own
    // response as the newest.
    m->SwapRuns(0, 1);
    m->AutoScale();
    m->Redraw();
    return 1;
}

}  // namespace

int LinearSystemModel::LoadFreqGainPhase(const std::string& path) { return LoadFrequencyFile(*this, path, true); }
int LinearSystemModel::LoadFreqRealImag(const std::string& path) { return LoadFrequencyFile(*this, path, false); }

LinearSubSystem* LinearSystemModel::FindSubSystemOfPlot(const Plot* plot)
{
    for (auto& s : slots)
        if (s && s->ShowsPlot(plot)) return s.get();
    return nullptr;
}

void LinearSystemModel::RefreshBodeAfterZoom(int plot)
{
    auto* bode = dynamic_cast<BodePlot*>(OwnPlot(plot));
    if (!bode || !FindSubSystemOfPlot(bode)) return;
    Axis* axes[4] = {};
    int n = 0;
    for (GraphPlot* half : {static_cast<GraphPlot*>(&bode->Gain()), static_cast<GraphPlot*>(&bode->Phase())}) {
        const Curve* first = half->GetCurveAt(0);
        if (!first) return;
        axes[n++] = half->GetCurveXAxis(first->GetId());
        axes[n++] = half->GetCurveYAxis(first->GetId());
    }
    for (Axis* a : axes)
        if (!a) return;
    // Manual axes make the sub-system compute over the range shown (and
    // keep the scaling from undoing the zoom).
    int modes[4];
    for (int i = 0; i < 4; ++i) {
        modes[i] = axes[i]->GetScaling();
        axes[i]->SetScaling(Axis::Manual);
    }
    Recalculate(1);
    for (int i = 0; i < 4; ++i) axes[i]->SetScaling(modes[i]);
}

void LinearSystemModel::ZoomInArea(int plot, int left, int top, int right, int bottom)
{
    Model::ZoomInArea(plot, left, top, right, bottom);
    RefreshBodeAfterZoom(plot);
}

void LinearSystemModel::ZoomOut(int plot)
{
    Model::ZoomOut(plot);
    RefreshBodeAfterZoom(plot);
}

void LinearSystemModel::ZoomNormal(int plot)
{
    Model::ZoomNormal(plot);
    RefreshBodeAfterZoom(plot);
}

void LinearSystemModel::DistributeCurves(int plot)
{
    Model::DistributeCurves(plot);
    RefreshBodeAfterZoom(plot);
}
