// LinearSystem: frequency response on a logarithmic grid, frequency range
// and time scales. A discrete system answers through its continuous
// counterpart, evaluated at the warped frequency (2/h) tan(w h / 2), which
// gives the discrete system's exact response.

#include <algorithm>
#include <cmath>
#include <vector>

#include "linear/fortran.h"
#include "linear/internal.h"
#include "linear/linearsystem.h"
#include "linear/messages.h"

using linear_detail::ElementCount;
using linear_detail::ShowError;
using linear_detail::ShowMessage;

namespace {

const double kPi = 3.14159265358979323846;

double Magnitude(const Complex* c) { return std::sqrt(c->re * c->re + c->im * c->im); }

}  // namespace

int LinearSystem::GetRealImData(double* frequencies, double* re, double* im, double lo, double hi, int n,
                                int radPerSec, double warpSampleTime)
{
    if (!HasTransferFunction()) {
        ShowMessage("No transfer function available");
        return 0;
    }
    if (sampleTime > 0.0) {
        if (!continuousCounterpart) return 0;
        return continuousCounterpart->GetRealImData(frequencies, re, im, lo, hi, n, radPerSec, sampleTime);
    }
    if (lo == hi) DetermineFrequencyRange(lo, hi);
    const double h = warpSampleTime;
    if (h > 0.0) {
        // Just below the Nyquist frequency pi/h.
        const double c = std::log10(6.276902121872407 * 0.5 / h);
        if (c < hi) hi = c;
    }

    // Ascending powers, the order the evaluation routine expects.
    const int np1 = ElementCount(denominator);
    const int mp1 = ElementCount(numerator);
    std::vector<double> den(denominator->data, denominator->data + np1);
    std::vector<double> num(numerator->data, numerator->data + mp1);
    std::reverse(den.begin(), den.end());
    std::reverse(num.begin(), num.end());

    const double step = n > 1 ? (hi - lo) / (n - 1) : 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = lo + i * step;
        const double w = std::pow(10.0, x);
        const double f = w / (2.0 * kPi);
        const double fe = h > 0.0 ? (2.0 / h) * std::tan(w * h / 2.0) / (2.0 * kPi) : f;
        double vr = 0.0, vi = 0.0;
        int info = 0;
        td05ad_("H", "C", &np1, &mp1, &fe, den.data(), num.data(), &vr, &vi, &info, 1, 1);
        if (info > 0) {
            // The grid point lies exactly on a pole of the imaginary axis:
            // take the value a hair beside it, which is large and has the
            // right phase; a denominator without any non-zero coefficient
            // has no value at all and gets a huge real marker.
            const double beside = fe * (1.0 + 1e-9);
            td05ad_("H", "C", &np1, &mp1, &beside, den.data(), num.data(), &vr, &vi, &info, 1, 1);
            if (info > 0) {
                vr = 1e150;
                vi = 0.0;
                info = 0;
            }
        }
        if (info < 0) {
            ShowError("Error obtaining Amplitude and Phase values");
            return 0;
        }
        frequencies[i] = radPerSec ? w : f;
        re[i] = vr;
        im[i] = vi;
    }
    return 1;
}

int LinearSystem::GetAmplPhaseData(double* frequencies, double* amplitudes, double* phases, double lo, double hi,
                                   int n, int radPerSec, int decibels, int degrees)
{
    if (!HasTransferFunction()) {
        ShowMessage("No transfer function available");
        return 0;
    }
    if (lo == hi) DetermineFrequencyRange(lo, hi);
    if (!GetRealImData(frequencies, amplitudes, phases, lo, hi, n, radPerSec, 0.0)) return 0;
    int k = 0;
    double previous = 0.0;
    for (int i = 0; i < n; ++i) {
        const double r = amplitudes[i], m = phases[i];
        const double magnitude = std::sqrt(r * r + m * m);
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
            const double m = Magnitude(roots.items[i]);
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
    return counted > 0 ? 1 : 0;
}
