// Gain queries against closed forms, and balancing: the transfer function
// stays, and the gramians of the balanced realisation are equal, diagonal
// and hold the Hankel singular values computed by scipy
// (testdata/linear/balancing.txt).

#include <gtest/gtest.h>

#include <cmath>

#include "linear/linearsystem.h"
#include "platform/testhosts.h"
#include "testsupport.h"

using namespace lineartest;

namespace {

// Rows are filled by position, so the order of these fields is part of every GainCase list below.
// The last five fields before the end of the row are the expected answers, with h as 0 for a
// continuous system.
struct GainCase {
    Vec num, den;
    // Acts as a switch: a value above 0 discretises the system, but always with step 1.0, as the
    // value itself is not passed on.
    double h;
    double steady;
    // Expected infinity flag. When it is 1, as for 1/s, the steady-state gain is expected to read
    // 0.0, so the two must be read together.
    int infinite;
    // Ratio of the constant terms, taken at z = 0 for a discrete system: 0.5/(z - 0.5) gives
    // 0.5/-0.5 = -1, while its steady-state gain at z = 1 is 1.
    double system;
    double rootLocus;
    // Differs from rootLocus when the leading numerator coefficient is negligible: for 1e-12 s + 1
    // over s + 3 the plain gain is 1e-12, the adjusted one 1.
    double adjusted;
};

// GoogleTest finds this overload by argument lookup and uses it to describe a failing row by its
// inputs.
void PrintTo(const GainCase& c, std::ostream* os)
{
    *os << ::testing::PrintToString(c.num) << " over " << ::testing::PrintToString(c.den) << " h " << c.h;
}

class GainQueries : public ::testing::TestWithParam<GainCase> {};

TEST_P(GainQueries, ClosedForms)
{
    const GainCase& c = GetParam();
    platform::RecordingMessageHost host;
    LinearSystem s;
    Vec num = c.num, den = c.den;
    // The order is the length of den less one, and num is read with the same length, so a row must
    // pad its numerator with leading zeros.
    ASSERT_EQ(s.SetTransferPolynoms(num.data(), den.data(), static_cast<int>(den.size()) - 1, 0), 1);
    if (c.h > 0) {
        // The forward difference with h = 1 substitutes s = z - 1 exactly.
        ASSERT_EQ(s.SetSampleTime(1.0, c2dForwardDifference), 1);
        // The substitution must not change the degree, hence a denominator of the same length as
        // before.
        Vec shifted = Coefficients(s, false);
        ASSERT_EQ(shifted.size(), den.size());
    }
    EXPECT_DOUBLE_EQ(s.GetSteadyStateGain(), c.steady);
    EXPECT_EQ(s.GetSteadyStateInfinity(), c.infinite);
    EXPECT_DOUBLE_EQ(s.GetSystemGain(), c.system);
    EXPECT_DOUBLE_EQ(s.GetRootLocusGain(), c.rootLocus);
    EXPECT_DOUBLE_EQ(s.GetAdjustedRootLocusGain(), c.adjusted);
    EXPECT_TRUE(host.Messages().empty());
}

// The last row traces all three ratios: (2s + 6)/(4s^2 + 3s + 2) has 6/2 = 3 at s = 0 and 2/4 =
// 0.5 from the leading non-zero coefficients.
INSTANTIATE_TEST_SUITE_P(
    Continuous, GainQueries,
    ::testing::Values(GainCase{{0, 2}, {1, 4}, 0, 0.5, 0, 0.5, 2, 2},
                      GainCase{{0, 1}, {1, 0}, 0, 0.0, 1, 1, 1, 1},
                      GainCase{{0, 1}, {1, -1}, 0, -1, 0, -1, 1, 1},
                      GainCase{{1e-12, 1}, {1, 3}, 0, 1.0 / 3.0, 0, 1.0 / 3.0, 1e-12, 1},
                      GainCase{{0, 2, 6}, {4, 3, 2}, 0, 3, 0, 3, 0.5, 0.5}));

// Discrete systems, steady state at z = 1: 0.5/(s + 0.5) becomes
// 0.5/(z - 0.5) and 1/s becomes 1/(z - 1) with s = z - 1.
INSTANTIATE_TEST_SUITE_P(Discrete, GainQueries,
                         ::testing::Values(GainCase{{0, 0.5}, {1, 0.5}, 1, 1, 0, -1, 0.5, 0.5},
                                           GainCase{{0, 1}, {1, 0}, 1, 0.0, 1, -1, 1, 1}));

// Putting s = z - 1 into s + 0.5 gives z - 0.5. These values are exact in binary, so the
// comparison needs no tolerance.
TEST(GainsTest, DiscreteCoefficientsAfterShift)
{
    LinearSystem s;
    double num[] = {0, 0.5}, den[] = {1, 0.5};
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 1, 0), 1);
    ASSERT_EQ(s.SetSampleTime(1.0, c2dForwardDifference), 1);
    EXPECT_EQ(Coefficients(s, false), (Vec{1, -0.5}));
    EXPECT_EQ(Coefficients(s, true), (Vec{0, 0.5}));
}

