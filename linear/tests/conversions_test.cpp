// Conversions among state space, transfer function and zeros/poles/gain,
// checked against closed forms and against scipy references
// (testdata/linear/conversions.txt).

#include <gtest/gtest.h>

#include <cmath>

#include "linear/linearsystem.h"
#include "platform/testhosts.h"
#include "testsupport.h"

using namespace lineartest;

namespace {

// Each test gives a LinearSystem one of its forms, then reads the other forms back and compares
// them with values worked out by hand or read from the fixture file. Googletest builds a new
// object of this class for each test, so the messages recorded in one test do not reach another.
// Setters return 1 on success and 0 on refusal. GetOrder takes 0 for the state space, 1 for the
// transfer function and 2 for zeros and poles.
class ConversionsTest : public ::testing::Test {
protected:
    platform::RecordingMessageHost host;
    // Joins caption and text, so one comparison with a list checks the wording, the number and the
    // order of the messages. An empty list means that the calls reported nothing.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> t;
        for (const auto& m : host.Messages()) t.push_back(m.caption + ": " + m.text);
        return t;
    }
};

TEST_F(ConversionsTest, TransferFunctionWithZeroAtOrigin)
{
    LinearSystem s;
    // Coefficients run from the highest power down and both arrays have order + 1 entries, so this
    // is s / (s^2 + 3s + 2), with the leading 0 filling the numerator up to order 2.
    double num[] = {0, 1, 0}, den[] = {1, 3, 2};
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 2, 0), 1);
    EXPECT_EQ(s.GetOrder(0), 2);
    EXPECT_EQ(s.GetOrder(1), 2);
    EXPECT_EQ(s.GetOrder(2), 2);
    EXPECT_TRUE(SameRoots(RootsOf(s.GetPoles()), {-1.0, -2.0}, 1e-12));
    EXPECT_TRUE(SameRoots(RootsOf(s.GetZeros()), {0.0}, 1e-12));
    EXPECT_TRUE(StateSpaceMatchesTransferFunction(s, 1e-12));
    EXPECT_TRUE(Texts().empty());
}

// The quotient is (s + 1) / ((s + 1)(s + 2)). With the last argument 1 the stored polynomials
// themselves shrink to 1 / (s + 2).
TEST_F(ConversionsTest, CommonFactorCancelsOnlyWithTheFlag)
{
    double num[] = {0, 1, 1}, den[] = {1, 3, 2};
    LinearSystem withFlag;
    ASSERT_EQ(withFlag.SetTransferPolynoms(num, den, 2, 1), 1);
    EXPECT_EQ(withFlag.GetOrder(0), 1);
    EXPECT_EQ(withFlag.GetOrder(1), 1);
    Vec n, d;
    TransferFunction(withFlag, n, d);
    EXPECT_TRUE(SameTransferFunction(n, d, {0, 1}, {1, 2}, 1e-12));
    EXPECT_TRUE(SameRoots(RootsOf(withFlag.GetPoles()), {-2.0}, 1e-12));

    LinearSystem without;
    ASSERT_EQ(without.SetTransferPolynoms(num, den, 2, 0), 1);
    // Without the flag the state space still drops the shared mode and has order 1, while the
    // polynomials keep order 2 and all three numerator coefficients. The orders of the forms may
    // therefore differ within one system.
    EXPECT_EQ(without.GetOrder(0), 1);
    EXPECT_EQ(without.GetOrder(1), 2);
    EXPECT_EQ(without.GetNrNumeratorCoefs(), 3);
}

TEST_F(ConversionsTest, EqualPolynomialsArePureGainOne)
{
    // s/s would be 0/0 as a quotient of constant terms.
    for (Vec p : {Vec{1, 3, 2}, Vec{1, 0}}) {
        LinearSystem s;
        ASSERT_EQ(s.SetTransferPolynoms(p.data(), p.data(), static_cast<int>(p.size()) - 1, 0), 1);
        EXPECT_EQ(s.GetOrder(0), 0);
        // The products of rows and columns cannot be negative, so a sum of 0 shows that A, B and C
        // each hold no element. The gain then sits in D alone.
        EXPECT_EQ(s.GetA()->rows * s.GetA()->cols + s.GetB()->rows * s.GetB()->cols + s.GetC()->rows * s.GetC()->cols, 0);
        EXPECT_EQ(s.GetD()->GetElement(0, 0), 1.0);
        EXPECT_EQ(s.GetNrZeros(), 0);
        EXPECT_EQ(s.GetNrPoles(), 0);
    }
    EXPECT_TRUE(Texts().empty());
}

