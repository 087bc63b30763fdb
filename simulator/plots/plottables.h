#pragma once
// The process-wide tables of plots: every 2-D plot (all graph kinds) and
// every 3-D plot, addressed by index. A plot manager owns its plots; the
// tables only refer to them. Slots are never reused.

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

// Library-internal functions by index.
KVX_SIMULATOR_API Plot* GetGraphPlot(int plot);
KVX_SIMULATOR_API Plot* GetD3DPlot(int plot);
