// Filters of every kind and type over a range of orders up to far beyond
// what the coefficients can carry: each design either gives the filter it
// names, checked against the closed form of its magnitude on a dense grid,
// or is refused with a message. The orders designed correctly are accepted.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "linear/linearsystem.h"
#include "platform/testhosts.h"
#include "testsupport.h"

using namespace lineartest;

namespace {

const double kRipple = 1.0;        // dB, Chebyshev I
const double kAttenuation = 40.0;  // dB, Chebyshev II
const double kCentre = 10.0;       // rad/s: cut-off, or centre of a band
const double kBandwidth = 5.0;     // rad/s

// T_n(x) for x >= 0 (the magnitudes below are even in their argument).
double ChebyshevT(int n, double x)
{
    if (x <= 1.0) return std::cos(n * std::acos(x));
    return std::cosh(n * std::acosh(x));
}

double ButterworthMagnitude(int n, double w) { return 1.0 / std::sqrt(1.0 + std::pow(w, 2.0 * n)); }

// Steady-state gain 1: an even order peaks at the ripple above it.
double Chebyshev1Magnitude(int n, double w)
{
    const double e2 = std::pow(10.0, kRipple / 10.0) - 1.0;
    const double k2 = n % 2 == 0 ? 1.0 + e2 : 1.0;
    const double t = ChebyshevT(n, w);
    return std::sqrt(k2 / (1.0 + e2 * t * t));
}

// The stop band begins at 1 rad/s with the attenuation.
double Chebyshev2Magnitude(int n, double w)
{
    const double d2 = std::pow(10.0, kAttenuation / 10.0) - 1.0;
    if (w == 0.0) return 1.0;
    const double t = ChebyshevT(n, 1.0 / w);
    if (!std::isfinite(t)) return 1.0;
    return std::sqrt(t * t / (d2 + t * t));
}

// theta_n(0) / theta_n(c s) with the reverse Bessel polynomial (theta_0 = 1,
// theta_1 = s + 1, theta_k = (2k - 1) theta_{k-1} + s^2 theta_{k-2}) and
// c = theta_n(0)^(1/n): the phase-normalised prototype, whose asymptote is
// the Butterworth one.
double BesselMagnitude(int n, double w)
{
    double theta0 = 1.0;  // (2n)! / (2^n n!)
    for (int k = 1; k <= n; ++k) theta0 *= (2.0 * k - 1.0);
    const Cplx s(0.0, std::pow(theta0, 1.0 / n) * w);
    Cplx previous = 1.0, current = s + 1.0;
    if (n == 0) return 1.0;
    for (int k = 2; k <= n; ++k) {
        const Cplx next = (2.0 * k - 1.0) * current + s * s * previous;
        previous = current;
        current = next;
    }
    return theta0 / std::abs(current);
}

// The prototype's argument for the filter type at w rad/s.
double PrototypeFrequency(int type, double w)
{
    switch (type) {
    case 2:
        return kCentre / w;
    case 3:
        return std::fabs(w * w - kCentre * kCentre) / (kBandwidth * w);
    case 4: {
        const double d = std::fabs(kCentre * kCentre - w * w);
        return d == 0.0 ? std::numeric_limits<double>::infinity() : kBandwidth * w / d;
    }
    default:
        return w / kCentre;
    }
}

struct Kind {
    std::string name;
    std::function<int(LinearSystem&, int order, int type)> design;
    std::function<double(int order, double w)> magnitude;
    int rightUpTo;  // the low-pass filters designed correctly up to this order
};

std::vector<Kind> Kinds()
{
    return {
        {"Butterworth", [](LinearSystem& s, int n, int t) { return s.ButterworthFilter(n, kCentre, t, kBandwidth); },
         ButterworthMagnitude, 30},
        {"Bessel", [](LinearSystem& s, int n, int t) { return s.BesselFilter(n, kCentre, t, kBandwidth); },
         BesselMagnitude, 25},
        {"Chebyshev1",
         [](LinearSystem& s, int n, int t) { return s.Chebychev1Filter(n, kCentre, t, kBandwidth, kRipple); },
         Chebyshev1Magnitude, 20},
        {"Chebyshev2",
         [](LinearSystem& s, int n, int t) { return s.Chebychev2Filter(n, kCentre, t, kBandwidth, kAttenuation); },
         Chebyshev2Magnitude, 20},
    };
}

const char* TypeName(int type)
{
    switch (type) {
    case 2:
        return "HighPass";
    case 3:
        return "BandPass";
    case 4:
        return "BandStop";
    default:
        return "LowPass";
    }
}

// The filter's amplitudes against the closed form to the accuracy the
// library gives its frequency data: 1 % (0.09 dB) wherever the closed form
// is within 60 dB of 1, and 1e-5 below. The grid spans two decades either
// side of the centre and, densely, the band.
::testing::AssertionResult RightFilter(LinearSystem& s, const Kind& kind, int order, int type)
{
    const double c = std::log10(kCentre);
    const double b = std::log10(kCentre + kBandwidth) - c;
    for (const auto& [lo, hi, n] : {std::tuple{c - 2.0, c + 2.0, 400}, std::tuple{c - b, c + b, 400}}) {
        Vec w(n), a(n), p(n);
        if (s.GetAmplPhaseData(w.data(), a.data(), p.data(), lo, hi, n, 1, 0, 0) != 1)
            return ::testing::AssertionFailure() << "no frequency data";
        for (int k = 0; k < n; ++k) {
            const double want = kind.magnitude(order, PrototypeFrequency(type, w[k]));
            if (!(std::fabs(a[k] - want) <= 1e-2 * std::max(want, 1e-3)))
                return ::testing::AssertionFailure() << "at " << w[k] << " rad/s: " << a[k] << ", closed form " << want;
        }
    }
    return ::testing::AssertionSuccess();
}

class FilterOrders : public ::testing::TestWithParam<Kind> {};

TEST_P(FilterOrders, EachDesignIsRightOrRefusedWithAMessage)
{
    const Kind& kind = GetParam();
    std::vector<int> orders;
    for (int n = 1; n <= 40; ++n) orders.push_back(n);
    for (int n : {45, 50, 60, 80, 100, 500}) orders.push_back(n);
    for (int type = 1; type <= 4; ++type) {
        for (int order : orders) {
            SCOPED_TRACE(kind.name + " " + TypeName(type) + " of order " + std::to_string(order));
            if (kind.name == "Bessel" && order > 25) continue;  // no prototypes there (below)
            platform::RecordingMessageHost host;
            LinearSystem s;
            const int result = kind.design(s, order, type);
            if (result == 1) {
                EXPECT_TRUE(host.Messages().empty());
                EXPECT_TRUE(RightFilter(s, kind, order, type));
            } else {
                EXPECT_EQ(result, 0);
                ASSERT_EQ(host.Messages().size(), 1u);
                EXPECT_FALSE(host.Messages()[0].text.empty());
                // Designed correctly before the check that refuses the others.
                EXPECT_GT(order, type == 1 || type == 2 ? kind.rightUpTo : 6);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FilterOrders, ::testing::ValuesIn(Kinds()),
                         [](const ::testing::TestParamInfo<Kind>& info) { return info.param.name; });

// The designs the coefficients cannot carry: the poles of a Butterworth
// prototype of order 60 spread from 0.45 to 2.06 with some in the right
// half-plane, and order 500 leaves a numerator of zeros. Refused, with no
// frequency data left.
TEST(FilterOrderTest, PrototypesBeyondTheCoefficientsAreRefused)
{
    for (int order : {60, 100, 500}) {
        SCOPED_TRACE(order);
        platform::RecordingMessageHost host;
        LinearSystem s;
        EXPECT_EQ(s.ButterworthFilter(order, 1.0, 1, 1.0), 0);
        ASSERT_EQ(host.Messages().size(), 1u);
        EXPECT_EQ(host.Messages()[0].caption, "Korvex Error");
        EXPECT_EQ(host.Messages()[0].text,
                  "The forms of the system do not agree: the conversion between them is too inaccurate at this order");
        Vec w(4), a(4), p(4);
        EXPECT_EQ(s.GetAmplPhaseData(w.data(), a.data(), p.data(), -1, 1, 4, 1, 0, 0), 0);
    }
}

}  // namespace