// With order 0 each array holds one coefficient, and 4 / 2 gives D = 2 with no states, zeros or
// poles. The root locus gain is that same quotient.
TEST_F(ConversionsTest, OrderZeroGain)
{
    LinearSystem s;
    double num[] = {4}, den[] = {2};
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 0, 0), 1);
    EXPECT_EQ(s.GetOrder(0), 0);
    EXPECT_EQ(s.GetOrder(1), 0);
    EXPECT_EQ(s.GetOrder(2), 0);
    EXPECT_EQ(s.GetD()->GetElement(0, 0), 2.0);
    EXPECT_EQ(s.GetRootLocusGain(), 2.0);
}

TEST_F(ConversionsTest, ZeroDenominatorIsRefused)
{
    LinearSystem s;
    double num[] = {4}, den[] = {0};
    EXPECT_EQ(s.SetTransferPolynoms(num, den, 0, 0), 0);
    // Comparing the whole list also proves that the refusal is reported once and not again by an
    // inner step.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Korvex Message: Incorrect transfer function"}));
}

// The denominator has order 2, yet 0 / (s^2 + 3s + 2) is stored with no states: a zero numerator
// leaves D = 0 and nothing for the poles to act on.
TEST_F(ConversionsTest, ZeroNumeratorIsPureGainZero)
{
    LinearSystem s;
    double num[] = {0, 0, 0}, den[] = {1, 3, 2};
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 2, 0), 1);
    EXPECT_EQ(s.GetOrder(0), 0);
    EXPECT_EQ(s.GetD()->GetElement(0, 0), 0.0);
}

// A negative order is refused although both pointers are null, and two polynomials built with
// order -1 count as no transfer function. The two refusals carry different texts, listed in the
// order of the calls.
TEST_F(ConversionsTest, MissingAndMismatchedPolynomials)
{
    LinearSystem s;
    EXPECT_EQ(s.SetTransferPolynoms(nullptr, nullptr, -1, 0), 0);
    Polynom num(-1), den(-1);
    EXPECT_EQ(s.SetTransferPolynoms(num, den), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Korvex Message: The order of the system cannot be negative",
                                                 "Korvex Message: No transfer function available"}));
}

TEST_F(ConversionsTest, GainKindsOfZerosAndPoles)
{
    // These are locals whose addresses go into the list, so the list must not be asked to delete
    // its elements.
    Complex p1{-1, 2}, p2{-1, -2};
    MyCArray<Complex*> zeros, poles;
    poles.Add(&p1);
    poles.Add(&p2);
    LinearSystem rl, sys;
    // The argument after the gain selects its kind. With 0 the gain 5 is the leading numerator
    // coefficient, giving 5 / (s^2 + 2s + 5). With 1 it is the value at s = 0, so the numerator
    // becomes 5 * 5 = 25.
    ASSERT_EQ(rl.SetZerosPoles(zeros, poles, 5.0, 0, 0), 1);
    ASSERT_EQ(sys.SetZerosPoles(zeros, poles, 5.0, 1, 0), 1);
    EXPECT_EQ(Coefficients(rl, true), (Vec{0, 0, 5}));
    EXPECT_EQ(Coefficients(rl, false), (Vec{1, 2, 5}));
    EXPECT_EQ(Coefficients(sys, true), (Vec{0, 0, 25}));
    EXPECT_DOUBLE_EQ(sys.GetSystemGain(), 5.0);
    EXPECT_DOUBLE_EQ(rl.GetRootLocusGain(), 5.0);
    EXPECT_EQ(rl.GetOrder(2), 2);
    EXPECT_TRUE(StateSpaceMatchesTransferFunction(sys, 1e-12));
    // The caller's list elements are copied, not taken over.
    EXPECT_NE(sys.GetPoles()->items[0], &p1);
}

