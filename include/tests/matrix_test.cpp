// Tests of CMatrix: closed-form cases, the list of temporaries, the error
// and trace outputs, and random matrices checked against LAPACK.

#include "matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "platform/testhosts.h"
#include "platform/trace.h"

extern "C" {
// LAPACK, gfortran calling convention (everything by pointer).
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
// Works on the factors and pivots that dgetrf_ left in a and ipiv, and overwrites a with the
// inverse. lwork is the length of work.
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work, const int* lwork,
             int* info);
// Overwrites a with its factors and b with the solution, so a caller that needs its data passes
// copies.
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b, const int* ldb,
            int* info);
}

namespace {

// Kept outside the fixture because CaptureError is a plain function and has no access to a test
// object. SetUp empties it for each test.
std::vector<std::string> errors;
void CaptureError(const char* text) { errors.emplace_back(text); }

// Copies the elements in storage order, row after row. The copy stays usable after the matrix is
// freed, which matters for temporaries. One factor is widened first, so the product is not formed
// in int.
std::vector<double> Values(const CMatrix& m)
{
    return std::vector<double>(m.data, m.data + static_cast<std::size_t>(m.rows) * m.cols);
}

// The assignment takes a bare pointer and cannot check a length: values must hold at least rows *
// cols numbers. Unlike the assignment of a matrix, it does not free the temporaries, so tests may
// call Make between counts.
CMatrix Make(int rows, int cols, const std::vector<double>& values)
{
    CMatrix m(rows, cols);
    m = values.data();
    return m;
}

// The tolerance is absolute. The size is compared first, since the loop indexes both vectors; a
// mismatch ends this function but not the test that called it.
void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected, double tol)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tol) << "element " << i;
}

// The list of temporaries, the error function and the trace sink are shared by the whole process.
// The fixture sets them up for each test and puts them back, so that exact counts and exact lists
// of messages can be expected.
class MatrixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A former user of the class may have left temporaries behind; tests that check the count
        // rely on a start at zero.
        CMatrix::FreeTemporaries();
        errors.clear();
        CMatrix::SetErrorMessageFunction(CaptureError);
        // The sink holds a pointer to this fixture, so TearDown has to replace it before the
        // fixture is destroyed.
        previousSink_ = platform::SetTraceSink([this](const char* line) { traces.emplace_back(line); });
    }
    void TearDown() override
    {
        CMatrix::FreeTemporaries();
        // A null pointer selects the default output again, which DefaultErrorOutputIsAMessageBox
        // checks.
        CMatrix::SetErrorMessageFunction(nullptr);
        platform::SetTraceSink(previousSink_);
    }
    std::vector<std::string> traces;

private:
    platform::TraceSink previousSink_;
};

// ---- closed-form inverses and determinants ----

struct InverseCase {
    int n;
    // Row by row: {4, 7, 2, 6} has the rows (4, 7) and (2, 6). Its determinant is 4 * 6 - 7 * 2 =
    // 10, and its inverse (6, -7, -2, 4) / 10.
    std::vector<double> a;
    std::vector<double> inverse;
    double determinant;
};

// Found by GoogleTest through the argument's type, so a failure shows the size and determinant and
// not the raw bytes of the case.
void PrintTo(const InverseCase& c, std::ostream* os) { *os << c.n << "x" << c.n << " det " << c.determinant; }

class MatrixInverseCases : public MatrixTest, public ::testing::WithParamInterface<InverseCase> {};

// The class has three ways to an inverse: Inverse returns another matrix, Invert overwrites its
// own, and MatrixInvertInWorkspace uses memory from the caller. They must agree with the known
// inverse, and none may report an error.
TEST_P(MatrixInverseCases, AllInversePathsAgree)
{
    const InverseCase& c = GetParam();
    CMatrix a = Make(c.n, c.n, c.a);
    EXPECT_NEAR(a.Determinant(), c.determinant, 1e-12 * std::fabs(c.determinant));

    // An absolute limit of 3.2e-13 for each element.
    const double tol = 1e-14 * 32;
    ExpectNear(Values(a.Inverse()), c.inverse, tol);
    EXPECT_EQ(a.valid, 1);

    // Invert replaces the values, so it works on a copy and a stays usable for the third way.
    CMatrix b(a);
    EXPECT_EQ(b.Invert(), 1);
    ExpectNear(Values(b), c.inverse, tol);

    CMatrix r(c.n, c.n);
    // The workspace takes 2n^2 + 3n doubles: 27 for n = 3.
    std::vector<double> workspace(2 * c.n * c.n + 3 * c.n);
    // Starts at a value that is neither outcome, so a flag that was not written shows up.
    int singular = -1;
    EXPECT_NEAR(MatrixInvertInWorkspace(r, a, workspace.data(), &singular), c.determinant,
                1e-12 * std::fabs(c.determinant));
    EXPECT_EQ(singular, 0);
    ExpectNear(Values(r), c.inverse, tol);
    EXPECT_TRUE(errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Known, MatrixInverseCases,
    ::testing::Values(InverseCase{2, {4, 7, 2, 6}, {0.6, -0.7, -0.2, 0.4}, 10.0},
                      InverseCase{2, {0, 1, 1, 0}, {0, 1, 1, 0}, -1.0},
                      InverseCase{1, {2}, {0.5}, 2.0},
                      // needs a row exchange at the first and second step
                      InverseCase{3, {1, 2, 3, 0, 1, 4, 5, 6, 0}, {-24, 18, 5, 20, -15, -4, -5, 4, 1}, 1.0}));

// The determinant is 1 * 4 - 2 * 2 = 0. Inverse then returns a reference to its own matrix, with
// the values kept and valid cleared, so a caller can tell failure by comparing addresses or by
// reading valid.
TEST_F(MatrixTest, SingularInverseReportsAndReturnsItself)
{
    CMatrix a = Make(2, 2, {1, 2, 2, 4});
    CMatrix& r = a.Inverse();
    EXPECT_EQ(&r, &a);
    EXPECT_EQ(a.valid, 0);
    EXPECT_EQ(Values(a), (std::vector<double>{1, 2, 2, 4}));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "zero determinant in determining inverse matrix");
    EXPECT_EQ(CMatrix::TemporaryCount(), 1);  // the prepared result waits for the next assignment

    // Asking for the determinant of a singular matrix is an ordinary question: the answer is 0 and
    // nothing is reported.
    errors.clear();
    EXPECT_EQ(Make(2, 2, {1, 2, 2, 4}).Determinant(), 0.0);
    EXPECT_TRUE(errors.empty());
}

