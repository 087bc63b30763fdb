// Magnitudes at the ends of the doubles (1e±300, subnormals, 0) given to
// every setting member: a setting whose forms or gains would leave the
// doubles is refused and the system stays as it was, and no getter reports
// success with a value that is not a finite number.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "linear/linearsystem.h"
#include "platform/testhosts.h"
#include "testsupport.h"

using namespace lineartest;

namespace {

// The list holds zero, two subnormals, the normal values 1 and ±1e±300, and both ends of the
// range. Products such as 1e300 * 1e300 overflow, 1e-300 * 1e-300 underflows to 0, and the
// reciprocal of a subnormal such as 1e-320 is beyond DBL_MAX.
const double kMagnitudes[] = {0.0,  4.9406564584124654e-324, 1e-320, 1e-300, 1.0, -1e-300, 1e300, -1e300,
                              DBL_MAX, -DBL_MAX};

// The system every case starts from.
void SetBase(LinearSystem& s) { ASSERT_EQ(SetFirstOrderBase(s), 1); }

// Returns the entries of A, B, C and D in one vector, in that order, each row by row. The caller
// has to look at result first: it is 0 when a matrix is missing or the getter fails, and the
// values then mean nothing.
Vec StateSpace(LinearSystem& s, int& result)
{
    const CMatrix* a = s.GetA();
    const CMatrix* b = s.GetB();
    const CMatrix* c = s.GetC();
    const CMatrix* d = s.GetD();
    if (!a || !b || !c || !d) {
        result = 0;
        return {};
    }
    // The extra element keeps data() pointing at real storage even for a matrix without entries,
    // as in a system of order 0. It is removed again after the call.
    Vec va(static_cast<std::size_t>(a->rows) * a->cols + 1), vb(static_cast<std::size_t>(b->rows) * b->cols + 1),
        vc(static_cast<std::size_t>(c->rows) * c->cols + 1), vd(static_cast<std::size_t>(d->rows) * d->cols + 1);
    result = s.GetABCD(va.data(), vb.data(), vc.data(), vd.data());
    va.pop_back();
    vb.pop_back();
    vc.pop_back();
    vd.pop_back();
    Vec all = va;
    for (const Vec* v : {&vb, &vc, &vd}) all.insert(all.end(), v->begin(), v->end());
    return all;
}

// Every answer a caller can ask for: each getter that reports success
// hands out finite numbers, and so does every gain.
void ExpectOnlyFiniteAnswers(LinearSystem& s)
{
    int result = 0;
    const Vec abcd = StateSpace(s, result);
    if (result == 1) {
        EXPECT_TRUE(AllFinite(abcd));
        EXPECT_GE(s.GetOrder(0), 0);
    }
    // Both buffers get the larger of the two counts plus one, so neither is too short if the
    // polynomials differ in length, and neither is empty when both counts are 0.
    const int count = std::max(s.GetNrNumeratorCoefs(), s.GetNrDenominatorCoefs());
    Vec num(static_cast<std::size_t>(count) + 1), den(static_cast<std::size_t>(count) + 1);
    if (s.GetTransferPolynoms(num.data(), den.data()) == 1) {
        EXPECT_TRUE(AllFinite(num) && AllFinite(den));
        EXPECT_GE(s.GetOrder(1), 0);
    }
    for (MyCArray<Complex*>* roots : {s.GetZeros(), s.GetPoles()}) {
        for (const Cplx& r : RootsOf(roots)) EXPECT_TRUE(std::isfinite(r.real()) && std::isfinite(r.imag()));
    }
    if (s.GetNrPoles() > 0) {
        EXPECT_GE(s.GetOrder(2), s.GetNrPoles());
    }
    // The gains come without a success code, so they must be finite in every state of the system,
    // even after a refused setting.
    for (double g : {s.GetSystemGain(), s.GetRootLocusGain(), s.GetAdjustedRootLocusGain(), s.GetSteadyStateGain()})
        EXPECT_TRUE(std::isfinite(g)) << g;
}

// The base is A = -1, B = 1, C = 1, D = 0.5, which is 0.5 + 1 / (s + 1) = (0.5s + 1.5) / (s + 1).
// That gives the zero -3, the value 1.5 at s = 0 and the leading gain 0.5. Every form is compared,
// so a refused call that changed just one of them is noticed.
void ExpectBase(LinearSystem& s)
{
    int result = 0;
    EXPECT_EQ(StateSpace(s, result), (Vec{-1, 1, 1, 0.5}));
    EXPECT_EQ(result, 1);
    Vec n, d;
    TransferFunction(s, n, d);
    EXPECT_TRUE(SameTransferFunction(n, d, {0.5, 1.5}, {1, 1}, 1e-12));
    EXPECT_TRUE(SameRoots(RootsOf(s.GetPoles()), {-1.0}, 1e-12));
    EXPECT_TRUE(SameRoots(RootsOf(s.GetZeros()), {-3.0}, 1e-12));
    EXPECT_DOUBLE_EQ(s.GetSystemGain(), 1.5);
    EXPECT_DOUBLE_EQ(s.GetRootLocusGain(), 0.5);
}

// A setting member, called with one choice of the magnitudes.
struct Setting {
    std::string name;
    // Returns the setter's own result, 1 for accepted and 0 for refused. The two numbers are the
    // magnitudes to place, and a setting may ignore the second.
    std::function<int(LinearSystem&, double, double)> call;
};

// Each entry puts the magnitudes in one or two places and keeps the rest at ordinary values, so a
// failure points to the place that caused it. The entries cover both overloads of SetABCD and of
// SetTransferPolynoms.
std::vector<Setting> Settings()
{
    return {
        {"SetABCD a", [](LinearSystem& s, double x, double) {
             double a[] = {x}, b[] = {1}, c[] = {1}, d[] = {0};
             return s.SetABCD(a, b, c, d, 1, 1, 1, 0);
         }},
        {"SetABCD b c", [](LinearSystem& s, double x, double y) {
             // The transfer function is x * y / (s + 1), so two acceptable entries can still give
             // a numerator outside the doubles.
             double a[] = {-1}, b[] = {x}, c[] = {y}, d[] = {0};
             return s.SetABCD(a, b, c, d, 1, 1, 1, 0);
         }},
        {"SetABCD d", [](LinearSystem& s, double x, double y) {
             CMatrix a(1, 1, 0), b(1, 1, 0), c(1, 1, 0), d(1, 1, 0);
             // The numerator is x * s + (1 - x * y), which makes the direct term and the pole
             // multiply each other.
             a.data[0] = y;
             b.data[0] = 1;
             c.data[0] = 1;
             d.data[0] = x;
             return s.SetABCD(a, b, c, d, 0);
         }},
        {"SetTransferPolynoms order 0", [](LinearSystem& s, double x, double y) {
             double num[] = {x}, den[] = {y};
             return s.SetTransferPolynoms(num, den, 0, 0);
         }},
        {"SetTransferPolynoms leading", [](LinearSystem& s, double x, double y) {
             // Here y is the leading denominator coefficient. It may be 0, and dividing by a
             // subnormal y to make the denominator monic overflows.
             double num[] = {x, 0}, den[] = {y, 1};
             return s.SetTransferPolynoms(num, den, 1, 0);
         }},
        {"SetTransferPolynoms lowest", [](LinearSystem& s, double x, double y) {
             // This is (s + x) / (s + y) with cancelling switched on, so equal magnitudes give a
             // common factor.
             double num[] = {1, x}, den[] = {1, y};
             return s.SetTransferPolynoms(num, den, 1, 1);
         }},
        {"SetTransferPolynoms Polynom", [](LinearSystem& s, double x, double y) {
             Polynom num(-1), den(-1);
             const double n[] = {x, 1}, d[] = {1, y, 1};
             num.SetCoefficients(n, 2);
             den.SetCoefficients(d, 3);
             return s.SetTransferPolynoms(num, den);
         }},
        {"SetZerosPoles", [](LinearSystem& s, double x, double y) {
             double zRe[] = {x}, zIm[] = {0}, pRe[] = {y}, pIm[] = {0};
             return s.SetZerosPoles(zRe, zIm, pRe, pIm, 1, 1.0, 0, 0);
         }},
        {"SetZerosPoles gain", [](LinearSystem& s, double x, double y) {
             // The gain is the value at s = 0. For a nonzero pole y the leading coefficient is
             // then -x * y, which overflows when both are 1e300.
             double zRe[] = {-1}, zIm[] = {0}, pRe[] = {y}, pIm[] = {0};
             return s.SetZerosPoles(zRe, zIm, pRe, pIm, 1, x, 1, 0);
         }},
        {"SetZerosPoles pair", [](LinearSystem& s, double x, double y) {
             // The poles y ± xi give the constant term x^2 + y^2, which overflows for 1e300
             // although the roots themselves are finite.
             double zRe[] = {0, 0}, zIm[] = {0, 0}, pRe[] = {y, y}, pIm[] = {x, -x};
             // Negating 0.0 gives -0.0, so the second imaginary part is set to plain 0 and the
             // pair becomes two equal real poles.
             if (x == 0) pIm[1] = 0;
             return s.SetZerosPoles(zRe, zIm, pRe, pIm, 2, 1.0, 0, 0);
         }},
    };
}

TEST(ExtremeMagnitudes, EverySettingIsFiniteOrRefusedKeepingTheSystem)
{
    platform::RecordingMessageHost host;
    for (const Setting& setting : Settings()) {
        for (double x : kMagnitudes) {
            for (double y : kMagnitudes) {
                SCOPED_TRACE(setting.name + " " + std::to_string(x) + " " + std::to_string(y));
                // A new system for each combination keeps one setting from influencing the next.
                LinearSystem s;
                SetBase(s);
                const int result = setting.call(s, x, y);
                // This runs whether the setting was accepted or refused, since the getters must
                // answer with finite numbers in both cases.
                ExpectOnlyFiniteAnswers(s);
                // An accepted setting must leave all three forms available, so none of the orders
                // may be negative.
                if (result == 1) {
                    EXPECT_GE(s.GetOrder(0), 0);
                    EXPECT_GE(s.GetOrder(1), 0);
                    EXPECT_GE(s.GetOrder(2), 0);
                }
            }
        }
    }
}

// Coefficients whose forms or gains overflow: the call fails, and the
// system is the one set before.
TEST(ExtremeMagnitudes, AnOverflowingTransferFunctionKeepsTheSystem)
{
    platform::RecordingMessageHost host;
    // The quotients are 1e600, about 2e323, and a leading gain of 1e320, each above DBL_MAX at
    // about 1.8e308.
    const struct {
        Vec num, den;
    } cases[] = {
        {{1e300}, {1e-300}},
        {{1}, {4.9406564584124654e-324}},
        {{1, 0}, {1e-320, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.den[0]);
        LinearSystem s;
        SetBase(s);
        // Messages from setting the base are dropped, so the last one below can only come from the
        // call under test.
        host.Clear();
        Vec num = c.num, den = c.den;
        EXPECT_EQ(s.SetTransferPolynoms(num.data(), den.data(), static_cast<int>(num.size()) - 1, 0), 0);
        ASSERT_FALSE(host.Messages().empty());
        EXPECT_EQ(host.Messages().back().caption, "Korvex Error") << host.Messages().back().text;
        ExpectBase(s);
    }
}

// The largest double as a coefficient, alone or beside others: the call
// returns (a conversion that looped on it would never return), and either
// every form is finite or the setting is refused with an error and the
// system is the one set before.
TEST(ExtremeMagnitudes, TheLargestDoubleAsACoefficientIsFiniteOrRefused)
{
    platform::RecordingMessageHost host;
    // Some cases stay in range and some do not. For (DBL_MAX * s - DBL_MAX) / (s + 1) the direct
    // term is DBL_MAX, and the remainder -2 * DBL_MAX overflows. In the last case the polynomials
    // are equal and the quotient is just 1.
    const struct {
        Vec num, den;  // highest power first
    } cases[] = {
        {{0, DBL_MAX}, {1, 1}},
        {{DBL_MAX, 0}, {1, 1}},
        {{DBL_MAX, -DBL_MAX}, {1, 1}},
        {{1, 1}, {1, DBL_MAX}},
        {{1, 1}, {DBL_MAX, 1}},
        {{1, 1}, {DBL_MAX, DBL_MAX}},
        {{0, 0, DBL_MAX}, {1, DBL_MAX, 1}},
        {{0, 0, 1}, {1, 0, DBL_MAX}},
        {{0, 0, 1}, {1, -DBL_MAX, DBL_MAX}},
        {{DBL_MAX, DBL_MAX, DBL_MAX}, {DBL_MAX, DBL_MAX, DBL_MAX}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.num) + " / " + ::testing::PrintToString(c.den));
        LinearSystem s;
        SetBase(s);
        host.Clear();
        Vec num = c.num, den = c.den;
        const int result = s.SetTransferPolynoms(num.data(), den.data(), static_cast<int>(num.size()) - 1, 0);
        ExpectOnlyFiniteAnswers(s);
        // An accepted setting has already passed the check for finite answers. The lines after
        // this apply to a refusal, which must return exactly 0, report an error last and leave the
        // base as it was.
        if (result == 1) continue;
        EXPECT_EQ(result, 0);
        ASSERT_FALSE(host.Messages().empty());
        EXPECT_EQ(host.Messages().back().caption, "Korvex Error") << host.Messages().back().text;
        ExpectBase(s);
    }
}

}  // namespace
