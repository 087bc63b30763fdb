// Frequency data: responses against scipy's freqs and freqz
// (testdata/linear/frequency.txt), the automatic range, phase unwrapping,
// settling time and the smallest natural frequency.

#include <gtest/gtest.h>

#include <cmath>

#include "linear/linearsystem.h"
#include "platform/testhosts.h"
#include "testsupport.h"

using namespace lineartest;

namespace {

// Loads a system as polynomials or through SetPoles, lets LinearSystem fill arrays supplied by the
// test with frequencies and values, and compares these with fixture data or a closed form. The
// range arguments are decimal exponents in rad/s: -1 to 1 with three points gives 0.1, 1 and 10.
// The arguments after the number of points choose the units, and GetRealImData ends with a sample
// time for warping, where 0 means none. The later tests cover how the automatic range, the
// settling time and the slowest mode follow from the poles and zeros.
const double kPi = 3.14159265358979323846;

// Builds k times the product of (s - z) over the product of (s - p). The arrays hold pointers into
// the by-value parameters, which live until the helper returns. A failing ASSERT here leaves just
// this helper; the calling test goes on.
void SetPoles(LinearSystem& s, std::vector<Complex> p, std::vector<Complex> z = {}, double k = 1.0)
{
    MyCArray<Complex*> zeros, poles;
    for (Complex& c : z) zeros.Add(&c);
    for (Complex& c : p) poles.Add(&c);
    ASSERT_EQ(s.SetZerosPoles(zeros, poles, k, 0, 0), 1);
}

TEST(FrequencyTest, ContinuousResponsesMatchScipy)
{
    platform::RecordingMessageHost host;
    Fixture f("frequency.txt");
    const auto cases = f.Cases("f");
    ASSERT_FALSE(cases.empty());
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        Vec num = f.Get(c, "num"), den = f.Get(c, "den"), range = f.Get(c, "range");
        const Vec& re = f.Get(c, "re");
        const Vec& im = f.Get(c, "im");
        LinearSystem s;
        // The order is taken from the denominator, so the fixture's numerator must be padded with
        // leading zeros to the same length.
        ASSERT_EQ(s.SetTransferPolynoms(num.data(), den.data(), static_cast<int>(den.size()) - 1, 0), 1);
        const int n = static_cast<int>(range[2]);
        Vec w(n), r(n), i(n);
        ASSERT_EQ(s.GetRealImData(w.data(), r.data(), i.data(), range[0], range[1], n, 1, 0.0), 1);
        for (int k = 0; k < n; ++k) {
            // Point k lies at 10^(lo + k (hi - lo)/(n - 1)), so both ends of the range belong to
            // the grid.
            EXPECT_NEAR(w[k], std::pow(10.0, range[0] + k * (range[1] - range[0]) / (n - 1)), 1e-12 * w[k]);
            // Both parts are measured against the magnitude of the response. Where the curve
            // crosses an axis one part is close to zero, and a tolerance relative to that part
            // alone could not be met.
            const double scale = std::hypot(re[k], im[k]);
            EXPECT_NEAR(r[k], re[k], 1e-10 * scale);
            EXPECT_NEAR(i[k], im[k], 1e-10 * scale);
        }
    }
    EXPECT_TRUE(host.Messages().empty());
}

TEST(FrequencyTest, DiscreteResponsesMatchScipyFreqz)
{
    // The discrete system answers through its continuous counterpart at the
    // warped frequency, even when the caller passes no warp sample time.
    Fixture f("frequency.txt");
    for (const std::string& c : f.Cases("f")) {
        SCOPED_TRACE(c);
        Vec num = f.Get(c, "num"), den = f.Get(c, "den"), range = f.Get(c, "range");
        const Vec& re = f.Get(c, "dre");
        const Vec& im = f.Get(c, "dim");
        LinearSystem s;
        ASSERT_EQ(s.SetTransferPolynoms(num.data(), den.data(), static_cast<int>(den.size()) - 1, 0), 1);
        // The polynomials are loaded as a continuous system first and turned into a discrete one
        // here; the reference values in dre and dim belong to the sample time h.
        ASSERT_EQ(s.SetSampleTime(f.Get(c, "h")[0], c2dBilinear), 1);
        const int n = static_cast<int>(range[2]);
        Vec w(n), r(n), i(n);
        ASSERT_EQ(s.GetRealImData(w.data(), r.data(), i.data(), range[0], range[1], n, 1, 0.0), 1);
        for (int k = 0; k < n; ++k) {
            const double scale = std::hypot(re[k], im[k]);
            EXPECT_NEAR(r[k], re[k], 1e-8 * scale);
            EXPECT_NEAR(i[k], im[k], 1e-8 * scale);
        }
    }
}

