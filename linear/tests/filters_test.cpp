// Filter prototypes and their band transformations against closed forms
// and scipy (buttap, besselap with phase normalisation, cheb1ap, cheb2ap,
// lp2lp/lp2hp/lp2bp/lp2bs; testdata/linear/filters.txt), and the series
// and parallel connection with a filter.

#include <gtest/gtest.h>

#include <cmath>

#include "linear/linearsystem.h"
#include "platform/testhosts.h"
#include "testsupport.h"

using namespace lineartest;

namespace {

// Designs low-pass prototypes and their band transformations through LinearSystem and compares the
// coefficients, roots and magnitudes read back with closed forms or fixture data. Response
// evaluates numerator over denominator at jw from the coefficients themselves, so it checks a
// design without the library's own frequency data. Design calls give 1 on success and 0 on
// refusal; several tests first load 1/(s + 5) and look for {1, 5} afterwards, to show that a
// refused call left the system alone. Where messages matter, the recording host is created before
// the calls that may post them.
Cplx Response(LinearSystem& s, double w)
{
    Vec n, d;
    TransferFunction(s, n, d);
    return Polyval(n, Cplx(0, w)) / Polyval(d, Cplx(0, w));
}

TEST(FilterPrototypeTest, ButterworthDenominators)
{
    // Indexed by order - 1. The order 4 row is the product of two quadratics s^2 + 2 sin(a) s + 1
    // with a = 22.5 and 67.5 degrees: 2 (0.3827 + 0.9239) = 2.6131 and 2 + 4 * 0.3827 * 0.9239 =
    // 3.4142.
    const Vec expected[] = {{1, 1}, {1, std::sqrt(2.0), 1}, {1, 2, 2, 1}, {1, 2.613125929752753, 3.414213562373095, 2.613125929752753, 1}};
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        LinearSystem s;
        ASSERT_EQ(s.ButterworthNorm(n), 1);
        Vec num, den;
        TransferFunction(s, num, den);
        EXPECT_TRUE(SameTransferFunction(num, den, {1}, expected[n - 1], 1e-14));
        // The magnitude is 1/sqrt(1 + w^(2n)), so at 1 rad/s it is sqrt(0.5) whatever the order.
        EXPECT_NEAR(std::abs(Response(s, 1.0)), std::sqrt(0.5), 1e-14);
    }
}

TEST(FilterPrototypeTest, OrderBelowOneIsUnitGain)
{
    // An order of zero or less is not an error: each family answers 1 and leaves the constant 1/1
    // of order 0.
    for (int which = 0; which < 4; ++which) {
        LinearSystem s;
        int r = 0;
        switch (which) {
        case 0: r = s.ButterworthNorm(0); break;
        case 1: r = s.BesselNorm(-2); break;
        case 2: r = s.Chebychev1Norm(0, 1.0); break;
        default: r = s.Chebychev2Norm(0, 40.0); break;
        }
        EXPECT_EQ(r, 1);
        EXPECT_EQ(s.GetOrder(0), 0);
        EXPECT_EQ(Coefficients(s, true), (Vec{1}));
        EXPECT_EQ(Coefficients(s, false), (Vec{1}));
    }
}

