#pragma once
// The computations of the Fourier analysis of recorded curves: sampling a
// run at N points, the anti-aliasing windows, the transform and its
// amplitude/phase, spectrum and power-spectral-density outputs. The plots
// that show the results are the caller's affair.
//
// Scaling: every output is computed from the true DFT X of the N samples,
// whichever transform path ("accurate": a half-length complex transform of
// the real samples) was taken, so both paths give the same values. The
// frequency of bin b is b / (N dt).

#include <cstddef>
#include <vector>

namespace fftanalysis {

enum Window { NoWindow = 0, Hamming = 1, Hann = 2, Quadratic = 3 };
enum Output { AmplitudeAndPhase = 0, FrequencySpectrum = 1, PowerSpectralDensity = 2 };
enum SampleType { FirstSamples = 0, ResampleAll = 1 };

// Largest sample count: a few arrays of this many doubles must fit.
constexpr unsigned kMaxSamples = 1u << 24;

struct Settings {
    unsigned n = 8;  // a power of two, 2 .. kMaxSamples
    int sampleType = ResampleAll;
    int subtractDc = 1;
    int integrate = 0;
    int window = NoWindow;
    int radPerSec = 0;
    int output = AmplitudeAndPhase;
    int accurate = 0;
};

// Times equidistant to within 0.1 % of the first step (which is not 0).
int IsEquidistant(const double* t, std::size_t n);
// N fractional indices into the times, evenly spaced in time from the
// first to the last.
void ComputeResamplePositions(unsigned n, const double* t, std::size_t count, std::vector<double>& positions);
// The one-sided windows (largest at the first value, falling towards the
// last) of the classic routine: Hamming 0.54 + 0.46 cos(pi i/(n-1)), Hann
// 0.5 (1 + cos(pi i/(n-1))), and the quadratic window (which jumps above 1
// in its second half, as the routine defines it). 0 for fewer than 2
// values or an unknown type.
int ApplyAntiAliasWindow(double* values, std::size_t n, int type);
// Turns the M-point transform of a real sequence of 2M samples, packed as
// even samples in re and odd samples in im, into half of the first M
// values of its 2M-point spectrum, in place.
void SplitRealSpectrum(double* re, double* im, unsigned m);

// The proposed sample count for a run of that many times.
unsigned ProposeSampleCount(std::size_t times);
// The count as the dialog makes it: a power of two not above the value
// (2 at least), capped at kMaxSamples.
unsigned RoundSampleCount(unsigned n);
// Number of output values and the bin of the first.
std::size_t OutputCount(const Settings& s);
// The frequencies of the output values; span is the analysed time span.
std::vector<double> Frequencies(const Settings& s, double span);
// The highest frequency the dialog announces.
double HighestFrequency(const Settings& s, std::size_t available, double span);

struct Result {
    std::vector<double> values;  // amplitude, spectrum or density
    std::vector<double> phase;   // degrees; amplitude and phase only
};

// Analyses one curve's run. positions: the resample positions (sample type
// ResampleAll) or empty. span: the analysed time span (dt = span / (N-1)).
// 0 when the run is too short, the settings are out of range or the
// transform fails.
int TransformCurve(const Settings& s, const double* run, std::size_t runLength,
                   const std::vector<double>& positions, double span, Result& out);

}  // namespace fftanalysis