TEST_F(ConversionsTest, ArrayOverloadOfZerosAndPoles)
{
    // Real and imaginary parts come in separate arrays, and the count 2 holds for zeros and poles
    // alike. The result is 2s(s + 3) / ((s + 1)(s + 2)), hence the coefficients 2, 6, 0 over 1, 3,
    // 2.
    double zr[] = {-3, 0}, zi[] = {0, 0}, pr[] = {-1, -2}, pi[] = {0, 0};
    LinearSystem s;
    ASSERT_EQ(s.SetZerosPoles(zr, zi, pr, pi, 2, 2.0, 0, 0), 1);
    Vec n, d;
    TransferFunction(s, n, d);
    EXPECT_TRUE(SameTransferFunction(n, d, {2, 6, 0}, {1, 3, 2}, 1e-14));
}

TEST_F(ConversionsTest, SetZerosPolesWithOwnLists)
{
    LinearSystem s;
    double num[] = {0, 1, 3}, den[] = {1, 3, 2};
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 2, 0), 1);
    // The arguments are the lists the system itself owns. The setter has to read them before it
    // clears or replaces its own, or the roots -3, -1 and -2 would be lost.
    ASSERT_EQ(s.SetZerosPoles(*s.GetZeros(), *s.GetPoles(), 1.0, 0, 0), 1);
    EXPECT_TRUE(SameRoots(RootsOf(s.GetPoles()), {-1.0, -2.0}, 1e-12));
    EXPECT_TRUE(SameRoots(RootsOf(s.GetZeros()), {-3.0}, 1e-12));
}

// C(s - A)^-1 B with A = -2, B = 1 and C = 3 is 3 / (s + 2). The numerator is padded with a
// leading 0 to the length of the denominator.
TEST_F(ConversionsTest, FirstOrderStateSpace)
{
    double a[] = {-2}, b[] = {1}, c[] = {3}, d[] = {0};
    LinearSystem s;
    ASSERT_EQ(s.SetABCD(a, b, c, d, 1, 1, 1, 0), 1);
    EXPECT_EQ(Coefficients(s, true), (Vec{0, 3}));
    EXPECT_EQ(Coefficients(s, false), (Vec{1, 2}));
    EXPECT_TRUE(SameRoots(RootsOf(s.GetPoles()), {-2.0}, 1e-14));
    EXPECT_EQ(s.GetNrZeros(), 0);
    EXPECT_DOUBLE_EQ(s.GetRootLocusGain(), 3.0);
}

TEST_F(ConversionsTest, StateSpaceWithoutStates)
{
    double d[] = {4};
    LinearSystem s;
    // With no states the null A, B and C are accepted, and D alone gives the transfer function 4 /
    // 1.
    ASSERT_EQ(s.SetABCD(nullptr, nullptr, nullptr, d, 0, 1, 1, 0), 1);
    EXPECT_EQ(Coefficients(s, true), (Vec{4}));
    EXPECT_EQ(Coefficients(s, false), (Vec{1}));
    EXPECT_EQ(s.GetOrder(2), 0);
}

TEST_F(ConversionsTest, SeveralOutputsDescribeTheFirstPath)
{
    // Two outputs: the zeros/poles and transfer function are those of the
    // first output, 1/(s + 1).
    double a[] = {-1, 0, 0, -3}, b[] = {1, 1}, c[] = {1, 0, 0, 1}, d[] = {0, 0};
    LinearSystem s;
    // The sizes are 2 states, 1 input and 2 outputs, so C has 2 x 2 entries and D has 2. The mode
    // at -3 reaches only the second output and so is missing from the poles.
    ASSERT_EQ(s.SetABCD(a, b, c, d, 2, 1, 2, 0), 1);
    EXPECT_TRUE(SameRoots(RootsOf(s.GetPoles()), {-1.0}, 1e-12));
    Vec n, dd;
    TransferFunction(s, n, dd);
    EXPECT_TRUE(SameTransferFunction(n, dd, {1}, {1, 1}, 1e-12));
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(s.GetC()->rows, 2);  // stored with the given shapes
}

