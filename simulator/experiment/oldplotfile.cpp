// The older plot file.

#include "simulator/experiment/oldplotfile.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <sstream>

#include "simulator/app/messagelog.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/model/guardedexport.h"
#include "simulator/model/model.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"

namespace {

constexpr int kClipToBounds = 3;
constexpr int kDottedLine = 5;

struct CurveBlock {
    std::string source, name;
    double minimum = 0.0, maximum = 0.0;
    int colour = 0, lineFlag = 0, unused = 0, scaling = 0, labelFlag = 0;
};

bool ReadBlock(std::istream& in, CurveBlock& b)
{
    return in >> b.source >> b.name >> b.minimum >> b.maximum >> b.colour >> b.lineFlag >> b.unused >> b.scaling >>
               b.labelFlag &&
           std::isfinite(b.minimum) && std::isfinite(b.maximum);
}

void ApplyBlock(Model& model, int plot, int curve, const CurveBlock& b)
{
    if (b.source != "0") PostLogWarning("Reading from file not supported for old style experiments");
    double* cell = model.FindStorage(b.name);
    if (!cell) {
        const std::string text = "Plot Variable : " + b.name.substr(0, 1000) + " not in model";
        PostLogText(text.c_str());
    }
    PlotSetCurveYVariable(plot, curve, b.name.c_str(), cell);
    if (GraphPlot* g = GraphPlotFromIndex(plot)) g->SetSharedYAxis(0);
    PlotSetCurveYAxisBounds(plot, curve, b.minimum, b.maximum);
    const int n = static_cast<int>(std::size(kCurveColors));
    const draw::COLORREF colour = kCurveColors[((b.colour % n) + n) % n];
    PlotSetCurveColor(plot, curve, colour);
    PlotSetCurveTickColor(plot, curve, colour);
    if (b.lineFlag == 0) PlotSetCurveLineStyle(plot, curve, kDottedLine);
    PlotSetCurveYAxisScaling(plot, curve, b.scaling);
}

}  // namespace

int ReadOldPlotFile(Model& model, const std::string& file)
{
    // The set replaces the plots of the experiment loaded before it.
    model.ClearLoadedPlots();
    std::string contents;
    const int read = ReadExperimentInput(file, contents);
    if (read == 0) PostLogError("Could not open file");
    if (read != 1) return -1;
    std::istringstream in(std::move(contents));
    in.imbue(std::locale::classic());
    std::string word;
    for (int i = 0; i < 5; ++i) in >> word;
    std::string xName;
    double xMinimum = 0.0, xMaximum = 0.0;
    int unused = 0;
    if (word != "#Oxaxis" || !(in >> xName >> xMinimum >> xMaximum >> unused) || !std::isfinite(xMinimum) ||
        !std::isfinite(xMaximum)) {
        PostLogError("Error reading x-axis values");
        return -1;
    }
    if (xName == "#Otime") xName = "time";
    double* xCell = model.FindStorage(xName);
    if (!xCell) {
        PostLogError("Variable not in model");
        return -1;
    }
    // Made only now, so that a file that cannot be read leaves no empty plot.
    PlotManager* plots = model.GetBoundPlotManager();
    const int plot = plots ? GuardedExport(-1, [&] { return RegisterNewPlot(GraphPlotTable, *plots, plots->CreateGraphPlot()); })
                           : -1;
    if (plot < 0) return -1;
    model.AddLoadedPlots({plot});
    SetPlotTitle(plot, model.GetName().c_str());
    int curve = PlotAddCurve(plot);
    PlotSetCurveXVariable(plot, curve, xName.c_str(), xCell);
    PlotSetCurveXAxisBounds(plot, curve, xMinimum, xMaximum);
    PlotSetCurveXAxisScaling(plot, curve, kClipToBounds);

    bool first = true;
    word.clear();
    in >> word;
    // Each curve looks its variable up among all of the model's: a load
    // asked to stop ends at the next one.
    while (!word.empty() && !model.LoadStopAsked()) {
        CurveBlock block;
        if (word != "#Oyaxis" || !ReadBlock(in, block)) {
            PostLogError("Error reading y-axis values");
            break;
        }
        if (!first) curve = PlotAddCurve(plot);
        first = false;
        ApplyBlock(model, plot, curve, block);
        std::string label;
        if (block.labelFlag != 0 && in >> label) PlotSetCurveYAxisLabel(plot, curve, label.c_str());
        word.clear();
        in >> word;
        if (!word.empty() && word != "#Oyaxis") {
            std::replace(word.begin(), word.end(), '_', ' ');
            PlotSetCurveYAxisLabel(plot, curve, word.c_str());
            word.clear();
            in >> word;
        }
    }
    return plot;
}
