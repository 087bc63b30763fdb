#include "simulator/linearsystems/frequencyresponse.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "linear/linearsystem.h"
#include "platform/cnumbers.h"
#include "platform/inputfile.h"

namespace linearsystems {

void FrequencyResponse::Clear()
{
    frequency.clear();
    re.clear();
    im.clear();
    amplitude.clear();
    phase.clear();
}

int FrequencyPointCount(double lo, double hi)
{
    const double count = std::trunc(1000.0 * (hi - lo) + 1.0);
    if (!(count >= 5000)) return 10000;
    return count > 1e7 ? 10000000 : static_cast<int>(count);
}

namespace {

constexpr double kPi = std::numbers::pi;

// Phase unwrapping in multiples of pi: k moves by 2 whenever the angle
// jumps by more than pi.
class Unwrapper {
public:
    // A window beyond a million radians counts no turns (it would overflow k).
    Unwrapper(bool window, double pmin, double pmax)
        : window(window && pmin != pmax && std::fabs(pmin) < 1e6 && std::fabs(pmax) < 1e6), pmin(pmin), pmax(pmax)
    {
    }
    double Next(double theta)
    {
        if (first) {
            first = false;
            previous = theta;
            if (window) {
                if (theta > pmax && theta - pmax > kPi) k = -2 * (1 + static_cast<int>((theta - pmax) / (2 * kPi)));
                if (theta < pmin && pmin - theta > kPi) k = 2 * (1 + static_cast<int>((pmin - theta) / (2 * kPi)));
            }
        }
        if (std::fabs(theta - previous) > kPi) k += theta > previous ? -2 : 2;
        previous = theta;
        return theta + k * kPi;
    }

private:
    bool window;
    double pmin, pmax;
    bool first = true;
    double previous = 0;
    int k = 0;
};

}  // namespace

double AmplitudeToDb(double a) { return a != 0.0 ? 20.0 * std::log10(std::fabs(a)) : kZeroAmplitudeDb; }

void FillAmplitudePhase(FrequencyResponse& r, const Units& units, bool window, double pmin, double pmax)
{
    Unwrapper unwrap(window, pmin, pmax);
    r.amplitude.resize(r.re.size());
    r.phase.resize(r.re.size());
    for (std::size_t i = 0; i < r.re.size(); ++i) {
        const double a = std::hypot(r.re[i], r.im[i]);
        double p = unwrap.Next(std::atan2(r.im[i], r.re[i]));
        if (units.degrees) p *= 180.0 / kPi;
        r.amplitude[i] = units.decibels ? AmplitudeToDb(a) : a;
        r.phase[i] = p;
        if (units.radPerSec) r.frequency[i] *= 2.0 * kPi;
    }
}

int CalculateFrequencyResponse(LinearSystem& system, double lo, double hi, const Units& units,
                               FrequencyResponse& r, bool window, double pmin, double pmax)
{
    r.Clear();
    if (!std::isfinite(lo) || !std::isfinite(hi) || hi <= lo) return 0;
    const int n = FrequencyPointCount(lo, hi);
    r.frequency.resize(n);
    r.re.resize(n);
    r.im.resize(n);
    // A failure leaves the arrays unset: nothing of them is used.
    if (!system.GetRealImData(r.frequency.data(), r.re.data(), r.im.data(), lo, hi, n, 0, 0.0)) {
        r.Clear();
        return system.WasStopped() ? -1 : 0;
    }
    FillAmplitudePhase(r, units, window, pmin, pmax);
    return 1;
}

namespace {

// Measured responses are small text files; larger ones are not read.
constexpr std::size_t kMaxFrequencyFileBytes = 64u << 20;

// The next number of the text (the parser skips white space before it);
// false at the end or at text that is no number.
bool NextNumber(const char*& at, double& value)
{
    char* end = nullptr;
    value = platform::ParseDoubleC(at, &end);
    if (end == at) return false;
    at = end;
    return true;
}

// Triples of numbers up to the first text that is no number. Only a regular
// file is read (a pipe would wait for a writer for ever), and a file that
// gives no usable point is refused: it is no frequency data.
template <typename Store>
int ReadTriples(const std::string& path, FrequencyResponse& r, Store store)
{
    r.Clear();
    std::string text, error;
    if (!platform::ReadRegularFile(path, kMaxFrequencyFileBytes, text, error)) return 0;
    const char* at = text.c_str();
    double a, b, c;
    while (NextNumber(at, a) && NextNumber(at, b) && NextNumber(at, c)) {
        if (a == 0.0 || !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c)) continue;
        store(a, b, c);
    }
    if (r.frequency.empty()) {
        r.Clear();
        return 0;
    }
    return 1;
}

}  // namespace

int LoadFreqGainPhase(const std::string& path, const Units& units, FrequencyResponse& r)
{
    // Shown beside the computed response, so in the same units as that.
    return ReadTriples(path, r, [&](double f, double g, double p) {
        r.frequency.push_back(f);
        r.re.push_back(g * std::cos(p));
        r.im.push_back(g * std::sin(p));
        r.amplitude.push_back(units.decibels ? AmplitudeToDb(g) : g);
        r.phase.push_back(units.degrees ? p * 180.0 / kPi : p);
    });
}

int LoadFreqRealImag(const std::string& path, const Units& units, FrequencyResponse& r)
{
    const int ok = ReadTriples(path, r, [&](double f, double re, double im) {
        r.frequency.push_back(f);
        r.re.push_back(re);
        r.im.push_back(im);
    });
    if (!ok) return 0;
    // The frequencies are kept as read.
    Units asRead = units;
    asRead.radPerSec = 0;
    FillAmplitudePhase(r, asRead);
    return 1;
}

}  // namespace linearsystems
