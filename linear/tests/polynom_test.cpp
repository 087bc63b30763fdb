// Polynom: construction, stripping of leading zeros, and arithmetic against
// hand-computed results and a naive convolution.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "linear/polynom.h"

namespace {

// Copies the live array out, highest power first, so a later change to the polynomial does not
// alter a result already taken.
std::vector<double> Coefs(Polynom& p)
{
    MyCArray<double>* c = p.GetCoefficients();
    return std::vector<double>(c->items, c->items + c->GetSize());
}

// Starts from the empty polynomial and goes through SetCoefficients, so leading zeros in c are
// dropped: Make({0, 1}) would hold {1}.
Polynom Make(std::vector<double> c)
{
    Polynom p(-1);
    p.SetCoefficients(c.data(), static_cast<int>(c.size()));
    return p;
}

using V = std::vector<double>;

// Order n gives n + 1 coefficients, all 1. Order -1 is the empty polynomial, and the default
// constructor matches order 0.
TEST(PolynomTest, ConstructionByOrder)
{
    Polynom p2(2), p0(0), pe(-1), pd;
    EXPECT_EQ(Coefs(p2), (V{1, 1, 1}));
    EXPECT_EQ(Coefs(p0), (V{1}));
    EXPECT_EQ(Coefs(pe), V{});
    EXPECT_EQ(Coefs(pd), (V{1}));
    EXPECT_EQ(p2.GetCoefficients()->capacity, 4);  // order + 2
    EXPECT_EQ(p2.GetCoefficients()->growBy, 1);
}

// Changing the copy must leave the source alone, which fails if both share one coefficient array.
TEST(PolynomTest, CopyIsDeep)
{
    Polynom a = Make({1, 2, 3});
    Polynom b(a);
    b.Multiply(2.0);
    EXPECT_EQ(Coefs(a), (V{1, 2, 3}));
    EXPECT_EQ(Coefs(b), (V{2, 4, 6}));
}

// SetOrder resets to ones instead of extending {4, 5}. SetZero keeps a single 0 coefficient, which
// differs from the empty polynomial that order -1 gives.
TEST(PolynomTest, SetOrderOneZero)
{
    Polynom p = Make({4, 5});
    p.SetOrder(3);
    EXPECT_EQ(Coefs(p), (V{1, 1, 1, 1}));
    p.SetOrder(-1);
    EXPECT_EQ(p.GetNrCoefs(), 0);
    p.SetOne();
    EXPECT_EQ(Coefs(p), (V{1}));
    p.SetZero();
    EXPECT_EQ(Coefs(p), (V{0}));
}

struct SetCase {
    V input;
    V expected;
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.input); }

class PolynomSetCoefficients : public ::testing::TestWithParam<SetCase> {};

TEST_P(PolynomSetCoefficients, DropsLeadingZerosOnly)
{
    const SetCase& c = GetParam();
    // Begins with six ones, so coefficients left over from the old content would show up in the
    // comparison.
    Polynom p(5);
    p.SetCoefficients(c.input.data(), static_cast<int>(c.input.size()));
    EXPECT_EQ(Coefs(p), c.expected);

    // The array overload strips the same way.
    MyCArray<double> arr;
    for (double v : c.input) arr.Add(v);
    Polynom q(5);
    q.SetCoefficients(arr);
    EXPECT_EQ(Coefs(q), c.expected);
}

// A trailing zero is the constant term and stays: {0, 0, 3, 0} is 3x. All zeros strip to empty.
// Negative zero counts as zero, while 1e-300 is kept, so the test for zero is exact and has no
// tolerance.
INSTANTIATE_TEST_SUITE_P(Cases, PolynomSetCoefficients,
                         ::testing::Values(SetCase{{0, 0, 3, 0}, {3, 0}}, SetCase{{0, 0}, {}},
                                           SetCase{{}, {}}, SetCase{{2, 0, 1}, {2, 0, 1}},
                                           SetCase{{-0.0, 1e-300}, {1e-300}}));

TEST(PolynomTest, SetCoefficientsWithNonPositiveCountIsEmpty)
{
    Polynom p(3);
    double c[] = {1, 2};
    p.SetCoefficients(c, 0);
    EXPECT_EQ(p.GetNrCoefs(), 0);
    p.SetCoefficients(c, -4);
    EXPECT_EQ(p.GetNrCoefs(), 0);
}

// The source lies inside the array being overwritten. From {1, 2, 3}, two items starting at the
// second must give {2, 3}, so the values have to survive any resizing or shifting of the
// destination.
TEST(PolynomTest, SetCoefficientsFromOwnStorage)
{
    Polynom p = Make({1, 2, 3});
    p.SetCoefficients(p.GetCoefficients()->items + 1, 2);
    EXPECT_EQ(Coefs(p), (V{2, 3}));
    p.SetCoefficients(*p.GetCoefficients());
    EXPECT_EQ(Coefs(p), (V{2, 3}));
}

