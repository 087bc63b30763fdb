// Dense and banded LU and the machine constants, checked against LAPACK.

#include <cmath>
#include <limits>
#include <vector>

#include "kernel/solvers/fortranblas.h"
#include "kernel/solvers/linpack.h"
#include "platform/testlocale.h"
#include "solverstest.h"

namespace {

using solvers::DEC;
using solvers::DGBFA;
using solvers::DGBSL;
using solvers::DGEFA;
using solvers::DGESL;
using solvers::SOL;
using solverstest::CapturedUnits;
using solverstest::RandomMatrix;
using solverstest::RandomVector;

// Factors seeded random matrices with the solvers' routines, solves with the factors and holds
// both against a reference run on a copy of the same data. The routines overwrite their arguments,
// so each test keeps the untouched matrix and right-hand side and hands out copies; the factoring
// call has to come before the solves that read its factors and pivots. Small hand-made matrices
// then pin down what random ones do not reach: zero pivots, ties and order one. The last tests
// compare machine constants and Fortran-style number fields with fixed values.
double MaxRelativeDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double scale = 0.0, diff = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The scale comes from b alone, so b is the reference and the order of the arguments
        // matters; b must be at least as long as a.
        scale = std::max(scale, std::abs(b[i]));
        diff = std::max(diff, std::abs(a[i] - b[i]));
    }
    // An all-zero reference leaves nothing to divide by, so the absolute difference is returned
    // instead.
    return scale > 0.0 ? diff / scale : diff;
}

// LAPACK's solution of A x = b (column-major, leading dimension lda).
std::vector<double> LapackSolve(std::vector<double> a, int n, int lda, std::vector<double> b)
{
    // The matrix and the right-hand side are by-value parameters because dgesv_ replaces them with
    // the factors and the solution; the caller's vectors stay intact.
    std::vector<int> ipiv(n);
    int nrhs = 1, ldb = n, info = 0;
    dgesv_(&n, &nrhs, a.data(), &lda, ipiv.data(), b.data(), &ldb, &info);
    // A fatal ASSERT needs a function returning void, so a failure here is recorded and the
    // function still returns b.
    EXPECT_EQ(info, 0);
    return b;
}

struct DenseCase {
    int n;
    int lda;
    unsigned seed;
};

// Two cases have a leading dimension above n (5 in 7, 50 in 53), so an index computed with n
// instead of lda reads the wrong column. Order 1 has no elimination step at all.
const DenseCase denseCases[] = {{1, 1, 1}, {2, 2, 2}, {5, 7, 3}, {17, 17, 4}, {50, 53, 5}};