TEST(FrequencyTest, WarpedGridEndsBelowNyquist)
{
    LinearSystem s;
    SetPoles(s, {{-1, 0}});
    Vec w(5), r(5), i(5);
    ASSERT_EQ(s.GetRealImData(w.data(), r.data(), i.data(), 0.0, 3.0, 5, 1, 0.01), 1);
    // The range asks for 1000 rad/s, but with a sample time of 0.01 s the Nyquist frequency is 100
    // pi = 314.16. The tangent of the warping has its pole there, so the grid stops at 0.999 of
    // it, 313.85.
    EXPECT_NEAR(std::log10(w.back()), std::log10(0.999 * 100 * kPi), 1e-12);
    // Stored frequencies are the unwarped ones; the values are those of the
    // warped frequency.
    const double wa = (2 / 0.01) * std::tan(w[2] * 0.01 / 2);
    const Cplx g = 1.0 / Cplx(1.0, wa);
    EXPECT_NEAR(r[2], g.real(), 1e-12);
    EXPECT_NEAR(i[2], g.imag(), 1e-12);
}

TEST(FrequencyTest, HertzUnlessRadiansAsked)
{
    LinearSystem s;
    SetPoles(s, {{-1, 0}});
    Vec w(3), r(3), i(3);
    ASSERT_EQ(s.GetRealImData(w.data(), r.data(), i.data(), -1, 1, 3, 0, 0.0), 1);
    // The range stays in rad/s even when hertz are returned: the middle point is 1 rad/s, stored
    // as 0.159 Hz. The value 5 for the flag gives radians just as 1 does.
    EXPECT_NEAR(w[1], 1.0 / (2 * kPi), 1e-15);
    ASSERT_EQ(s.GetRealImData(w.data(), r.data(), i.data(), -1, 1, 3, 5, 0.0), 1);
    EXPECT_NEAR(w[1], 1.0, 1e-15);
}

TEST(FrequencyTest, NoPointsIsSuccess)
{
    LinearSystem s;
    SetPoles(s, {{-1, 0}});
    // With zero or a negative number of points there is nothing to write, so null arrays are
    // accepted and the answer is success.
    EXPECT_EQ(s.GetRealImData(nullptr, nullptr, nullptr, -1, 1, 0, 1, 0.0), 1);
    EXPECT_EQ(s.GetAmplPhaseData(nullptr, nullptr, nullptr, -1, 1, -3, 1, 1, 1), 1);
}

TEST(FrequencyTest, MissingTransferFunction)
{
    platform::RecordingMessageHost host;
    LinearSystem s;
    // One buffer can serve as all three outputs, since both calls are refused and its contents are
    // not looked at.
    double buf[2];
    EXPECT_EQ(s.GetRealImData(buf, buf, buf, 0, 1, 2, 1, 0), 0);
    EXPECT_EQ(s.GetAmplPhaseData(buf, buf, buf, 0, 1, 2, 1, 1, 1), 0);
    ASSERT_EQ(host.Messages().size(), 2u);
    EXPECT_EQ(host.Messages()[0].text, "No transfer function available");
    EXPECT_EQ(host.Messages()[0].caption, "Korvex Message");
}