// Without any form the gains read 0 while the infinity flag reads 1. Balancing is refused by its
// return value alone, without a message.
TEST(GainsTest, MissingAndEmptyPolynomials)
{
    platform::RecordingMessageHost host;
    LinearSystem s;
    EXPECT_EQ(s.GetSteadyStateGain(), 0.0);
    EXPECT_EQ(s.GetSteadyStateInfinity(), 1);
    EXPECT_EQ(s.GetSystemGain(), 0.0);
    EXPECT_EQ(s.GetRootLocusGain(), 0.0);
    EXPECT_EQ(s.GetAdjustedRootLocusGain(), 0.0);
    EXPECT_TRUE(host.Messages().empty());
    EXPECT_EQ(s.BalanceABCD(), 0);
    EXPECT_TRUE(host.Messages().empty());
}

// With no non-zero numerator coefficient there is no leading ratio to form, and the answer is 0.
TEST(GainsTest, ZeroNumeratorHasNoRootLocusGain)
{
    LinearSystem s;
    double num[] = {0, 0}, den[] = {1, 2};
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 1, 0), 1);
    EXPECT_EQ(s.GetSystemGain(), 0.0);
    EXPECT_EQ(s.GetRootLocusGain(), 0.0);
    EXPECT_EQ(s.GetAdjustedRootLocusGain(), 0.0);
}

// ---- Balancing ----

// Solves A X + X A' + Q = 0 for small n through the Kronecker form.
std::vector<double> Lyapunov(const CMatrix& a, const std::vector<double>& q, bool transposed)
{
    // The n * n entries of X become one vector of unknowns, X_ij at index i * n + j, which turns
    // the matrix equation into an ordinary linear system.
    const int n = a.rows, nn = n * n;
    // Swapping the indices solves A' X + X A + Q = 0 with the same code, the form needed for the
    // observability gramian.
    auto A = [&](int i, int j) { return transposed ? a.GetElement(j, i) : a.GetElement(i, j); };
    std::vector<std::vector<double>> m(nn, std::vector<double>(nn + 1, 0.0));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const int r = i * n + j;
            for (int k = 0; k < n; ++k) {
                // Both sums reach X_ij itself, at k = i here and k = j below, so the entries must
                // accumulate. For n = 1, a = -1 and q = 4 the row reads -2 x = -4, giving x = 2.
                m[r][k * n + j] += A(i, k);  // (A X)_ij
                m[r][i * n + k] += A(j, k);  // (X A')_ij
            }
            m[r][nn] = -q[r];
        }
    // Gaussian elimination with partial pivoting. A unique solution exists when no two eigenvalues
    // of A sum to zero, which a stable A guarantees.
    for (int k = 0; k < nn; ++k) {
        int p = k;
        for (int i = k + 1; i < nn; ++i)
            if (std::fabs(m[i][k]) > std::fabs(m[p][k])) p = i;
        std::swap(m[k], m[p]);
        for (int i = k + 1; i < nn; ++i) {
            const double f = m[i][k] / m[k][k];
            for (int j = k; j <= nn; ++j) m[i][j] -= f * m[k][j];
        }
    }
    std::vector<double> x(nn);
    // Back substitution runs from the last unknown up, since each row needs the x values after it.
    for (int i = nn - 1; i >= 0; --i) {
        double v = m[i][nn];
        for (int j = i + 1; j < nn; ++j) v -= m[i][j] * x[j];
        x[i] = v / m[i][i];
    }
    return x;
}

