// State spaces whose path from the input to the output passes no state
// (B or C zero, the modes uncontrollable or unobservable): the transfer
// function is the constant D, H(s) = D, whatever D is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linear/linearsystem.h"
#include "platform/testhosts.h"
#include "testsupport.h"

using namespace lineartest;

namespace {

struct ConstantCase {
    std::string name;
    int n;
    Vec a, b, c;
    double d;
};

void PrintTo(const ConstantCase& c, std::ostream* os) { *os << c.name; }

class ConstantResponse : public ::testing::TestWithParam<ConstantCase> {};

TEST_P(ConstantResponse, TransferFunctionIsTheDirectTerm)
{
    platform::RecordingMessageHost host;
    ConstantCase c = GetParam();
    LinearSystem s;
    ASSERT_EQ(s.SetABCD(c.a.data(), c.b.data(), c.c.data(), &c.d, c.n, 1, 1, 0), 1);
    EXPECT_TRUE(host.Messages().empty());
    // The given state space stays as it was given.
    EXPECT_EQ(s.GetOrder(0), c.n);
    Vec num, den;
    TransferFunction(s, num, den);
    Normalise(num, den);
    ASSERT_FALSE(num.empty());
    // num/den is the constant d: every coefficient of num is d times den's.
    ASSERT_EQ(num.size(), den.size());
    for (std::size_t i = 0; i < num.size(); ++i) EXPECT_NEAR(num[i], c.d * den[i], 1e-12) << i;
    EXPECT_EQ(s.GetNrZeros(), 0);
    EXPECT_EQ(s.GetNrPoles(), 0);
    EXPECT_NEAR(s.GetSteadyStateGain(), c.d, 1e-12);
    const int points = 5;
    Vec w(points), re(points), im(points);
    ASSERT_EQ(s.GetRealImData(w.data(), re.data(), im.data(), -2, 2, points, 1, 0.0), 1);
    for (int k = 0; k < points; ++k) {
        EXPECT_NEAR(re[k], c.d, 1e-12) << w[k];
        EXPECT_NEAR(im[k], 0.0, 1e-12) << w[k];
    }
}

INSTANTIATE_TEST_SUITE_P(
    StateSpaces, ConstantResponse,
    ::testing::Values(ConstantCase{"NoInput", 1, {-2}, {0}, {1}, 2.0}, ConstantCase{"NoOutput", 1, {-2}, {1}, {0}, 2.0},
                      ConstantCase{"NeitherInputNorOutput", 1, {-2}, {0}, {0}, 2.0},
                      ConstantCase{"IntegratorWithoutInput", 1, {0}, {0}, {1}, 2.0},
                      ConstantCase{"NegativeDirectTerm", 1, {-3}, {0}, {5}, -0.25},
                      // The first mode is not observed, the second not driven.
                      ConstantCase{"SeparateModes", 2, {-1, 0, 0, -2}, {1, 0}, {0, 1}, 1.0},
                      ConstantCase{"UndrivenOscillator", 2, {0, 1, -2, -3}, {0, 0}, {1, 0}, 1.0},
                      ConstantCase{"UnobservedOscillator", 2, {0, 1, -2, -3}, {0, 1}, {0, 0}, 1.0},
                      ConstantCase{"NoInputZeroDirectTerm", 1, {-2}, {0}, {1}, 0.0},
                      ConstantCase{"SeparateModesZeroDirectTerm", 2, {-1, 0, 0, -2}, {1, 0}, {0, 1}, 0.0}),
    [](const ::testing::TestParamInfo<ConstantCase>& info) { return info.param.name; });

}  // namespace
