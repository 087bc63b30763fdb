#pragma once
// The "Plot Properties" sheet: the plot page, the axis pages by the plot's
// kind (X and Y for a graph; X and the two Y axes of a Bode plot's halves)
// the histogram page and the pole-zero page. OK writes every page into the plot, which then
// fits its axes and redraws. One sheet is open at a time (modeless).

#include <string>

#include "platform/ui/propertysheet.h"
#include "simulator/export.h"
#include "simulator/plots/axiscurvepage.h"
#include "simulator/plots/graphplotpage.h"
#include "simulator/plots/histogrampage.h"
#include "simulator/plots/polezeropage.h"

class GraphPlot;
class Plot;

class KVX_SIMULATOR_CLASS CPlotPropertiesSheet : public ui::CPropertySheet {
public:
    explicit CPlotPropertiesSheet(const std::string& caption = "Plot Properties");

    // Adds the pages for the plot's kind and fills them; model -1 when the
    // plot has no model.
    void SetPlot(Plot* plot, int model);
    // Keeps the plot page's "Show X-Values" and the X page's "Show Values"
    // in step.
    void SetShowXValues(int flag);
    int ModelIndex() const { return model_; }
    Plot* GetPlot() const { return plot_; }
    // Writes the pages into the plot, fits its axes and redraws it.
    void ApplyToPlot();

    // Bound to an X page that has no variable.
    std::string timeVariableName = "time";

    CGraphPlotPage graphPage;
    CAxisCurvePage axisPages[4];
    CHistogramPage histogramPage;
    CPoleZeroPage poleZeroPage;

protected:
    void OnOK() override;

private:
    Plot* plot_ = nullptr;
    int model_ = -1;
};

// Opens the modeless sheet for the plot, closing an open one; false (and
// the "still running" line in the log) while a run holds the model. CloseAllPlotProperties closes it (library end, or
// a plot that goes away).
KVX_SIMULATOR_CLASS bool ShowPlotProperties(Plot* plot, int model);
KVX_SIMULATOR_CLASS CPlotPropertiesSheet* OpenPlotProperties();
KVX_SIMULATOR_CLASS void ClosePlotProperties();
// The plot goes away: a sheet that edits it closes.
void ClosePlotPropertiesOf(const Plot* plot);
