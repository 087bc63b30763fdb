/*
 * Finds or makes the plot that receives a Fourier analysis, and later sets its axes or removes it.
 * PrepareResultPlot comes first and fills the ResultPlot that the other steps take: it reuses a
 * suitable target, or else deletes it and creates a new plot, which it removes again if the setup
 * fails. The steps work on the amplitude and phase parts and pass over a part that is null.
 */
#include "simulator/signalanalysis/fftresultplot.h"

#include "simulator/model/guardedexport.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/bodeplots.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"

namespace signalanalysis {

const char* ResultTitle(const fftanalysis::Settings& s)
{
    // Integration decides the title before the output kind is looked at, even for amplitude and
    // phase.
    if (s.integrate) return "Power Spectral Distribution";
    switch (s.output) {
    case fftanalysis::AmplitudeAndPhase: return "FFT Amplitude and Phase";
    case fftanalysis::FrequencySpectrum: return "FFT Frequency Spectrum";
    default: return "FFT Power Spectral Density";
    }
}

namespace {

// The parts of a 2-D plot: a Bode plot's halves, else the plot itself.
void FindParts(Plot* plot, ResultPlot& out)
{
    // Asked first because a Bode plot can also pass as a GraphPlot, and would then be taken whole
    // as the amplitude part.
    if (auto* bode = dynamic_cast<BodePlot*>(plot)) {
        out.amplitude = &bode->Gain();
        out.phase = &bode->Phase();
    } else {
        out.amplitude = dynamic_cast<GraphPlot*>(plot);
        out.phase = nullptr;
    }
}

// The results are made again by the next analysis, so experiments leave
// them out.
void MarkNotStored(const ResultPlot& out)
{
    for (GraphPlot* part : {out.amplitude, out.phase})
        if (part) part->SetStored(0);
}

void ReuseTarget(int target, Plot* plot, ResultPlot& out)
{
    out.index = target;
    FindParts(plot, out);
    for (GraphPlot* part : {out.amplitude, out.phase})
        if (part && part->GetCurves().empty()) part->AddCurve();
    MarkNotStored(out);
}

int CreateResultPlot(PlotManager& manager, const fftanalysis::Settings& s, ResultPlot& out)
{
    // The index is stored before the later steps that can fail, so that DeleteResultPlot can find
    // the plot when this function returns 0.
    out.index = GuardedExport(-1, [&]() -> int {
        return RegisterNewPlot(GraphPlotTable, manager,
                               s.output == fftanalysis::AmplitudeAndPhase ? manager.CreateBodePlot()
                                                                          : manager.CreateGraphPlot());
    });
    Plot* plot = GraphPlotTable.Get(out.index);
    if (!plot) return 0;
    out.created = true;
    FindParts(plot, out);
    plot->SetTitle(ResultTitle(s));
    MarkNotStored(out);
    const char* label = s.radPerSec ? "Frequency [rad/sec]" : "Frequency [Hz]";
    for (GraphPlot* part : {out.amplitude, out.phase}) {
        if (!part) continue;
        const int id = part->AddCurve();
        if (id < 0) return 0;
        part->SetXVariable(id, "frequency_fft", nullptr);
        if (Axis* x = part->GetCurveXAxis(id)) {
            x->SetLabel(label);
            x->SetScaling(Axis::ClipToBounds);
        }
    }
    return 1;
}

}  // namespace

int PrepareResultPlot(PlotManager& manager, int target, const fftanalysis::Settings& s, ResultPlot& out,
                      bool& targetDeleted)
{
    out = ResultPlot{};
    targetDeleted = false;
    // Another model's plot is neither filled nor deleted.
    Plot* given = target >= 0 ? GraphPlotTable.Get(target) : nullptr;
    if (given && given->GetOwner() != &manager) given = nullptr;
    // A plain graph has no phase half, so it is not reused for amplitude and phase; a Bode plot is
    // reused for every output.
    if (dynamic_cast<GraphPlot*>(given) &&
        (dynamic_cast<BodePlot*>(given) || s.output != fftanalysis::AmplitudeAndPhase)) {
        ReuseTarget(target, given, out);
        return 1;
    }
    if (given) {
        GuardedExport([&] { ClearRegisteredPlot(GraphPlotTable, &manager, target); });
        // The target is gone even if creating the new plot fails, so this is reported apart from
        // the return value.
        targetDeleted = true;
    }
    if (CreateResultPlot(manager, s, out)) return 1;
    DeleteResultPlot(manager, out);
    return 0;
}

void DeleteResultPlot(PlotManager& manager, ResultPlot& plot)
{
    if (plot.index >= 0) GuardedExport([&] { ClearRegisteredPlot(GraphPlotTable, &manager, plot.index); });
    // Clears the pointers to the deleted parts and the index, so a second call does nothing.
    plot = ResultPlot{};
}

void ApplyResultAxes(const ResultPlot& plot, const fftanalysis::Settings& s, int logX, int logY, int sharedY)
{
    // The setters take 1 for linear: logX 1 without subtractDc gives 1, with it 0.
    const int linearX = logX && s.subtractDc ? 0 : 1;
    for (GraphPlot* part : {plot.amplitude, plot.phase}) {
        if (!part) continue;
        part->SetXLinear(linearX);
        part->SetSharedYAxis(sharedY);
    }
    // The phase part keeps its Y scaling, since a phase can be zero or negative and then has no
    // logarithm.
    if (plot.amplitude) plot.amplitude->SetYLinear(logY ? 0 : 1);
}

}  // namespace signalanalysis
