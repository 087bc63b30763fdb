// High orders: a conversion whose result cannot carry the system is
// reported, one that can keeps working, and discretised systems answer
// from their state space. References are closed forms (Butterworth poles,
// the bilinear map of the continuous prototype) and an independent
// evaluation of the state space.

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "linear/linearsystem.h"
#include "platform/testhosts.h"
#include "testsupport.h"

using namespace lineartest;

namespace {

const double kPi = 3.14159265358979323846;

// The Butterworth low-pass of order n and cut-off w in closed form.
Cplx Butterworth(int n, double w, Cplx s)
{
    Cplx g = 1.0;
    for (int k = 0; k < n; ++k) {
        const Cplx p = w * std::polar(1.0, kPi / 2.0 + (2.0 * k + 1.0) * kPi / (2.0 * n));
        g *= -p / (s - p);
    }
    return g;
}

// A chain of first-order lags k/(s + k), k = 1 .. n: steady-state gain 1,
// well conditioned as a state space, but its transfer-function
// coefficients span hundreds of decades.
void LagChain(LinearSystem& s, int n, int& result)
{
    std::vector<double> a(static_cast<std::size_t>(n) * n, 0.0), b(n, 0.0), c(n, 0.0), d(1, 0.0);
    for (int i = 0; i < n; ++i) {
        a[static_cast<std::size_t>(i) * n + i] = -(i + 1.0);
        if (i > 0) a[static_cast<std::size_t>(i) * n + i - 1] = i + 1.0;
    }
    b[0] = 1.0;
    c[n - 1] = 1.0;
    result = s.SetABCD(a.data(), b.data(), c.data(), d.data(), n, 1, 1, 0);
}

class LongChain : public ::testing::TestWithParam<int> {};

TEST_P(LongChain, ConversionFailureIsReported)
{
    platform::RecordingMessageHost host;
    LinearSystem s;
    int result = -1;
    LagChain(s, GetParam(), result);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].caption, "Korvex Error");
    EXPECT_EQ(host.Messages()[0].text,
              "The forms of the system do not agree: the conversion between them is too inaccurate at this order");
    // The given state space stays; the forms derived from it are gone.
    EXPECT_EQ(s.GetOrder(0), GetParam());
    ASSERT_NE(s.GetA(), nullptr);
    EXPECT_EQ(s.GetA()->rows, GetParam());
    EXPECT_EQ(s.GetNrNumeratorCoefs(), 0);
    EXPECT_EQ(s.GetNrPoles(), 0);
    host.Clear();
    Vec w(5, 7.0), r(5, 7.0), i(5, 7.0);
    EXPECT_EQ(s.GetRealImData(w.data(), r.data(), i.data(), -1, 1, 5, 1, 0.0), 0);
    EXPECT_EQ(r, Vec(5, 7.0));
}

INSTANTIATE_TEST_SUITE_P(States, LongChain, ::testing::Values(150, 300),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

// The balanced realisation of the 150-lag chain keeps 30 states, still too
// many for its coefficients: the recomputation is checked as well.
TEST(HighOrderTest, BalancingReportsAnInaccurateConversion)
{
    platform::RecordingMessageHost host;
    LinearSystem s;
    int result = -1;
    LagChain(s, 150, result);
    ASSERT_EQ(result, 0);
    host.Clear();
    EXPECT_EQ(s.BalanceABCD(), 0);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].caption, "Korvex Error");
    EXPECT_EQ(s.GetNrNumeratorCoefs(), 0);
    ASSERT_NE(s.GetA(), nullptr);
    EXPECT_GT(s.GetA()->rows, 0);
}

TEST(HighOrderTest, ChainsThatConvertAccuratelyStillDo)
{
    platform::RecordingMessageHost host;
    for (int n : {5, 12}) {
        SCOPED_TRACE(n);
        LinearSystem s;
        int result = -1;
        LagChain(s, n, result);
        ASSERT_EQ(result, 1);
        EXPECT_NEAR(s.GetSteadyStateGain(), 1.0, 1e-10);
        EXPECT_TRUE(StateSpaceMatchesTransferFunction(s, 1e-8));
    }
    EXPECT_TRUE(host.Messages().empty());
}