TEST(DenseLu, LinpackFactorsAndSolutionsAgreeWithLapack)
{
    for (const DenseCase& c : denseCases) {
        SCOPED_TRACE(c.n);
        // A dominance of 0 adds nothing to the diagonal, so the largest entry of a column often
        // lies below it and row interchanges really occur.
        std::vector<double> a = RandomMatrix(c.n, c.lda, c.seed, 0.0);
        std::vector<double> b = RandomVector(c.n, c.seed + 100);
        std::vector<double> expected = LapackSolve(a, c.n, c.lda, b);

        // LAPACK's factors for the pivots and U, L with the opposite sign.
        std::vector<double> lapackLu = a;
        std::vector<int> lapackPivots(c.n);
        {
            // The factors inside LapackSolve are lost on return, so the system is solved again
            // here to keep them in lapackLu together with the pivots.
            int n = c.n, nrhs = 1, ldb = c.n, info = 0;
            std::vector<double> rhs = b;
            dgesv_(&n, &nrhs, lapackLu.data(), &c.lda, lapackPivots.data(), rhs.data(), &ldb, &info);
        }

        std::vector<double> lu = a;
        // Pivots are 1-based row numbers, so -7 cannot be a result: an entry the routine fails to
        // write shows up in the comparison. The -1 in info serves the same end.
        std::vector<int> ipvt(c.n, -7);
        int info = -1;
        DGEFA(lu.data(), c.lda, c.n, ipvt.data(), info);
        EXPECT_EQ(info, 0);
        EXPECT_EQ(ipvt, lapackPivots);
        EXPECT_EQ(ipvt[c.n - 1], c.n);
        // LINPACK swaps only the columns right of the pivot, LAPACK whole
        // rows: apply the later interchanges to each column of L first.
        for (int j = 0; j < c.n; ++j) {
            std::vector<double> column(lu.begin() + j * c.lda, lu.begin() + j * c.lda + c.n);
            // The interchange of step j itself is already in column j, hence the start at j + 1.
            // For n = 3 and j = 0 just s = 1 applies: ipvt[1] = 3 swaps column[1] and column[2].
            // The rows moved lie below the diagonal, so the U part stays put.
            for (int s = j + 1; s < c.n - 1; ++s) std::swap(column[s], column[ipvt[s] - 1]);
            for (int i = 0; i < c.n; ++i) {
                double theirs = lapackLu[i + j * c.lda];
                if (i > j) theirs = -theirs;
                // The bound is absolute for small entries and relative for large ones: 1e-12 near
                // zero, 4e-12 for an entry of magnitude 3.
                EXPECT_NEAR(column[i], theirs, 1e-12 * (1.0 + std::abs(theirs))) << i << "," << j;
            }
        }

        std::vector<double> x = b;
        // The last argument picks the system: 0 solves with A, 1 further down with its transpose.
        // Both solves read the same factors, and the solution replaces the right-hand side.
        DGESL(lu.data(), c.lda, c.n, ipvt.data(), x.data(), 0);
        EXPECT_LT(MaxRelativeDifference(x, expected), 1e-12);

        // Transposed system: A' x = b, checked against LAPACK on the transpose.
        std::vector<double> at(a.size());
        // Entry (i, j) moves to (j, i) with the same leading dimension: for n = 5 and lda = 7, a[1
        // + 2 * 7] goes to at[2 + 1 * 7].
        for (int j = 0; j < c.n; ++j)
            for (int i = 0; i < c.n; ++i) at[j + i * c.lda] = a[i + j * c.lda];
        std::vector<double> xt = b;
        DGESL(lu.data(), c.lda, c.n, ipvt.data(), xt.data(), 1);
        EXPECT_LT(MaxRelativeDifference(xt, LapackSolve(at, c.n, c.lda, b)), 1e-12);

        // Moler's pair on the same system.
        std::vector<double> dec = a;
        std::vector<int> ip(c.n, -7);
        int ier = -1;
        DEC(c.n, c.lda, dec.data(), ip.data(), ier);
        EXPECT_EQ(ier, 0);
        // DEC keeps the sign of the row permutation in the last pivot entry, so the interchanges
        // are counted from LAPACK's pivots: a pivot equal to k + 1 is the row itself and does not
        // count. Three interchanges give -1; order 1 gives 1.
        int interchanges = 0;
        for (int k = 0; k < c.n - 1; ++k) {
            EXPECT_EQ(ip[k], lapackPivots[k]);
            if (lapackPivots[k] != k + 1) ++interchanges;
        }
        EXPECT_EQ(ip[c.n - 1], interchanges % 2 ? -1 : 1);
        std::vector<double> xs = b;
        SOL(c.n, c.lda, dec.data(), xs.data(), ip.data());
        EXPECT_LT(MaxRelativeDifference(xs, expected), 1e-12);
    }
}

struct BandCase {
    int n;
    int ml;
    int mu;
    // Unused rows at the bottom of the band array, which make its leading dimension larger than
    // the required 2 ml + mu + 1.
    int extraRows;
    unsigned seed;
};

const BandCase bandCases[] = {
    {1, 0, 0, 0, 11}, {6, 1, 1, 0, 12}, {9, 2, 1, 1, 13}, {12, 0, 3, 0, 14}, {12, 3, 0, 2, 15}, {30, 4, 2, 0, 16},
    {4, 3, 3, 0, 17},  // band wider than the matrix
};

