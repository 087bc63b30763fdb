#pragma once
// Stability margins and the peak of a frequency response, handed as
// markers to whatever shows them (the Bode, Nyquist and Nichols plots; a
// recording sink in the tests).

#include "simulator/linearsystems/frequencyresponse.h"

namespace linearsystems {

class MarkerSink {
public:
    virtual ~MarkerSink() = default;
    // gain: the margin as a factor; magnitude at the crossing; phase -180
    // degrees (or -pi); frequency interpolated.
    virtual void AddGainMarginMarker(double gain, double magnitude, double phase, double frequency) = 0;
    // margin: degrees or radians; phase and magnitude at the sample after
    // the crossing; x, y the interpolated unit-circle point.
    virtual void AddPhaseMarginMarker(double margin, double phase, double magnitude, double x, double y,
                                      double frequency) = 0;
    // value in dB of 1 / (the least distance to -1).
    virtual void AddModulusMarginMarker(double value, double re, double im, double amplitude, double phase,
                                        double frequency) = 0;
    virtual void AddPeakMarker(double amplitude, double phase, double frequency) = 0;
};

struct MarkerFlags {
    int phaseGainMargin = 1;
    int stabilityMargin = 1;
    int peakResponse = 1;
};

// Adds the gain-margin, phase-margin, modulus-margin and peak markers of
// the response, in this order.
void AddMarkers(const FrequencyResponse& r, const Units& units, const MarkerFlags& flags, MarkerSink& sink);

}  // namespace linearsystems