// Although Invert works in place, a failure must not leave half-reduced numbers in the matrix.
TEST_F(MatrixTest, SingularInvertKeepsValuesAndClearsValid)
{
    CMatrix a = Make(2, 2, {1, 2, 2, 4});
    EXPECT_EQ(a.Invert(), 0);
    EXPECT_EQ(Values(a), (std::vector<double>{1, 2, 2, 4}));
    EXPECT_EQ(a.valid, 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "zero determinant in determining inverse matrix");
}

// This way tells of failure through its 0 result and the flag alone. The target keeps its old
// values and stays valid, unlike with Inverse and Invert, and the error output stays silent.
TEST_F(MatrixTest, SingularWorkspaceInverseLeavesResultAndReportsNothing)
{
    // A matrix with a NaN counts as singular here, as do those with equal or zero rows.
    const std::vector<std::vector<double>> singular = {
        {1, 2, 2, 4}, {0, 0, 0, 0}, {NAN, 1, 1, 1}, {1, 1, 1, 1}};
    for (const auto& values : singular) {
        CMatrix a = Make(2, 2, values);
        CMatrix r = Make(2, 2, {9, 8, 7, 6});
        // 2n^2 + 3n for n = 2, which is 14 doubles.
        double workspace[2 * 4 + 3 * 2];
        int flag = -1;
        EXPECT_EQ(MatrixInvertInWorkspace(r, a, workspace, &flag), 0.0);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(Values(r), (std::vector<double>{9, 8, 7, 6}));
        EXPECT_EQ(r.valid, 1);
    }
    EXPECT_TRUE(errors.empty());
}

// Source and target are one matrix, so the result may be stored only once the source is no longer
// read. The outcome flag is optional and left out here.
TEST_F(MatrixTest, WorkspaceInverseMayOverwriteItsSource)
{
    CMatrix a = Make(2, 2, {4, 7, 2, 6});
    double workspace[14];
    EXPECT_NEAR(MatrixInvertInWorkspace(a, a, workspace), 10.0, 1e-13);
    ExpectNear(Values(a), {0.6, -0.7, -0.2, 0.4}, 1e-14);
}