TEST(FrequencyTest, PoleOnTheGridGivesALargeFiniteValue)
{
    platform::RecordingMessageHost host;
    LinearSystem s;
    double num[] = {0, 0, 1}, den[] = {1, 0, 1};  // poles at +-j
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 2, 0), 1);
    Vec w(3), r(3), i(3);
    // The grid is 0.1, 1 and 10, so its middle point falls on the pole at j, where 1/(1 - w^2)
    // would divide by zero. The neighbours give 1/0.99 and 1/(1 - 100) = -1/99.
    ASSERT_EQ(s.GetRealImData(w.data(), r.data(), i.data(), -1, 1, 3, 1, 0.0), 1);
    EXPECT_TRUE(std::isfinite(r[1]) && std::isfinite(i[1]));
    EXPECT_GT(std::hypot(r[1], i[1]), 1e6);
    EXPECT_NEAR(r[0], 1.0 / 0.99, 1e-12);  // the neighbours are untouched
    EXPECT_NEAR(r[2], 1.0 / -99.0, 1e-12);
    EXPECT_TRUE(host.Messages().empty());
}

TEST(FrequencyTest, AmplitudeAndUnwrappedPhase)
{
    // 1/(s + 1)^3: the phase runs from 0 towards -270 degrees and crosses
    // -180 without a jump.
    LinearSystem s;
    SetPoles(s, {{-1, 0}, {-1, 0}, {-1, 0}});
    const int n = 61;
    Vec w(n), a(n), p(n);
    // The last two arguments select decibels and degrees.
    ASSERT_EQ(s.GetAmplPhaseData(w.data(), a.data(), p.data(), -2, 2, n, 1, 1, 1), 1);
    for (int k = 0; k < n; ++k) {
        const Cplx g = 1.0 / std::pow(Cplx(1.0, w[k]), 3);
        EXPECT_NEAR(a[k], 20 * std::log10(std::abs(g)), 1e-10);
        EXPECT_NEAR(p[k], -3 * std::atan(w[k]) * 180 / kPi, 1e-9);
    }
    // The last point is 100 rad/s, where the phase is -3 * 89.43 = -268.3 degrees; a wrapped angle
    // would be reported as +91.7.
    EXPECT_LT(p.back(), -180.0);
    // Units switch only for the value 1.
    ASSERT_EQ(s.GetAmplPhaseData(w.data(), a.data(), p.data(), -2, 2, n, 1, 2, 2), 1);
    // Index 30 of 61 is the middle of the range, 1 rad/s, where |1 + j|^-3 = 2^-1.5 and the phase
    // is -3 * 45 degrees.
    EXPECT_NEAR(a[n / 2], std::pow(2.0, -1.5), 1e-12);
    EXPECT_NEAR(p[n / 2], -3 * kPi / 4, 1e-12);
}

TEST(FrequencyTest, PhaseOfAnAllPassIsUnwrapped)
{
    // (s - 1)^2/(s + 1)^2, an all-pass whose raw angle wraps at 180
    // degrees: the stored phase follows it by whole turns without a jump.
    LinearSystem s;
    SetPoles(s, {{-1, 0}, {-1, 0}}, {{1, 0}, {1, 0}});
    const int n = 41;
    Vec w(n), a(n), p(n);
    ASSERT_EQ(s.GetAmplPhaseData(w.data(), a.data(), p.data(), -2, 2, n, 1, 0, 0), 1);
    // The expected phase is unwrapped independently here. It is -4 atan(w) and passes -pi at 1
    // rad/s, where std::arg jumps up by 2 pi, so a whole turn is subtracted from then on. Raw
    // angles are compared with raw angles, which is why previous is stored without the offset.
    // Neighbouring points differ by less than 0.5 rad, so a jump beyond pi can only be a wrap.
    double offset = 0, previous = 0;
    for (int k = 0; k < n; ++k) {
        const Cplx g = std::pow(Cplx(-1.0, w[k]), 2) / std::pow(Cplx(1.0, w[k]), 2);
        const double raw = std::arg(g);
        if (k > 0 && raw - previous > kPi) offset -= 2 * kPi;
        if (k > 0 && raw - previous < -kPi) offset += 2 * kPi;
        previous = raw;
        EXPECT_NEAR(p[k], raw + offset, 1e-10);
        EXPECT_NEAR(a[k], 1.0, 1e-12);
        if (k > 0) {
            EXPECT_LT(std::fabs(p[k] - p[k - 1]), kPi);
        }
    }
}

