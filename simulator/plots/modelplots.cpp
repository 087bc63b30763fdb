// The plot members of the Model: creating a 2-D plot with the variables
// chosen for plotting (names ending in "plot"), clearing, drawing and
// zooming plots under the simulation lock, and adding variables to plots.
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/simulationlock.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/d3dplotdialog.h"
#include "simulator/model/model.h"
#include "simulator/model/variable.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"
#include "simulator/scene3d/d3dplot.h"

namespace {

// Drawing and zooming skip their work when a run step holds the lock longer.
constexpr int kDrawWaitMs = 500;
constexpr int kDistributeWaitMs = 5000;

// One curve of the plot with the variable on Y.
void AddYCurve(int plot, const std::string& name, double* cell, const std::string& label)
{
    const int id = PlotAddCurve(plot);
    if (id < 0) return;
    PlotSetCurveYVariable(plot, id, name.c_str(), cell);
    PlotSetCurveYAxisLabel(plot, id, label.c_str());
}

// One curve per element, "name[i]" for column vectors, else "name[i,j]"
// (counted from 1).
void AddElementCurves(int plot, const Variable& v, const std::string& name)
{
    for (int r = 0; r < v.rows; ++r) {
        for (int c = 0; c < v.cols; ++c) {
            char suffix[48];
            if (v.cols == 1)
                std::snprintf(suffix, sizeof suffix, "[%d]", r + 1);
            else
                std::snprintf(suffix, sizeof suffix, "[%d,%d]", r + 1, c + 1);
            const std::string element = name + suffix;
            AddYCurve(plot, element, v.ElementPointer(r, c), element);
        }
    }
}

// The axis label of a variable chosen by its name ending in "plot": the name
// without that ending and a separator before it; the name itself when
// nothing would be left.
std::string PlotLabel(const std::string& plotName)
{
    std::string label = plotName.substr(0, plotName.size() - 4);
    if (!label.empty() && (label.back() == '_' || label.back() == '.' || label.back() == ' ' || label.back() == '-'))
        label.pop_back();
    return label.empty() ? plotName : label;
}

}  // namespace

void Model::AddGraphPlots(const std::vector<int>& plots)
{
    for (int plot : plots)
        if (plot >= 0 && std::find(graphPlots.begin(), graphPlots.end(), plot) == graphPlots.end())
            graphPlots.push_back(plot);
}

void Model::AddLoadedPlots(const std::vector<int>& plots, const std::vector<int>& d3dPlots)
{
    AddGraphPlots(plots);
    loadedPlots.insert(loadedPlots.end(), plots.begin(), plots.end());
    loadedD3DPlots.insert(loadedD3DPlots.end(), d3dPlots.begin(), d3dPlots.end());
}

void Model::ListenToPlotsOf(PlotManager* manager)
{
    if (manager == listenedPlotManager) return;
    // Keyed by a member's address: a class built on the model (a linear
    // system) keeps listeners of its own under `this`.
    const void* key = &listenedPlotManager;
    if (listenedPlotManager) listenedPlotManager->RemovePlotRemovalListeners(key);
    listenedPlotManager = manager;
    if (manager) manager->AddPlotRemovalListener(key, [this](const Plot* plot) { OnPlotRemoved(plot); });
}

void Model::OnPlotRemoved(const Plot* plot)
{
    // Null: the manager itself goes, and with it every listener.
    if (!plot) {
        listenedPlotManager = nullptr;
        return;
    }
    // Told before the plot leaves the tables, so its handles still name it.
    const auto names = [plot](const HandleTable<Plot>& table) {
        return [&table, plot](int handle) { return table.Get(handle) == plot; };
    };
    std::erase_if(graphPlots, names(GraphPlotTable));
    std::erase_if(loadedPlots, names(GraphPlotTable));
    std::erase_if(loadedD3DPlots, names(D3DPlotTable));
    if (const auto* scene = dynamic_cast<const D3DPlot*>(plot)) CloseD3DPlotDialog(*this, scene);
}