// Pivot looks for the largest element in column k from row k down, exchanges the rows and notes
// this in p. It returns -1 for an exchange and 1 for none; the product of these is the sign of the
// determinant. Here column 0 is (0, 1), so the rows change places and p becomes (1, 0).
TEST_F(MatrixTest, PivotExchangesRowsOfZeroLeadingPivot)
{
    CMatrix a = Make(2, 2, {0, 1, 1, 0});
    CMatrix p(2, 1);
    // p has to start as 0, 1, ..., or the exchanges would be applied to a meaningless order.
    a.SetRamp(p);
    EXPECT_EQ(a.Pivot(p, 0), -1);
    EXPECT_EQ(Values(a), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(Values(p), (std::vector<double>{1, 0}));
    EXPECT_EQ(a.Pivot(p, 1), 1);

    CMatrix b = Make(2, 2, {0, 1, 1, 0});
    // The first part left (1, 0) in p, so it needs a new start. The decomposition ends as the unit
    // matrix after one exchange, hence the determinant -1.
    b.SetRamp(p);
    int singular = -1;
    EXPECT_EQ(b.LUDecompose(p, &singular), -1.0);
    EXPECT_EQ(singular, 0);
    EXPECT_EQ(Values(p), (std::vector<double>{1, 0}));
}

// The magnitudes in column 0 are 2, 2 and 2. Only a strictly larger element may replace the first
// one, so no row moves and the result is 1.
TEST_F(MatrixTest, PivotTiesKeepTheFirstRow)
{
    CMatrix a = Make(3, 3, {2, 0, 0, -2, 1, 0, 2, 0, 1});
    CMatrix p(3, 1);
    a.SetRamp(p);
    EXPECT_EQ(a.Pivot(p, 0), 1);
    CMatrix z = Make(2, 2, {0, 1, 0, 1});
    z.SetRamp(p);
    EXPECT_EQ(z.Pivot(p, 0), 1);  // a column of zeros chooses k
}

// Shows the order a solution needs: ramp, decompose, permute the right side by p, substitute.
// Without Permute, b would still be in the old row order while the factors are in the new one. The
// right side is the row sums 1+2+3, 0+1+4 and 5+6+0.
TEST_F(MatrixTest, LUDecomposeThenSubstituteSolves)
{
    CMatrix a = Make(3, 3, {1, 2, 3, 0, 1, 4, 5, 6, 0});
    CMatrix p(3, 1), b = Make(3, 1, {6, 5, 11});  // solution (1, 1, 1)
    a.SetRamp(p);
    EXPECT_NEAR(a.LUDecompose(p), 1.0, 1e-14);
    a.Permute(b, p);
    EXPECT_EQ(a.Substitute(b), 1);
    ExpectNear(Values(b), {1, 1, 1}, 1e-13);
}

// Substitute takes the matrix as already decomposed and divides by its diagonal, so a zero there
// must be caught: it returns 0, clears valid and reports.
TEST_F(MatrixTest, SubstituteReportsZeroDiagonal)
{
    CMatrix a = Make(2, 2, {0, 1, 1, 0});  // not decomposed: zero first diagonal element
    CMatrix b = Make(2, 1, {1, 1});
    EXPECT_EQ(a.Substitute(b), 0);
    EXPECT_EQ(a.valid, 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Diagonal element is zero in substitute : no solution possible");
}

// The new element i is the old element p[i]: with p = (2, 0, 1), (10, 20, 30) becomes (30, 10,
// 20). The reverse reading would give (20, 30, 10).
TEST_F(MatrixTest, PermuteTakesOldElementAtIndex)
{
    CMatrix x = Make(3, 1, {10, 20, 30});
    CMatrix p = Make(3, 1, {2, 0, 1});
    CMatrix a(3, 3);
    a.Permute(x, p);
    EXPECT_EQ(Values(x), (std::vector<double>{30, 10, 20}));
    CMatrix ramp(4, 1);
    // The ramp covers the four columns of the 2 x 4 matrix, not its two rows.
    CMatrix(2, 4).SetRamp(ramp);
    EXPECT_EQ(Values(ramp), (std::vector<double>{0, 1, 2, 3}));
}

// ---- mended faults ----

TEST_F(MatrixTest, TinyButRegularMatrixInverts)
{
    // Eleven is enough to lose the determinant: ten factors of 1e-30 give 1e-300, which a double
    // still holds, but the eleventh takes it to 0. A test for a zero determinant would wrongly
    // call this matrix singular.
    const int n = 11;
    CMatrix a(n, n);
    a.SetIdentity();
    a *= 1e-30;

    CMatrix& inv = a.Inverse();
    // A different address is the sign of success, since a failed inverse returns the matrix
    // itself.
    ASSERT_NE(&inv, &a);
    EXPECT_EQ(a.valid, 1);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) EXPECT_DOUBLE_EQ(inv.GetElement(i, j), i == j ? 1e30 : 0.0);

    CMatrix b(a);
    EXPECT_EQ(b.Invert(), 1);
    EXPECT_EQ(b.valid, 1);
    EXPECT_DOUBLE_EQ(b.GetElement(3, 3), 1e30);

    // The determinant 1e-330 underflows; the outcome flag still tells success.
    EXPECT_EQ(a.Determinant(), 0.0);
    CMatrix r(n, n);
    std::vector<double> workspace(2 * n * n + 3 * n);
    int singular = -1;
    EXPECT_EQ(MatrixInvertInWorkspace(r, a, workspace.data(), &singular), 0.0);
    EXPECT_EQ(singular, 0);
    EXPECT_DOUBLE_EQ(r.GetElement(10, 10), 1e30);
    EXPECT_TRUE(errors.empty());
}

// On a matrix with several rows the index picks a row, returned as a column: row 2 of the 3 x 2
// matrix gives a 2 x 1 result.
TEST_F(MatrixTest, CallOperatorOnMatrixGivesOneRowAsColumn)
{
    CMatrix a = Make(3, 2, {1, 2, 3, 4, 5, 6});
    CMatrix& row = a(2);
    EXPECT_EQ(row.rows, 2);
    EXPECT_EQ(row.cols, 1);
    EXPECT_EQ(Values(row), (std::vector<double>{5, 6}));

    // An index outside still gives a result of the usual shape, filled with zeros, along with a
    // trace line.
    CMatrix& outside = a(3);
    EXPECT_EQ(Values(outside), (std::vector<double>{0, 0}));
    EXPECT_EQ(traces, (std::vector<std::string>{"Cannot index outside matrix\n"}));

    // On a single row the index picks an element instead, as a 1 x 1 matrix that converts to
    // double.
    CMatrix v = Make(1, 3, {7, 8, 9});
    CMatrix& e = v(1);
    EXPECT_EQ(e.rows, 1);
    EXPECT_EQ(e.cols, 1);
    EXPECT_EQ(static_cast<double>(e), 8.0);
    // One temporary per call, the failed one included.
    EXPECT_EQ(CMatrix::TemporaryCount(), 3);
}

// One operator with a right side that does not fit a 2 x 2 left side, and the trace line this must
// give.
struct MismatchCase {
    const char* name;
    // The lambdas in the table capture nothing and so convert to this pointer. Returning a
    // reference works because the operators put their results in the list of temporaries, where
    // they outlive the call.
    CMatrix& (*op)(const CMatrix&, const CMatrix&);
    int rightRows, rightCols;
    const char* trace;
};

// The result is a new matrix with the left side's values, marked invalid, while both the operand
// and its valid flag are left alone. An expression can therefore run on to its end and be checked
// once.
TEST_F(MatrixTest, BinaryShapeMismatchGivesInvalidCopyOfLeft)
{
    const MismatchCase cases[] = {
        {"+", [](const CMatrix& a, const CMatrix& b) -> CMatrix& { return a + b; }, 2, 3,
         "Cannot add matrices with unequal size\n"},
        {"-", [](const CMatrix& a, const CMatrix& b) -> CMatrix& { return a - b; }, 3, 2,
         "Cannot substract matrices with unequal size\n"},
        {"*", [](const CMatrix& a, const CMatrix& b) -> CMatrix& { return a * b; }, 3, 2,
         "Cannot multiply matrices with nonmatching sizes\n"},
    };
    for (const MismatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        traces.clear();
        errors.clear();
        CMatrix a = Make(2, 2, {1, 2, 3, 4});
        CMatrix b(c.rightRows, c.rightCols);
        CMatrix& r = c.op(a, b);
        EXPECT_NE(&r, &a);
        EXPECT_EQ(Values(r), Values(a));
        EXPECT_EQ(r.valid, 0);
        EXPECT_EQ(a.valid, 1);
        EXPECT_EQ(traces, (std::vector<std::string>{c.trace}));
        ASSERT_EQ(errors.size(), 1u);
        // The error output gets the same text as the trace, without the line end.
        EXPECT_EQ(errors[0] + "\n", c.trace);
    }
}

// With no separate result to mark, the target itself becomes invalid, but keeps its old values.
// The right side stays valid.
TEST_F(MatrixTest, InPlaceShapeMismatchLeavesTargetInvalid)
{
    struct Case {
        const char* name;
        void (*op)(CMatrix&, const CMatrix&);
        int rightRows, rightCols;
        const char* trace;
    };
    // For *= the product of 2 x 2 and 2 x 3 does exist, but has 2 x 3 elements and cannot replace
    // a 2 x 2 target. For CopyValues the 4 x 1 source has the right number of elements, and is
    // refused because of its shape.
    const Case cases[] = {
        {"+=", [](CMatrix& a, const CMatrix& b) { a += b; }, 2, 3, "Cannot add matrices with unequal size\n"},
        {"-=", [](CMatrix& a, const CMatrix& b) { a -= b; }, 1, 2, "Cannot substract matrices with unequal size\n"},
        {"*=", [](CMatrix& a, const CMatrix& b) { a *= b; }, 2, 3,
         "Cannot multiply matrices with nonmatching sizes\n"},
        {"=", [](CMatrix& a, const CMatrix& b) { a = b; }, 3, 2, "Cannot copy matrices with unequal size\n"},
        {"CopyValues", [](CMatrix& a, const CMatrix& b) { a.CopyValues(b); }, 4, 1,
         "Cannot copy matrices with unequal size\n"},
        {"TransposeFrom", [](CMatrix& a, const CMatrix& b) { a.TransposeFrom(b); }, 3, 2,
         "Cannot copy matrices with unequal size\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        traces.clear();
        errors.clear();
        CMatrix a = Make(2, 2, {1, 2, 3, 4});
        CMatrix b(c.rightRows, c.rightCols);
        c.op(a, b);
        EXPECT_EQ(Values(a), (std::vector<double>{1, 2, 3, 4}));
        EXPECT_EQ(a.valid, 0);
        EXPECT_EQ(b.valid, 1);
        EXPECT_EQ(traces, (std::vector<std::string>{c.trace}));
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0] + "\n", c.trace);
    }
}

