#include "simulator/plots/plottables.h"

#include <algorithm>

#include "simulator/model/guardedexport.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/plotmanager.h"

HandleTable<Plot> GraphPlotTable;
HandleTable<Plot> D3DPlotTable;

GraphPlot* GraphPlotFromIndex(int plot) { return dynamic_cast<GraphPlot*>(GraphPlotTable.Get(plot)); }

void ForgetPlotsOf(const PlotManager* manager)
{
    if (!manager) return;
    for (HandleTable<Plot>* table : {&GraphPlotTable, &D3DPlotTable})
        for (int i = 0; i < table->Count(); ++i)
            if (Plot* p = table->Get(i); p && p->GetOwner() == manager) table->Release(i);
}

int RegisterNewPlot(HandleTable<Plot>& table, PlotManager& manager, Plot* plot)
{
    const int index = table.Add(plot);
    if (index < 0) manager.RemovePlot(plot);
    return index;
}

void ClearRegisteredPlot(HandleTable<Plot>& table, PlotManager* manager, int plot)
{
    Plot* p = table.Get(plot);
    if (!p) return;
    if (manager) manager->RemovePlot(p);
    table.Release(plot);
}

int ReadRegisteredPlots(PlotManager& manager, std::vector<int>* newIndices, std::istream& in, double version,
                        std::vector<int>* newD3DIndices)
{
    std::vector<Plot*> before;
    for (int i = 0; i < manager.GetPlotCount(); ++i) before.push_back(manager.GetPlot(i));
    if (!manager.ReadPlots(in, version)) return 0;
    for (int i = 0; i < manager.GetPlotCount(); ++i) {
        Plot* p = manager.GetPlot(i);
        if (std::find(before.begin(), before.end(), p) != before.end()) continue;
        if (p->GetKind() == Plot::kGraph) {
            const int index = GraphPlotTable.Add(p);
            if (newIndices && index >= 0) newIndices->push_back(index);
        } else if (p->GetKind() == Plot::k3D) {
            const int index = D3DPlotTable.Add(p);
            if (newD3DIndices && index >= 0) newD3DIndices->push_back(index);
        }
    }
    return 1;
}

int IndexOfNthPlot(const HandleTable<Plot>& table, const PlotManager* manager, int n)
{
    if (!manager || n < 0) return -1;
    for (int i = 0; i < table.Count(); ++i) {
        Plot* p = table.Get(i);
        if (p && p->GetOwner() == manager && n-- == 0) return i;
    }
    return -1;
}

KVX_SIMULATOR_API Plot* GetGraphPlot(int plot)
{
    return GuardedExport(static_cast<Plot*>(nullptr), [&]() -> Plot* {
        return GraphPlotTable.Get(plot);
    });
}

KVX_SIMULATOR_API Plot* GetD3DPlot(int plot)
{
    return GuardedExport(static_cast<Plot*>(nullptr), [&]() -> Plot* {
        return D3DPlotTable.Get(plot);
    });
}