struct FilterCase {
    std::string name;
    int order;
    int type;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class HighOrderFilter : public ::testing::TestWithParam<FilterCase> {};

// Orders up to the largest prototype convert, and their frequency data
// match an independent evaluation of the state space.
TEST_P(HighOrderFilter, FrequencyDataMatchTheStateSpace)
{
    platform::RecordingMessageHost host;
    const FilterCase& c = GetParam();
    LinearSystem s;
    ASSERT_EQ(s.BesselFilter(c.order, 100.0, c.type, 0.0), 1);
    const int n = 200;
    Vec w(n), r(n), i(n);
    ASSERT_EQ(s.GetRealImData(w.data(), r.data(), i.data(), 0, 4, n, 1, 0.0), 1);
    for (int k = 0; k < n; ++k) {
        const Cplx g = StateSpaceResponse(s, Cplx(0.0, w[k]));
        EXPECT_NEAR(std::abs(Cplx(r[k], i[k]) - g), 0.0, 1e-6 * std::max(std::abs(g), 1e-4)) << w[k];
    }
    EXPECT_TRUE(host.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Bessel, HighOrderFilter,
                         ::testing::Values(FilterCase{"LowPass25", 25, 1}, FilterCase{"HighPass25", 25, 2},
                                           FilterCase{"LowPass18", 18, 1}),
                         [](const ::testing::TestParamInfo<FilterCase>& info) { return info.param.name; });

struct DiscreteCase {
    std::string name;
    int order;
    double cutOff;
    double h;
};

void PrintTo(const DiscreteCase& c, std::ostream* os) { *os << c.name; }

class DiscretisedFilter : public ::testing::TestWithParam<DiscreteCase> {};

// The discrete response is the continuous prototype's at the warped
// frequency (2/h) tan(w h / 2); the steady-state gain stays 1, and the
// counterpart keeps the prototype's poles.
TEST_P(DiscretisedFilter, ResponseAndGainsFollowTheStateSpace)
{
    platform::RecordingMessageHost host;
    const DiscreteCase& c = GetParam();
    LinearSystem s;
    ASSERT_EQ(s.ButterworthFilter(c.order, c.cutOff, 1, 0.0), 1);
    double settling = 0.0;
    ASSERT_EQ(s.GetSettlingTime(settling), 1);
    ASSERT_EQ(s.SetSampleTime(c.h, c2dBilinear), 1);

    const int n = 300;
    const double lo = std::log10(c.cutOff) - 2.0, hi = std::log10(c.cutOff) + 1.0;
    Vec w(n), r(n), i(n);
    ASSERT_EQ(s.GetRealImData(w.data(), r.data(), i.data(), lo, hi, n, 1, 0.0), 1);
    for (int k = 0; k < n; ++k) {
        const Cplx g = Butterworth(c.order, c.cutOff, Cplx(0.0, 2.0 / c.h * std::tan(w[k] * c.h / 2.0)));
        EXPECT_NEAR(std::abs(Cplx(r[k], i[k]) - g), 0.0, 1e-8 * std::max(std::abs(g), 1e-6)) << w[k];
    }
    EXPECT_NEAR(s.GetSteadyStateGain(), 1.0, 1e-9);
    EXPECT_EQ(s.GetSteadyStateInfinity(), 0);
    double discreteSettling = 0.0;
    ASSERT_EQ(s.GetSettlingTime(discreteSettling), 1);
    EXPECT_NEAR(discreteSettling, settling, 1e-6 * settling);
    EXPECT_TRUE(host.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Butterworth, DiscretisedFilter,
                         ::testing::Values(DiscreteCase{"Order8", 8, 1.0, 0.01}, DiscreteCase{"Order10", 10, 1.0, 0.01},
                                           DiscreteCase{"Order12FineStep", 12, 1.0, 0.001},
                                           DiscreteCase{"Order10Fast", 10, 10.0, 0.001}),
                         [](const ::testing::TestParamInfo<DiscreteCase>& info) { return info.param.name; });

class DifferenceMethod : public ::testing::TestWithParam<c2dTransformMethod> {};

// The differences substitute the coefficients: at order 4 the result is the
// prototype at s = (z - 1)/h or (z - 1)/(h z); at order 10 with a small
// step the coefficients lose the system, which is refused and left as it
// was.
TEST_P(DifferenceMethod, ResultIsCheckedAgainstTheStateSpace)
{
    platform::RecordingMessageHost host;
    const bool backward = GetParam() == c2dBackwardDifference;
    const double h = 0.01;
    LinearSystem low;
    ASSERT_EQ(low.ButterworthFilter(4, 1.0, 1, 0.0), 1);
    ASSERT_EQ(low.SetSampleTime(h, GetParam()), 1);
    for (double theta : {0.001, 0.01, 0.1, 1.0, 3.0}) {
        const Cplx z = std::polar(1.0, theta);
        const Cplx g = Butterworth(4, 1.0, backward ? (z - 1.0) / (h * z) : (z - 1.0) / h);
        EXPECT_NEAR(std::abs(StateSpaceResponse(low, z) - g), 0.0, 1e-6 * std::max(std::abs(g), 1e-3)) << theta;
    }
    EXPECT_TRUE(host.Messages().empty());

    LinearSystem high;
    ASSERT_EQ(high.ButterworthFilter(10, 1.0, 1, 0.0), 1);
    Vec num, den;
    TransferFunction(high, num, den);
    EXPECT_EQ(high.SetSampleTime(h, GetParam()), 0);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text,
              "The forms of the system do not agree: the conversion between them is too inaccurate at this order");
    EXPECT_EQ(high.GetSampleTime(), 0.0);
    Vec n2, d2;
    TransferFunction(high, n2, d2);
    EXPECT_TRUE(SameTransferFunction(n2, d2, num, den, 1e-9));
}

INSTANTIATE_TEST_SUITE_P(Methods, DifferenceMethod, ::testing::Values(c2dForwardDifference, c2dBackwardDifference),
                         [](const ::testing::TestParamInfo<c2dTransformMethod>& info) {
                             return std::string(info.param == c2dForwardDifference ? "Forward" : "Backward");
                         });

}  // namespace