// Both the result and the divisor are marked, since it is the divisor that has no inverse. The
// failure is reported once, not a second time by the multiplication.
TEST_F(MatrixTest, DivisionByNonSquareMatrix)
{
    CMatrix a = Make(2, 2, {1, 2, 3, 4});
    CMatrix b(2, 3);
    CMatrix& r = a / b;
    EXPECT_EQ(Values(r), Values(a));
    EXPECT_EQ(r.valid, 0);
    EXPECT_EQ(b.valid, 0);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Cannot divide with non square matrices, because inverse matrix\r\ncannot be calculated.");
}

// The division multiplies by b.Inverse(), which for a singular b is b itself with valid cleared.
// The unit matrix times b gives b's values, and the cleared flag passes to the product, so valid
// has to be checked before the numbers are used.
TEST_F(MatrixTest, DivisionBySingularMatrixIsMarked)
{
    CMatrix a = Make(2, 2, {1, 0, 0, 1});
    CMatrix b = Make(2, 2, {1, 2, 2, 4});
    CMatrix& r = a / b;
    EXPECT_EQ(Values(r), (std::vector<double>{1, 2, 2, 4}));  // left x right itself
    EXPECT_EQ(r.valid, 0);
    EXPECT_EQ(b.valid, 0);
    EXPECT_EQ(errors, (std::vector<std::string>{"zero determinant in determining inverse matrix"}));
}

