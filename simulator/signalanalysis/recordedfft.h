#pragma once
// The Fourier analysis of recorded variables: the newest run of each
// variable, sampled on the newest run of the time variable, is analysed
// and the results become recorded variables of the same plot manager:
// "frequency_fft" over the frequencies, "<name>_fft" (amplitude, spectrum
// or density) and, for amplitude and phase, "<name>_fft_phase". A plot
// shows them by these names.

#include <string>
#include <vector>

#include "simulator/analysis/fftanalysis.h"

class VariableDataList;

namespace signalanalysis {

// What the settings dialog is told about the time run.
struct TimeRunInfo {
    std::vector<double> times;  // scaled by the time variable's unit factor
    bool equidistant = false;
    unsigned proposedSamples = 0;
    double span = 0;
};

// 0 when the time variable has no recorded run with at least two samples.
int DescribeTimeRun(VariableDataList& list, const std::string& timeName, double unitFactor, TimeRunInfo& out);

// Analyses the variables; 0 (nothing written for the failing variable and
// those after it) when a variable has no run or the analysis fails.
int AnalyseRecordedVariables(VariableDataList& list, const TimeRunInfo& time,
                             const std::vector<std::string>& names, const fftanalysis::Settings& settings);

}  // namespace signalanalysis