TEST(FilterPrototypeTest, BesselTable)
{
    LinearSystem s;
    // Coefficients run from the highest power down and both arrays hold order + 1 entries, so the
    // numerator is padded with a leading zero: 1/(s + 5).
    double num[] = {0, 1}, den[] = {1, 5};
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 1, 0), 1);
    // Orders 1 to 25 have a prototype; 26 is the first one refused.
    EXPECT_EQ(s.BesselNorm(26), 0);
    EXPECT_EQ(Coefficients(s, false), (Vec{1, 5}));  // unchanged

    // Every row: the poles are the roots of the reverse Bessel polynomial
    // scaled so that the product of their magnitudes is 1.
    for (int n = 1; n <= 25; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(s.BesselNorm(n), 1);
        ASSERT_EQ(s.GetNrPoles(), n);
        long double product = 1;
        std::vector<long double> theta(n + 1);
        // theta[k] belongs to s^k. For n = 3 the loop gives 15, 15, 6, 1, that is s^3 + 6 s^2 + 15
        // s + 15.
        for (int k = 0; k <= n; ++k) {
            long double c = 1;  // (2n - k)! / (2^(n-k) k! (n-k)!)
            // Starting at n - k + 1 forms (2n - k)!/(n - k)! directly, which keeps the
            // intermediate values smaller than two full factorials would be.
            for (int i = n - k + 1; i <= 2 * n - k; ++i) c *= i;
            for (int i = 2; i <= k; ++i) c /= i;
            for (int i = 0; i < n - k; ++i) c /= 2;
            theta[k] = c;
        }
        // theta[0] is the product of the root magnitudes of the unscaled polynomial, so dividing
        // the roots by its n-th root makes that product 1. For n = 3 the scale is 15^(1/3) =
        // 2.4662; multiplying a pole by it goes back to a root of theta.
        const long double scale = std::pow(theta[0], 1.0L / n);
        for (int i = 0; i < n; ++i) {
            const Complex* p = s.GetPoles()->items[i];
            const std::complex<long double> z(p->re * scale, p->im * scale);
            product *= std::abs(std::complex<long double>(p->re, p->im));
            std::complex<long double> y = 0, mag = 0;
            // Horner's scheme from the highest power down. mag runs the same recurrence on
            // absolute values and so gives the size of the terms that cancel in y; the residual is
            // judged against it, because an absolute bound would mean nothing with coefficients
            // growing this fast.
            for (int k = n; k >= 0; --k) {
                y = y * z + theta[k];
                mag = mag * std::abs(z) + theta[k];
            }
            EXPECT_LT(std::abs(y), 1e-12L * std::abs(mag));
            // Complex poles must be stored as neighbouring conjugates. The partner is compared
            // exactly, then skipped by the extra ++i, so its magnitude has to enter the product
            // here. The assertion before it keeps items[i + 1] within the list.
            if (p->im != 0) {  // its conjugate follows
                ASSERT_LT(i + 1, n);
                EXPECT_EQ(s.GetPoles()->items[i + 1]->re, p->re);
                EXPECT_EQ(s.GetPoles()->items[i + 1]->im, -p->im);
                ++i;
                product *= std::abs(std::complex<long double>(p->re, p->im));
            }
        }
        EXPECT_NEAR(static_cast<double>(product), 1.0, 1e-13);
        EXPECT_NEAR(s.GetSteadyStateGain(), 1.0, 1e-12);
    }
    // Telling rows.
    ASSERT_EQ(s.BesselNorm(3), 1);
    Vec n3, d3;
    TransferFunction(s, n3, d3);
    // With the scale c = 2.4662 the cubic becomes s^3 + (6/c) s^2 + (15/c^2) s + 1, hence 2.4329
    // and 2.4662.
    EXPECT_NEAR(d3[1], 2.4329, 1e-4);
    EXPECT_NEAR(d3[2], 2.4662, 1e-4);
}

