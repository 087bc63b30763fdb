// Sample time: discretisation by forward difference, backward difference
// and bilinear transformation against hand-checked numbers and scipy's
// cont2discrete (testdata/linear/discretisation.txt), the way back, and the
// continuous counterpart.

#include <gtest/gtest.h>

#include <cmath>

#include "linear/linearsystem.h"
#include "platform/testhosts.h"
#include "testsupport.h"

using namespace lineartest;

namespace {

// Sets 1/(s + 1). Coefficients run from the highest power down, and the numerator is padded with a
// zero to the length of the denominator, since one degree is passed for both. The helper has to
// return void because ASSERT_EQ leaves the enclosing function with a plain return; a failure here
// therefore ends this helper, not the calling test.
void SetFirstOrder(LinearSystem& s)
{
    double num[] = {0, 1}, den[] = {1, 1};
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 1, 0), 1);
}

// One discretisation method with the numerator and denominator, in powers of z, that it must give
// for 1/(s + 1) at a sample time of 0.1.
struct MethodCase {
    c2dTransformMethod method;
    Vec num, den;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to name the parameter in
// its output, so it has to stay in the namespace of MethodCase.
void PrintTo(const MethodCase& c, std::ostream* os) { *os << "method " << static_cast<int>(c.method); }

class FirstOrderDiscretisation : public ::testing::TestWithParam<MethodCase> {};

TEST_P(FirstOrderDiscretisation, OneOverSPlusOne)
{
    const MethodCase& c = GetParam();
    platform::RecordingMessageHost host;
    LinearSystem s;
    SetFirstOrder(s);
    ASSERT_EQ(s.SetSampleTime(0.1, c.method), 1);
    EXPECT_EQ(s.GetSampleTime(), 0.1);
    EXPECT_EQ(s.IsDiscrete(), 1);
    EXPECT_EQ(s.GetTransformMethod(), c.method);
    Vec n, d;
    TransferFunction(s, n, d);
    EXPECT_TRUE(SameTransferFunction(n, d, c.num, c.den, 1e-12));
    // The leading coefficient gets its own check: the bilinear case, for example, arises as (z +
    // 1)/(21z - 19) and has to be divided through by 21.
    EXPECT_NEAR(d[0], 1.0, 1e-15);  // monic
    EXPECT_TRUE(host.Messages().empty());

    // Back to continuous time with the same method.
    ASSERT_EQ(s.SetSampleTime(0.0, c.method), 1);
    EXPECT_EQ(s.IsDiscrete(), 0);
    TransferFunction(s, n, d);
    EXPECT_TRUE(SameTransferFunction(n, d, {1}, {1, 1}, 1e-12));
}

// The numbers follow from substituting for s with h = 0.1. Forward, s = (z - 1)/h, gives 0.1/(z -
// 0.9). Backward, s = (z - 1)/(hz), gives 0.1z/(1.1z - 1), or (1/11)z/(z - 10/11). Bilinear, s =
// 20(z - 1)/(z + 1), gives (z + 1)/(21z - 19).
INSTANTIATE_TEST_SUITE_P(Methods, FirstOrderDiscretisation,
                         ::testing::Values(MethodCase{c2dForwardDifference, {0.1}, {1, -0.9}},
                                           MethodCase{c2dBackwardDifference, {1.0 / 11, 0}, {1, -10.0 / 11}},
                                           MethodCase{c2dBilinear, {1.0 / 21, 1.0 / 21}, {1, -19.0 / 21}}));

TEST(SampleTimeTest, MatchesScipyCont2Discrete)
{
    platform::RecordingMessageHost host;
    Fixture f("discretisation.txt");
    const auto cases = f.Cases("d");
    ASSERT_FALSE(cases.empty());
    for (const std::string& c : cases) {
        // m is both the enum value passed to SetSampleTime and the suffix of the expected entries
        // (num0, den0 and so on), so the fixture must follow the numbering of the enum.
        for (int m = 0; m <= 2; ++m) {
            SCOPED_TRACE(c + " method " + std::to_string(m));
            Vec num = f.Get(c, "num"), den = f.Get(c, "den");
            LinearSystem s;
            ASSERT_EQ(s.SetTransferPolynoms(num.data(), den.data(), static_cast<int>(den.size()) - 1, 0), 1);
            ASSERT_EQ(s.SetSampleTime(f.Get(c, "h")[0], static_cast<c2dTransformMethod>(m)), 1);
            Vec n, d;
            TransferFunction(s, n, d);
            const std::string k = std::to_string(m);
            EXPECT_TRUE(SameTransferFunction(n, d, f.Get(c, "num" + k), f.Get(c, "den" + k), 1e-9));
            // Discrete poles are the images of the continuous ones.
            EXPECT_TRUE(StateSpaceMatchesTransferFunction(s, 1e-8));
            // Back to continuous time.
            ASSERT_EQ(s.SetSampleTime(0.0, c2dBilinear), 1);
            TransferFunction(s, n, d);
            // The way back names c2dBilinear for every m, so this holds only if the conversion
            // uses the method stored with the system. Forward difference moves the pole -1 to 0.9
            // at h = 0.1, and a bilinear inverse would return it as 20(0.9 - 1)/1.9, about -1.053.
            EXPECT_TRUE(SameTransferFunction(n, d, num, den, 1e-8));
        }
    }
    EXPECT_TRUE(host.Messages().empty());
}

TEST(SampleTimeTest, SameSampleTimeDoesNothing)
{
    LinearSystem s;
    SetFirstOrder(s);
    ASSERT_EQ(s.SetSampleTime(0.1, c2dBilinear), 1);
    CMatrix* a = s.GetA();
    // The sample time is equal but the method differs: the call still reports success, while the A
    // matrix object and the stored method stay as they were.
    EXPECT_EQ(s.SetSampleTime(0.1, c2dForwardDifference), 1);
    EXPECT_EQ(s.GetA(), a);
    EXPECT_EQ(s.GetTransformMethod(), c2dBilinear);
}

TEST(SampleTimeTest, NewSampleTimeGoesBackFirst)
{
    LinearSystem s, direct;
    SetFirstOrder(s);
    SetFirstOrder(direct);
    ASSERT_EQ(s.SetSampleTime(0.1, c2dBilinear), 1);
    ASSERT_EQ(s.SetSampleTime(0.2, c2dBilinear), 1);
    ASSERT_EQ(direct.SetSampleTime(0.2, c2dBilinear), 1);
    Vec n1, d1, n2, d2;
    TransferFunction(s, n1, d1);
    TransferFunction(direct, n2, d2);
    EXPECT_TRUE(SameTransferFunction(n1, d1, n2, d2, 1e-12));
    // At h = 0.2 the substitution is s = 10(z - 1)/(z + 1), which turns 1/(s + 1) into (z +
    // 1)/(11z - 9).
    EXPECT_TRUE(SameTransferFunction(n1, d1, {1.0 / 11, 1.0 / 11}, {1, -9.0 / 11}, 1e-12));
}

TEST(SampleTimeTest, MarkerIsStoredWithoutConversion)
{
    LinearSystem s;
    SetFirstOrder(s);
    ASSERT_EQ(s.SetSampleTime(-1.0, c2dBilinear), 1);
    EXPECT_EQ(s.GetSampleTime(), -1.0);
    EXPECT_EQ(Coefficients(s, false), (Vec{1, 1}));
    // Counts as continuous: the frequency range is its own.
    double lo = 0, hi = 0;
    s.DetermineFrequencyRange(lo, hi);
    EXPECT_EQ(lo, -2);
    EXPECT_EQ(hi, 2);
    // Leaving the marker must not run an inverse conversion first; the result equals that of going
    // straight from continuous time to 0.1.
    ASSERT_EQ(s.SetSampleTime(0.1, c2dBilinear), 1);
    Vec n, d;
    TransferFunction(s, n, d);
    EXPECT_TRUE(SameTransferFunction(n, d, {1.0 / 21, 1.0 / 21}, {1, -19.0 / 21}, 1e-12));
}

TEST(SampleTimeTest, ZeroOrderHoldIsRefusedWithoutChange)
{
    LinearSystem s;
    SetFirstOrder(s);
    ASSERT_EQ(s.SetSampleTime(0.1, c2dBilinear), 1);
    const Vec before = Coefficients(s, false);
    // 0.2 differs from the current 0.1, so the shortcut for an equal sample time can't hide the
    // refusal. The exact comparison of coefficients below would also notice rounding from a trip
    // to continuous time and back.
    EXPECT_EQ(s.SetSampleTime(0.2, c2dZeroOrderHold), 0);
    EXPECT_EQ(s.GetSampleTime(), 0.1);
    EXPECT_EQ(Coefficients(s, false), before);
    EXPECT_EQ(s.SetSampleTime(0.2, static_cast<c2dTransformMethod>(7)), 0);
    EXPECT_EQ(s.GetSampleTime(), 0.1);
    EXPECT_EQ(s.GetTransformMethod(), c2dBilinear);
    EXPECT_EQ(Coefficients(s, false), before);
}

TEST(SampleTimeTest, WithoutStateSpaceNothingChanges)
{
    LinearSystem s;
    EXPECT_EQ(s.SetSampleTime(0.1, c2dBilinear), 0);
    EXPECT_EQ(s.GetSampleTime(), 0.0);
    EXPECT_EQ(s.IsDiscrete(), 0);
}

TEST(SampleTimeTest, PureGainOnlyTakesTheSampleTime)
{
    platform::RecordingMessageHost host;
    LinearSystem s;
    double num[] = {3}, den[] = {1};
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 0, 0), 1);
    // A gain has no poles and no states to convert, yet the call succeeds, unlike on a system that
    // was never set.
    ASSERT_EQ(s.SetSampleTime(0.1, c2dBilinear), 1);
    EXPECT_EQ(s.GetSampleTime(), 0.1);
    EXPECT_EQ(Coefficients(s, true), (Vec{3}));
    // Its counterpart answers the frequency questions.
    double f[3], re[3], im[3];
    ASSERT_EQ(s.GetRealImData(f, re, im, -1, 1, 3, 1, 0.0), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(re[i], 3.0, 1e-12);
        EXPECT_NEAR(im[i], 0.0, 1e-12);
    }
    EXPECT_TRUE(host.Messages().empty());
}

