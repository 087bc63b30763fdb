// Input checks and the consistency check of the converted forms.

#include "linear/verify.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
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

// Points where the response is checked. Continuous: nine on the imaginary
// axis from the decade below the smallest to the decade above the largest
// root magnitude, and up to sixteen at the magnitudes of the poles, where
// the response peaks. Discrete: nine on the unit circle from a tenth of the
// smallest root angle up to just below the Nyquist angle. The odd factor
// keeps the points off roots placed at round values.
std::vector<Cplx> CheckPoints(const MyCArray<Complex*>& zeros, const MyCArray<Complex*>& poles, bool discrete)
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
    const int count = 9;
    std::vector<Cplx> points;
    for (int k = 0; k < count; ++k) {
        const double x = std::pow(10.0, lo + k * (hi - lo) / (count - 1)) * odd;
        points.push_back(discrete ? std::polar(1.0, x) : Cplx(0.0, x));
    }
    if (!discrete) {
        const int n = poles.GetSize();
        const int stride = std::max(1, n / 16);
        for (int i = 0; i < n; i += stride) {
            const double m = std::hypot(poles.items[i]->re, poles.items[i]->im);
            if (m > 0.0 && std::isfinite(m)) points.emplace_back(0.0, m * odd);
        }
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