struct RangeCase {
    std::vector<Complex> poles;
    // Expected ends of the range as decimal exponents.
    double lo, hi;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.poles.size() << " poles, range " << c.lo << " " << c.hi; }

class FrequencyRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(FrequencyRange, Decades)
{
    const RangeCase& c = GetParam();
    LinearSystem s;
    SetPoles(s, c.poles);
    // Equal values that no case expects, so an output left unwritten fails the test.
    double lo = 99, hi = 99;
    s.DetermineFrequencyRange(lo, hi);
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
    EXPECT_LT(lo, hi);
}

// In the first three cases the upper end lies two decades above the fastest pole: 10 gives 3, 100
// gives 4 and 1e-4 gives -2. The lower end does not simply mirror this: in the second case the
// pole at 1e-4 lies below the range, which starts at 1e-3.
INSTANTIATE_TEST_SUITE_P(Cases, FrequencyRange,
                         ::testing::Values(RangeCase{{{-0.1, 0}, {-10, 0}}, -3, 3},
                                           RangeCase{{{-1e-4, 0}, {-100, 0}}, -3, 4},
                                           RangeCase{{{-1e-4, 0}}, -8, -2},
                                           // Only roots at the origin: a fixed range.
                                           RangeCase{{{0, 0}}, -2, 2}, RangeCase{{}, -2, 2}));

TEST(FrequencyTest, AutomaticRangeWhenLoEqualsHi)
{
    LinearSystem s;
    SetPoles(s, {{-0.1, 0}, {-10, 0}});
    Vec w(7), r(7), i(7);
    // Equal limits ask for the automatic range. These poles give -3 to 3 as in the first range
    // case, so seven points fall one on each decade.
    ASSERT_EQ(s.GetRealImData(w.data(), r.data(), i.data(), 0, 0, 7, 1, 0.0), 1);
    EXPECT_NEAR(w.front(), 1e-3, 1e-15);
    EXPECT_NEAR(w[3], 1.0, 1e-14);
    EXPECT_NEAR(w.back(), 1e3, 1e-10);
}

TEST(FrequencyTest, OriginRootsAreIgnored)
{
    LinearSystem s;
    // The pole and the zero at the origin have no place on a logarithmic axis, so -5 alone decides
    // both limits.
    SetPoles(s, {{0, 0}, {-5, 0}}, {{0, 0}});
    double lo, hi;
    s.GetMinMaxFrequency(lo, hi);
    EXPECT_EQ(lo, 5.0);
    EXPECT_EQ(hi, 5.0);
    LinearSystem t;
    SetPoles(t, {{0, 0}}, {{0, 0}});
    t.GetMinMaxFrequency(lo, hi);
    // lo and hi still hold 5 from the first system, so the zeros show that they are written even
    // when no root counts.
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 0.0);
}

TEST(FrequencyTest, SettlingTimeAndSlowestMode)
{
    LinearSystem s;
    SetPoles(s, {{-1, 0}, {-2, 1}, {-2, -1}});
    double t = 0;
    ASSERT_EQ(s.GetSettlingTime(t), 1);
    // ln 20 = 2.9957 is the number of time constants in which an exponential falls to 5 %; the
    // expected result is twice that, 5.99 s.
    EXPECT_NEAR(t, std::log(20.0) * 2.0, 1e-9);
    EXPECT_NEAR(t, 5.99, 0.01);

    LinearSystem u;
    SetPoles(u, {{-3, 0}, {-1, 1}, {-1, -1}});
    double w = 0;
    ASSERT_EQ(u.GetMinimumDamping(w), 1);
    // The result is the smallest pole magnitude, |-1 + j| = 1.414 against 3, not a damping ratio,
    // which would be 0.707 for this pair.
    EXPECT_NEAR(w, std::sqrt(2.0), 1e-9);

    LinearSystem unstable;
    SetPoles(unstable, {{1, 0}, {0, 0}});
    // Set to 7 beforehand to show that a refused call resets its output to 0 instead of leaving
    // the old value.
    t = 7;
    w = 7;
    EXPECT_EQ(unstable.GetSettlingTime(t), 0);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(unstable.GetMinimumDamping(w), 0);
    EXPECT_EQ(w, 0.0);
}

}  // namespace