TEST(BandLu, LinpackFactorsAndSolutionsAgreeWithLapack)
{
    for (const BandCase& c : bandCases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " ml " << c.ml << " mu " << c.mu);
        // The diagonal sits at 0-based band row m - 1. With ml = 2, mu = 1 and one extra row, m is
        // 4 and lda is 7: rows 0 and 1 take fill-in, row 2 the superdiagonal, row 3 the diagonal,
        // rows 4 and 5 the subdiagonals.
        const int m = c.ml + c.mu + 1;
        const int lda = 2 * c.ml + c.mu + 1 + c.extraRows;
        std::vector<double> dense = RandomMatrix(c.n, c.n, c.seed, 0.0);
        std::vector<double> band(static_cast<std::size_t>(lda) * c.n, 0.0);
        for (int j = 0; j < c.n; ++j)
            for (int i = 0; i < c.n; ++i) {
                // Entries outside the band are cleared in the dense copy too, so that both arrays
                // describe one matrix; the residual check below relies on it.
                if (i - j > c.ml || j - i > c.mu) dense[i + j * c.n] = 0.0;
                else band[(i - j + m - 1) + j * lda] = dense[i + j * c.n];
            }
        // Garbage in the fill-in rows must not matter: the factorization
        // clears them before use.
        for (int j = 0; j < c.n; ++j)
            for (int i = 0; i < c.ml; ++i) band[i + j * lda] = 1e30;
        std::vector<double> b = RandomVector(c.n, c.seed + 100);

        // Taken before DGBFA overwrites band. With zeros in its fill-in rows here, a 1e30 that
        // leaked into the other factorization would show as a difference.
        std::vector<double> lapackBand(band);
        for (int j = 0; j < c.n; ++j)
            for (int i = 0; i < c.ml; ++i) lapackBand[i + j * lda] = 0.0;
        std::vector<int> lapackPivots(c.n);
        std::vector<double> expected = b;
        {
            int n = c.n, kl = c.ml, ku = c.mu, nrhs = 1, ldb = c.n, info = 0;
            dgbsv_(&n, &kl, &ku, &nrhs, lapackBand.data(), &lda, lapackPivots.data(), expected.data(), &ldb,
                   &info);
            // Without a valid reference the comparisons below mean nothing, so the test stops
            // here.
            ASSERT_EQ(info, 0);
        }

        std::vector<int> ipvt(c.n, -7);
        int info = -1;
        DGBFA(band.data(), lda, c.n, c.ml, c.mu, ipvt.data(), info);
        EXPECT_EQ(info, 0);
        EXPECT_EQ(ipvt, lapackPivots);
        // U with its fill-in (rows 1 .. m) equal; the multipliers (rows
        // below m) of opposite sign.
        for (int j = 0; j < c.n; ++j)
            for (int i = 0; i < lda - c.extraRows; ++i) {
                // Inverts the storage formula. With m = 4, band row 1 of column 0 would be matrix
                // row -2: such corners hold no entry and are skipped. Band storage leaves the
                // multipliers unswapped in both libraries, so no interchanges are applied first.
                int row = i - (m - 1) + j;  // the matrix row this band row holds
                if (row < 0 || row >= c.n) continue;
                double theirs = i > m - 1 ? -lapackBand[i + j * lda] : lapackBand[i + j * lda];
                EXPECT_NEAR(band[i + j * lda], theirs, 1e-12 * (1.0 + std::abs(theirs))) << i << "," << j;
            }

        std::vector<double> x = b;
        DGBSL(band.data(), lda, c.n, c.ml, c.mu, ipvt.data(), x.data(), 0);
        EXPECT_LT(MaxRelativeDifference(x, expected), 1e-12);

        // Transposed solve: check the residual of A' x = b.
        std::vector<double> xt = b;
        DGBSL(band.data(), lda, c.n, c.ml, c.mu, ipvt.data(), xt.data(), 1);
        for (int j = 0; j < c.n; ++j) {
            // Column j of A is row j of its transpose. The tolerance grows with the sum of the
            // term magnitudes, because large terms may cancel to a small b[j].
            double sum = 0.0, scale = 0.0;
            for (int i = 0; i < c.n; ++i) {
                sum += dense[i + j * c.n] * xt[i];
                scale += std::abs(dense[i + j * c.n] * xt[i]);
            }
            EXPECT_NEAR(sum, b[j], 1e-12 * (scale + std::abs(b[j])));
        }
    }
}

