// LinearSystem: frequency response on a logarithmic grid, frequency range
// and time scales. A discrete system's response comes from its state space
// on the unit circle; its range and time scales from its continuous
// counterpart (the bilinear inverse).

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "linear/fortran.h"
#include "linear/internal.h"
#include "linear/linearsystem.h"
#include "linear/messages.h"
#include "linear/routinerange.h"
#include "linear/stateresponse.h"
#include "linear/verify.h"

using linear_detail::ElementCount;
using linear_detail::ShowError;
using linear_detail::ShowMessage;

namespace {

const double kPi = 3.14159265358979323846;

// hypot: the squares of a root beyond 1e154 would leave the doubles.
double Magnitude(const Complex* c) { return std::hypot(c->re, c->im); }

}  // namespace

namespace {

// Fills the logarithmic grid from 10^lo to 10^hi rad/s, cut just below the
// Nyquist frequency pi/h when h > 0, with value(w, re, im); w is the
// stored, unwarped angular frequency. A point exactly on a pole of the
// axis (value fails) takes the value a hair beside it, which is large and
// has the right phase; a point where that fails as well is an error.
// stop, when given, is asked before every 64th point; once it answers true
// the grid is left there and stopped set.
constexpr int kStopCheckPoints = 64;

template <class Value>
int FillGrid(double* frequencies, double* re, double* im, double lo, double hi, int n, int radPerSec, double h,
             const std::function<bool()>& stop, bool& stopped, Value value)
{
    if (h > 0.0) {
        const double c = std::log10(6.276902121872407 * 0.5 / h);
        if (c < hi) hi = c;
    }
    const double step = n > 1 ? (hi - lo) / (n - 1) : 0.0;
    for (int i = 0; i < n; ++i) {
        if (i % kStopCheckPoints == 0 && stop && stop()) {
            stopped = true;
            return 0;
        }
        const double w = std::pow(10.0, lo + i * step);
        double vr = 0.0, vi = 0.0;
        if (!value(w, vr, vi) && !value(w * (1.0 + 1e-9), vr, vi)) {
            ShowError("Error obtaining Amplitude and Phase values");
            return 0;
        }
        frequencies[i] = radPerSec ? w : w / (2.0 * kPi);
        re[i] = vr;
        im[i] = vi;
    }
    return 1;
}

}  // namespace

void LinearSystem::SetStopCheck(std::function<bool()> check) { stopCheck = std::move(check); }

int LinearSystem::GetRealImData(double* frequencies, double* re, double* im, double lo, double hi, int n,
                                int radPerSec, double warpSampleTime)
{
    stopped = false;
    if (!HasTransferFunction()) {
        ShowMessage("No transfer function available");
        return 0;
    }
    // The forms left by a failed setting call describe no system; the
    // failure has been shown then.
    if (!FormsValid()) return 0;
    if (!std::isfinite(lo) || !std::isfinite(hi) || !std::isfinite(warpSampleTime)) {
        ShowMessage("Invalid frequency range");
        return 0;
    }
    if (n > 0 && (!frequencies || !re || !im)) {
        ShowMessage(linear_detail::kMissingArray);
        return 0;
    }
    if (sampleTime > 0.0) {
        if (!continuousCounterpart) return 0;
        // The discrete state space at z = exp(j w h): its transfer-function
        // coefficients (and the counterpart made from them) lose the
        // response when the poles crowd around z = 1.
        if (lo == hi) DetermineFrequencyRange(lo, hi);
        linear_detail::StateSpaceResponse response(*A, *B, *C, *D, true);
        const double h = sampleTime;
        return FillGrid(frequencies, re, im, lo, hi, n, radPerSec, h, stopCheck, stopped, [&](double w, double& vr, double& vi) {
            std::complex<double> g;
            if (!response.At(std::polar(1.0, w * h), g)) return false;
            vr = g.real();
            vi = g.imag();
            return true;
        });
    }
    if (lo == hi) DetermineFrequencyRange(lo, hi);
    const double h = warpSampleTime;

    // Ascending powers, the order the evaluation routine expects, both
    // scaled by one power of 2 (which leaves their ratio exact) so that the
    // largest coefficient is near 1 and huge ones do not overflow the
    // evaluation needlessly.
    const int np1 = ElementCount(denominator);
    const int mp1 = ElementCount(numerator);
    std::vector<double> den(denominator->data, denominator->data + np1);
    std::vector<double> num(numerator->data, numerator->data + mp1);
    double largest = 0.0;
    for (const std::vector<double>* p : {&den, &num})
        for (double v : *p) largest = std::max(largest, std::fabs(v));
    if (largest > 0.0) {
        const int exponent = std::ilogb(largest);
        for (std::vector<double>* p : {&den, &num})
            for (double& v : *p) v = std::scalbn(v, -exponent);
    }
    std::reverse(den.begin(), den.end());
    std::reverse(num.begin(), num.end());
    return FillGrid(frequencies, re, im, lo, hi, n, radPerSec, h, stopCheck, stopped, [&](double w, double& vr, double& vi) {
        // Hz, at the warped frequency when a sample time is given.
        const double fe = (h > 0.0 ? (2.0 / h) * std::tan(w * h / 2.0) : w) / (2.0 * kPi);
        if (!linear_detail::PointInRange(fe)) return false;
        int info = 0;
        td05ad_("H", "C", &np1, &mp1, &fe, den.data(), num.data(), &vr, &vi, &info, 1, 1);
        // A response beyond the doubles is no value to hand out.
        return info == 0 && std::isfinite(vr) && std::isfinite(vi);
    });
}

