/*
 * Copies the recorded time samples an analysis works on and stores its results as recorded runs.
 */
#include "simulator/signalanalysis/recordedfft.h"

#include <cmath>

#include "simulator/analysis/fftanalysis.h"
#include "simulator/plots/samplearray.h"
#include "simulator/plots/variabledata.h"

namespace signalanalysis {

int DescribeTimeRun(const VariableDataList& list, const std::string& timeName, double unitFactor, TimeRunInfo& out)
{
    out = TimeRunInfo{};
    const VariableData* time = list.Find(timeName.c_str());
    const SampleArray* run = time ? time->GetRun(0) : nullptr;
    if (!run || run->GetSize() < 2) return 0;
    out.variable = time;
    out.times.assign(run->GetData(), run->GetData() + run->GetSize());
    // Scaled before anything is derived, so span and spacing are in the scaled unit: 0 to 5000
    // with factor 0.001 gives a span of 5.
    if (unitFactor != 1.0)
        for (double& t : out.times) t *= unitFactor;
    out.span = out.times.back() - out.times.front();
    // On this return out already holds the variable and times, so callers must go by the result.
    if (!std::isfinite(out.span) || out.span <= 0.0) return 0;
    out.equidistant = fftanalysis::IsEquidistant(out.times.data(), out.times.size());
    out.proposedSamples = fftanalysis::ProposeSampleCount(out.times.size());
    return 1;
}

int HandValues(VariableDataList& list, const std::string& name, const std::vector<double>& values)
{
    SampleArray column;
    // The column is filled completely before ReadData, so a failed Add leaves the recorded
    // variable unchanged.
    for (double v : values)
        if (!column.Add(v)) return 0;
    list.ReadData(name.c_str(), column);
    return 1;
}

}  // namespace signalanalysis