TEST(FilterPrototypeTest, ChebyshevClosedForms)
{
    LinearSystem s;
    ASSERT_EQ(s.Chebychev1Norm(2, 1.0), 1);
    EXPECT_TRUE(SameRoots(RootsOf(s.GetPoles()), {Cplx(-0.5489, 0.8951), Cplx(-0.5489, -0.8951)}, 1e-4));
    Vec n, d;
    TransferFunction(s, n, d);
    EXPECT_NEAR(d[1], 1.0977, 1e-4);
    EXPECT_NEAR(d[2], 1.1025, 1e-4);
    // The numerator constant equals d[2], which makes the gain at zero frequency 1 for this even
    // order too.
    EXPECT_NEAR(n.back(), 1.1025, 1e-4);
    EXPECT_NEAR(std::abs(Response(s, 0.0)), 1.0, 1e-13);
    // T_2 is -1 at 0 and 1 at 1 rad/s, so both ends of the pass band have the same magnitude. With
    // an odd order T_n(0) = 0, and the edge lies the full ripple below the gain at zero, as the
    // order 3 check shows.
    EXPECT_NEAR(std::abs(Response(s, 1.0)), 1.0, 1e-13);

    ASSERT_EQ(s.Chebychev1Norm(3, 1.0), 1);
    EXPECT_TRUE(SameRoots(RootsOf(s.GetPoles()), {Cplx(-0.2471, 0.9660), Cplx(-0.2471, -0.9660), -0.4942}, 1e-4));
    EXPECT_NEAR(20 * std::log10(std::abs(Response(s, 1.0))), -1.0, 1e-12);

    ASSERT_EQ(s.Chebychev1Norm(1, 1.0), 1);
    // Order 1 has its single pole at -1/e with e = sqrt(10^0.1 - 1) = 0.5088.
    EXPECT_TRUE(SameRoots(RootsOf(s.GetPoles()), {-1.0 / std::sqrt(std::pow(10.0, 0.1) - 1)}, 1e-14));
    EXPECT_NEAR(s.GetPoles()->items[0]->re, -1.9652, 1e-4);

    ASSERT_EQ(s.Chebychev2Norm(2, 40.0), 1);
    // The zeros lie where T_n(1/w) = 0, at w = 1/cos((2k - 1) pi/(2n)): 1/cos(45 degrees) =
    // sqrt(2) here and 1/cos(30 degrees) = 1.1547 for order 3. The middle zero of an odd order is
    // at infinity, so order 3 has two zeros for its three poles.
    EXPECT_TRUE(SameRoots(RootsOf(s.GetZeros()), {Cplx(0, std::sqrt(2.0)), Cplx(0, -std::sqrt(2.0))}, 1e-14));
    TransferFunction(s, n, d);
    EXPECT_TRUE(SameTransferFunction(n, d, {0.01, 0, 0.02}, {1, 0.199, 0.02}, 1e-3));
    EXPECT_NEAR(std::abs(Response(s, 0.0)), 1.0, 1e-13);

    ASSERT_EQ(s.Chebychev2Norm(3, 40.0), 1);
    EXPECT_TRUE(SameRoots(RootsOf(s.GetZeros()), {Cplx(0, 1.1547), Cplx(0, -1.1547)}, 1e-4));
    EXPECT_TRUE(SameRoots(RootsOf(s.GetPoles()), {Cplx(-0.1611, 0.2959), Cplx(-0.1611, -0.2959), -0.3523}, 1e-3));
    // The prototype's frequency is normalised to the edge of the stop band, not to a 3 dB point,
    // so 1 rad/s already has the full 40 dB.
    EXPECT_NEAR(20 * std::log10(std::abs(Response(s, 1.0))), -40.0, 1e-10);
}

TEST(FilterPrototypeTest, NoRippleNoPrototype)
{
    LinearSystem s;
    double num[] = {0, 1}, den[] = {1, 5};
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 1, 0), 1);
    // NaN is a case of its own because it compares false with everything, so a plain test for r <=
    // 0 would let it through.
    for (double r : {0.0, -3.0, std::nan("")}) {
        EXPECT_EQ(s.Chebychev1Norm(3, r), 0);
        EXPECT_EQ(s.Chebychev2Norm(3, r), 0);
        EXPECT_EQ(s.Chebychev1Filter(3, 10, 1, 0, r), 0);
    }
    EXPECT_EQ(Coefficients(s, false), (Vec{1, 5}));
}