TEST_F(ConversionsTest, CMatrixOverloadCopiesIncludingItsOwnMatrices)
{
    double a[] = {0, 1, -2, -3}, b[] = {0, 1}, c[] = {1, 0}, d[] = {0};
    LinearSystem s;
    ASSERT_EQ(s.SetABCD(a, b, c, d, 2, 1, 1, 0), 1);
    // The system is set from references to its own matrices, so they must be copied before the old
    // ones are released. The poles -1 and -2 of s^2 + 3s + 2 show that the values survived.
    ASSERT_EQ(s.SetABCD(*s.GetA(), *s.GetB(), *s.GetC(), *s.GetD(), 0), 1);
    EXPECT_TRUE(SameRoots(RootsOf(s.GetPoles()), {-1.0, -2.0}, 1e-12));
    EXPECT_EQ(s.GetOrder(0), 2);
}

// A system that was never set has neither matrices nor polynomials. Each getter then returns 0 and
// reports its own message, which is why one small buffer can stand for every argument.
TEST_F(ConversionsTest, GettersReportMissingForms)
{
    LinearSystem s;
    double buf[4];
    EXPECT_EQ(s.GetABCD(buf, buf, buf, buf), 0);
    EXPECT_EQ(s.GetTransferPolynoms(buf, buf), 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Korvex Message: No matrices available",
                                                 "Korvex Message: No transfer function available"}));
}

TEST_F(ConversionsTest, GetABCDCopiesRowByRow)
{
    // The entries of A all differ, so a copy made column by column would swap 1 and -2 and fail.
    // Exact comparison is right here because nothing is computed.
    double a[] = {0, 1, -2, -3}, b[] = {0, 1}, c[] = {1, 0}, d[] = {0.5};
    LinearSystem s;
    ASSERT_EQ(s.SetABCD(a, b, c, d, 2, 1, 1, 0), 1);
    double ga[4], gb[2], gc[2], gd[1];
    ASSERT_EQ(s.GetABCD(ga, gb, gc, gd), 1);
    EXPECT_EQ(Vec(ga, ga + 4), Vec(a, a + 4));
    EXPECT_EQ(Vec(gb, gb + 2), Vec(b, b + 2));
    EXPECT_EQ(Vec(gc, gc + 2), Vec(c, c + 2));
    EXPECT_EQ(gd[0], 0.5);
}

TEST_F(ConversionsTest, PolynomOverloadPadsTheShorterPolynomial)
{
    Polynom num(-1), den(-1);
    double n[] = {2}, d[] = {1, 3, 2};
    // The second argument is the number of coefficients, not the order. The single 2 is a constant
    // term, so the padding goes in front: 0, 0, 2 over 1, 3, 2.
    num.SetCoefficients(n, 1);
    den.SetCoefficients(d, 3);
    LinearSystem s;
    ASSERT_EQ(s.SetTransferPolynoms(num, den), 1);
    EXPECT_EQ(Coefficients(s, true), (Vec{0, 0, 2}));
    EXPECT_EQ(s.GetOrder(1), 2);
}

// ---- References computed with scipy ----

TEST_F(ConversionsTest, TransferFunctionsMatchScipyRoots)
{
    Fixture f("conversions.txt");
    const auto cases = f.Cases("tf");
    // An empty case list would let the loop below pass without testing anything.
    ASSERT_FALSE(cases.empty());
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        Vec num = f.Get(c, "num"), den = f.Get(c, "den");
        LinearSystem s;
        ASSERT_EQ(s.SetTransferPolynoms(num.data(), den.data(), static_cast<int>(den.size()) - 1, 0), 1);
        EXPECT_TRUE(SameRoots(RootsOf(s.GetPoles()), f.Roots(c, "poles"), 1e-8));
        EXPECT_TRUE(SameRoots(RootsOf(s.GetZeros()), f.Roots(c, "zeros"), 1e-8));
        // The tolerance scales with the expected gain, so large and small gains are held to the
        // same relative accuracy.
        EXPECT_NEAR(s.GetRootLocusGain(), f.Get(c, "rlgain")[0], 1e-12 * std::fabs(f.Get(c, "rlgain")[0]));
        EXPECT_TRUE(StateSpaceMatchesTransferFunction(s, 1e-9));
        // The transfer function is stored as given.
        EXPECT_EQ(Coefficients(s, false), den);
    }
    EXPECT_TRUE(Texts().empty());
}