TEST(DenseLu, ZeroFirstColumnGoesOnInLinpackAndStopsInDec)
{
    // Column 1 zero; the rest nonsingular in the trailing block.
    const double original[9] = {0, 0, 0, 1, 3, 5, 2, 4, 8};  // column-major
    std::vector<double> a(original, original + 9);
    int ipvt[3], info = -1;
    // A zero pivot is recorded in info and its column skipped. Column 2 then offers 3 and 5 in
    // rows 2 and 3, and the last pivot is 4 - 0.6 * 8 = -0.8, so info stays 1.
    DGEFA(a.data(), 3, 3, ipvt, info);
    EXPECT_EQ(info, 1);
    EXPECT_EQ(ipvt[0], 1);
    EXPECT_EQ(ipvt[1], 3);  // column 2 was still factorized: pivot 5 in row 3
    EXPECT_EQ(ipvt[2], 3);
    EXPECT_EQ(a[4], 5.0);

    std::vector<double> d(original, original + 9);
    int ip[3] = {-7, -7, -7}, ier = -1;
    DEC(3, 3, d.data(), ip, ier);
    EXPECT_EQ(ier, 1);
    EXPECT_EQ(ip[2], 0);
    EXPECT_EQ(d, std::vector<double>(original, original + 9));  // stopped at once
}

TEST(DenseLu, LastZeroPivotIsReported)
{
    // Rank 1: every pivot after the first is zero; LINPACK reports the last.
    std::vector<double> a = {1, 2, 3, 2, 4, 6, 3, 6, 9};
    int ipvt[3], info = 0;
    // The first pivot is 3, from row 3, with multipliers 2/3 and 1/3 in size. They cancel the
    // rest, as in 4 - 2/3 * 6 = 0, so columns 2 and 3 both report and the later one remains in
    // info.
    DGEFA(a.data(), 3, 3, ipvt, info);
    EXPECT_EQ(info, 3);
    std::vector<double> d = {1, 2, 3, 2, 4, 6, 3, 6, 9};
    int ip[3], ier = 0;
    DEC(3, 3, d.data(), ip, ier);
    EXPECT_EQ(ier, 2);  // DEC stops at the first
    EXPECT_EQ(ip[2], 0);
}

TEST(DenseLu, OneByOne)
{
    const struct {
        double a;
        int info;
        // Expected from DEC, whose last entry is 1 with no interchange and 0 for a singular
        // matrix; DGEFA's pivot is 1 in either case.
        int ip;
    } cases[] = {{4.0, 0, 1}, {-2.0, 0, 1}, {0.0, 1, 0}};
    for (const auto& c : cases) {
        double a = c.a;
        int ipvt = -7, info = -7;
        DGEFA(&a, 1, 1, &ipvt, info);
        EXPECT_EQ(ipvt, 1);
        EXPECT_EQ(info, c.info);
        double d = c.a;
        int ip = -7, ier = -7;
        DEC(1, 1, &d, &ip, ier);
        EXPECT_EQ(ier, c.info);
        EXPECT_EQ(ip, c.ip);
        if (c.info == 0) {
            double b = 8.0;
            SOL(1, 1, &d, &b, &ip);
            EXPECT_EQ(b, 8.0 / c.a);
            b = 8.0;
            DGESL(&a, 1, 1, &ipvt, &b, 0);
            EXPECT_EQ(b, 8.0 / c.a);
        }
    }
}

TEST(DenseLu, EqualMagnitudesTakeTheUpperPivot)
{
    // Column 1 holds 2, -3, 3: the first of the two of magnitude 3 (row 2).
    std::vector<double> a = {2, -3, 3, 1, 1, 0, 0, 1, 1};
    std::vector<double> d = a;
    int ipvt[3], info = 0, ip[3], ier = 0;
    DGEFA(a.data(), 3, 3, ipvt, info);
    DEC(3, 3, d.data(), ip, ier);
    EXPECT_EQ(ipvt[0], 2);
    EXPECT_EQ(ip[0], 2);
    // The sign tells the two candidates apart: taking row 3 would have left +3 here.
    EXPECT_EQ(a[0], -3.0);
    EXPECT_EQ(d[0], -3.0);
}

