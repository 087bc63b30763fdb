#pragma once
// The plot that shows a Fourier analysis: a given plot reused, or a new
// graph (spectrum, density) or Bode plot (amplitude and phase). Its parts
// are the plots that receive curves: a graph itself, or the gain and phase
// halves of a Bode plot.

#include "simulator/analysis/fftanalysis.h"

class GraphPlot;
class PlotManager;

namespace signalanalysis {

struct ResultPlot {
    int index = -1;  // in the 2-D plot table
    bool created = false;
    GraphPlot* amplitude = nullptr;  // amplitude, spectrum or density
    GraphPlot* phase = nullptr;      // the phase half of a Bode plot, else null
};

// The title of a new result plot.
const char* ResultTitle(const fftanalysis::Settings& s);

// The target is reused when it is a 2-D graph of the manager and either a
// Bode plot or the output is no amplitude and phase; its parts keep their
// first curve (one is added to a part without curves). Otherwise a new plot
// is made, each part with a new curve whose X variable is "frequency_fft",
// and a target of the manager is deleted (targetDeleted). A target that is
// no plot of the manager is left alone. 0 when no plot could be made.
int PrepareResultPlot(PlotManager& manager, int target, const fftanalysis::Settings& s, ResultPlot& out,
                      bool& targetDeleted);

// Deletes the result plot (also a reused one).
void DeleteResultPlot(PlotManager& manager, ResultPlot& plot);

// The X axes logarithmic only with both logX and the DC component
// subtracted (frequency 0 cannot be shown on them), the amplitude part's Y
// axes logarithmic with logY, and every part's shared Y axis setting.
void ApplyResultAxes(const ResultPlot& plot, const fftanalysis::Settings& s, int logX, int logY, int sharedY);

}  // namespace signalanalysis