TEST_F(ConversionsTest, StateSpacesMatchScipy)
{
    Fixture f("conversions.txt");
    const auto cases = f.Cases("ss");
    ASSERT_FALSE(cases.empty());
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        const int n = static_cast<int>(f.Get(c, "n")[0]);
        Vec a = f.Get(c, "a"), b = f.Get(c, "b"), cc = f.Get(c, "c"), d = f.Get(c, "d");
        LinearSystem s;
        ASSERT_EQ(s.SetABCD(a.data(), b.data(), cc.data(), d.data(), n, 1, 1, 0), 1);
        EXPECT_TRUE(SameRoots(RootsOf(s.GetPoles()), f.Roots(c, "poles"), 1e-8));
        // The zeros are allowed ten times the error of the poles.
        EXPECT_TRUE(SameRoots(RootsOf(s.GetZeros()), f.Roots(c, "zeros"), 1e-7));
        Vec num, den;
        TransferFunction(s, num, den);
        EXPECT_TRUE(SameTransferFunction(num, den, f.Get(c, "num"), f.Get(c, "den"), 1e-9));
    }
    EXPECT_TRUE(Texts().empty());
}

TEST_F(ConversionsTest, ZerosPolesGainMatchScipy)
{
    Fixture f("conversions.txt");
    const auto cases = f.Cases("zpk");
    ASSERT_FALSE(cases.empty());
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        // Conjugates next to each other, as the lists require.
        auto toList = [](const std::vector<Cplx>& r, MyCArray<Complex*>& list) {
            for (const Cplx& x : r) {
                // Only the member with the positive imaginary part adds the pair, so -1 + 2i adds
                // both and -1 - 2i is passed over. This makes the result independent of the order
                // in the fixture, and a real root is added once.
                if (x.imag() < 0) continue;
                list.Add(new Complex{x.real(), x.imag()});
                if (x.imag() > 0) list.Add(new Complex{x.real(), -x.imag()});
            }
        };
        MyCArray<Complex*> z, p;
        toList(f.Roots(c, "zeros"), z);
        toList(f.Roots(c, "poles"), p);
        LinearSystem s;
        // The gain kind 0 takes k as the leading numerator coefficient, the factor in front of the
        // product of the roots.
        ASSERT_EQ(s.SetZerosPoles(z, p, f.Get(c, "k")[0], 0, 0), 1);
        Vec num, den;
        TransferFunction(s, num, den);
        EXPECT_TRUE(SameTransferFunction(num, den, f.Get(c, "num"), f.Get(c, "den"), 1e-12));
        EXPECT_TRUE(StateSpaceMatchesTransferFunction(s, 1e-9));
        // The lists hold elements allocated in toList, and the system works on copies, so the test
        // has to release its own.
        z.DeleteAll();
        p.DeleteAll();
    }
}

TEST_F(ConversionsTest, RoundTripStateSpaceTransferFunctionZerosPoles)
{
    // tf -> ss -> zpk -> tf gives back the transfer function.
    Fixture f("conversions.txt");
    for (const std::string& c : f.Cases("tf")) {
        SCOPED_TRACE(c);
        Vec num = f.Get(c, "num"), den = f.Get(c, "den");
        LinearSystem s;
        ASSERT_EQ(s.SetTransferPolynoms(num.data(), den.data(), static_cast<int>(den.size()) - 1, 0), 1);
        LinearSystem t;
        // The second system receives nothing but matrices, so the polynomials it returns must be
        // derived from them and cannot be the ones stored in the first.
        ASSERT_EQ(t.SetABCD(*s.GetA(), *s.GetB(), *s.GetC(), *s.GetD(), 0), 1);
        Vec n2, d2;
        TransferFunction(t, n2, d2);
        EXPECT_TRUE(SameTransferFunction(n2, d2, num, den, 1e-9));
    }
}

}  // namespace