TEST(BandLu, ZeroColumnIsReported)
{
    // Tridiagonal 4 x 4 whose second column is zero.
    const int n = 4, ml = 1, mu = 1, lda = 4;
    std::vector<double> band(lda * n, 0.0);
    // Places entry (i, j) by the band formula with the diagonal at row ml + mu = 2: entry (3, 2)
    // lands at 3 + 2 * 4 = 11.
    auto set = [&](int i, int j, double v) { band[(i - j + ml + mu) + j * lda] = v; };
    set(0, 0, 2.0);
    set(1, 0, 1.0);
    set(2, 2, 3.0);
    set(3, 2, 1.0);
    set(2, 3, 1.0);
    set(3, 3, 4.0);
    int ipvt[4], info = 0;
    DGBFA(band.data(), lda, n, ml, mu, ipvt, info);
    EXPECT_EQ(info, 2);
}

TEST(MachineConstants, MatchIeeeDoubleAndTheTable)
{
    using limits = std::numeric_limits<double>;
    EXPECT_EQ(solvers::D1MACH(1), limits::min());
    EXPECT_EQ(solvers::D1MACH(2), limits::max());
    // Half the spacing at 1, that is 2^-53; the fourth constant is the full spacing 2^-52.
    EXPECT_EQ(solvers::D1MACH(3), limits::epsilon() / 2);
    EXPECT_EQ(solvers::D1MACH(4), limits::epsilon());
    EXPECT_EQ(solvers::D1MACH(5), std::log10(2.0));
    // LAPACK's own relative machine precision ("eps") is the rounding unit.
    EXPECT_EQ(solvers::D1MACH(3), dlamch_("E", 1));

    const int expected[16] = {5, 6, 7, 6, 32, 4, 2, 31, 2147483647, 2, 53, -1021, 1024, 53, -1021, 1024};
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(solvers::I1MACH(i), expected[i - 1]) << i;
    EXPECT_EQ(solvers::I1MACH(15), limits::min_exponent);
    EXPECT_EQ(solvers::I1MACH(16), limits::max_exponent);
}

TEST(MachineConstants, IndexOutOfBoundsWritesOneLineToStandardOutput)
{
    // Receives the solvers' lines until the end of the scope, when its destructor removes the
    // sink.
    CapturedUnits units;
    EXPECT_EQ(solvers::D1MACH(6), 0.0);
    EXPECT_EQ(solvers::I1MACH(0), 0);
    ASSERT_EQ(units.lines.size(), 2u);
    EXPECT_EQ(units.lines[0].unit, 6);
    EXPECT_EQ(units.lines[0].text, " D1MACH(I): I = 6 is out of bounds.");
    EXPECT_EQ(units.lines[1].unit, 6);
    EXPECT_EQ(units.lines[1].text, " I1MACH(I): I = 0 is out of bounds.");
}

TEST(FortranFormats, IntegerAndRealFields)
{
    EXPECT_EQ(solvers::FormatI8(76), "      76");
    EXPECT_EQ(solvers::FormatI8(-998), "    -998");
    // Nine digits do not fit a field of eight, so the field is filled with stars.
    EXPECT_EQ(solvers::FormatI8(123456789), "********");
    // Fields are 15 wide with six decimals. A three-digit exponent drops the E, and 9.9999996e5
    // rounds up to the next power of ten.
    const struct {
        double value;
        const char* text;
    } reals[] = {
        {1.0, "   1.000000E+00"},     {-0.5, "  -5.000000E-01"},   {0.0, "   0.000000E+00"},
        {9.9999996e5, "   1.000000E+06"}, {1.25e-300, "   1.250000-300"}, {-3.0e120, "  -3.000000+120"},
    };
    for (const auto& r : reals) EXPECT_EQ(solvers::FormatE15_6(r.value), r.text) << r.value;
    // The same under a locale with a decimal comma.
    platform::CommaLocale comma;
    // Fails where the locale is absent, so that the comma check cannot be left out unnoticed.
    if (!comma.Available()) GTEST_FAIL() << "no de_DE.UTF-8 locale: install the Debian package locales (scripts/install-deps makes it)";
    for (const auto& r : reals) EXPECT_EQ(solvers::FormatE15_6(r.value), r.text) << r.value;
}

}  // namespace
