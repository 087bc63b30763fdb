#pragma once
// The per-curve step of the Fourier analysis of plot curves: the curves of
// the source plot as they were when the analysis began, and the transform
// of one recorded run into the receiving curves of the result plot.

#include <string>
#include <vector>

#include "platform/draw/dc.h"
#include "simulator/analysis/fftanalysis.h"

class Curve;
class GraphPlot;
class VariableData;
class VariableDataList;

namespace signalanalysis {

struct ResultPlot;

// One coordinate of a source curve. The run is copied: the source plot
// may be the target that the analysis deletes.
struct SourceCoordinate {
    bool bound = false;   // the curve has data for it
    bool isTime = false;  // bound to the time variable itself
    bool hasRun = false;
    std::string name;
    std::vector<double> run;  // the newest run
};

struct SourceCurve {
    draw::COLORREF color = 0;
    SourceCoordinate x, y;
};

std::vector<SourceCurve> SnapshotCurves(const GraphPlot& source, const VariableData* time);

// How every curve is analysed.
struct CurveAnalysis {
    fftanalysis::Settings settings;
    std::vector<double> positions;  // resampling; empty for the first N samples
    double span = 0;                // the analysed time span
};

// Analyses one run and hands the result to "<name>_fft" (and, for
// amplitude and phase with a phase part, "<name>_fft_phase"), shown by the
// part's curve of that Y variable, else the curve at the source position,
// else a new curve. The receiving curves are appended to `receivers`.
// 0 when the run cannot be analysed or its results cannot be held.
int TransformCurveData(int position, const ResultPlot& plot, const CurveAnalysis& analysis, const std::string& name,
                       const std::vector<double>& run, VariableDataList& list, std::vector<Curve*>& receivers);

}  // namespace signalanalysis