TEST(FilterPrototypeTest, PrototypesAndTransformationsMatchScipy)
{
    platform::RecordingMessageHost host;
    Fixture f("filters.txt");
    struct Kind {
        const char* prefix;
        int family;  // 0 Butterworth, 1 Bessel, 2 Chebyshev I, 3 Chebyshev II
        // Pass-band ripple for family 2 and attenuation for family 3; families 0 and 1 do not read
        // it.
        double db;
    };
    const Kind kinds[] = {{"butter_", 0, 0}, {"bessel_", 1, 0}, {"cheby1_1_", 2, 1}, {"cheby1_3_", 2, 3},
                          {"cheby2_40_", 3, 40}, {"cheby2_20_", 3, 20}};
    int checked = 0, refused = 0;
    for (const Kind& k : kinds) {
        for (const std::string& c : f.Cases(k.prefix)) {
            SCOPED_TRACE(c);
            // The case name ends in the order: "cheby1_3_5" without its prefix "cheby1_3_" leaves
            // 5.
            const int order = std::stoi(c.substr(std::string(k.prefix).size()));
            auto design = [&](LinearSystem& s, int type, double w1, double w2) {
                switch (k.family) {
                case 0: return s.ButterworthFilter(order, w1, type, w2);
                case 1: return s.BesselFilter(order, w1, type, w2);
                case 2: return s.Chebychev1Filter(order, w1, type, w2, k.db);
                default: return s.Chebychev2Filter(order, w1, type, w2, k.db);
                }
            };
            LinearSystem proto;
            switch (k.family) {
            case 0: ASSERT_EQ(proto.ButterworthNorm(order), 1); break;
            case 1: ASSERT_EQ(proto.BesselNorm(order), 1); break;
            case 2: ASSERT_EQ(proto.Chebychev1Norm(order, k.db), 1); break;
            default: ASSERT_EQ(proto.Chebychev2Norm(order, k.db), 1); break;
            }
            EXPECT_TRUE(SameRoots(RootsOf(proto.GetPoles()), f.Roots(c, "poles"), 1e-10));
            EXPECT_TRUE(SameRoots(RootsOf(proto.GetZeros()), f.Roots(c, "zeros"), 1e-10));
            EXPECT_NEAR(proto.GetSteadyStateGain(), 1.0, 1e-12);

            // w1 is the cut-off or the band centre, w2 the bandwidth, which is 0 for the two types
            // that have no band.
            const struct {
                const char* name;
                int type;
                double w1, w2;
            } transforms[] = {{"lp", 1, 10, 0}, {"hp", 2, 10, 0}, {"bp", 3, 100, 10}, {"bs", 4, 100, 10}};
            for (const auto& t : transforms) {
                SCOPED_TRACE(t.name);
                LinearSystem s;
                // A narrow band filter of order 8 may be beyond what its
                // coefficients carry (Chebyshev II of 20 dB as a band stop is
                // 2.9 % off at 95.9 rad/s, between the points below): then
                // it is refused.
                const std::size_t shown = host.Messages().size();
                // The order of the conditions matters: design runs here just for band filters of
                // order 8 and up. If it succeeds, control goes on with s already designed; if it
                // is refused, the message is checked and the comparison skipped.
                if (t.type >= 3 && order >= 8 && design(s, t.type, t.w1, t.w2) == 0) {
                    ASSERT_EQ(host.Messages().size(), shown + 1);
                    EXPECT_EQ(host.Messages().back().text,
                              "The forms of the system do not agree: the conversion between them is too inaccurate "
                              "at this order");
                    // A refusal counts as checked as well, so the total at the end does not depend
                    // on how many designs were refused.
                    ++checked;
                    ++refused;
                    continue;
                }
                // The remaining combinations have not been designed yet and must succeed. The
                // condition is the opposite of the one above, so each system is designed exactly
                // once.
                if (!(t.type >= 3 && order >= 8)) ASSERT_EQ(design(s, t.type, t.w1, t.w2), 1);
                Vec num, den;
                TransferFunction(s, num, den);
                // The reference is evaluated in product form. Multiple zeros
                // (at the origin, at +-j w0) come out of the eigenvalue
                // routine slightly spread, and the coefficients of high-order
                // band filters span 30 decades, so the error is measured
                // against the local magnitude, but at least against a
                // fraction of the peak.
                const std::string tn = t.name;
                const auto zr = f.Roots(c, tn + "_zeros"), pr = f.Roots(c, tn + "_poles");
                const double kr = f.Get(c, tn + "_k")[0];
                double peak = 0, worst = 0;
                std::vector<Cplx> ref, got;
                for (int i = 0; i < 200; ++i) {
                    // 200 points evenly spaced in the logarithm from 0.1 to 10^4 rad/s, which
                    // takes in both the cut-off of 10 and the band centre of 100.
                    const Cplx jw(0, std::pow(10.0, -1 + 5.0 * i / 199));
                    Cplx g = kr;
                    for (const Cplx& z : zr) g *= jw - z;
                    for (const Cplx& p : pr) g /= jw - p;
                    ref.push_back(g);
                    got.push_back(Polyval(num, jw) / Polyval(den, jw));
                    peak = std::max(peak, std::abs(g));
                }
                // A second pass is needed because the floor of the error measure depends on the
                // peak, which is known only after the whole grid has been evaluated.
                for (std::size_t i = 0; i < ref.size(); ++i)
                    worst = std::max(worst, std::abs(got[i] - ref[i]) / std::max(std::abs(ref[i]), 1e-3 * peak));
                EXPECT_LT(worst, order <= 5 ? 1e-7 : order <= 7 ? 1e-4 : 5e-3);
                // The band transformations replace s by a ratio of second degree, which doubles
                // the order: 8 becomes 16.
                EXPECT_EQ(s.GetOrder(0), t.type >= 3 ? 2 * order : order);
                ++checked;
            }
        }
    }
    // Six kinds with eight orders each and four transformations make 192; a case missing from the
    // fixture file would show up here.
    EXPECT_EQ(checked, 6 * 8 * 4);
    // One message for each refusal and no other, so a successful design that posted a message
    // would fail here.
    EXPECT_EQ(static_cast<int>(host.Messages().size()), refused);
}

