// The Model's plots of the linear-system kinds: made by the bound plot
// manager under the idle lock and registered in the 2-D plot table.
#include "platform/simulationlock.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"

namespace {

using PlotMaker = Plot* (PlotManager::*)();

// With one empty curve the new plot is scaled and laid out as the model's
// other plots are; the Bode pair stays bare (its halves carry the curves).
int CreatePlotOfKind(Model& model, PlotMaker make, bool withCurve)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!model.TryLockIdle(lock)) return -1;
    PlotManager* manager = model.GetBoundPlotManager();
    if (!manager) return -1;
    return GuardedExport(-1, [&]() -> int {
        Plot* made = (manager->*make)();
        if (!made) return -1;
        const int plot = RegisterNewPlot(GraphPlotTable, *manager, made);
        if (plot < 0) return -1;
        if (withCurve) {
            PlotAddCurve(plot);
            manager->AutoScale();
            if (model.distributeCurvesAtEnd) manager->DistributeCurves();
        }
        PlotRedraw(plot);
        return plot;
    });
}

}  // namespace

int Model::CreateStepResponsePlot() { return CreatePlotOfKind(*this, &PlotManager::CreateStepResponsePlot, true); }
int Model::CreateBodePlot() { return CreatePlotOfKind(*this, &PlotManager::CreateBodePlot, false); }
int Model::CreateBodeGainPlot() { return CreatePlotOfKind(*this, &PlotManager::CreateBodeGainPlot, true); }
int Model::CreateBodePhasePlot() { return CreatePlotOfKind(*this, &PlotManager::CreateBodePhasePlot, true); }
int Model::CreatePoleZeroPlot() { return CreatePlotOfKind(*this, &PlotManager::CreatePoleZeroPlot, true); }
int Model::CreateNyquistPlot() { return CreatePlotOfKind(*this, &PlotManager::CreateNyquistPlot, true); }
int Model::CreateNicholsPlot() { return CreatePlotOfKind(*this, &PlotManager::CreateNicholsPlot, true); }
