/*
 * Turns a recorded curve into amplitude and phase, spectrum or power density values over
 * frequency. A caller picks N with ProposeSampleCount or RoundSampleCount, for ResampleAll has
 * ComputeResamplePositions turn the times into fractional indices, and passes both to
 * TransformCurve. There the samples are taken or interpolated, freed of their mean, windowed,
 * transformed and scaled, in that order. OutputCount fixes how many values come out, and
 * Frequencies uses it too, so the two results match index by index when given the same Settings.
 * No state is kept between calls.
 */
#include "simulator/analysis/fftanalysis.h"

#include <cmath>
#include <numbers>

#include "simulator/analysis/fft.h"

namespace fftanalysis {

// Compares the later steps with the first one, not with their average: after a first step of 1, a
// step of 1.0005 passes and 1.002 fails. Falling times pass too.
int IsEquidistant(const double* t, std::size_t n)
{
    if (!t || n <= 1) return 0;
    const double d = t[1] - t[0];
    // A zero first step would make the tolerance zero and let a run of equal times through.
    if (d == 0.0 || !std::isfinite(d)) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (!(std::fabs(t[i] - t[i - 1] - d) <= 0.001 * std::fabs(d))) return 0;
    return 1;
}

// Needs ascending times, since k moves forward only. Times {0, 1, 3, 4} with n = 5 ask for time 2,
// halfway between indices 1 and 2, and so give 1.5. A null t or fewer than 2 times leaves n zeros,
// not an empty vector.
void ComputeResamplePositions(unsigned n, const double* t, std::size_t count, std::vector<double>& positions)
{
    positions.assign(n, 0.0);
    if (!t || count < 2 || n == 0) return;
    const double step = n > 1 ? (t[count - 1] - t[0]) / (n - 1) : 0.0;
    std::size_t k = 0;
    for (unsigned j = 0; j < n; ++j) {
        // The last time is copied, so rounding in step * j cannot miss the end.
        const double time = j + 1 == n ? t[count - 1] : t[0] + step * j;
        while (k + 2 < count && time > t[k + 1]) ++k;
        const double width = t[k + 1] - t[k];
        // Two equal times have no width to divide by; the index itself is used.
        double q = width != 0.0 ? k + (time - t[k]) / width : static_cast<double>(k);
        if (q > static_cast<double>(count - 1)) q = static_cast<double>(count - 1);
        positions[j] = q < 0.0 ? 0.0 : q;
    }
}

int ApplyAntiAliasWindow(double* values, std::size_t n, int type)
{
    if (!values || n < 2) return 0;
    if (type == NoWindow) return 1;
    if (type != Hamming && type != Hann && type != Quadratic) return 0;
    // The quadratic window with n = 5 gives 0.25 at i = 2 and 1.15625 at i = 3. At the last value
    // Hamming leaves 0.08, the other two 0.
    const double last = static_cast<double>(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) / last;
        double w;
        if (type == Hamming) {
            w = 0.54 + 0.46 * std::cos(std::numbers::pi * x);
        } else if (type == Hann) {
            w = 0.5 * (1.0 + std::cos(std::numbers::pi * x));
        } else {
            // As the classic routine has it: the second half starts again
            // above 1 (2 (1 - x^3)), not where the first half ends.
            w = i <= (n - 1) / 2 ? (1.0 - 2.0 * x * x) * (1.0 - x) : 2.0 * (1.0 - x * x * x);
        }
        values[i] *= w;
    }
    return 1;
}

// With E and O the transforms of the even and odd samples, the input is E + iO. Bins k and m - k
// together separate the two, and X[k] = E[k] + exp(-i pi k / m) O[k]. The result is X[k] / 2; bin
// m is not produced.
void SplitRealSpectrum(double* re, double* im, unsigned m)
{
    if (!re || !im || m == 0) return;
    // Bin m - k is still needed unchanged after bin k is done, hence the scratch arrays.
    std::vector<double> xr(m), xi(m);
    for (unsigned k = 0; k < m; ++k) {
        const unsigned j = k == 0 ? 0 : m - k;
        const double a = re[k], b = im[k], c = re[j], d = im[j];
        const double w = k * std::numbers::pi / m;
        const double cw = std::cos(w), sw = std::sin(w);
        xr[k] = (a + c) / 2 + cw * (b + d) / 2 - sw * (a - c) / 2;
        xi[k] = (b - d) / 2 - sw * (b + d) / 2 - cw * (a - c) / 2;
    }
    for (unsigned k = 0; k < m; ++k) {
        re[k] = xr[k] / 2;
        im[k] = xi[k] / 2;
    }
}

namespace {

bool IsPowerOfTwo(std::size_t n) { return n >= 2 && (n & (n - 1)) == 0; }

}  // namespace

unsigned ProposeSampleCount(std::size_t times)
{
    if (IsPowerOfTwo(times)) return times > kMaxSamples ? kMaxSamples : static_cast<unsigned>(times);
    return RoundSampleCount(times > kMaxSamples ? kMaxSamples : static_cast<unsigned>(times));
}

// 1000 doubles p to 1024 and gives 512. As p starts at 8, values below 8 that are no power of two
// give 4.
unsigned RoundSampleCount(unsigned n)
{
    if (n >= kMaxSamples) return kMaxSamples;
    if (IsPowerOfTwo(n)) return n;
    unsigned p = 8;
    while (p < n) p *= 2;
    return p / 2;
}

