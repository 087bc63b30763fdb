// LinearSystem: analogue low-pass prototypes, their frequency
// transformations, and the series and parallel connection with a filter.

#include <cmath>
#include <complex>
#include <vector>

#include "linear/besseltable.h"
#include "linear/internal.h"
#include "linear/linearsystem.h"
#include "linear/messages.h"
#include "linear/verify.h"

using linear_detail::ElementCount;

namespace {

const double kPi = 3.14159265358979323846;

// A cut-off or centre frequency of 0 collapses the transformed poles onto
// the origin, a bandwidth of 0 a band filter onto its centre.
bool FrequencyRefused(double w)
{
    if (std::isfinite(w) && w > 0.0) return false;
    linear_detail::ShowMessage("The frequencies of a filter must be finite and above 0");
    return true;
}

struct RootLists {
    MyCArray<Complex*> zeros;
    MyCArray<Complex*> poles;
    ~RootLists()
    {
        zeros.DeleteAll();
        poles.DeleteAll();
    }
    static void Pair(MyCArray<Complex*>& list, double re, double im)
    {
        list.Add(new Complex{re, im});
        list.Add(new Complex{re, -im});
    }
};

// n is odd when n/2 in integer arithmetic differs from n * 0.5.
bool IsOdd(int n) { return static_cast<double>(n / 2) != n * 0.5; }

// theta_k = pi/2 + k pi/(2n) for k = 1, 3, 5, ... below n: one conjugate
// pair each.
template <class F>
void ForEachPair(int n, F f)
{
    for (int k = 1; k < n; k += 2) {
        f(k, kPi / 2.0 + k * kPi / (2.0 * n));
    }
}

}  // namespace

// ---- Prototypes --------------------------------------------------------------

int LinearSystem::ButterworthNorm(int order)
{
    RootLists r;
    ForEachPair(order, [&](int, double theta) { RootLists::Pair(r.poles, std::cos(theta), std::sin(theta)); });
    if (order > 0 && IsOdd(order)) r.poles.Add(new Complex{-1.0, 0.0});
    return SetZerosPoles(r.zeros, r.poles, 1.0, 1, 0);
}

int LinearSystem::BesselNorm(int order)
{
    static_assert(linear_detail::kBesselMaxOrder == 25, "the message names the highest order of the table");
    if (order > linear_detail::kBesselMaxOrder) {
        linear_detail::ShowMessage("Bessel filters are provided up to order 25");
        return 0;
    }
    RootLists r;
    if (order >= 1) {
        const int first = order * (order - 1) / 2;
        for (int i = 0; i < order; ++i) {
            const linear_detail::BesselPole& p = linear_detail::kBesselPoles[first + i];
            r.poles.Add(new Complex{p.re, p.im});
        }
    }
    return SetZerosPoles(r.zeros, r.poles, 1.0, 1, 0);
}

int LinearSystem::Chebychev1Norm(int order, double ripple)
{
    // No ripple, no prototype: epsilon would be 0, infinite or not a number.
    const double eps = std::sqrt(std::pow(10.0, ripple / 10.0) - 1.0);
    if (!(ripple > 0.0) || !(eps > 0.0) || !std::isfinite(eps)) {
        linear_detail::ShowMessage("The ripple of a Chebyshev filter must be a finite number of decibels above 0");
        return 0;
    }
    const double mu = std::log(1.0 / eps + std::sqrt(1.0 + 1.0 / (eps * eps))) / order;
    RootLists r;
    ForEachPair(order, [&](int, double theta) {
        RootLists::Pair(r.poles, std::sinh(mu) * std::cos(theta), std::cosh(mu) * std::sin(theta));
    });
    if (order > 0 && IsOdd(order)) r.poles.Add(new Complex{-std::sinh(mu), 0.0});
    return SetZerosPoles(r.zeros, r.poles, 1.0, 1, 0);
}

