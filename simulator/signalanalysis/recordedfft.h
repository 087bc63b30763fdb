#pragma once
// The recorded side of the Fourier analysis of plot curves: the time run
// the curves are sampled on, and handing results to the recorded variables
// "frequency_fft", "<name>_fft" and "<name>_fft_phase" of a plot manager.

#include <string>
#include <vector>

class VariableData;
class VariableDataList;

namespace signalanalysis {

// The newest run of the time variable, as the settings dialog is told of it.
struct TimeRunInfo {
    const VariableData* variable = nullptr;  // whose newest run is the time run
    std::vector<double> times;               // scaled by the time variable's unit factor
    bool equidistant = false;
    unsigned proposedSamples = 0;
    double span = 0;  // last minus first time
};

// 0 when the time variable has no newest run of at least two samples or
// the run spans no positive, finite time (no frequency axis follows).
int DescribeTimeRun(const VariableDataList& list, const std::string& timeName, double unitFactor, TimeRunInfo& out);

// The values become the newest run of the recorded variable of that name
// (nothing happens when there is none); 0 when they could not all be held.
int HandValues(VariableDataList& list, const std::string& name, const std::vector<double>& values);

}  // namespace signalanalysis