// An empty matrix has the determinant 1, the product of no factors, and 0 for its sums, norms and
// smallest element. It counts as invertible.
TEST_F(MatrixTest, NegativeAndEmptySizes)
{
    CMatrix e(0, 0);
    EXPECT_EQ(e.Determinant(), 1.0);
    EXPECT_EQ(e.FrobeniusNorm(), 0.0);
    EXPECT_EQ(e.RowSumNorm(), 0.0);
    EXPECT_EQ(e.Trace(), 0.0);
    EXPECT_EQ(e.MinAbsNonZero(), 0.0);
    EXPECT_EQ(e.Inverse().rows, 0);
    EXPECT_EQ(e.valid, 1);
    // A negative size is taken as 0; the other one is kept, and data is still not null.
    CMatrix neg(-3, 2);
    EXPECT_EQ(neg.rows, 0);
    EXPECT_EQ(neg.cols, 2);
    EXPECT_NE(neg.data, nullptr);
    EXPECT_EQ(neg.FrobeniusNorm(), 0.0);
    // The cast selects the constructor that takes a pointer to a matrix. A null one gives no rows
    // and, unlike the cases above, null data.
    CMatrix none(static_cast<CMatrix*>(nullptr));
    EXPECT_EQ(none.rows, 0);
    EXPECT_EQ(none.data, nullptr);
}

// ---- temporaries ----

TEST_F(MatrixTest, AssignmentFreesTemporaries)
{
    // b * d is (0, 3, 2, 0), and adding a gives (1, 5, 5, 4). The two operators leave two
    // temporaries, which the assignment frees once it has the values. References into the list are
    // therefore dead after it.
    CMatrix a = Make(2, 2, {1, 2, 3, 4});
    CMatrix b = Make(2, 2, {0, 1, 1, 0});
    CMatrix d = Make(2, 2, {2, 0, 0, 3});
    CMatrix c(2, 2);
    c = a + b * d;
    EXPECT_EQ(CMatrix::TemporaryCount(), 0);
    EXPECT_EQ(Values(c), (std::vector<double>{1, 5, 5, 4}));

    // CopyValues frees nothing, so the sum a + b stays in the list.
    c.CopyValues(a + b);
    EXPECT_EQ(CMatrix::TemporaryCount(), 1);
    EXPECT_EQ(Values(c), (std::vector<double>{1, 3, 4, 4}));
}

TEST_F(MatrixTest, TemporaryListGrowsInStepsOfTen)
{
    CMatrix a(1, 1);
    EXPECT_EQ(CMatrix::TemporaryCapacity(), 0);
    // The list grows one entry before it is full, to the count plus ten: the ninth entry takes it
    // from 10 to 19, and the nineteenth from 19 to 29.
    const int expected[] = {10, 10, 10, 10, 10, 10, 10, 10, 19, 19, 19, 19, 19, 19, 19, 19, 19, 19, 29,
                            29, 29, 29, 29, 29, 29};
    for (int i = 0; i < 25; ++i) {
        (void)-a;
        EXPECT_EQ(CMatrix::TemporaryCapacity(), expected[i]) << "after " << i + 1;
    }
    EXPECT_EQ(CMatrix::TemporaryCount(), 25);
    // Gives back the list's own memory too, so the capacity returns to 0.
    CMatrix::FreeTemporaries();
    EXPECT_EQ(CMatrix::TemporaryCount(), 0);
    EXPECT_EQ(CMatrix::TemporaryCapacity(), 0);
}

TEST_F(MatrixTest, ViewsNeverFreeTheirData)
{
    double values[6] = {1, 2, 3, 4, 5, 6};  // on the stack: freeing it would abort
    // The last argument 1 enters the object in the list, which then owns it; this is why the
    // pointer is not kept. The matrix object is deleted later, its data is not.
    new CMatrix(values, 2, 3, 1);
    CMatrix owner = Make(2, 2, {1, 2, 3, 4});
    new CMatrix(&owner, 1);
    EXPECT_EQ(CMatrix::TemporaryCount(), 2);
    CMatrix::FreeTemporaries();
    EXPECT_EQ(values[5], 6.0);
    EXPECT_EQ(owner.GetElement(1, 1), 4.0);

    // Without that argument the view is not in the list. It shares the owner's array, so writing
    // through it changes the owner, and it must not be used after the owner is gone.
    CMatrix view(&owner);
    view.SetElement(9, 0, 1);
    EXPECT_EQ(owner.GetElement(0, 1), 9.0);
    EXPECT_EQ(view.ownsData, 0);
}

