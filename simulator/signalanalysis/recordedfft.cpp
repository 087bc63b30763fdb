#include "simulator/signalanalysis/recordedfft.h"

#include "simulator/plots/samplearray.h"
#include "simulator/plots/variabledata.h"

namespace signalanalysis {
namespace {

// Hands the values to the recorded variable of that name as its newest run.
void Store(VariableDataList& list, const std::string& name, const std::vector<double>& values)
{
    VariableData* d = list.Find(name.c_str());
    if (!d) d = list.Acquire(name.c_str(), nullptr);
    SampleArray column;
    for (double v : values) column.Add(v);
    d->NewRun();
    d->Load(name.c_str(), column);
}

}  // namespace

int DescribeTimeRun(VariableDataList& list, const std::string& timeName, double unitFactor, TimeRunInfo& out)
{
    out = TimeRunInfo{};
    VariableData* time = list.Find(timeName.c_str());
    const SampleArray* run = time ? time->GetRun(0) : nullptr;
    if (!run || run->GetSize() < 2) return 0;
    out.times.assign(run->GetData(), run->GetData() + run->GetSize());
    if (unitFactor != 1.0)
        for (double& t : out.times) t *= unitFactor;
    out.equidistant = fftanalysis::IsEquidistant(out.times.data(), out.times.size());
    out.proposedSamples = fftanalysis::ProposeSampleCount(out.times.size());
    out.span = out.times.back() - out.times.front();
    return 1;
}

int AnalyseRecordedVariables(VariableDataList& list, const TimeRunInfo& time,
                             const std::vector<std::string>& names, const fftanalysis::Settings& settings)
{
    if (time.times.size() < 2) return 0;
    double span = time.span;
    std::vector<double> positions;
    if (settings.sampleType == fftanalysis::ResampleAll) {
        fftanalysis::ComputeResamplePositions(settings.n, time.times.data(), time.times.size(), positions);
    } else {
        if (settings.n > time.times.size()) return 0;
        span = time.times[settings.n - 1] - time.times[0];
    }
    Store(list, "frequency_fft", fftanalysis::Frequencies(settings, span));
    for (const std::string& name : names) {
        VariableData* d = list.Find(name.c_str());
        const SampleArray* run = d ? d->GetRun(0) : nullptr;
        if (!run || run->GetSize() == 0) return 0;
        fftanalysis::Result result;
        if (!fftanalysis::TransformCurve(settings, run->GetData(), static_cast<std::size_t>(run->GetSize()),
                                         positions, span, result))
            return 0;
        Store(list, name + "_fft", result.values);
        if (settings.output == fftanalysis::AmplitudeAndPhase) Store(list, name + "_fft_phase", result.phase);
    }
    return 1;
}

}  // namespace signalanalysis