// num and den are the expected coefficients, highest power first.
struct TypeCase {
    int type;
    double w1, w2;
    Vec num, den;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TypeCase; without it a failing parameter would be printed as raw bytes.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << "type " << c.type << " w1 " << c.w1 << " w2 " << c.w2; }

class FirstOrderButterworth : public ::testing::TestWithParam<TypeCase> {};

TEST_P(FirstOrderButterworth, FilterTypes)
{
    const TypeCase& c = GetParam();
    LinearSystem s;
    ASSERT_EQ(s.ButterworthFilter(1, c.w1, c.type, c.w2), 1);
    Vec num, den;
    TransferFunction(s, num, den);
    EXPECT_TRUE(SameTransferFunction(num, den, c.num, c.den, 1e-12));
    // The transformation must leave both forms of the system in agreement, not just the
    // polynomials.
    EXPECT_TRUE(StateSpaceMatchesTransferFunction(s, 1e-10));
}

// The prototype is 1/(s + 1). Low pass puts s/10 for s and gives 10/(s + 10); high pass puts 10/s
// and gives s/(s + 10); band pass puts (s^2 + 10000)/(10 s) and band stop its reciprocal. Types 0
// and 7 give the low pass like type 1.
INSTANTIATE_TEST_SUITE_P(Types, FirstOrderButterworth,
                         ::testing::Values(TypeCase{1, 10, 0, {10}, {1, 10}}, TypeCase{0, 10, 0, {10}, {1, 10}},
                                           TypeCase{7, 10, 0, {10}, {1, 10}}, TypeCase{2, 10, 0, {1, 0}, {1, 10}},
                                           TypeCase{3, 100, 10, {10, 0}, {1, 10, 10000}},
                                           TypeCase{4, 100, 10, {1, 0, 10000}, {1, 10, 10000}}));

TEST(FilterTest, BandFilterWithoutBandwidthChangesNothing)
{
    LinearSystem s;
    double num[] = {0, 1}, den[] = {1, 5};
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 1, 0), 1);
    // A zero or negative bandwidth is refused both by the filter designs and by the bare
    // transformations, and the loaded 1/(s + 5) stays.
    EXPECT_EQ(s.ButterworthFilter(2, 100, 3, 0), 0);
    EXPECT_EQ(s.BesselFilter(2, 100, 4, -1), 0);
    EXPECT_EQ(s.Chebychev2Filter(2, 100, 4, 0, 30), 0);
    EXPECT_EQ(s.LowPass2BandPass(100, 0), 0);
    EXPECT_EQ(s.LowPass2BandStop(100, -5), 0);
    EXPECT_EQ(Coefficients(s, false), (Vec{1, 5}));
}