int LinearSystem::Chebychev2Norm(int order, double attenuation)
{
    const double delta = std::sqrt(std::pow(10.0, attenuation / 10.0) - 1.0);
    if (!(attenuation > 0.0) || !(delta > 0.0) || !std::isfinite(delta)) {
        linear_detail::ShowMessage(
            "The stop-band attenuation of a Chebyshev filter must be a finite number of decibels above 0");
        return 0;
    }
    const double mu = std::log(delta + std::sqrt(1.0 + delta * delta)) / order;
    RootLists r;
    ForEachPair(order, [&](int k, double) { RootLists::Pair(r.zeros, 0.0, 1.0 / std::cos(k * kPi / (2.0 * order))); });
    ForEachPair(order, [&](int, double theta) {
        const double a = std::sinh(mu) * std::cos(theta);
        const double b = std::cosh(mu) * std::sin(theta);
        const double m = a * a + b * b;
        RootLists::Pair(r.poles, a / m, -b / m);
    });
    if (order > 0 && IsOdd(order)) r.poles.Add(new Complex{-1.0 / std::sinh(mu), 0.0});
    return SetZerosPoles(r.zeros, r.poles, 1.0, 1, 0);
}

// ---- Frequency transformations of the state space ----------------------------

int LinearSystem::LowPass2LowPass(double w)
{
    if (!A || !B || !C || !D) return 0;
    if (FrequencyRefused(w)) return 0;
    CMatrix a(A->rows, A->cols, 0), b(B->rows, B->cols, 0);
    a = (*A) * w;
    b = (*B) * w;
    CMatrix c(*C), d(*D);
    return SetABCD(a, b, c, d, 0);
}

int LinearSystem::LowPass2HighPass(double w)
{
    if (!A || !B || !C || !D) return 0;
    if (FrequencyRefused(w)) return 0;
    CMatrix ai(*A);
    if (A->rows > 0 && !ai.Invert()) return 0;  // singular A: reported, nothing changes
    CMatrix a(A->rows, A->cols, 0), b(B->rows, B->cols, 0), c(C->rows, C->cols, 0), d(D->rows, D->cols, 0);
    a = ai * w;
    b = (ai * (*B)) * (-w);
    c = (*C) * ai;
    d = (*D) - (*C) * ai * (*B);
    return SetABCD(a, b, c, d, 0);
}

namespace {

// [x, w0 I; -w0 I, 0], [y; 0] and [z, 0]: the doubled state space of the
// band transformations.
void BandMatrices(const CMatrix& x, const CMatrix& y, const CMatrix& z, double w0, CMatrix& a, CMatrix& b,
                  CMatrix& c)
{
    const int n = x.rows;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) a.SetElement(x.GetElement(i, j), i, j);
        a.SetElement(w0, i, n + i);
        a.SetElement(-w0, n + i, i);
        for (int j = 0; j < y.cols; ++j) b.SetElement(y.GetElement(i, j), i, j);
    }
    for (int i = 0; i < z.rows; ++i)
        for (int j = 0; j < n; ++j) c.SetElement(z.GetElement(i, j), i, j);
}

}  // namespace

int LinearSystem::LowPass2BandPass(double w0, double bw)
{
    if (!A || !B || !C || !D) return 0;
    if (FrequencyRefused(w0) || FrequencyRefused(bw)) return 0;
    const int n = A->rows;
    CMatrix x(n, n, 0), y(B->rows, B->cols, 0);
    x = (*A) * bw;
    y = (*B) * bw;
    CMatrix a(2 * n, 2 * n, 0), b(2 * n, B->cols, 0), c(C->rows, 2 * n, 0), d(*D);
    BandMatrices(x, y, *C, w0, a, b, c);
    return SetABCD(a, b, c, d, 0);
}

int LinearSystem::LowPass2BandStop(double w0, double bw)
{
    if (!A || !B || !C || !D) return 0;
    if (FrequencyRefused(w0) || FrequencyRefused(bw)) return 0;
    const int n = A->rows;
    CMatrix ai(*A);
    if (n > 0 && !ai.Invert()) return 0;
    CMatrix x(n, n, 0), y(B->rows, B->cols, 0), z(C->rows, C->cols, 0), d(D->rows, D->cols, 0);
    x = ai * bw;
    y = (ai * (*B)) * (-bw);
    z = (*C) * ai;
    d = (*D) - (*C) * ai * (*B);
    CMatrix a(2 * n, 2 * n, 0), b(2 * n, B->cols, 0), c(C->rows, 2 * n, 0);
    BandMatrices(x, y, z, w0, a, b, c);
    return SetABCD(a, b, c, d, 0);
}

// ---- Filter design -------------------------------------------------------------