void Model::ClearLoadedPlots()
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!TryLockIdle(lock)) return;
    PlotManager* manager = boundPlotManager.Get();
    // Copies: each plot removed leaves the lists as the manager tells it.
    const std::vector<int> loaded = std::exchange(loadedPlots, {});
    const std::vector<int> loadedScenes = std::exchange(loadedD3DPlots, {});
    for (int plot : loaded) {
        // A handle is never given again: one the front end cleared since
        // names nothing, and one of another manager is left alone.
        const Plot* p = GraphPlotTable.Get(plot);
        if (!p || !manager || p->GetOwner() != manager) continue;
        std::erase(graphPlots, plot);
        GuardedExport([&] { ClearRegisteredPlot(GraphPlotTable, manager, plot); });
    }
    for (int plot : loadedScenes) {
        const Plot* p = D3DPlotTable.Get(plot);
        if (p && manager && p->GetOwner() == manager) RemoveD3DPlotLocked(plot);
    }
}

int Model::CreateGraphPlot()
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!TryLockIdle(lock)) return -1;
    const int plot = boundPlotManager.Call(
        -1, [](PlotManager& m) { return RegisterNewPlot(GraphPlotTable, m, m.CreateGraphPlot()); });
    if (plot < 0) return -1;
    graphPlots.push_back(plot);
    SetPlotTitle(plot, name.c_str());
    double* timeCell = FindStorage(timeName);
    if (timeCell) {
        static constexpr ListId kPlotted[] = {PlainVariables, ExportVariables, ImportVariables, States,
                                              Rates,          DependentStates, DependentRates,  AlgLoopIn,
                                              AlgLoopOut,     ConstraintIn,    ConstraintOut};
        int added = 0;
        for (ListId id : kPlotted) {
            for (Variable* v : lists[id]) {
                std::string plotName;
                if (!v->GetPlotName(plotName)) continue;
                if (v->rows * v->cols < 2) {
                    AddYCurve(plot, plotName, v->GetStorage(), PlotLabel(plotName));
                } else {
                    AddElementCurves(plot, *v, plotName);
                }
                ++added;
            }
        }
        const int first = added ? 0 : PlotAddCurve(plot);
        PlotSetCurveXVariable(plot, first, timeName.c_str(), timeCell);
        PlotSetCurveXAxisScaling(plot, first, Axis::ClipToBounds);
        boundPlotManager.Call([this](PlotManager& m) {
            m.AutoScale();
            if (distributeCurvesAtEnd) m.DistributeCurves();
        });
        PlotRedraw(plot);
        BindRecordedData();
    }
    return plot;
}

void Model::ClearGraphPlot(int plot)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!TryLockIdle(lock)) return;
    std::erase(graphPlots, plot);
    GuardedExport([&] { ClearRegisteredPlot(GraphPlotTable, boundPlotManager.Get(), plot); });
}

void Model::ZoomInArea(int plot, int left, int top, int right, int bottom)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (lock.Lock(kDrawWaitMs)) PlotZoomInArea(plot, left, top, right, bottom);
}

void Model::ZoomOut(int plot)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (lock.Lock(kDrawWaitMs)) PlotZoomOut(plot);
}

void Model::ZoomNormal(int plot)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (lock.Lock(kDrawWaitMs)) PlotZoomNormal(plot);
}

void Model::DistributeCurves(int plot)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!lock.Lock(kDistributeWaitMs)) return;
    if (!PlotDistributeCurves(plot)) PostLogText("Distribute curves not possible: Maybe shared y-axis is enabled?");
}

void Model::DrawPlot(int plot)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (lock.Lock(kDrawWaitMs)) PlotRedraw(plot);
}

int Model::GetNthPlotId(int n)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!TryLockIdle(lock)) return 0;
    return IndexOfNthPlot(GraphPlotTable, boundPlotManager.Get(), n);
}

void Model::AddVariableToPlot(const std::string& variable, int plot)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    if (!LockIdleOrReport(lock)) return;
    if (plot < 0) {
        // The only plot, or the one the person chooses.
        const Plot* chosen = ChoosePlot();
        const auto it = std::find_if(graphPlots.begin(), graphPlots.end(),
                                     [chosen](int p) { return chosen && GetGraphPlot(p) == chosen; });
        if (it == graphPlots.end()) return;
        plot = *it;
    }
    int row = 0, column = 0;
    Variable* v = FindVariable(variable, row, column, 1);
    if (!v || !v->GetStorage()) return;
    if (variable.find('[') != std::string::npos || v->rows * v->cols < 2)
        AddYCurve(plot, variable, v->ElementPointer(row < 0 ? 0 : row, column < 0 ? 0 : column), variable);
    else
        AddElementCurves(plot, *v, variable);
    PlotRedraw(plot);
}