TEST(SampleTimeTest, CounterpartIsTheBilinearInverse)
{
    // Whatever the method, the counterpart is the bilinear inverse of the
    // discrete system: for the bilinear method the original system.
    LinearSystem s;
    double num[] = {0, 2, 6}, den[] = {1, 3, 2};
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 2, 0), 1);
    ASSERT_EQ(s.SetSampleTime(0.05, c2dBilinear), 1);
    double lo, hi;
    s.GetMinMaxFrequency(lo, hi);
    // The system is 2(s + 3)/((s + 1)(s + 2)), so the smallest and largest magnitudes among its
    // poles and zeros are 1 and 3. They are read while the system is discrete, where the pole -1
    // sits at 0.975/1.025.
    EXPECT_NEAR(lo, 1.0, 1e-9);
    EXPECT_NEAR(hi, 3.0, 1e-9);
    double t = 0;
    ASSERT_EQ(s.GetSettlingTime(t), 1);
    // The factor 1.5 equals 1/1 + 1/2, the sum of the time constants of the poles -1 and -2.
    EXPECT_NEAR(t, std::log(20.0) * 1.5, 1e-9);
    double w = 0;
    ASSERT_EQ(s.GetMinimumDamping(w), 1);
    EXPECT_NEAR(w, 1.0, 1e-9);
}

