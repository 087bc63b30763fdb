// Histograms of a multiple run's results and parameter values, kept in a
// plot manager of the multiple run's own (made when first needed).
#include <algorithm>

#include "simulator/multirun/multiplerun.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/histogram.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"
#include "simulator/plots/samplearray.h"
#include "simulator/plots/variabledata.h"

// Only makes an empty plot and gives its index; it shows no values until SetHistogram ties it to
// the results or a parameter.
int CMultipleRun::CreateHistogram()
{
    // One manager serves all histograms of this multiple run. A failed creation leaves the index
    // negative, so the next call tries again.
    if (plotManager < 0) plotManager = CreatePlotManager();
    if (plotManager < 0) return -1;
    const int plot = PlotManagerCreateHistogram(plotManager);
    PlotManagerAutoScale(plotManager);
    return plot;
}

void CMultipleRun::SetHistogram(int number, int plotIndex)
{
    Plot* plot = GetGraphPlot(plotIndex);
    if (number == 0) {
        // Assigned even when null: an index without a plot unties the result histogram.
        resultHistogram = plot;
        if (!plot) return;
    } else if (number > 0 && plot) {
        // Number 3 is stored as parameter 2. The record is added, not replaced, so one parameter
        // can have several histograms.
        parameterHistograms.push_back({plot, number - 1});
    }
    if (auto* graph = dynamic_cast<GraphPlot*>(plot); graph && !graph->YAxes().empty())
        graph->YAxes()[0]->SetLabel("");
    // Fills the new histogram at once with the values of the runs made so far.
    UpdateHistograms();
}

void CMultipleRun::ClearHistogram(int number, int plotIndex)
{
    // Looked up before the plot is cleared, while the index still leads to it. Afterwards the
    // pointer is only compared, never followed.
    Plot* plot = GetGraphPlot(plotIndex);
    if (plotManager >= 0) PlotManagerClearGraphPlot(plotManager, plotIndex);
    if (number == 0) {
        resultHistogram = nullptr;
        return;
    }
    // The record of that parameter, or any record of the removed plot: no
    // record may keep a plot that is gone.
    auto record = std::find_if(parameterHistograms.begin(), parameterHistograms.end(),
                               [&](const HistogramRecord& r) { return r.parameter == number - 1; });
    if (record != parameterHistograms.end()) parameterHistograms.erase(record);
    std::erase_if(parameterHistograms, [&](const HistogramRecord& r) { return plot && r.plot == plot; });
    if (plot == resultHistogram) resultHistogram = nullptr;
}

static void ShowValues(PlotManager& manager, Plot* plot, const std::string& name, const std::vector<double>& values)
{
    auto* histogram = dynamic_cast<Histogram*>(plot);
    if (!histogram) return;
    // The histogram gets no variable, only a name; the values are stored in the manager's data
    // list under that same name.
    histogram->SetVariable(name, nullptr);
    SampleArray copy;
    for (double v : values) copy.Add(v);
    manager.GetVariableDataList().ReadData(name.c_str(), copy);
}

void CMultipleRun::UpdateHistograms()
{
    if (!resultHistogram && parameterHistograms.empty()) return;
    PlotManager* manager = PlotManagerFromIndex(plotManager);
    if (!manager) return;
    if (resultHistogram) ShowValues(*manager, resultHistogram, settings->resultVariableName, results);
    for (const HistogramRecord& r : parameterHistograms) {
        // Records hold a position, not a pointer, so they may outlast their parameter: with 2
        // parameters left, a record for position 2 is skipped.
        if (r.parameter < 0 || r.parameter >= static_cast<int>(settings->parameters.size())) continue;
        const CMultipleRunParameter& p = *settings->parameters[static_cast<std::size_t>(r.parameter)];
        ShowValues(*manager, r.plot, p.GetName(), p.history);
    }
    // Scaled once all values are in place, and redrawn last so that the plots show the new scale.
    PlotManagerAutoScale(plotManager);
    PlotManagerRedraw(plotManager);
}
