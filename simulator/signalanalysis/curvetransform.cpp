/*
 * Copies a plot's curves into plain values, then transforms one recorded run at a time and hands
 * the results to curves of the result plot. SnapshotCurves has to run while the source plot still
 * exists; TransformCurveData needs only the copied run. Deliver adds a curve to the receivers only
 * after its values were accepted.
 */
#include "simulator/signalanalysis/curvetransform.h"

#include "simulator/plots/curve.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/samplearray.h"
#include "simulator/plots/variabledata.h"
#include "simulator/signalanalysis/fftresultplot.h"
#include "simulator/signalanalysis/recordedfft.h"

namespace signalanalysis {

namespace {

SourceCoordinate Snapshot(const CurveData* data, const VariableData* time)
{
    SourceCoordinate c;
    // Without data or a variable, bound stays false and the run empty.
    if (!data || !data->GetVariableData()) return c;
    c.bound = true;
    c.isTime = data->GetVariableData() == time;
    data->GetVariableName(c.name);
    if (const SampleArray* run = data->GetRun(0)) {
        c.hasRun = true;
        c.run.assign(run->GetData(), run->GetData() + run->GetSize());
    }
    return c;
}

// The curve of the part that takes the result of that name.
Curve* ReceivingCurve(GraphPlot& part, int position, const std::string& name)
{
    // A curve that shows the name keeps its axis as it is.
    if (Curve* shown = part.GetCurveAt(part.FindCurveByVariable(name))) return shown;
    Curve* curve = part.GetCurveAt(position);
    if (!curve) curve = part.GetCurve(part.AddCurve());
    // The curve taken from the source position is bound anew to the result's name, replacing the Y
    // variable it showed.
    if (curve) part.SetYVariable(curve->GetId(), name, nullptr);
    return curve;
}

int Deliver(GraphPlot& part, int position, const std::string& name, const std::vector<double>& values,
            VariableDataList& list, std::vector<Curve*>& receivers)
{
    Curve* curve = ReceivingCurve(part, position, name);
    // HandValues also reports success for a name without a recorded variable, so the curve is
    // bound to the name first.
    if (!curve || !HandValues(list, name, values)) return 0;
    receivers.push_back(curve);
    return 1;
}

}  // namespace

std::vector<SourceCurve> SnapshotCurves(const GraphPlot& source, const VariableData* time)
{
    std::vector<SourceCurve> out;
    for (const Curve* curve : source.GetCurves()) {
        SourceCurve c;
        c.color = curve->GetLineColor();
        c.x = Snapshot(curve->GetXData(), time);
        c.y = Snapshot(curve->GetYData(), time);
        out.push_back(std::move(c));
    }
    return out;
}

int TransformCurveData(int position, const ResultPlot& plot, const CurveAnalysis& analysis, const std::string& name,
                       const std::vector<double>& run, VariableDataList& list, std::vector<Curve*>& receivers)
{
    if (!plot.amplitude || run.empty()) return 0;
    fftanalysis::Result result;
    if (!fftanalysis::TransformCurve(analysis.settings, run.data(), run.size(), analysis.positions, analysis.span,
                                     result))
        return 0;
    if (!Deliver(*plot.amplitude, position, name + "_fft", result.values, list, receivers)) return 0;
    // A missing phase part is no failure: the amplitude alone then counts as the result.
    if (analysis.settings.output != fftanalysis::AmplitudeAndPhase || !plot.phase) return 1;
    // When this fails the result is 0, although the amplitude values are already handed over and
    // their curve is in receivers.
    return Deliver(*plot.phase, position, name + "_fft_phase", result.phase, list, receivers);
}

}  // namespace signalanalysis