int LinearSystem::GetAmplPhaseData(double* frequencies, double* amplitudes, double* phases, double lo, double hi,
                                   int n, int radPerSec, int decibels, int degrees)
{
    if (!HasTransferFunction()) {
        ShowMessage("No transfer function available");
        return 0;
    }
    // lo == hi (the automatic range) is resolved there, after the range has
    // been checked to be finite.
    if (!GetRealImData(frequencies, amplitudes, phases, lo, hi, n, radPerSec, 0.0)) return 0;
    int k = 0;
    double previous = 0.0;
    for (int i = 0; i < n; ++i) {
        double r = amplitudes[i], m = phases[i];
        if (decibels == 1 && r == 0.0 && m == 0.0) {
            // A zero of the response exactly on a point of the grid has no
            // value in decibels: the value a hair beside it stands in, as
            // for a pole. A response that is 0 there too (no numerator)
            // has no amplitude in decibels at all.
            const double w = (radPerSec ? frequencies[i] : frequencies[i] * 2.0 * kPi) * (1.0 + 1e-9);
            double f;
            if (!GetRealImData(&f, &r, &m, std::log10(w), std::log10(w) + 1.0, 1, radPerSec, 0.0)) return 0;
            if (r == 0.0 && m == 0.0) {
                ShowError("The amplitude is 0: it has no value in decibels");
                return 0;
            }
        }
        // hypot: the squares of a large or a tiny part would leave the
        // doubles where the magnitude does not.
        const double magnitude = std::hypot(r, m);
        const double phi = std::atan2(m, r);
        if (i > 0 && std::fabs(phi - previous) > kPi) k += phi <= previous ? 2 : -2;
        previous = phi;
        double phase = phi + k * kPi;
        if (degrees == 1) phase *= 57.29577951308232;
        amplitudes[i] = decibels == 1 ? 20.0 * std::log10(magnitude) : magnitude;
        phases[i] = phase;
    }
    return 1;
}

void LinearSystem::GetMinMaxFrequency(double& smallest, double& largest)
{
    if (sampleTime > 0.0) {
        if (continuousCounterpart) {
            continuousCounterpart->GetMinMaxFrequency(smallest, largest);
        } else {
            smallest = 0.0;
            largest = 0.0;
        }
        return;
    }
    bool any = false;
    double lo = 0.0, hi = 0.0;
    auto take = [&](const MyCArray<Complex*>& roots) {
        for (int i = 0; i < roots.GetSize(); ++i) {
            // A pair beyond the largest double marks the top of the range.
            const double m = std::min(Magnitude(roots.items[i]), std::numeric_limits<double>::max());
            if (!(m > 0.0)) continue;
            if (!any) {
                lo = hi = m;
                any = true;
            } else {
                if (m < lo) lo = m;
                if (m > hi) hi = m;
            }
        }
    };
    take(poles);
    take(zeros);
    smallest = lo;
    largest = hi;
}

void LinearSystem::DetermineFrequencyRange(double& lo, double& hi)
{
    if (sampleTime > 0.0) {
        if (continuousCounterpart) continuousCounterpart->DetermineFrequencyRange(lo, hi);
        return;
    }
    double m, M;
    GetMinMaxFrequency(m, M);
    if (!(m > 0.0) || !(M > 0.0)) {
        // No pole or zero off the origin: the decades around 1 rad/s.
        lo = -2.0;
        hi = 2.0;
        return;
    }
    const int l = static_cast<int>(std::floor(std::log10(m)));
    const int u = static_cast<int>(std::ceil(std::log10(M)));
    lo = l - 2;
    hi = u + 2;
    if (lo < -5.0) lo = hi <= 2.0 ? hi - 6.0 : -3.0;
}

int LinearSystem::GetSettlingTime(double& time)
{
    LinearSystem* s = this;
    while (s && s->sampleTime > 0.0) s = s->continuousCounterpart;
    if (!s) return 0;
    time = 0.0;
    int counted = 0;
    for (int i = 0; i < s->poles.GetSize(); ++i) {
        const double sigma = -s->poles.items[i]->re;
        if (sigma > 0.0) {
            time += std::log(20.0) / sigma;
            ++counted;
        }
    }
    // A pole next to the origin (a subnormal sigma) gives no time a double holds.
    if (!std::isfinite(time)) {
        time = 0.0;
        return 0;
    }
    return counted > 0 ? 1 : 0;
}

int LinearSystem::GetMinimumDamping(double& value)
{
    LinearSystem* s = this;
    while (s && s->sampleTime > 0.0) s = s->continuousCounterpart;
    if (!s) return 0;
    value = 0.0;
    int counted = 0;
    for (int i = 0; i < s->poles.GetSize(); ++i) {
        const Complex* p = s->poles.items[i];
        const double m = Magnitude(p);
        if (p->re < 0.0 && m > 0.0) {
            if (counted == 0 || m < value) value = m;
            ++counted;
        }
    }
    if (!std::isfinite(value)) {
        value = 0.0;
        return 0;
    }
    return counted > 0 ? 1 : 0;
}
