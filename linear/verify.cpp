// Input checks and the consistency check of the converted forms.

#include "linear/verify.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "linear/internal.h"
#include "linear/messages.h"
#include "linear/stateresponse.h"

namespace linear_detail {

namespace {

using Cplx = std::complex<double>;

const double kEps = std::numeric_limits<double>::epsilon();

// The value of a polynomial (highest power first) and the sum of the
// magnitudes of its terms, the scale of its rounding error.
void Evaluate(const CMatrix& p, Cplx s, Cplx& value, double& terms)
{
    value = 0.0;
    terms = 0.0;
    const double r = std::abs(s);
    for (int i = 0; i < ElementCount(&p); ++i) {
        value = value * s + p.data[i];
        terms = terms * r + std::fabs(p.data[i]);
    }
}

// log of prod (|s| + |r|) / |s - r| over the roots: how much larger the
// coefficients built from the roots are than the value at s, and with them
// their rounding errors.
double LogRootCondition(const MyCArray<Complex*>& roots, Cplx s)
{
    double sum = 0.0;
    for (int i = 0; i < roots.GetSize(); ++i) {
        const Cplx r(roots.items[i]->re, roots.items[i]->im);
        sum += std::log(std::abs(s) + std::abs(r)) - std::log(std::abs(s - r));
    }
    return sum;
}

// Points where the response is checked. Continuous: count (nine) on the imaginary
// axis from the decade below the smallest to the decade above the largest
// root magnitude, and up to sixteen at the magnitudes of the poles, where
// the response peaks. Discrete: nine on the unit circle from a tenth of the
// smallest root angle up to just below the Nyquist angle (count there as
// well). The odd factor
// keeps the points off roots placed at round values.
std::vector<Cplx> CheckPoints(const MyCArray<Complex*>& zeros, const MyCArray<Complex*>& poles, bool discrete,
                              int count = 9)
{
    const double odd = 0.98713;
    double lo = 0.0, hi = 0.0;
    auto take = [&](const MyCArray<Complex*>& roots) {
        for (int i = 0; i < roots.GetSize(); ++i) {
            const Cplx r(roots.items[i]->re, roots.items[i]->im);
            double m = std::abs(r);
            if (discrete) m = m > 0.0 ? std::abs(std::log(r)) : 0.0;
            if (!(m > 0.0) || !std::isfinite(m)) continue;
            lo = lo > 0.0 ? std::min(lo, m) : m;
            hi = std::max(hi, m);
        }
    };
    take(zeros);
    take(poles);
    if (!(lo > 0.0)) lo = hi = 1.0;
    lo = std::log10(lo) - 1.0;
    hi = discrete ? std::log10(3.0) : std::log10(hi) + 1.0;
    if (hi < lo) hi = lo;
    std::vector<Cplx> points;
    for (int k = 0; k < count; ++k) {
        const double x = std::pow(10.0, lo + k * (hi - lo) / (count - 1)) * odd;
        points.push_back(discrete ? std::polar(1.0, x) : Cplx(0.0, x));
    }
    if (!discrete) {
        const int n = poles.GetSize();
        const int stride = std::max(1, n / (count > 9 ? 64 : 16));
        for (int i = 0; i < n; i += stride) {
            const double m = std::hypot(poles.items[i]->re, poles.items[i]->im);
            if (m > 0.0 && std::isfinite(m)) points.emplace_back(0.0, m * odd);
        }
    }
    return points;
}

// Where a lightly damped response peaks and dips: for each pole and zero
// with a damping ratio below 0.2, at its imaginary part, on the flanks of
// its peak or notch (the imaginary part plus and minus the real part, where
// a root a little off shows most) and half-way to the next such root (the
// ripple of a Chebyshev filter crowds towards its band edge far closer than
// any logarithmic grid), for up to 128 of either spread over the list.
std::vector<Cplx> ResonancePoints(const MyCArray<Complex*>& zeros, const MyCArray<Complex*>& poles)
{
    std::vector<double> w;
    for (const MyCArray<Complex*>* roots : {&zeros, &poles}) {
        const int n = roots->GetSize();
        const int stride = std::max(1, n / 128);
        for (int i = 0; i < n; i += stride) {
            const double re = std::fabs(roots->items[i]->re), im = std::fabs(roots->items[i]->im);
            if (!(im > 0.0) || !std::isfinite(im) || !(re < 0.2 * std::hypot(re, im))) continue;
            w.push_back(im);
            w.push_back(im + re);
            if (im > re) w.push_back(im - re);
        }
    }
    std::sort(w.begin(), w.end());
    w.erase(std::unique(w.begin(), w.end()), w.end());
    std::vector<Cplx> points;
    for (std::size_t i = 0; i < w.size(); ++i) {
        points.emplace_back(0.0, w[i]);
        if (i + 1 < w.size()) points.emplace_back(0.0, 0.5 * (w[i] + w[i + 1]));
    }
    return points;
}

// One compared point: |t - g|, |g|, and the rounding either evaluation may
// show there.
struct Point {
    double error;
    double value;
    double excused;
};

// Two responses agree to the relative tolerance wherever the response is
// within 60 dB of the largest value checked, and to that tolerance of a
// thousandth of the largest value below.
bool Agree(const std::vector<Point>& points, double tol)
{
    double peak = 0.0;
    for (const Point& p : points) peak = std::max(peak, p.value);
    for (const Point& p : points)
        if (p.error > tol * std::max(p.value, 1e-3 * peak) + p.excused) return false;
    return true;
}

}  // namespace

bool OrderRefused(int order)
{
    if (order < 0) {
        ShowMessage(kNegativeOrder);
        return true;
    }
    if (order > kMaxOrder) {
        ShowMessage(kOrderTooHigh);
        return true;
    }
    return false;
}

bool AllFinite(const double* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

bool AllFinite(const CMatrix* m) { return !m || AllFinite(m->data, ElementCount(m)); }

bool AllFinite(const MyCArray<Complex*>& roots)
{
    for (int i = 0; i < roots.GetSize(); ++i)
        if (!std::isfinite(roots.items[i]->re) || !std::isfinite(roots.items[i]->im)) return false;
    return true;
}

bool ConjugatesPaired(const MyCArray<Complex*>& roots)
{
    for (int i = 0; i < roots.GetSize(); ++i) {
        const Complex& r = *roots.items[i];
        if (r.im == 0.0) continue;
        if (i + 1 >= roots.GetSize()) return false;
        const Complex& c = *roots.items[i + 1];
        const double tol = 1e-9 * std::hypot(r.re, r.im);
        if (std::fabs(c.re - r.re) > tol || std::fabs(c.im + r.im) > tol) return false;
        ++i;
    }
    return true;
}

bool TransferFunctionMatchesStateSpace(const CMatrix& a, const CMatrix& b, const CMatrix& c, const CMatrix& d,
                                       const CMatrix& num, const CMatrix& den, const MyCArray<Complex*>& zeros,
                                       const MyCArray<Complex*>& poles, bool discrete)
{
    const int n = a.rows;
    if (n == 0 || b.cols < 1 || c.rows < 1) return true;
    const double slack = 1e4 * std::max(n, ElementCount(&den));
    StateSpaceResponse response(a, b, c, d, false);
    std::vector<Point> points;
    for (const Cplx s : CheckPoints(zeros, poles, discrete)) {
        Cplx g;
        if (!response.At(s, g)) continue;
        Cplx nv, dv;
        double nTerms, dTerms;
        Evaluate(num, s, nv, nTerms);
        Evaluate(den, s, dv, dTerms);
        if (std::abs(dv) == 0.0) continue;
        const Cplx t = nv / dv;
        double excused = slack * response.ErrorScale() * kEps;
        if (discrete) {
            // The response of a discrete system comes from its state space;
            // its coefficients need only be as good as their conditioning
            // allows: the rounding of evaluating them, or of building them
            // from the roots, is excused.
            double rel = (nTerms / std::max(std::abs(nv), 1e-300) + dTerms / std::abs(dv)) * kEps;
            rel = std::max(rel, std::exp(std::min(700.0, LogRootCondition(zeros, s) + std::log(kEps))) +
                                    std::exp(std::min(700.0, LogRootCondition(poles, s) + std::log(kEps))));
            excused += slack * rel * std::abs(t);
        }
        if (!std::isfinite(std::abs(t)) || !std::isfinite(excused)) {
            if (discrete) continue;
            return false;
        }
        points.push_back({std::abs(t - g), std::abs(g), excused});
    }
    // A continuous system's frequency data come from its coefficients: they
    // must give the response to 1 % (0.09 dB).
    return Agree(points, discrete ? 1e-5 : 1e-2);
}

std::vector<Cplx> RootsOf(const MyCArray<Complex*>& roots)
{
    std::vector<Cplx> r;
    for (int i = 0; i < roots.GetSize(); ++i) r.emplace_back(roots.items[i]->re, roots.items[i]->im);
    return r;
}

bool ProductOfRoots(const std::vector<Cplx>& zeros, const std::vector<Cplx>& poles, double factor, Cplx s,
                    Cplx& value)
{
    // Summed in logarithms: a long product of factors far from 1 would
    // leave the doubles before its ratio does.
    Cplx logValue = 0.0;
    for (const std::vector<Cplx>* roots : {&zeros, &poles}) {
        for (const Cplx& r : *roots) {
            const Cplx term = s - r;
            if (std::abs(term) == 0.0) return false;
            logValue += roots == &zeros ? std::log(term) : -std::log(term);
        }
    }
    value = factor == 0.0 ? Cplx(0.0) : factor * std::exp(logValue);
    return true;
}

bool FormsGiveResponse(const CMatrix& a, const CMatrix& b, const CMatrix& c, const CMatrix& d, const CMatrix& num,
                       const CMatrix& den, const MyCArray<Complex*>& zeros, const MyCArray<Complex*>& poles,
                       const std::function<bool(Cplx, Cplx&)>& reference)
{
    const int n = a.rows;
    if (n > 0 && (b.cols < 1 || c.rows < 1)) return true;
    std::optional<StateSpaceResponse> response;
    if (n > 0) response.emplace(a, b, c, d, false);
    std::vector<Point> points;
    std::vector<Cplx> at = CheckPoints(zeros, poles, false, 33);
    for (const Cplx s : ResonancePoints(zeros, poles)) at.push_back(s);
    for (const Cplx s : at) {
        Cplx t;
        if (!reference(s, t)) continue;
        if (!std::isfinite(std::abs(t))) return false;
        // The state space (no states: a pure gain) ...
        Cplx g = ElementCount(&d) > 0 ? d.data[0] : 0.0;
        if (!response || response->At(s, g)) points.push_back({std::abs(t - g), std::abs(t), 0.0});
        // ... and the coefficients, evaluated as the frequency data are.
        Cplx nv, dv;
        double nTerms, dTerms;
        Evaluate(num, s, nv, nTerms);
        Evaluate(den, s, dv, dTerms);
        if (std::abs(dv) == 0.0) continue;
        const Cplx f = nv / dv;
        if (!std::isfinite(std::abs(f))) return false;
        points.push_back({std::abs(t - f), std::abs(t), 0.0});
    }
    return Agree(points, kFormTolerance);
}

bool SameContinuousResponse(const CMatrix& a1, const CMatrix& b1, const CMatrix& c1, const CMatrix& d1,
                            const CMatrix& a2, const CMatrix& b2, const CMatrix& c2, const CMatrix& d2,
                            const MyCArray<Complex*>& zeros, const MyCArray<Complex*>& poles)
{
    // No states: a pure gain, with no response to evaluate.
    std::optional<StateSpaceResponse> first, second;
    if (a1.rows > 0) first.emplace(a1, b1, c1, d1, false);
    if (a2.rows > 0) second.emplace(a2, b2, c2, d2, false);
    auto at = [](std::optional<StateSpaceResponse>& r, const CMatrix& d, Cplx s, Cplx& g) {
        g = ElementCount(&d) > 0 ? d.data[0] : 0.0;
        return !r || r->At(s, g);
    };
    std::vector<Point> points;
    for (const Cplx s : CheckPoints(zeros, poles, false, 33)) {
        Cplx g1, g2;
        if (!at(first, d1, s, g1)) continue;
        if (!at(second, d2, s, g2)) return false;
        points.push_back({std::abs(g2 - g1), std::abs(g1), 0.0});
    }
    return Agree(points, 1e-2);
}

bool DifferenceMatches(const CMatrix& ca, const CMatrix& cb, const CMatrix& cc, const CMatrix& cd, const CMatrix& da,
                       const CMatrix& db, const CMatrix& dc, const CMatrix& dd, double h, bool backward, double scale)
{
    if (ca.rows == 0 || da.rows == 0) return true;
    StateSpaceResponse continuous(ca, cb, cc, cd, true);
    StateSpaceResponse discrete(da, db, dc, dd, true);
    const double lo = std::log10(scale > 0.0 ? std::clamp(0.1 * h * scale, 1e-9, 0.1) : 1e-3);
    const double hi = std::log10(3.0);
    const int count = 9;
    std::vector<Point> points;
    for (int k = 0; k < count; ++k) {
        const Cplx z = std::polar(1.0, std::pow(10.0, lo + k * (hi - lo) / (count - 1)) * 0.98713);
        const Cplx s = backward ? (z - 1.0) / (h * z) : (z - 1.0) / h;
        Cplx gc, gd;
        if (!continuous.At(s, gc) || !discrete.At(z, gd)) continue;
        points.push_back({std::abs(gd - gc), std::abs(gc), 0.0});
    }
    return Agree(points, 1e-2);
}

}  // namespace linear_detail