TEST(BalancingTest, StableSystemsGetEqualDiagonalGramians)
{
    platform::RecordingMessageHost host;
    Fixture f("balancing.txt");
    const auto cases = f.Cases("b");
    ASSERT_FALSE(cases.empty());
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        Vec num = f.Get(c, "num"), den = f.Get(c, "den"), hsv = f.Get(c, "hsv");
        LinearSystem s;
        ASSERT_EQ(s.SetTransferPolynoms(num.data(), den.data(), static_cast<int>(den.size()) - 1, 0), 1);
        ASSERT_EQ(s.BalanceABCD(), 1);
        const int n = s.GetA()->rows;
        // Each listed Hankel value stands for one state, so balancing must not drop any state in
        // these cases.
        ASSERT_EQ(n, static_cast<int>(hsv.size()));
        std::vector<double> bb(n * n), cc(n * n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // With one input and one output, B B' and C' C are plain outer products of the
                // column of B and the row of C.
                bb[i * n + j] = s.GetB()->GetElement(i, 0) * s.GetB()->GetElement(j, 0);
                cc[i * n + j] = s.GetC()->GetElement(0, i) * s.GetC()->GetElement(0, j);
            }
        const auto wc = Lyapunov(*s.GetA(), bb, false);
        const auto wo = Lyapunov(*s.GetA(), cc, true);
        // Tolerances are relative to the first Hankel value, so systems of different gain are held
        // to the same accuracy.
        const double scale = hsv[0];
        std::vector<double> diag;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                if (i == j) continue;
                EXPECT_NEAR(wc[i * n + j], 0.0, 1e-8 * scale);
                EXPECT_NEAR(wo[i * n + j], 0.0, 1e-8 * scale);
            }
            EXPECT_NEAR(wc[i * n + i], wo[i * n + i], 1e-8 * scale);
            diag.push_back(wc[i * n + i]);
        }
        // Sorting through reverse iterators puts the largest first. The order of the balanced
        // states is thereby left open, but the fixture must list its values in descending order.
        std::sort(diag.rbegin(), diag.rend());
        for (int i = 0; i < n; ++i) EXPECT_NEAR(diag[i], hsv[i], 1e-8 * scale);
        // Same transfer function, and every form consistent.
        Vec n2, d2;
        TransferFunction(s, n2, d2);
        EXPECT_TRUE(SameTransferFunction(n2, d2, num, den, 1e-8));
        EXPECT_TRUE(StateSpaceMatchesTransferFunction(s, 1e-8));
        EXPECT_EQ(s.GetOrder(0), n);
        EXPECT_EQ(s.GetOrder(2), n);
    }
    EXPECT_TRUE(host.Messages().empty());
}

// The gramians are not compared here; the test checks the transfer function, the poles and the
// agreement of the forms.
TEST(BalancingTest, UnstableSystemKeepsItsTransferFunction)
{
    platform::RecordingMessageHost host;
    // (s + 3)/((s - 1)(s + 2)(s + 4)): a pole at +1 goes the unstable way.
    double num[] = {0, 0, 1, 3}, den[] = {1, 5, 2, -8};
    LinearSystem s;
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 3, 0), 1);
    ASSERT_EQ(s.BalanceABCD(), 1);
    Vec n2, d2;
    TransferFunction(s, n2, d2);
    EXPECT_TRUE(SameTransferFunction(n2, d2, {0, 0, 1, 3}, {1, 5, 2, -8}, 1e-8));
    // The unstable pole must come back at +1, neither dropped nor mirrored to -1.
    EXPECT_TRUE(SameRoots(RootsOf(s.GetPoles()), {1.0, -2.0, -4.0}, 1e-8));
    EXPECT_TRUE(StateSpaceMatchesTransferFunction(s, 1e-8));
    EXPECT_TRUE(host.Messages().empty());
}

// The matrix a is given row by row as diag(-1, -5). The state at -5 contributes nothing, which
// leaves 1 * 2/(s + 1), and the matrices and reported orders must all follow to 1.
TEST(BalancingTest, NonMinimalStateSpaceBecomesMinimal)
{
    // x2 is neither driven nor seen: the balanced realisation has order 1.
    double a[] = {-1, 0, 0, -5}, b[] = {1, 0}, c[] = {2, 0}, d[] = {0};
    LinearSystem s;
    ASSERT_EQ(s.SetABCD(a, b, c, d, 2, 1, 1, 0), 1);
    ASSERT_EQ(s.BalanceABCD(), 1);
    EXPECT_EQ(s.GetA()->rows, 1);
    EXPECT_EQ(s.GetOrder(0), 1);
    EXPECT_EQ(s.GetMatrixUnreducedOrder(), 1);
    Vec n2, d2;
    TransferFunction(s, n2, d2);
    EXPECT_TRUE(SameTransferFunction(n2, d2, {2}, {1, 1}, 1e-10));
    EXPECT_TRUE(StateSpaceMatchesTransferFunction(s, 1e-10));
}

// A system of order 0 has no states to balance, so the call answers 0.
TEST(BalancingTest, PureGainIsNotBalanced)
{
    double num[] = {3}, den[] = {1};
    LinearSystem s;
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 0, 0), 1);
    EXPECT_EQ(s.BalanceABCD(), 0);
}

}  // namespace
