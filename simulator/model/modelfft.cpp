// The Fourier analysis of a plot's curves: under the idle lock the user
// chooses the settings, the result plot is reused or made, and every run
// of the source curves that is not the time run itself is analysed into it.
#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/simulationlock.h"
#include "platform/ui/uidefs.h"
#include "simulator/app/messagelog.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/dialogs/fftpropertiesdialog.h"
#include "simulator/model/model.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"
#include "simulator/signalanalysis/curvetransform.h"
#include "simulator/signalanalysis/fftresultplot.h"
#include "simulator/signalanalysis/recordedfft.h"

namespace {

using signalanalysis::SourceCoordinate;

// The sampling of the analysis; 0 when the settings do not fit the time run.
int PlanSampling(const fftanalysis::Settings& s, const std::vector<double>& times, signalanalysis::CurveAnalysis& out)
{
    // Settings are stored before the checks, so the caller's analysis holds them even when 0 comes
    // back.
    out.settings = s;
    out.positions.clear();
    // Two samples are the least that span any time.
    if (s.n < 2) return 0;
    if (s.sampleType == fftanalysis::FirstSamples) {
        // With n at least 2 and no larger than the recording, both times[0] and times[n - 1]
        // exist. For n = 4 over times 0, 0.1, 0.2, 0.3, 0.4 the span is 0.3, and positions stays
        // empty because the recorded samples serve as they are.
        if (s.n > times.size()) return 0;
        out.span = times[s.n - 1] - times[0];
    } else {
        // The other sample types stretch n positions over the whole recording, so the span runs
        // from first to last time. times must not be empty here, since front() and back() need an
        // element.
        out.span = times.back() - times.front();
        fftanalysis::ComputeResamplePositions(s.n, times.data(), times.size(), out.positions);
    }
    // Repeated equal times give a zero span, and a NaN or infinite time fails isfinite; either is
    // refused before frequencies are derived from the span.
    return std::isfinite(out.span) && out.span > 0.0;
}

}  // namespace

// Returns the index of the result plot, or -1 when refused, cancelled or failed. Nothing is
// changed until the user has confirmed usable settings; after that, the plot lists and the
// variable list are updated step by step, and later errors go through fail.
int Model::DoFastFourierAnalysis(int sourcePlot, int targetPlot)
{
    platform::SingleLock lock(GlobalSimulationMutex());
    // The lock is held until the function returns, so also while the modal dialog is open: the
    // model stays idle and the recording the dialog describes cannot change under it.
    if (!TryLockIdle(lock)) return -1;
    PlotManager* manager = boundPlotManager.Get();
    GraphPlot* source = GraphPlotFromIndex(sourcePlot);
    // The curves must be runs of the same recording as the time run.
    if (!manager || !source || source->GetOwner() != manager) return -1;
    VariableDataList& list = manager->GetVariableDataList();
    int row = 0, column = 0;
    const Variable* timeVariable = FindVariable(timeName, row, column, 1);
    signalanalysis::TimeRunInfo time;
    // A time variable that is not found counts with factor 1.0.
    if (!signalanalysis::DescribeTimeRun(list, timeName, timeVariable ? timeVariable->GetFactor() : 1.0, time))
        return -1;
    if (source->GetCurves().empty()) return -1;

    // The dialog takes the count as an int, so larger recordings are capped at INT_MAX instead of
    // wrapping.
    const int available = time.times.size() > INT_MAX ? INT_MAX : static_cast<int>(time.times.size());
    CFftPropertiesDialog dialog(time.proposedSamples, time.equidistant, available, time.span);
    if (dialog.DoModal() != ui::IDOK) return -1;
    signalanalysis::CurveAnalysis analysis;
    if (!PlanSampling(dialog.settings, time.times, analysis)) {
        PostLogError("FFT analysis: the chosen samples span no time");
        return -1;
    }

    // Copied first: the source plot may be the target that goes.
    const std::vector<signalanalysis::SourceCurve> curves = signalanalysis::SnapshotCurves(*source, time.variable);
    signalanalysis::ResultPlot result;
    bool targetDeleted = false;
    const int prepared = signalanalysis::PrepareResultPlot(*manager, targetPlot, analysis.settings, result,
                                                           targetDeleted);
    // The target can be gone even when the preparation failed, so its index leaves the model's
    // list before prepared is tested; the other order would leave a dead index behind.
    if (targetDeleted) std::erase(graphPlots, targetPlot);
    if (!prepared) return -1;
    // Only a newly made plot is appended, so a reused one does not get listed twice.
    if (result.created) graphPlots.push_back(result.index);
    // Undoes the result plot for failures from here on: its index is taken from the model's list,
    // the plot is deleted and the reason logged. The -1 lets callers return it directly.
    auto fail = [&](const std::string& what) {
        std::erase(graphPlots, result.index);
        signalanalysis::DeleteResultPlot(*manager, result);
        PostLogError(("FFT analysis: " + what).c_str());
        return -1;
    };

    if (!signalanalysis::HandValues(list, "frequency_fft", fftanalysis::Frequencies(analysis.settings, analysis.span)))
        return fail("not enough memory for the frequencies");
    for (std::size_t p = 0; p < curves.size(); ++p) {
        const signalanalysis::SourceCurve& curve = curves[p];
        // Transforms one coordinate of curve p into the result plot. X and Y of a curve pass the
        // same p, and the curves that received the values take the source curve's colour.
        auto analyse = [&](const SourceCoordinate& c) {
            std::vector<Curve*> receivers;
            if (!signalanalysis::TransformCurveData(static_cast<int>(p), result, analysis, c.name, c.run, list,
                                                    receivers))
                return false;
            for (Curve* r : receivers) r->SetLineColor(curve.color);
            return true;
        };
        if (!curve.x.bound) return fail("a curve has no X variable");
        // The short circuit means a time coordinate is never transformed: it only places the
        // samples, and the frequencies take its part in the result.
        if (!curve.x.isTime && !analyse(curve.x)) return fail("\"" + curve.x.name + "\" cannot be analysed");
        if (!curve.y.bound) return fail("a curve has no Y variable");
        // An empty Y run is passed over without failing the other curves.
        if (!curve.y.isTime && !curve.y.run.empty() && !analyse(curve.y))
            return fail("\"" + curve.y.name + "\" cannot be analysed");
    }
    // Axes are set once the curves have their values, and scaling comes last so that it sees both.
    signalanalysis::ApplyResultAxes(result, analysis.settings, dialog.logX, dialog.logY, dialog.sharedY);
    manager->AutoScale();
    return result.index;
}