int LinearSystem::ApplyBandTransformation(int type, double w1, double w2)
{
    // The prototype, to compare the filter with: the transformations work
    // on a state space made from its coefficients, and inverting that (high
    // pass, band stop) can lose what checking the new forms against each
    // other would never see (a Chebyshev high pass of order 35 off by 3.5 %
    // at its band edge).
    const std::vector<std::complex<double>> z = linear_detail::RootsOf(zeros), p = linear_detail::RootsOf(poles);
    const double factor = ProductFactor();
    int result;
    switch (type) {
    case 2:
        result = LowPass2HighPass(w1);
        break;
    case 3:
        result = LowPass2BandPass(w1, w2);
        break;
    case 4:
        result = LowPass2BandStop(w1, w2);
        break;
    default:
        result = LowPass2LowPass(w1);
        break;
    }
    if (!result) return 0;
    // The prototype's argument for the filter's s.
    const auto prototype = [&](std::complex<double> s, std::complex<double>& value) {
        std::complex<double> x;
        switch (type) {
        case 2:
            x = w1 / s;
            break;
        case 3:
            x = (s * s + w1 * w1) / (w2 * s);
            break;
        case 4:
            x = w2 * s / (s * s + w1 * w1);
            break;
        default:
            x = s / w1;
            break;
        }
        return std::isfinite(std::abs(x)) && linear_detail::ProductOfRoots(z, p, factor, x, value);
    };
    if (linear_detail::FormsGiveResponse(*A, *B, *C, *D, *numerator, *denominator, zeros, poles, prototype)) return 1;
    linear_detail::ShowError(linear_detail::kInaccurate);
    DropDerivedForms(0);
    return 0;
}

namespace {

// A band filter needs a bandwidth, every filter a cut-off or centre
// frequency above 0 and an order of 0 or more; all are checked before the
// prototype replaces the system.
bool FilterRefused(int order, int type, double w1, double w2)
{
    if (order < 0) {
        linear_detail::ShowMessage(linear_detail::kNegativeOrder);
        return true;
    }
    const bool band = type == 3 || type == 4;
    return FrequencyRefused(w1) || (band && FrequencyRefused(w2));
}

}  // namespace

int LinearSystem::ButterworthFilter(int order, double w1, int type, double w2)
{
    if (FilterRefused(order, type, w1, w2) || !ButterworthNorm(order)) return 0;
    return ApplyBandTransformation(type, w1, w2);
}

int LinearSystem::BesselFilter(int order, double w1, int type, double w2)
{
    if (FilterRefused(order, type, w1, w2) || !BesselNorm(order)) return 0;
    return ApplyBandTransformation(type, w1, w2);
}

int LinearSystem::Chebychev1Filter(int order, double w1, int type, double w2, double ripple)
{
    if (FilterRefused(order, type, w1, w2) || !Chebychev1Norm(order, ripple)) return 0;
    return ApplyBandTransformation(type, w1, w2);
}

int LinearSystem::Chebychev2Filter(int order, double w1, int type, double w2, double attenuation)
{
    if (FilterRefused(order, type, w1, w2) || !Chebychev2Norm(order, attenuation)) return 0;
    return ApplyBandTransformation(type, w1, w2);
}

// ---- Connection with a filter ------------------------------------------------------

int LinearSystem::ApplyFilter(double* num, double* den, int order, bool serial)
{
    if (!HasTransferFunction() || (order >= 0 && (!num || !den))) {
        linear_detail::ShowMessage("No transfer function available");
        return 0;
    }
    if (linear_detail::OrderRefused(order)) return 0;
    Polynom p(-1), q(-1), n(-1), d(-1);
    p.SetCoefficients(num, order + 1);
    q.SetCoefficients(den, order + 1);
    n.SetCoefficients(numerator->data, ElementCount(numerator));
    d.SetCoefficients(denominator->data, ElementCount(denominator));
    if (serial) {
        n.Multiply(p);
        d.Multiply(q);
    } else {
        // N/D + P/Q = (N Q + P D)/(D Q)
        Polynom pd(p);
        pd.Multiply(d);
        n.Multiply(q);
        n.Add(pd);
        d.Multiply(q);
    }
    return SetTransferPolynoms(n, d);
}

int LinearSystem::ApplyFilterSerial(double* num, double* den, int order)
{
    return ApplyFilter(num, den, order, true);
}

int LinearSystem::ApplyFilterParallel(double* num, double* den, int order)
{
    return ApplyFilter(num, den, order, false);
}