// Bins 0 to N/2, without bin 0 if the mean is removed and without bin N/2 on the accurate path:
// for N = 8 between 3 and 5 values.
std::size_t OutputCount(const Settings& s)
{
    return s.n / 2 + (s.subtractDc ? 0 : 1) + (s.accurate ? 0 : 1) - 1;
}

std::vector<double> Frequencies(const Settings& s, double span)
{
    std::vector<double> f(OutputCount(s));
    // Bin b lies at b / (N dt) with dt = span / (N - 1).
    const double unit = s.radPerSec ? 2.0 * std::numbers::pi : 1.0;
    const double binWidth = (s.n - 1.0) / (s.n * span);
    for (std::size_t i = 0; i < f.size(); ++i) f[i] = (i + (s.subtractDc ? 1 : 0)) * binWidth * unit;
    return f;
}

double HighestFrequency(const Settings& s, std::size_t available, double span)
{
    double f = (s.sampleType == ResampleAll ? s.n : static_cast<double>(available)) / span * 0.5;
    if (s.accurate) f *= 0.5;
    if (s.radPerSec) f *= 2.0 * std::numbers::pi;
    if (f > 100.0) f = std::floor(f);
    return f;
}

namespace {

bool ValidSettings(const Settings& s, double span)
{
    return IsPowerOfTwo(s.n) && s.n <= kMaxSamples && std::isfinite(span) && span > 0.0 &&
           (s.sampleType == FirstSamples || s.sampleType == ResampleAll) && s.output >= AmplitudeAndPhase &&
           s.output <= PowerSpectralDensity;
}

// The N samples to transform, before windowing.
bool InputSamples(const Settings& s, const double* run, std::size_t length, const std::vector<double>& positions,
                  std::vector<double>& x)
{
    x.resize(s.n);
    if (s.sampleType == FirstSamples) {
        if (length < s.n) return false;
        x.assign(run, run + s.n);
        return true;
    }
    if (positions.size() != s.n || length == 0) return false;
    for (unsigned j = 0; j < s.n; ++j) {
        const double q = positions[j];
        // Written so that NaN is refused as well, before the cast to an index.
        if (!(q >= 0.0) || q > static_cast<double>(length - 1)) return false;
        const std::size_t k = static_cast<std::size_t>(q);
        x[j] = k + 1 < length ? run[k] + (q - k) * (run[k + 1] - run[k]) : run[length - 1];
    }
    return true;
}

}  // namespace

// Each return of 0 leaves both vectors of out empty.
int TransformCurve(const Settings& s, const double* run, std::size_t runLength,
                   const std::vector<double>& positions, double span, Result& out)
{
    out.values.clear();
    out.phase.clear();
    if (!run || !ValidSettings(s, span)) return 0;
    std::vector<double> x;
    if (!InputSamples(s, run, runLength, positions, x)) return 0;
    if (s.subtractDc) {
        double mean = 0.0;
        for (double v : x) mean += v;
        mean /= s.n;
        for (double& v : x) v -= mean;
    }
    // The window tapers the samples analysed, not the whole run.
    if (!ApplyAntiAliasWindow(x.data(), x.size(), s.window)) return 0;

    const double dt = span / (s.n - 1);
    std::vector<double> re, im;
    if (s.accurate) {
        const unsigned m = s.n / 2;
        std::vector<double> er(m), ei(m);
        for (unsigned k = 0; k < m; ++k) {
            er[k] = x[2 * k];
            ei[k] = x[2 * k + 1];
        }
        re.resize(m);
        im.resize(m);
        if (!fft(m, er.data(), ei.data(), re.data(), im.data())) return 0;
        SplitRealSpectrum(re.data(), im.data(), m);
        for (unsigned k = 0; k < m; ++k) {
            re[k] *= 2.0;  // back to X[k]
            im[k] *= 2.0;
        }
    } else {
        re.resize(s.n);
        im.resize(s.n);
        if (!fft(s.n, x.data(), nullptr, re.data(), im.data())) return 0;
    }

    const std::size_t count = OutputCount(s);
    // For N = 8 with both flags set, bins 1 to 3 of the 4 available are read.
    const std::size_t first = s.subtractDc ? 1 : 0;
    out.values.resize(count);
    if (s.output == AmplitudeAndPhase) out.phase.resize(count);
    double previous = 0.0, turns = 0.0, integrated = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double r = re[i + first], m = im[i + first];
        double y;
        switch (s.output) {
        case AmplitudeAndPhase: {
            y = std::hypot(r, m) * dt;
            const double angle = std::atan2(m, r);
            // A jump of more than half a turn means atan2 wrapped: 170 degrees followed by -170
            // adds a turn and gives 190. The raw angles are compared, so previous must not include
            // the turns.
            if (i > 0 && std::fabs(angle - previous) > std::numbers::pi) turns += angle > previous ? -1.0 : 1.0;
            out.phase[i] = (angle + 2.0 * std::numbers::pi * turns) * 57.29577951308232;
            previous = angle;
            break;
        }
        case FrequencySpectrum: y = 2.0 * std::hypot(r, m) / s.n; break;
        default: y = (r * r + m * m) / s.n; break;
        }
        if (s.integrate) {
            integrated += y / span;
            y = integrated;
        }
        out.values[i] = y;
    }
    return 1;
}

}  // namespace fftanalysis
