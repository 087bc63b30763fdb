#pragma once
// The frequency-response data of a linear sub-system: the point count, the
// phase unwrapping (optionally shifted towards a manual phase window),
// amplitude and unit conversions, and the frequency data files.

#include <string>
#include <vector>

class LinearSystem;

namespace linearsystems {

struct Units {
    int radPerSec = 1;
    int decibels = 1;
    int degrees = 1;
};

struct FrequencyResponse {
    std::vector<double> frequency, re, im, amplitude, phase;
    void Clear();
};

// Points over (hi - lo) decades: trunc(1000 (hi - lo) + 1), 10000 when
// that is below 5000.
int FrequencyPointCount(double lo, double hi);

// The dB value of an amplitude that is 0: far below any response, where
// the logarithm has no value.
constexpr double kZeroAmplitudeDb = -400.0;

// Fills amplitude and phase from re and im (frequency in Hz as given,
// turned into rad/s when the units ask for it). A phase window (radians,
// pmin != pmax) moves the first angle by whole turns towards it.
void FillAmplitudePhase(FrequencyResponse& r, const Units& units, bool window = false, double pmin = 0,
                        double pmax = 0);

// The response of the system at n points from 10^lo to 10^hi rad/s; 0 (and
// the arrays empty) when the system cannot give it, -1 (the arrays empty)
// when its stop check stopped it.
int CalculateFrequencyResponse(LinearSystem& system, double lo, double hi, const Units& units,
                               FrequencyResponse& r, bool window = false, double pmin = 0, double pmax = 0);

// The dB value of an amplitude (kZeroAmplitudeDb for 0).
double AmplitudeToDb(double a);

// Frequency data files: triples "frequency gain phase" (linear gain, phase
// in radians) or "frequency re im"; a triple of frequency 0 is skipped.
// Amplitude and phase are kept in the units given (the frequency as read).
// 0 when the file cannot be opened, is not a regular file or gives no
// point before text that is no number (the arrays are then empty).
int LoadFreqGainPhase(const std::string& path, const Units& units, FrequencyResponse& r);
int LoadFreqRealImag(const std::string& path, const Units& units, FrequencyResponse& r);

}  // namespace linearsystems
