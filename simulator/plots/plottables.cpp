/*
 * Gives callers integer handles to plots that belong to plot managers. A plot is made or read by
 * its manager first and then entered in the 2-D or the 3-D table, whose index the caller keeps.
 * The tables hold plain pointers, so a slot has to be released when its plot or its manager goes,
 * or its index would lead to a destroyed plot.
 */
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
    // Without this test, a null manager would match plots that have no owner.
    if (!manager) return;
    for (HandleTable<Plot>* table : {&GraphPlotTable, &D3DPlotTable})
        for (int i = 0; i < table->Count(); ++i)
            if (Plot* p = table->Get(i); p && p->GetOwner() == manager) table->Release(i);
}

void ForgetPlot(const Plot* plot)
{
    for (HandleTable<Plot>* table : {&GraphPlotTable, &D3DPlotTable})
        if (const int index = table->IndexOf(plot); index >= 0) table->Release(index);
}

int RegisterNewPlot(HandleTable<Plot>& table, PlotManager& manager, Plot* plot)
{
    const int index = table.Add(plot);
    // With no slot to be had the plot could not be reached by index, so the manager drops it again
    // and the caller gets the negative index.
    if (index < 0) manager.RemovePlot(plot);
    return index;
}

void ClearRegisteredPlot(HandleTable<Plot>& table, PlotManager* manager, int plot)
{
    Plot* p = table.Get(plot);
    if (!p) return;
    if (manager) manager->RemovePlot(p);
    // Released by index, because the plot may no longer exist after RemovePlot.
    table.Release(plot);
}

int ReadRegisteredPlots(PlotManager& manager, std::vector<int>* newIndices, std::istream& in, double version,
                        std::vector<int>* newD3DIndices)
{
    // The plots already there are remembered by address, so that the new ones can be told apart
    // wherever the manager puts them.
    std::vector<Plot*> before;
    for (int i = 0; i < manager.GetPlotCount(); ++i) before.push_back(manager.GetPlot(i));
    if (!manager.ReadPlots(in, version)) return 0;
    // Collected before any is registered: registering can remove a plot from the manager, which
    // would disturb a loop over its indices.
    std::vector<Plot*> read;
    for (int i = 0; i < manager.GetPlotCount(); ++i)
        if (std::find(before.begin(), before.end(), manager.GetPlot(i)) == before.end()) read.push_back(manager.GetPlot(i));
    // Every plot read is handed out, the 2-D kinds (graphs, Bode plots,
    // histograms, visual plots) in the graph table: none stays in the
    // manager without a handle, out of reach of the next load.
    for (Plot* p : read) {
        const bool scene = p->GetKind() == Plot::k3D;
        const int index = RegisterNewPlot(scene ? D3DPlotTable : GraphPlotTable, manager, p);
        std::vector<int>* indices = scene ? newD3DIndices : newIndices;
        if (indices && index >= 0) indices->push_back(index);
    }
    return 1;
}

int IndexOfNthPlot(const HandleTable<Plot>& table, const PlotManager* manager, int n)
{
    if (!manager || n < 0) return -1;
    for (int i = 0; i < table.Count(); ++i) {
        Plot* p = table.Get(i);
        // The count n drops only at plots of this manager. With slots owned by A, B, A and n = 1
        // for A, slot 0 lowers n to 0, slot 1 is passed over and slot 2 is returned.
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