TEST(FilterTest, TransformationsNeedAStateSpace)
{
    platform::RecordingMessageHost host;
    LinearSystem s;
    EXPECT_EQ(s.LowPass2LowPass(2), 0);
    EXPECT_EQ(s.LowPass2HighPass(2), 0);
    EXPECT_EQ(s.LowPass2BandPass(2, 1), 0);
    EXPECT_EQ(s.LowPass2BandStop(2, 1), 0);
    // Unlike ApplyFilterSerial and ApplyFilterParallel on an empty system, these four refuse
    // without a message.
    EXPECT_TRUE(host.Messages().empty());
}

TEST(FilterTest, SingularAIsReportedAndNothingChanges)
{
    platform::RecordingMessageHost host;
    LinearSystem s;
    double num[] = {0, 1}, den[] = {1, 0};  // an integrator
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 1, 0), 1);
    // High pass and band stop replace s by an expression that needs the inverse of A. The
    // integrator's A is the single element 0, so each call posts one message and returns 0.
    EXPECT_EQ(s.LowPass2HighPass(10), 0);
    EXPECT_EQ(s.LowPass2BandStop(10, 1), 0);
    EXPECT_EQ(Coefficients(s, false), (Vec{1, 0}));
    ASSERT_EQ(host.Messages().size(), 2u);
    EXPECT_EQ(host.Messages()[0].text, "zero determinant in determining inverse matrix");
    EXPECT_EQ(host.Messages()[0].caption, "Simulator Message");
}

TEST(FilterTest, ApplyFilterInSeries)
{
    LinearSystem s;
    double num[] = {0, 1}, den[] = {1, 1};
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 1, 0), 1);
    double fn[] = {0, 10}, fd[] = {1, 10};
    // The last argument is the filter's order, so fn and fd hold two entries each. The product is
    // 10/((s + 1)(s + 10)) = 10/(s^2 + 11 s + 10).
    ASSERT_EQ(s.ApplyFilterSerial(fn, fd, 1), 1);
    Vec n, d;
    TransferFunction(s, n, d);
    EXPECT_TRUE(SameTransferFunction(n, d, {10}, {1, 11, 10}, 1e-14));
    EXPECT_EQ(s.GetOrder(0), 2);
}

TEST(FilterTest, ApplyFilterInParallelAddsTheTransferFunctions)
{
    // 1/(s + 1) + 10/(s + 10) = (11 s + 20)/(s^2 + 11 s + 10)
    LinearSystem s;
    double num[] = {0, 1}, den[] = {1, 1};
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 1, 0), 1);
    double fn[] = {0, 10}, fd[] = {1, 10};
    ASSERT_EQ(s.ApplyFilterParallel(fn, fd, 1), 1);
    Vec n, d;
    TransferFunction(s, n, d);
    EXPECT_TRUE(SameTransferFunction(n, d, {11, 20}, {1, 11, 10}, 1e-14));
    // The sum is checked again without expanded polynomials, as a complex difference, so a phase
    // error shows too. At w = 0 it is 1 + 1 = 2, which is 20/10 in the combined form.
    for (double w : {0.0, 0.5, 3.0, 40.0}) {
        const Cplx expected = 1.0 / Cplx(1, w) + 10.0 / Cplx(10, w);
        EXPECT_NEAR(std::abs(Response(s, w) - expected), 0.0, 1e-13);
    }
}

TEST(FilterTest, ApplyFilterNeedsATransferFunction)
{
    platform::RecordingMessageHost host;
    LinearSystem s;
    double fn[] = {0, 10}, fd[] = {1, 10};
    EXPECT_EQ(s.ApplyFilterSerial(fn, fd, 1), 0);
    EXPECT_EQ(s.ApplyFilterParallel(fn, fd, 1), 0);
    ASSERT_EQ(host.Messages().size(), 2u);
    // Both connections need a transfer function to extend, so each returns 0 and posts its own
    // message.
    EXPECT_EQ(host.Messages()[0].text, "No transfer function available");
}

}  // namespace