// The shape changes from 2 x 3 to 3 x 2 while the array stays the same, so the reordered values
// have to be written back into it. Pointing data at a new array would leave the caller with the
// old order. A matrix with its own data must give the same values.
TEST_F(MatrixTest, TransposeInPlaceOfViewWritesCallerArray)
{
    double values[6] = {1, 2, 3, 4, 5, 6};
    CMatrix view(values, 2, 3);
    view.TransposeInPlace();
    EXPECT_EQ(view.rows, 3);
    EXPECT_EQ(view.cols, 2);
    EXPECT_EQ(view.data, values);
    EXPECT_EQ(std::vector<double>(values, values + 6), (std::vector<double>{1, 4, 2, 5, 3, 6}));

    CMatrix owned = Make(2, 3, {1, 2, 3, 4, 5, 6});
    owned.TransposeInPlace();
    EXPECT_EQ(owned.rows, 3);
    EXPECT_EQ(Values(owned), (std::vector<double>{1, 4, 2, 5, 3, 6}));
}

// ---- elements, parts and reductions ----

TEST_F(MatrixTest, IndexOperatorCases)
{
    // The matrix is filled with 1, 2, 3, ..., so an expected 3.0 means element 2, and 1.0 after a
    // bad index means the first element. trace is null where no line is expected.
    struct Case {
        int rows, cols, index;
        double expected;
        const char* trace;
    };
    const Case cases[] = {
        {3, 1, 2, 3.0, nullptr},
        {1, 3, 2, 3.0, nullptr},
        {2, 2, 1, 1.0, "This is not a vector, not yet implemented!\n"},
        {3, 1, 3, 1.0, "Cannot index outside matrix\n"},
        {3, 1, -1, 1.0, "Cannot index outside matrix\n"},
    };
    for (const Case& c : cases) {
        traces.clear();
        CMatrix m(c.rows, c.cols);
        for (int i = 0; i < c.rows * c.cols; ++i) m.data[i] = i + 1;
        EXPECT_EQ(m[c.index], c.expected) << c.rows << "x" << c.cols << " [" << c.index << "]";
        EXPECT_EQ(traces.size(), c.trace ? 1u : 0u);
        // Looks at the first line only if there is one; a missing line was already counted as a
        // failure above.
        if (c.trace && !traces.empty()) {
            EXPECT_EQ(traces[0], c.trace);
        }
    }
    CMatrix v(3, 1);
    // The operator returns a reference, so it can be assigned to.
    v[1] = 5;
    EXPECT_EQ(v.GetElement(1, 0), 5.0);
}