TEST(SampleTimeTest, CounterpartOfAStrictlyProperSystemHasNoSpuriousZeros)
{
    // A triple zero at z = -1 comes back as a system without zeros, not as
    // zeros near infinity from a rounding residue of D.
    LinearSystem s;
    double num[] = {0, 0, 0, 6}, den[] = {1, 6, 11, 6};
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 3, 0), 1);
    ASSERT_EQ(s.SetSampleTime(0.1, c2dBilinear), 1);
    ASSERT_EQ(s.SetSampleTime(0.0, c2dBilinear), 1);
    // The bilinear inverse sends z = -1 to infinity, so D has to come back as exactly zero. A
    // residue of 1e-18 would already make three zeros of magnitude near 1.8e6, the cube root of
    // 6e18.
    EXPECT_EQ(s.GetNrZeros(), 0);
    Vec n, d;
    TransferFunction(s, n, d);
    EXPECT_TRUE(SameTransferFunction(n, d, {6}, {1, 6, 11, 6}, 1e-10));
}

TEST(SampleTimeTest, EverySettingMemberRebuildsTheCounterpart)
{
    LinearSystem s;
    SetFirstOrder(s);
    ASSERT_EQ(s.SetSampleTime(0.1, c2dBilinear), 1);
    // New discrete data: z/(z - 0.5). With s = (2/h)(z - 1)/(z + 1) the
    // pole maps to -20/3 and the zero z = 0 to -20.
    double num[] = {1, 0}, den[] = {1, -0.5};
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 1, 0), 1);
    double lo, hi;
    s.GetMinMaxFrequency(lo, hi);
    EXPECT_NEAR(lo, 20.0 / 3.0, 1e-9);
    EXPECT_NEAR(hi, 20.0, 1e-9);
    // 1/(z - 0.25): the pole maps to -12, the zero at infinity to +20.
    Complex p{0.25, 0};
    MyCArray<Complex*> zeros, poles;
    // The array holds the address of a local, so neither it nor SetZerosPoles may delete the
    // element.
    poles.Add(&p);
    ASSERT_EQ(s.SetZerosPoles(zeros, poles, 1.0, 1, 0), 1);
    s.GetMinMaxFrequency(lo, hi);
    // Only the lower bound tells the new counterpart from the previous one, 12 against 20/3; the
    // upper bound is 20 in both.
    EXPECT_NEAR(lo, 12.0, 1e-9);
    EXPECT_NEAR(hi, 20.0, 1e-9);
}

}  // namespace
