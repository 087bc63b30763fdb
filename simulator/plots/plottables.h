#pragma once
// The process-wide tables of plots: every 2-D plot (all graph kinds) and
// every 3-D plot, addressed by index. A plot manager owns its plots; the
// tables only refer to them. Slots are never reused.

#include <iosfwd>
#include <vector>

#include "simulator/export.h"
#include "simulator/model/handletable.h"
#include "simulator/plots/plot.h"

class GraphPlot;
class PlotManager;

extern HandleTable<Plot> GraphPlotTable;
extern HandleTable<Plot> D3DPlotTable;

// The graph plot of an index, or null (also for a 2-D entry that is not a
// graph).
GraphPlot* GraphPlotFromIndex(int plot);
// Empties every table slot whose plot belongs to the manager, so that its
// handles become ordinary invalid indices when the manager goes.
void ForgetPlotsOf(const PlotManager* manager);
// Empties the slot of one plot, in whichever table holds it.
void ForgetPlot(const Plot* plot);

// The plot-manager exports' work for a holder of the manager (a model):
// a new plot of the manager registered in the table, its index or -1 (the
// plot is removed again when the table is full); a plot removed from the
// manager (when it has one) and its slot emptied; the index of the
// manager's n-th plot in the table, or -1.
int RegisterNewPlot(HandleTable<Plot>& table, PlotManager& manager, Plot* plot);
void ClearRegisteredPlot(HandleTable<Plot>& table, PlotManager* manager, int plot);
int IndexOfNthPlot(const HandleTable<Plot>& table, const PlotManager* manager, int n);
// Reads plots into the manager and registers the new ones in the tables,
// the new 2-D indices appended to newIndices and the new 3-D ones to
// newD3DIndices (when given); 0 when the manager could not read them.
int ReadRegisteredPlots(PlotManager& manager, std::vector<int>* newIndices, std::istream& in, double version,
                        std::vector<int>* newD3DIndices = nullptr);

// Library-internal functions by index.
KVX_SIMULATOR_API Plot* GetGraphPlot(int plot);
KVX_SIMULATOR_API Plot* GetD3DPlot(int plot);