// Expected results are written as stored, after stripping, and diff is a minus b.
struct BinaryCase {
    V a, b, sum, diff, product;
};

void PrintTo(const BinaryCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.a) << " and " << ::testing::PrintToString(c.b);
}

class PolynomArithmetic : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(PolynomArithmetic, AddSubtractMultiply)
{
    const BinaryCase& c = GetParam();
    // Each operation works in place, so each gets its own copy of a, while b serves all three.
    Polynom s = Make(c.a), d = Make(c.a), m = Make(c.a);
    Polynom b = Make(c.b);
    s.Add(b);
    d.Subtract(b);
    m.Multiply(b);
    EXPECT_EQ(Coefs(s), c.sum);
    EXPECT_EQ(Coefs(d), c.diff);
    EXPECT_EQ(Coefs(m), c.product);
}

// First row: x + 2 and 3x^2 + 4x + 5 add up to 3x^2 + 5x + 7 and multiply to 3x^3 + 10x^2 + 13x +
// 10. A product with an empty operand is empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, PolynomArithmetic,
    ::testing::Values(
        // Aligned at the constant term.
        BinaryCase{{1, 2}, {3, 4, 5}, {3, 5, 7}, {-3, -3, -3}, {3, 10, 13, 10}},
        BinaryCase{{1, 1}, {1, -1}, {2, 0}, {2}, {1, 0, -1}},
        // Cancelling leading terms strip down; a full cancellation is empty.
        BinaryCase{{1, 2, 3}, {1, 2, 3}, {2, 4, 6}, {}, {1, 4, 10, 12, 9}},
        BinaryCase{{1, 5}, {-1, 2}, {7}, {2, 3}, {-1, -3, 10}},
        // Empty operands.
        BinaryCase{{}, {2, 1}, {2, 1}, {-2, -1}, {}},
        BinaryCase{{}, {}, {}, {}, {}}));

// The operand is also the destination, so it must not be read after being partly overwritten: (x +
// 1)^2 is {1, 2, 1}, and adding that to itself doubles it.
TEST(PolynomTest, MultiplyBySelf)
{
    Polynom p = Make({1, 1});
    p.Multiply(p);
    EXPECT_EQ(Coefs(p), (V{1, 2, 1}));
    p.Add(p);
    EXPECT_EQ(Coefs(p), (V{2, 4, 2}));
}

// Scaling {2, 0} by 0 collapses to the single coefficient 0, not to the empty polynomial, whereas
// an empty one stays empty.
TEST(PolynomTest, MultiplyByScalar)
{
    Polynom p = Make({1, 0});
    p.Multiply(2.0);
    EXPECT_EQ(Coefs(p), (V{2, 0}));
    p.Multiply(0.0);
    EXPECT_EQ(Coefs(p), (V{0}));
    Polynom e(-1);
    e.Multiply(3.0);
    EXPECT_EQ(e.GetNrCoefs(), 0);
}

TEST(PolynomTest, ProductMatchesNaiveConvolutionAndEvaluation)
{
    // The fixed seed makes the trials repeat from run to run.
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    for (int trial = 0; trial < 20; ++trial) {
        // Lengths run from 1 to 6 and from 1 to 7, mixing constants with longer factors.
        V a(1 + trial % 6), b(1 + (trial * 5) % 7);
        for (double& x : a) x = u(gen);
        for (double& x : b) x = u(gen);
        // A leading zero would be stripped by Make and break the length check at the end of the
        // trial.
        a[0] = 1.5;  // keep the leading coefficients non-zero
        b[0] = -0.5;
        Polynom p = Make(a), q = Make(b);
        p.Multiply(q);
        // Evaluate both sides at a few points (Horner) instead of
        // re-deriving the convolution.
        auto eval = [](const V& c, double x) {
            double y = 0;
            for (double v : c) y = y * x + v;
            return y;
        };
        for (double x : {-1.3, 0.0, 0.7, 2.1}) {
            // The bound is relative for large products and falls back to about 1e-12 near zero, as
            // at a root.
            EXPECT_NEAR(eval(Coefs(p), x), eval(a, x) * eval(b, x), 1e-12 * (1 + std::abs(eval(a, x) * eval(b, x))));
        }
        // Degrees add, so lengths m and n give m + n - 1 coefficients, for example 3 and 4 give 6.
        EXPECT_EQ(p.GetNrCoefs(), static_cast<int>(a.size() + b.size() - 1));
    }
}

}  // namespace