// Makes one bad call after another on a 2 x 3 matrix: each adds one trace line, in the order of
// the calls, and changes no element. Getters return 0 or a null pointer, and the conversion to
// double gives the first element.
TEST_F(MatrixTest, CheckedAccessTracesAndLeavesTargets)
{
    CMatrix m = Make(2, 3, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(m.GetElement(2, 0), 0.0);
    m.SetElement(7, 0, 3);
    EXPECT_EQ(m.GetRow(2), nullptr);
    EXPECT_EQ(m.GetColumn(-1), nullptr);
    m.SwapRows(0, 2);
    m.SetIdentity();
    m.SetRow(CMatrix(2, 1), 0);  // shorter than a row
    EXPECT_EQ(static_cast<double>(m), 1.0);
    EXPECT_EQ(Values(m), (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(traces, (std::vector<std::string>{
                          "Error Getting CMatrix element\n", "Error Setting CMatrix element\n",
                          "Error Getting CMatrix Row\n", "Error Getting CMatrix Column\n",
                          "Cannot swap rows outside matrix bounds\n", "Cannot eye a not square matrix\n",
                          "Error Setting CMatrix Row\n", "Error in double operator: not a scalar\n"}));
    // These mistakes go to the trace alone, not to the error output.
    EXPECT_TRUE(errors.empty());
}

// Follows one matrix through row, column and storage changes; later expectations build on the
// values that earlier steps left in m.
TEST_F(MatrixTest, RowsColumnsAndCopies)
{
    CMatrix m = Make(2, 3, {1, 2, 3, 4, 5, 6});
    double* row = m.GetRow(1);
    double* col = m.GetColumn(2);
    EXPECT_EQ(std::vector<double>(row, row + 3), (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(std::vector<double>(col, col + 2), (std::vector<double>{3, 6}));
    // GetRow and GetColumn return new arrays, which the caller has to free with delete[].
    delete[] row;
    delete[] col;

    // Row 0 becomes (7, 8, 9), and the exchange then puts it below (4, 5, 6).
    m.SetRow(Make(1, 3, {7, 8, 9}), 0);
    m.SwapRows(0, 1);
    EXPECT_EQ(Values(m), (std::vector<double>{4, 5, 6, 7, 8, 9}));

    CMatrix t(3, 2);
    t.TransposeFrom(m);
    EXPECT_EQ(Values(t), (std::vector<double>{4, 7, 5, 8, 6, 9}));
    EXPECT_EQ(Values(m.Transpose()), Values(t));

    // The target starts as 3 x 2 and takes over the source's shape, 2 x 3. Its data holds the
    // columns one after the other: 4 7, 5 8, 6 9.
    CMatrix cm(3, 2);
    cm.CopyAsColumnMajor(m);
    EXPECT_EQ(cm.rows, 2);
    EXPECT_EQ(cm.cols, 3);
    EXPECT_EQ(Values(cm), (std::vector<double>{4, 7, 5, 8, 6, 9}));

    CMatrix c = m;  // the C++ copy is a deep, non-registered copy
    EXPECT_NE(c.data, m.data);
    // The one temporary is the result of Transpose above; copying a matrix adds none.
    EXPECT_EQ(CMatrix::TemporaryCount(), 1);

    CMatrix sq = Make(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // For a square matrix this swaps the elements across the diagonal, so a second call undoes the
    // first.
    sq.ToColumnMajor();
    EXPECT_EQ(Values(sq), (std::vector<double>{1, 4, 7, 2, 5, 8, 3, 6, 9}));
    sq.ToColumnMajor();
    EXPECT_EQ(Values(sq), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Without a square shape the data is reordered but rows stays 2: the object does not show
    // which order it is in, so its user has to know.
    m.ToColumnMajor();
    EXPECT_EQ(m.rows, 2);
    EXPECT_EQ(Values(m), (std::vector<double>{4, 7, 5, 8, 6, 9}));
}

// The row sum norm is the largest sum of magnitudes in a row, so 1..6 as 2 x 3 gives 4 + 5 + 6 =
// 15. The trace of the same matrix stops at the shorter side: 1 + 5 = 6. MinAbsNonZero gives 0
// when there is no other element.
TEST_F(MatrixTest, Reductions)
{
    struct Case {
        int rows, cols;
        std::vector<double> v;
        double frobenius, rowSum, trace, min, max, minAbsNonZero;
    };
    const Case cases[] = {
        {2, 2, {0, -3, 2, 0}, std::sqrt(13.0), 3, 0, -3, 2, 2},
        {2, 2, {0, 0, 0, 0}, 0, 0, 0, 0, 0, 0},
        {2, 3, {1, 2, 3, 4, 5, 6}, std::sqrt(91.0), 15, 6, 1, 6, 1},
        {1, 2, {3, -4}, 5, 7, 3, -4, 3, 3},
    };
    for (const Case& c : cases) {
        CMatrix m = Make(c.rows, c.cols, c.v);
        EXPECT_DOUBLE_EQ(m.FrobeniusNorm(), c.frobenius);
        EXPECT_EQ(m.RowSumNorm(), c.rowSum);
        EXPECT_EQ(m.Trace(), c.trace);
        EXPECT_EQ(m.Min(), c.min);
        EXPECT_EQ(m.Max(), c.max);
        EXPECT_EQ(m.MinAbsNonZero(), c.minAbsNonZero);
    }
}

TEST_F(MatrixTest, ScalarAndInPlaceArithmetic)
{
    CMatrix a = Make(2, 2, {1, 2, 3, 4});
    EXPECT_EQ(Values(-a), (std::vector<double>{-1, -2, -3, -4}));
    EXPECT_EQ(Values(a * 2.0), (std::vector<double>{2, 4, 6, 8}));
    EXPECT_EQ(Values(2.0 * a), (std::vector<double>{2, 4, 6, 8}));
    EXPECT_EQ(Values(3 * a), (std::vector<double>{3, 6, 9, 12}));
    EXPECT_EQ(Values(a / 2), (std::vector<double>{0.5, 1, 1.5, 2}));
    EXPECT_EQ(Values(a / 4.0), (std::vector<double>{0.25, 0.5, 0.75, 1}));
    EXPECT_EQ(Values(a - a), (std::vector<double>{0, 0, 0, 0}));
    // One for each of the seven operators above, as no matrix has been assigned since.
    EXPECT_EQ(CMatrix::TemporaryCount(), 7);

    // Step by step: twice a is (2, 4, 6, 8), less one (1, 3, 5, 7), halved (0.5, 1.5, 2.5, 3.5),
    // times four (2, 6, 10, 14).
    CMatrix b(a);
    b += a;
    b -= Make(2, 2, {1, 1, 1, 1});
    b /= 2;
    b *= 4.0;
    EXPECT_EQ(Values(b), (std::vector<double>{2, 6, 10, 14}));
    b *= Make(2, 2, {0, 1, 1, 0});  // swaps the columns
    EXPECT_EQ(Values(b), (std::vector<double>{6, 2, 14, 10}));
    // The first element is 6 * 6 + 2 * 14 = 64. If it were stored at once, the next one would be
    // worked out with 64 in place of 6.
    b *= b;  // a product with itself reads the old values throughout
    EXPECT_EQ(Values(b), (std::vector<double>{64, 32, 224, 128}));
    // The in-place operators leave nothing in the list, and neither does Make.
    EXPECT_EQ(CMatrix::TemporaryCount(), 7);
}

TEST_F(MatrixTest, DefaultErrorOutputIsAMessageBox)
{
    // Takes away the fixture's capture function, so the message goes to the default output, where
    // the recording host picks it up.
    CMatrix::SetErrorMessageFunction(nullptr);
    platform::RecordingMessageHost host;
    CMatrix a = Make(2, 2, {1, 2, 2, 4});
    a.Inverse();
    auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Simulator Message");
    EXPECT_EQ(messages[0].text, "zero determinant in determining inverse matrix");
    EXPECT_EQ(messages[0].style, static_cast<unsigned>(platform::MB_OK));
    EXPECT_TRUE(errors.empty());
}

// ---- random matrices against LAPACK ----

// Diagonally dominant, then rows shuffled: well conditioned, yet every
// decomposition has to exchange rows.
std::vector<double> RandomMatrix(int n, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> a(static_cast<std::size_t>(n) * n);
    for (auto& x : a) x = u(rng);
    // Moves each diagonal element at least n away from zero, while the other n - 1 in its row add
    // up to at most n - 1 in magnitude. The random sign lets determinants of both signs occur.
    for (int i = 0; i < n; ++i) a[static_cast<std::size_t>(i) * n + i] += (u(rng) < 0 ? -1 : 1) * (n + 1.0);
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<double> shuffled(a.size());
    // Row i of the result is row order[i] of the dominant matrix.
    for (int i = 0; i < n; ++i)
        std::copy_n(a.begin() + static_cast<std::ptrdiff_t>(order[i]) * n, n,
                    shuffled.begin() + static_cast<std::ptrdiff_t>(i) * n);
    return shuffled;
}

// Row-major data read as column-major is the transpose; inv(A^T) = inv(A)^T
// and det(A^T) = det(A), so LAPACK's results need no reordering.
void LapackInverse(int n, const std::vector<double>& a, std::vector<double>& inverse, double& det)
{
    // Returns its results through references because a function that uses ASSERT has to be void.
    inverse = a;
    std::vector<int> ipiv(n);
    int info = 0;
    dgetrf_(&n, &n, inverse.data(), &n, ipiv.data(), &info);
    ASSERT_EQ(info, 0);
    det = 1.0;
    // The determinant is the product of the diagonal, with a change of sign for each row
    // exchanged; ipiv counts from 1, so i + 1 means no exchange. This has to come before dgetri_,
    // which overwrites the factors.
    for (int i = 0; i < n; ++i) det *= (ipiv[i] != i + 1 ? -1.0 : 1.0) * inverse[static_cast<std::size_t>(i) * n + i];
    // The routine needs at least n; more room lets it work in blocks.
    int lwork = 64 * n;
    std::vector<double> work(lwork);
    dgetri_(&n, inverse.data(), &n, ipiv.data(), work.data(), &lwork, &info);
    ASSERT_EQ(info, 0);
}

class MatrixLapackTest : public MatrixTest, public ::testing::WithParamInterface<int> {};

// Compares each result with LAPACK's for three random pairs of matrices, then checks two
// identities that need no reference values.
TEST_P(MatrixLapackTest, InverseDeterminantAndDivisionMatchLapack)
{
    const int n = GetParam();
    // A fixed seed repeats the same matrices in each run, and adding n gives each size its own.
    std::mt19937 rng(20240517u + n);
    const double tol = 1e-13 * n;
    for (int trial = 0; trial < 3; ++trial) {
        const std::vector<double> av = RandomMatrix(n, rng);
        const std::vector<double> bv = RandomMatrix(n, rng);
        std::vector<double> expectedInverse;
        double expectedDet = 0;
        // A failed ASSERT inside the helper ends only the helper; this ends the test too, before
        // empty results are compared.
        ASSERT_NO_FATAL_FAILURE(LapackInverse(n, av, expectedInverse, expectedDet));

        CMatrix a = Make(n, n, av);
        // The tolerance is relative, since determinants grow quickly with n; for the inverse it is
        // absolute and grows with n.
        EXPECT_NEAR(a.Determinant(), expectedDet, 1e-12 * std::fabs(expectedDet));
        ExpectNear(Values(a.Inverse()), expectedInverse, tol);

        CMatrix inverted(a);
        ASSERT_EQ(inverted.Invert(), 1);
        ExpectNear(Values(inverted), expectedInverse, tol);

        CMatrix r(n, n);
        std::vector<double> workspace(2 * n * n + 3 * n);
        EXPECT_NEAR(MatrixInvertInWorkspace(r, a, workspace.data()), expectedDet, 1e-12 * std::fabs(expectedDet));
        ExpectNear(Values(r), expectedInverse, tol);

        // B / A = B inv(A): X A = B  <=>  A^T X^T = B^T, which is how LAPACK
        // reads the row-major arrays.
        CMatrix b = Make(n, n, bv);
        // dgesv_ overwrites both arrays. x goes in as B and comes out as the solution.
        std::vector<double> lu = av, x = bv;
        std::vector<int> ipiv(n);
        int info = 0;
        dgesv_(&n, &n, lu.data(), &n, ipiv.data(), x.data(), &n, &info);
        ASSERT_EQ(info, 0);
        ExpectNear(Values(b / a), x, tol);

        // Identities: A inv(A) = I and det(AB) = det(A) det(B).
        CMatrix identity(n, n);
        identity.SetIdentity();
        ExpectNear(Values(a * a.Inverse()), Values(identity), tol);
        const double detAB = (a * b).Determinant();
        // A wider limit than above, because the rounding of a product and of three determinants
        // comes together here.
        EXPECT_NEAR(detAB, a.Determinant() * b.Determinant(), 1e-11 * std::fabs(detAB));

        CMatrix sink(n, n);
        // Without it the list would grow from one trial to the next.
        sink = identity;  // frees this round's temporaries
        EXPECT_EQ(CMatrix::TemporaryCount(), 0);
    }
    EXPECT_TRUE(errors.empty());
}

// Range leaves out its end, so the sizes are 1 to 12.
INSTANTIATE_TEST_SUITE_P(Sizes, MatrixLapackTest, ::testing::Range(1, 13));

}  // namespace
