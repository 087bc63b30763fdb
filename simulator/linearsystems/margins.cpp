/*
 * Finds the stability margins and the peak of a sampled frequency response and hands each to a
 * MarkerSink. AddMarkers is the entry: it checks the sample arrays, then runs the helpers whose
 * flags are set. The two crossing searches interpolate linearly between neighbouring samples,
 * while the modulus margin and the peak take the best sample as it stands.
 */
#include "simulator/linearsystems/margins.h"

#include <cmath>
#include <numbers>

namespace linearsystems {
namespace {

constexpr double kPi = std::numbers::pi;

void AddGainMargins(const FrequencyResponse& r, const Units& units, MarkerSink& sink)
{
    const auto& re = r.re;
    const auto& im = r.im;
    for (std::size_t i = 0; i + 1 < im.size(); ++i) {
        // Only one end of each test includes zero, so a curve passing through a sample on the axis
        // counts once: for im -1, 0, 1 only the pair 0, 1 matches.
        const bool crossing = (im[i] <= 0 && 0 < im[i + 1]) || (im[i + 1] < 0 && 0 <= im[i]);
        if (!crossing || !(re[i] < 0)) continue;
        double t = 0, x = re[i];
        if (im[i] != 0 && re[i + 1] != re[i]) {
            // From (-0.4, -0.1) to (-0.6, 0.1) t is 0.5 and x is -0.5: a gain margin of 2 at
            // magnitude 0.5, about -6.02 dB.
            t = -im[i] / (im[i + 1] - im[i]);
            x = re[i] + t * (re[i + 1] - re[i]);
        }
        const double f = r.frequency[i] + t * (r.frequency[i + 1] - r.frequency[i]);
        const double magnitude = units.decibels ? 20 * std::log10(std::fabs(x)) : std::fabs(x);
        sink.AddGainMarginMarker(-1 / x, magnitude, units.degrees ? -180.0 : -kPi, f);
    }
}

void AddPhaseMargins(const FrequencyResponse& r, const Units& units, MarkerSink& sink)
{
    const auto& re = r.re;
    const auto& im = r.im;
    for (std::size_t i = 1; i < re.size(); ++i) {
        const double q0 = re[i - 1] * re[i - 1] + im[i - 1] * im[i - 1];
        const double q1 = re[i] * re[i] + im[i] * im[i];
        if (!((q0 <= 1 && 1 < q1) || (q1 <= 1 && 1 < q0))) continue;
        const double s0 = std::sqrt(q0), s1 = std::sqrt(q1);
        const double t = s1 != s0 ? (1 - s0) / (s1 - s0) : 0.0;
        const double x = re[i - 1] + t * (re[i] - re[i - 1]);
        const double y = im[i - 1] + t * (im[i] - im[i - 1]);
        const double f = r.frequency[i - 1] + t * (r.frequency[i] - r.frequency[i - 1]);
        const double angle = std::atan2(y, x);
        // Signed distance of the angle from the negative real axis: -150 degrees gives 30, 150
        // degrees gives -30.
        double margin = angle > 0 ? angle - kPi : angle + kPi;
        if (units.degrees) margin *= 180.0 / kPi;
        const double magnitude = units.decibels ? 20 * std::log10(s1) : s1;
        sink.AddPhaseMarginMarker(margin, r.phase[i], magnitude, x, y, f);
    }
}

void AddModulusMargin(const FrequencyResponse& r, MarkerSink& sink)
{
    std::size_t best = 0;
    double least = INFINITY;
    for (std::size_t i = 0; i + 1 < r.re.size(); ++i) {
        const double d = (r.re[i] + 1) * (r.re[i] + 1) + r.im[i] * r.im[i];
        if (d < least) {
            least = d;
            best = i;
        }
    }
    // Without a finite distance least stays infinite, and a sample exactly on -1 makes it zero,
    // which has no finite decibel value; neither gets a marker.
    if (!(least > 0) || !std::isfinite(least)) return;
    sink.AddModulusMarginMarker(20 * std::log10(1 / std::sqrt(least)), r.re[best], r.im[best], r.amplitude[best],
                                r.phase[best], r.frequency[best]);
}

void AddPeak(const FrequencyResponse& r, MarkerSink& sink)
{
    std::size_t best = 0;
    for (std::size_t i = 1; i + 1 < r.amplitude.size(); ++i)
        if (r.amplitude[i] > r.amplitude[best]) best = i;
    sink.AddPeakMarker(r.amplitude[best], r.phase[best], r.frequency[best]);
}

}  // namespace

void AddMarkers(const FrequencyResponse& r, const Units& units, const MarkerFlags& flags, MarkerSink& sink)
{
    const std::size_t n = r.re.size();
    if (r.im.size() != n || r.frequency.size() != n || r.amplitude.size() != n || r.phase.size() != n) return;
    if (flags.phaseGainMargin) AddGainMargins(r, units, sink);
    if (flags.phaseGainMargin && n >= 2) AddPhaseMargins(r, units, sink);
    if (flags.stabilityMargin && n >= 2) AddModulusMargin(r, sink);
    // AddPeak reads sample 0 unconditionally, so an empty response must not reach it.
    if (flags.peakResponse && n >= 2) AddPeak(r, sink);
}

}  // namespace linearsystems
