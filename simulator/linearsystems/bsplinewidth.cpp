/*
 * Computes a minimum spline width from the sampled frequency response of a linear system. One pass
 * finds the peak amplitude, a second the smallest amplitude in the allowed phase region, and their
 * ratio fixes a phase whose first crossing gives the width. The report grows with each step, so an
 * early return leaves the part already found, and width is set only on success.
 */
#include "simulator/linearsystems/bsplinewidth.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "linear/linearsystem.h"
#include "simulator/linearsystems/frequencyresponse.h"

namespace linearsystems {
namespace {

constexpr double kPi = std::numbers::pi;

template <typename... Args>
void Append(std::string& out, const char* format, Args... args)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    out += buffer;
}

}  // namespace

int MinimumBSplineWidth(LinearSystem& t, double& width, std::string& report)
{
    report.clear();
    double lo = 0, hi = 0;
    t.DetermineFrequencyRange(lo, hi);
    // Hz, linear amplitude, unwrapped phase in radians.
    FrequencyResponse r;
    if (CalculateFrequencyResponse(t, lo, hi, Units{0, 0, 0}, r) != 1 || r.amplitude.empty()) return 0;
    const std::size_t n = r.amplitude.size();

    std::size_t a = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (r.amplitude[i] > r.amplitude[a]) a = i;
    const double A = r.amplitude[a];
    Append(report, "A = maximum amplitude value \n    %lg at %lg [Hz]\n\n", A, r.frequency[a]);

    // The angle of -T is phase + pi: its cosine is -cos(phase).
    std::size_t b = n;
    for (std::size_t i = 0; i < n; ++i)
        if (std::cos(r.phase[i]) >= 0 && (b == n || r.amplitude[i] < r.amplitude[b])) b = i;
    if (b == n || r.amplitude[b] == 0) return 0;
    const double B = r.amplitude[b];
    Append(report, "B = minimum amplitude value where cos(phi)<=0\n    %lg at %lg [Hz]\n", B, r.frequency[b]);

    const double ratio = 0.0147 * A / B;
    // Written as a negation so that a ratio that is not a number is turned away too.
    if (!(ratio <= 1)) {
        // No angle has that cosine.
        Append(report, "\nNo phi with cos(phi) = -0.0147 * A / B exists: 0.0147 * A / B = %lg exceeds 1\n", ratio);
        return 0;
    }
    // Subtracting pi turns the angle of -T into the phase of T. With A = 10 and B = 0.294 the
    // ratio is 0.5, acos(-0.5) is 2.094 and the target is -1.047.
    const double target = std::acos(-ratio) - kPi;
    double omega = 0;
    // Stops at the first crossing in either direction and takes the later sample's frequency,
    // without interpolating.
    for (std::size_t j = 1; j < n && omega == 0; ++j) {
        const double p0 = r.phase[j - 1], p1 = r.phase[j];
        if ((p0 >= target && target >= p1) || (p0 <= target && target <= p1)) omega = 2 * kPi * r.frequency[j];
    }
    if (omega == 0) return 0;
    report += "\nSmallest value of omega at which phi = arg(-T(s))\nand phi = arccos(-0.0147 * A / B)\n    ";
    Append(report, "omega = %lg [rad/sec]\n", omega);
    width = 2 * kPi / omega;
    Append(report, "\nMinimum value of the width of B-Splines d = 2 * PI / omega\n    d = %lg [sec]", width);
    return 1;
}

}  // namespace linearsystems
