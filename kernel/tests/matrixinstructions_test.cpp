// Matrix instructions. References: LAPACK (inverses, quotients,
// determinants), closed forms (rotations, cross products, screw-theory
// identities) and a plain k-ascending product for random matrices.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kernel/instructions/fixedsizematrix.h"
#include "kernel/instructions/matrixinstructions.h"
#include "kernel/instructiontable.h"
#include "kerneltest.h"

extern "C" {
// LAPACK's Fortran interface: every argument goes by pointer and matrices are column-major. The
// factorization overwrites a with L and U and fills ipiv with 1-based row numbers. info is 0 on
// success and positive when a pivot is exactly zero.
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
// Needs the a and ipiv that dgetrf_ left behind, unchanged and with the same n, and overwrites a
// with the inverse.
void dgetri_(const int* n, double* a, const int* lda, const int* ipiv, double* work, const int* lwork, int* info);
// Factors and solves in one call. Both inputs are destroyed: a ends as its factors and b as the
// solution, so callers pass copies of anything they still need.
void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b, const int* ldb, int* info);
}

namespace {

using kerneltest::Outputs;


// A matrix operand: row-major values and the record that points at them.
// Neither copied nor moved, so the record stays valid while instructions
// hold its address.
struct Mat {
    // The record points into this vector's storage. Code may change elements but must not resize
    // or reassign the vector to another length, since a reallocation would leave record.data
    // dangling.
    std::vector<double> values;
    MatrixOperand record;

    // An empty v means a zero matrix: Mat(2, 3) holds six zeros. A non-empty v is taken as it
    // stands, so it must hold rows * columns values in row-major order; the length is not compared
    // with the sizes.
    Mat(int rows, int columns, std::vector<double> v = {})
        : values(v.empty() ? std::vector<double>(static_cast<std::size_t>(rows) * columns, 0.0) : std::move(v)),
          record{nullptr, rows, columns}
    {
        // Set in the body, once values owns its final storage; the initializer list only puts a
        // null pointer there.
        record.data = values.data();
    }
    Mat(const Mat&) = delete;
    Mat& operator=(const Mat&) = delete;

    // Instructions take every operand as double*. For a matrix that is the address of the record,
    // not of the elements. Passing values.data() instead presents the first element as a plain
    // scalar cell, which some tests below do on purpose.
    double* cell() { return reinterpret_cast<double*>(&record); }
    // Zero-based, row-major and without a bounds check: at(1, 2) of a 2 x 3 matrix is values[1 * 3
    // + 2], the last element.
    double& at(int i, int j) { return values[static_cast<std::size_t>(i) * record.columns + j]; }
};

// Each call advances the caller's generator, so inserting or reordering calls changes every later
// matrix of that test. The tests use fixed seeds and compute their references from the values
// drawn, so no particular numbers are relied on.
inline std::vector<double> RandomValues(std::mt19937& generator, int count, double low = -1.0, double high = 1.0)
{
    std::uniform_real_distribution<double> uniform(low, high);
    std::vector<double> v(static_cast<std::size_t>(count));
    for (double& x : v) x = uniform(generator);
    return v;
}

// A random n x n matrix made regular by a dominant diagonal.
inline std::vector<double> RegularValues(std::mt19937& generator, int n)
{
    // The off-diagonal elements of a row lie in [-1, 1) and the diagonal becomes n plus such a
    // value. For n = 4 the diagonal lies in [3, 5) while the three others add up to at most 3 in
    // magnitude, which keeps pivots away from zero and the LAPACK comparisons well conditioned.
    std::vector<double> v = RandomValues(generator, n * n);
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i) * n + i] += n;
    return v;
}

// a (rows x inner) . b (inner x columns), k ascending from 0.
inline std::vector<double> ReferenceProduct(const std::vector<double>& a, const std::vector<double>& b, int rows,
                                            int inner, int columns)
{
    // Callers compare some results with EXPECT_EQ, so the rounding has to match to the last bit.
    // Changing the loop over k, starting from the last term or summing in blocks would give
    // slightly different sums and fail those tests.
    std::vector<double> out(static_cast<std::size_t>(rows) * columns);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j) {
            double sum = 0.0;
            for (int k = 0; k < inner; ++k) sum += a[i * inner + k] * b[k * columns + j];
            out[i * columns + j] = sum;
        }
    return out;
}

// LAPACK inverse of a row-major n x n matrix: the transpose's inverse read
// back row-major is the inverse.
inline std::vector<double> LapackInverse(std::vector<double> a, int n)
{
    // The parameter a is a copy and serves as work space, so the caller's matrix survives. The
    // checks use EXPECT because the fatal ASSERT macros can only be used in functions returning
    // void.
    std::vector<int> pivots(n);
    int info = 0;
    dgetrf_(&n, &n, a.data(), &n, pivots.data(), &info);
    EXPECT_EQ(info, 0);
    // dgetri_ accepts any work size of at least n; a larger one lets it work on blocks of columns.
    // The size affects speed, not whether the call succeeds.
    int lwork = 64 * n;
    std::vector<double> work(lwork);
    dgetri_(&n, a.data(), &n, pivots.data(), work.data(), &lwork, &info);
    EXPECT_EQ(info, 0);
    return a;
}

// Largest element difference, relative to the largest element of the
// reference (at least 1).
inline double RelativeDifference(const std::vector<double>& got, const std::vector<double>& expected)
{
    // Starting scale at 1 makes the measure absolute for small references. With expected {4, 2}
    // and got {4, 2.004} the result is 0.004 / 4 = 0.001; with expected {0.5} an error of 0.001
    // stays 0.001 and is not doubled.
    double scale = 1.0, worst = 0.0;
    for (double e : expected) scale = std::fmax(scale, std::fabs(e));
    for (std::size_t i = 0; i < got.size() && i < expected.size(); ++i)
        worst = std::fmax(worst, std::fabs(got[i] - expected[i]));
    // Different lengths give infinity, so an EXPECT_LT on the result fails whatever its tolerance.
    // The loop above stops at the shorter vector and would not show the mismatch by itself.
    return got.size() == expected.size() ? worst / scale : INFINITY;
}

// A list of one instruction and a "mov" marker after it; the marker shows
// whether the pass went on.
class MatrixTest : public kerneltest::EngineTest {
protected:
    // Adds the instruction and runs the list once; true when the pass went
    // past it.
    bool RunOnce(const char* mnemonic, double* p, double* q, double* r)
    {
        // Each call builds a fresh list that dies on return, so operands only have to outlive this
        // call. Errors raised on creation and errors raised in Execute both land in Outputs(), in
        // that order. The function resets neither Outputs() nor stopRequested; tests that expect
        // an error do that before each run.
        InstructionList list(&simulator);
        Instruction* instruction = list.AddInstruction(mnemonic, p, q, r);
        EXPECT_NE(instruction, nullptr) << mnemonic;
        // Must go back to 0 before each run: after a run that passed, the marker still holds 1 and
        // would report success for an instruction that stopped the pass.
        marker = 0.0;
        list.AddInstruction("mov", &marker, &one, nullptr);
        list.Execute();
        return marker == 1.0;
    }

    std::vector<kerneltest::Output> Errors(std::initializer_list<const char*> texts)
    {
        // Wraps each text as an output of kind 'e'. Comparing the whole vector with Outputs()
        // checks the number and order of messages as well as their text, so an extra message also
        // fails a test.
        std::vector<kerneltest::Output> v;
        for (const char* t : texts) v.push_back({'e', t});
        return v;
    }

    // Fixture members, so their addresses hold for the whole test. one is the source of the
    // marker's "mov" and has to stay 1, the value RunOnce compares with.
    double marker = 0.0;
    double one = 1.0;
};


TEST(MatrixOperandRecord, IsTheHeadOfCMatrix)
{
    // Code that holds a CMatrix can pass its address where a MatrixOperand record is expected.
    // That works only while CMatrix begins with data, rows and columns laid out as in the record;
    // a member placed before them would break this test.
    CMatrix m(2, 3);
    m.SetElement(5.0, 1, 2);
    const MatrixOperand& record = OperandMatrix(reinterpret_cast<double*>(&m));
    EXPECT_EQ(record.data, m.data);
    EXPECT_EQ(record.rows, 2);
    EXPECT_EQ(record.columns, 3);
    // SetElement was given row 1 and column 2, zero-based, so row-major storage puts the value at
    // 1 * 3 + 2 = 5.
    EXPECT_EQ(record.data[5], 5.0);
    // A missing operand reads as an empty matrix.
    EXPECT_EQ(OperandMatrix(nullptr).Count(), 0u);
}

// ---- Products ----

class Products : public MatrixTest {};

TEST_F(Products, RandomMatricesEqualThePlainKAscendingProduct)
{
    struct Case {
        int rows, inner, columns;
    };
    // The shapes cover square, tall and wide factors, a row times a column (1 x 4 by 4 x 1, a
    // single sum) and a column times a row (4 x 1 by 1 x 3, where each sum has one term).
    const Case cases[] = {{2, 3, 4}, {5, 5, 5}, {6, 6, 6}, {7, 3, 2}, {1, 4, 1}, {4, 1, 3}, {3, 3, 2}, {3, 2, 3}, {2, 2, 1}};
    std::mt19937 generator(11);
    for (const Case& c : cases) {
        Mat q(c.rows, c.inner, RandomValues(generator, c.rows * c.inner));
        Mat r(c.inner, c.columns, RandomValues(generator, c.inner * c.columns));
        Mat p(c.rows, c.columns);
        ASSERT_TRUE(RunOnce("mmul", p.cell(), q.cell(), r.cell())) << c.rows << c.inner << c.columns;
        // Exact equality on purpose: for these shapes the instruction must add its terms in the
        // same order as ReferenceProduct. A reordered or vectorized sum that is just as accurate
        // would still fail here.
        EXPECT_EQ(p.values, ReferenceProduct(q.values, r.values, c.rows, c.inner, c.columns))
            << c.rows << "x" << c.inner << " . " << c.inner << "x" << c.columns;
    }
    EXPECT_TRUE(Outputs().empty());
}

TEST_F(Products, AOneByOneFactorScalesTheOther)
{
    // A 1 x 1 operand is exempt from the rule that q's columns equal r's rows. The values are
    // chosen so that each product is exact in binary, for example 2.5 * 4.5 = 11.25, which permits
    // EXPECT_EQ and an identical result from either side.
    Mat scalar(1, 1, {2.5});
    Mat m(2, 3, {1, -2, 3, 4.5, 5, -6});
    Mat p(2, 3);
    ASSERT_TRUE(RunOnce("mmul", p.cell(), scalar.cell(), m.cell()));
    EXPECT_EQ(p.values, (std::vector<double>{2.5, -5, 7.5, 11.25, 12.5, -15}));
    Mat p2(2, 3);
    ASSERT_TRUE(RunOnce("mmul", p2.cell(), m.cell(), scalar.cell()));
    EXPECT_EQ(p2.values, p.values);
    EXPECT_TRUE(Outputs().empty());
}

TEST_F(Products, AResultSharingStorageWithAFactorGetsTheProductOfTheOriginals)
{
    std::mt19937 generator(5);
    for (int n : {3, 5}) {  // a fixed-size and a general product
        Mat q(n, n, RandomValues(generator, n * n));
        // Computed before the run, because q is about to be overwritten. The instruction receives
        // one record as p, q and r, so writing an element of p before all sums that read it are
        // done would feed results back in as factors.
        std::vector<double> expected = ReferenceProduct(q.values, q.values, n, n, n);
        ASSERT_TRUE(RunOnce("mmul", q.cell(), q.cell(), q.cell()));
        EXPECT_LT(RelativeDifference(q.values, expected), 1e-15) << n;
    }
}

TEST_F(Products, FactoriesChooseByTheSizesOfQAndR)
{
    // The sizes of p do not enter this table's distinction: p is always built to fit. type
    // separates the general class from the specialised ones and otherwise serves as failure text.
    struct Case {
        int qRows, qColumns, rRows, rColumns;
        const char* type;
    };
    const Case cases[] = {
        {3, 3, 3, 1, "mmul3331Instruction"}, {3, 3, 3, 3, "mmul3333Instruction"}, {4, 4, 4, 1, "mmul4441Instruction"},
        {4, 4, 4, 4, "mmul4444Instruction"}, {6, 6, 6, 1, "mmul6661Instruction"}, {3, 3, 3, 2, "mmulInstruction"},
        {6, 6, 6, 6, "mmulInstruction"},     {5, 5, 5, 5, "mmulInstruction"},     {5, 5, 5, 1, "mmulInstruction"},
    };
    for (const Case& c : cases) {
        Mat q(c.qRows, c.qColumns), r(c.rRows, c.rColumns), p(c.qRows, c.rColumns);
        // Calls the factory directly, without a list, so the unique_ptr owns the instruction.
        // Nothing is run; only the dynamic type is examined.
        std::unique_ptr<Instruction> i(FindInstructionFactory("mmul")(1, p.cell(), q.cell(), r.cell(), &simulator));
        ASSERT_NE(i, nullptr);
        const bool general = std::string(c.type) == "mmulInstruction";
        // Specialised products must derive from mmulInstruction, and the typeid test below then
        // tells whether the object is the general class itself. A 6 x 6 by 6 x 1 product is
        // specialised while 6 x 6 by 6 x 6 is general, so the choice depends on both operands.
        EXPECT_EQ(dynamic_cast<mmulInstruction*>(i.get()) != nullptr, true);
        EXPECT_EQ(typeid(*i) == typeid(mmulInstruction), general) << c.type;
    }
    // Missing records never have their sizes read: the general class, which
    // refuses to run.
    Mat m(3, 3);
    // A factory that picks a class by size would have to read q's record, which is null here.
    // Getting the general class with ok at 0 shows that the null test comes first and that
    // creation still yields an object.
    std::unique_ptr<Instruction> i(FindInstructionFactory("mmul")(1, m.cell(), nullptr, m.cell(), &simulator));
    EXPECT_TRUE(typeid(*i) == typeid(mmulInstruction));
    EXPECT_EQ(static_cast<mmulInstruction*>(i.get())->ok, 0);
    std::unique_ptr<Instruction> t(FindInstructionFactory("mtrp")(1, nullptr, m.cell(), nullptr, &simulator));
    EXPECT_TRUE(typeid(*t) == typeid(mtrpInstruction));
    EXPECT_EQ(static_cast<mtrpInstruction*>(t.get())->ok, 0);
}

// ---- Inverses, quotients, determinants and powers against LAPACK ----

class Lapack : public MatrixTest {};

TEST_F(Lapack, InverseOfRandomRegularMatrices)
{
    std::mt19937 generator(21);
    // Runs through sizes 1 to 8, so small orders and larger ones are both held against LAPACK. The
    // tolerance of 1e-13 leaves room for a different order of elimination; bitwise equality is not
    // expected between two algorithms.
    for (int n = 1; n <= 8; ++n) {
        Mat q(n, n, RegularValues(generator, n));
        Mat p(n, n);
        ASSERT_TRUE(RunOnce("minverse", p.cell(), q.cell(), nullptr)) << n;
        EXPECT_LT(RelativeDifference(p.values, LapackInverse(q.values, n)), 1e-13) << n;
        // In place: p is q.
        std::vector<double> expected = p.values;
        // The expected value is the out-of-place result, not LAPACK's, so the tolerance can be
        // much tighter: aliasing may not change the outcome beyond rounding. q must still hold its
        // input up to this point, which is why this run comes last.
        ASSERT_TRUE(RunOnce("minverse", q.cell(), q.cell(), nullptr));
        EXPECT_LT(RelativeDifference(q.values, expected), 1e-15) << n;
    }
    EXPECT_TRUE(Outputs().empty());
}

// Whether a matrix is singular has to be judged from the pivots. A test such as det == 0 would
// refuse this matrix, although each pivot is 1e-200 and its reciprocal 1e200 is an ordinary
// double.
TEST_F(Lapack, InverseOfARegularMatrixWithATinyDeterminant)
{
    // det = 1e-400 underflows to 0, the matrix is still regular.
    Mat q(2, 2, {1e-200, 0, 0, 1e-200});
    Mat p(2, 2);
    ASSERT_TRUE(RunOnce("minverse", p.cell(), q.cell(), nullptr));
    EXPECT_EQ(p.values, (std::vector<double>{1e200, 0, 0, 1e200}));
}

TEST_F(Lapack, QuotientIsTheSolutionOfXTimesREqualsQ)
{
    // rows is the number of rows of q and n the order of r. In the transposed system below, rows
    // becomes the number of right-hand sides.
    struct Case {
        int rows, n;
    };
    const Case cases[] = {{1, 2}, {3, 3}, {2, 5}, {6, 4}};
    std::mt19937 generator(33);
    for (const Case& c : cases) {
        Mat q(c.rows, c.n, RandomValues(generator, c.rows * c.n));
        Mat r(c.n, c.n, RegularValues(generator, c.n));
        Mat p(c.rows, c.n);
        ASSERT_TRUE(RunOnce("mdiv", p.cell(), q.cell(), r.cell()));
        // Row-major data read column-major is the transpose: r^T x^T = q^T.
        std::vector<double> a = r.values, x = q.values;
        std::vector<int> pivots(c.n);
        int info = 0;
        // Each row of q is a contiguous run of n values, which LAPACK reads as one column of the
        // right-hand side. For {2, 5} that is two systems of five unknowns. The solutions come
        // back in the same places, so x read row-major is the quotient and compares directly with
        // p.
        dgesv_(&c.n, &c.rows, a.data(), &c.n, pivots.data(), x.data(), &c.n, &info);
        ASSERT_EQ(info, 0);
        EXPECT_LT(RelativeDifference(p.values, x), 1e-13) << c.rows << "x" << c.n;
    }
    // A 1 x 1 q scales the inverse; a 1 x 1 r divides.
    Mat two(1, 1, {2}), diagonal(2, 2, {2, 0, 0, 4}), p(2, 2);
    // 2 times the inverse of diag(2, 4) is diag(1, 0.5). The next run swaps the operands, and
    // diag(2, 4) / 2 is diag(1, 2), so mixing up the two scalar cases cannot go unnoticed.
    ASSERT_TRUE(RunOnce("mdiv", p.cell(), two.cell(), diagonal.cell()));
    EXPECT_EQ(p.values, (std::vector<double>{1, 0, 0, 0.5}));
    ASSERT_TRUE(RunOnce("mdiv", p.cell(), diagonal.cell(), two.cell()));
    EXPECT_EQ(p.values, (std::vector<double>{1, 0, 0, 2}));
    EXPECT_TRUE(Outputs().empty());
}

TEST_F(Lapack, DeterminantIsTheProductOfThePivots)
{
    std::mt19937 generator(44);
    for (int n = 1; n <= 7; ++n) {
        // No dominant diagonal here, unlike RegularValues: row exchanges are then likely, and with
        // them the sign changes that the determinant must track.
        Mat q(n, n, RandomValues(generator, n * n, -2.0, 2.0));
        double det = 0.0;
        ASSERT_TRUE(RunOnce("mdet", &det, q.cell(), nullptr));
        std::vector<double> a = q.values;
        std::vector<int> pivots(n);
        int info = 0;
        dgetrf_(&n, &n, a.data(), &n, pivots.data(), &info);
        double expected = 1.0;
        // Pivots are 1-based, so pivots[i] != i + 1 marks a row exchange, which flips the sign.
        // For {0, 1, 1, 0} LAPACK returns pivots {2, 2} and diagonal 1, 1: the first step counts
        // -1, the second +1, giving -1. Reading the matrix as its transpose does not matter, as
        // both have the same determinant.
        for (int i = 0; i < n; ++i) expected *= (pivots[i] != i + 1 ? -1.0 : 1.0) * a[i * n + i];
        EXPECT_NEAR(det, expected, 1e-12 * std::fmax(1.0, std::fabs(expected))) << n;
    }
    // Singular: determinant 0, no error.
    Mat singular(2, 2, {1, 2, 2, 4});
    // Starts at 7 so that an instruction that leaves the result untouched fails. The determinant
    // is 1 * 4 - 2 * 2 = 0, and unlike an inverse a zero determinant lets the pass go on.
    double det = 7.0;
    ASSERT_TRUE(RunOnce("mdet", &det, singular.cell(), nullptr));
    EXPECT_EQ(det, 0.0);
    EXPECT_TRUE(Outputs().empty());
}

TEST_F(Lapack, PowersAreRepeatedProductsAndNegativeOnesTheirInverse)
{
    std::mt19937 generator(55);
    const int n = 4;
    Mat q(n, n, RegularValues(generator, n));
    std::vector<double> identity(n * n, 0.0);
    for (int i = 0; i < n; ++i) identity[i * n + i] = 1.0;
    // Multiplying by the identity first changes no value, as each sum has one term 1 * x and
    // otherwise zeros. What matters is the grouping ((q . q) . q): another grouping rounds
    // differently and would break the exact comparisons below.
    std::vector<double> q2 = ReferenceProduct(ReferenceProduct(identity, q.values, n, n, n), q.values, n, n, n);
    std::vector<double> q3 = ReferenceProduct(q2, q.values, n, n, n);
    struct Case {
        double exponent;
        std::vector<double> expected;
        double tolerance;
    };
    // A tolerance of 0 asks for bitwise equal results. The exponent is rounded by trunc(|r| +
    // 0.1), so 2.95 becomes 3.05 and then 3, the same power as 3.0. For -2 the reference inverts q
    // squared, hence the looser bound.
    const Case cases[] = {
        {0.0, identity, 0.0}, {2.95, q3, 0.0}, {3.0, q3, 0.0}, {2.0, q2, 0.0}, {-2.0, LapackInverse(q2, n), 1e-13},
    };
    for (const Case& c : cases) {
        Mat p(n, n);
        // A local copy, because operands are passed as pointers to non-const double and the table
        // is const.
        double exponent = c.exponent;
        ASSERT_TRUE(RunOnce("mpow", p.cell(), q.cell(), &exponent)) << c.exponent;
        if (c.tolerance == 0.0)
            EXPECT_EQ(p.values, c.expected) << c.exponent;
        else
            EXPECT_LT(RelativeDifference(p.values, c.expected), c.tolerance) << c.exponent;
    }
    // p may be q itself.
    double three = 3.0;
    ASSERT_TRUE(RunOnce("mpow", q.cell(), q.cell(), &three));
    EXPECT_EQ(q.values, q3);
    EXPECT_TRUE(Outputs().empty());
}

// ---- Singular matrices stop the run ----

class Singular : public MatrixTest {};

TEST_F(Singular, AreCalculationErrorsThatStopTheRun)
{
    struct Case {
        const char* mnemonic;
        bool scalarQ;
        double exponent;
        const char* message;
    };
    // A 1 x 1 q in "mdiv" takes a different path from a full q, and its message says "mdiv
    // instruction" where the full quotient says "div instruction". scalarQ selects between the
    // two, so both texts are pinned.
    const Case cases[] = {
        {"minverse", false, 0, "Error during simulation:\nMatrix calculation error in inverse instruction"},
        {"mdiv", true, 0, "Error during simulation:\nMatrix calculation error in mdiv instruction"},
        {"mdiv", false, 0, "Error during simulation:\nMatrix calculation error in div instruction"},
        {"mpow", false, -1.0, "Error during simulation:\nMatrix calculation error in pow instruction"},
    };
    for (const Case& c : cases) {
        // The previous case left its message in Outputs() and stopRequested at 1. Without the
        // reset, the checks at the end of the loop could pass on leftovers.
        Outputs().clear();
        simulator.stopRequested = 0;
        // The second row is twice the first, so elimination meets a zero pivot although no row or
        // column is zero.
        Mat singular(3, 3, {1, 2, 3, 2, 4, 6, 0, 1, 1});
        Mat two(1, 1, {2});
        Mat full(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
        Mat p(3, 3);
        double exponent = c.exponent;
        // "mdiv" inverts r, so there the singular matrix goes in as r. The other instructions
        // invert q and receive the exponent cell as r, which has a meaning for "mpow" alone.
        double* q = std::string(c.mnemonic) == "mdiv" ? (c.scalarQ ? two.cell() : full.cell()) : singular.cell();
        double* r = std::string(c.mnemonic) == "mdiv" ? singular.cell() : &exponent;
        EXPECT_FALSE(RunOnce(c.mnemonic, p.cell(), q, r)) << c.message;
        EXPECT_EQ(Outputs(), Errors({c.message}));
        EXPECT_EQ(simulator.stopRequested, 1);
    }
}

// ---- NaN and infinities ----

// An operand of the tables below: a rows x columns record, or (rows 0) a
// plain cell holding values[0].
struct OperandValues {
    int rows, columns;
    std::vector<double> values;
};

// p gives the shape and the starting content of the result, so one table can serve instructions
// with scalar and with matrix results. When error is set, expected is not looked at.
struct NonFiniteCase {
    const char* mnemonic;
    OperandValues p, q, r;
    const char* error;  // the run error, or null when the pass goes on
    double expected;    // with no error: the scalar result (NaN: any NaN)
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// NonFiniteCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const NonFiniteCase& c, std::ostream* os)
{
    *os << c.mnemonic << " q {";
    for (double v : c.q.values) *os << ' ' << v;
    *os << " } r {";
    for (double v : c.r.values) *os << ' ' << v;
    *os << " }";
}

// Uses WithParamInterface and not TestWithParam because MatrixTest already brings in the
// GoogleTest base class; a second one would make the fixture ambiguous.
class NonFinite : public MatrixTest, public ::testing::WithParamInterface<NonFiniteCase> {};

// An instruction that decomposes, pivots or picks an element never turns a
// NaN or an infinity into a plain number that passes as a result: it gives
// NaN (or the infinity the elimination carries) or stops the run.
TEST_P(NonFinite, NeverBecomesAPlainNumber)
{
    const NonFiniteCase& c = GetParam();
    // With rows 0 the Mat is only a holder for one value. make and operand have to look at the
    // same OperandValues: operand then passes the address of the value itself, not of the 1 x 1
    // record, so the instruction sees a plain scalar.
    auto make = [](const OperandValues& o) {
        return o.rows ? std::make_unique<Mat>(o.rows, o.columns, o.values) : std::make_unique<Mat>(1, 1, o.values);
    };
    auto operand = [](const OperandValues& o, Mat& m) { return o.rows ? m.cell() : m.values.data(); };
    for (int warp : {0, 1}) {  // matrix instructions run through their objects in both modes
        Outputs().clear();
        simulator.stopRequested = 0;
        simulator.warp = warp;
        // Built anew for each mode, so the second run starts from the table's values and not from
        // what the first one wrote into p.
        std::unique_ptr<Mat> p = make(c.p), q = make(c.q), r = make(c.r);
        const bool passed = RunOnce(c.mnemonic, operand(c.p, *p), operand(c.q, *q), operand(c.r, *r));
        if (c.error) {
            EXPECT_FALSE(passed) << "warp " << warp;
            EXPECT_EQ(Outputs(), Errors({c.error})) << "warp " << warp;
            EXPECT_EQ(simulator.stopRequested, 1) << "warp " << warp;
        } else {
            ASSERT_TRUE(passed) << "warp " << warp;
            EXPECT_TRUE(Outputs().empty()) << "warp " << warp;
            // Works for both kinds of result: a scalar lands in the first value of the holder, and
            // a 1 x 1 matrix has only this element.
            const double got = p->values[0];
            // NaN compares unequal to everything, itself included, so it needs its own test.
            // Infinities compare normally, sign included.
            if (std::isnan(c.expected))
                EXPECT_TRUE(std::isnan(got)) << got << ", warp " << warp;
            else
                EXPECT_EQ(got, c.expected) << "warp " << warp;
        }
    }
    simulator.warp = 0;
}

constexpr double nan_ = NAN;
constexpr double inf_ = INFINITY;
const char* const inverseError = "Error during simulation:\nMatrix calculation error in inverse instruction";
const char* const mdivError = "Error during simulation:\nMatrix calculation error in mdiv instruction";
const char* const divError = "Error during simulation:\nMatrix calculation error in div instruction";
const char* const powError = "Error during simulation:\nMatrix calculation error in pow instruction";
const char* const solveError = "Error during simulation:\nNaN or infinite element in linear solve instruction";
// These four hold vectors and are built at run time, in order of definition within this file. They
// have to stand above nonFiniteCases, which copies them. The filler -9 is not the expected result
// of any case, so an untouched p cannot pass as a right answer.
const OperandValues none = {0, 0, {0}};
const OperandValues cell = {0, 0, {-9}};
const OperandValues p2 = {2, 2, {-9, -9, -9, -9}};
const OperandValues x2 = {2, 1, {-9, -9}};

// The 2 x 2 determinants agree with ad - bc in IEEE arithmetic: {1, inf, 2, 3} gives 3 - inf =
// -inf, {inf, 1, inf, 1} gives inf - inf = NaN, and {inf, 0, 0, 0} gives inf * 0 = NaN. In {1,
// NaN, 0, 1} both pivots are 1, so checking pivots alone would not reveal the NaN. The "mdiv" rows
// bracket the smallest normal double: 2.2250738585072009e-308 in magnitude is still denormal and
// refused, 2.2250738585072014e-308 divides and gives about 4.49e7.
const NonFiniteCase nonFiniteCases[] = {
    // Determinants: NaN anywhere is NaN (the LU used to stop at a NaN pivot
    // and call q singular, or never meet the NaN).
    {"mdet", cell, {2, 2, {nan_, 1, 2, 3}}, none, nullptr, nan_},
    {"mdet", cell, {2, 2, {1, nan_, 2, 3}}, none, nullptr, nan_},
    {"mdet", cell, {2, 2, {1, 2, 3, nan_}}, none, nullptr, nan_},
    {"mdet", cell, {3, 3, {1, 0, 0, 0, 1, 0, nan_, 0, 1}}, none, nullptr, nan_},
    {"mdet", cell, {1, 1, {nan_}}, none, nullptr, nan_},
    // Infinities: the infinite determinant where the elimination carries
    // one (as LAPACK gives), NaN where it would end in a number.
    {"mdet", cell, {2, 2, {inf_, 1, 2, 3}}, none, nullptr, inf_},
    {"mdet", cell, {2, 2, {1, inf_, 2, 3}}, none, nullptr, -inf_},
    {"mdet", cell, {2, 2, {inf_, 1, inf_, 1}}, none, nullptr, nan_},  // was 0
    {"mdet", cell, {2, 2, {0, 1, 1, inf_}}, none, nullptr, nan_},     // was -1
    {"mdet", cell, {2, 2, {inf_, 0, 0, 0}}, none, nullptr, nan_},     // was 0
    // Extremes: a NaN wherever it stands.
    {"mmin", cell, {2, 2, {nan_, 1, 2, 3}}, none, nullptr, nan_},
    {"mmin", cell, {2, 2, {1, nan_, 2, 3}}, none, nullptr, nan_},
    {"mmin", cell, {2, 2, {1, 2, 3, nan_}}, none, nullptr, nan_},
    {"mmax", cell, {2, 2, {nan_, 1, 2, 3}}, none, nullptr, nan_},
    {"mmax", cell, {2, 2, {1, nan_, 2, 3}}, none, nullptr, nan_},
    {"mmax", cell, {1, 4, {1, 2, 3, nan_}}, none, nullptr, nan_},
    {"mmin", cell, {1, 3, {1, -inf_, 2}}, none, nullptr, -inf_},
    {"mmax", cell, {1, 3, {1, inf_, 2}}, none, nullptr, inf_},
    // Inverses of a q holding NaN or inf: no inverse.
    {"minverse", p2, {2, 2, {nan_, 1, 2, 3}}, none, inverseError, 0},
    {"minverse", p2, {2, 2, {1, nan_, 0, 1}}, none, inverseError, 0},  // was NaN elements, no error
    {"minverse", p2, {2, 2, {inf_, 0, 0, 1}}, none, inverseError, 0},  // was {0, 0, 0, 1}
    {"minverse", p2, {2, 2, {1, 0, 0, -inf_}}, none, inverseError, 0},
    // Quotients: r is the matrix inverted.
    {"mdiv", p2, {2, 2, {1, 2, 3, 4}}, {2, 2, {inf_, 0, 0, 1}}, divError, 0},
    {"mdiv", p2, {2, 2, {1, 2, 3, 4}}, {2, 2, {1, nan_, 0, 1}}, divError, 0},
    {"mdiv", p2, {1, 1, {3}}, {2, 2, {inf_, 0, 0, 1}}, mdivError, 0},
    // A 1 x 1 r divides: 0, a denormal, NaN and inf are singular.
    {"mdiv", {1, 1, {-9}}, {1, 1, {3}}, {1, 1, {0.0}}, mdivError, 0},
    {"mdiv", {1, 1, {-9}}, {1, 1, {3}}, {1, 1, {-0.0}}, mdivError, 0},
    {"mdiv", {1, 1, {-9}}, {1, 1, {3}}, {1, 1, {1e-320}}, mdivError, 0},
    {"mdiv", {1, 1, {-9}}, {1, 1, {1e-320}}, {1, 1, {-2.2250738585072009e-308}}, mdivError, 0},
    {"mdiv", p2, {2, 2, {1, 2, 3, 4}}, {1, 1, {inf_}}, mdivError, 0},
    {"mdiv", p2, {2, 2, {1, 2, 3, 4}}, {1, 1, {nan_}}, mdivError, 0},
    // The smallest normal r still divides: 1e-300 / 2.2250738585072014e-308.
    {"mdiv", {1, 1, {-9}}, {1, 1, {1e-300}}, {1, 1, {2.2250738585072014e-308}}, nullptr, 1e-300 / 2.2250738585072014e-308},
    // Negative powers invert q^m.
    {"mpow", p2, {2, 2, {nan_, 1, 2, 3}}, {0, 0, {-1}}, powError, 0},
    {"mpow", p2, {2, 2, {1, nan_, 0, 1}}, {0, 0, {-2}}, powError, 0},  // was NaN elements, no error
    {"mpow", p2, {2, 2, {inf_, 0, 0, 1}}, {0, 0, {-1}}, powError, 0},
    {"mpow", p2, {2, 2, {1, 0, 0, inf_}}, {0, 0, {-3}}, powError, 0},
    // Linear systems: A or b holding NaN or inf.
    {"linsolve", {1, 1, {-9}}, {1, 1, {inf_}}, {1, 1, {1}}, solveError, 0},  // was 0
    {"linsolve", {1, 1, {-9}}, {1, 1, {nan_}}, {1, 1, {1}}, solveError, 0},  // was NaN, no error
    {"linsolve", {1, 1, {-9}}, {1, 1, {2}}, {1, 1, {inf_}}, solveError, 0},
    {"linsolve", x2, {2, 2, {2, 1, 1, nan_}}, {2, 1, {1, 1}}, solveError, 0},
    {"linsolve", x2, {2, 2, {2, inf_, 1, 3}}, {2, 1, {1, 1}}, solveError, 0},
    {"linsolve", x2, {2, 2, {2, 1, 1, 3}}, {2, 1, {nan_, 1}}, solveError, 0},
    {"linsolve", x2, {2, 2, {2, 1, 1, 3}}, {2, 1, {1, -inf_}}, solveError, 0},
};

std::string NonFiniteCaseName(const ::testing::TestParamInfo<NonFiniteCase>& info)
{
    // Mnemonics repeat in the table and GoogleTest requires unique names, so the index is
    // appended, as in "mdet_0". Inserting a row shifts the names of the rows after it.
    return std::string(info.param.mnemonic) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(MatrixInstructions, NonFinite, ::testing::ValuesIn(nonFiniteCases), NonFiniteCaseName);

// ---- Size errors ----

struct SizeCase {
    // Sizes are {rows, columns}. An error on creation does not keep the instruction out of the
    // list: RunOnce still expects a non-null pointer, and the run then reports its own message, so
    // a case may name both texts.
    const char* mnemonic;
    int p[2], q[2], r[2];      // {0, 0}: a plain cell holding `scalar`
    const char* atCreation;  // or null
    const char* atRun;       // or null when the pass goes on
};

class Sizes : public MatrixTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(Sizes, GiveTheirMessagesAndStopTheRun)
{
    const SizeCase& c = GetParam();
    // For {0, 0} this makes a 1 x 1 placeholder that is never passed on; operand hands out the
    // shared scalar instead.
    auto make = [](const int* s) { return std::make_unique<Mat>(s[0] ? s[0] : 1, s[0] ? s[1] : 1); };
    std::unique_ptr<Mat> p = make(c.p), q = make(c.q), r = make(c.r);
    double scalar = 1.0;
    // All plain cells of a case are the same variable with value 1. In the "mmra" row it serves
    // both as the index, which selects the first element, and as the value written.
    auto operand = [&](const int* s, Mat& m) { return s[0] ? m.cell() : &scalar; };
    for (int warp : {0, 1}) {  // the checks are made in both modes
        Outputs().clear();
        simulator.stopRequested = 0;
        simulator.warp = warp;
        const bool passed = RunOnce(c.mnemonic, operand(c.p, *p), operand(c.q, *q), operand(c.r, *r));
        // The creation message comes before the run message because RunOnce adds the instruction
        // before it executes the list. With neither text set, the vector is empty and any output
        // fails the case.
        std::vector<kerneltest::Output> expected;
        if (c.atCreation) expected.push_back({'e', c.atCreation});
        if (c.atRun) expected.push_back({'e', c.atRun});
        EXPECT_EQ(Outputs(), expected) << "warp " << warp;
        EXPECT_EQ(passed, c.atRun == nullptr);
        EXPECT_EQ(simulator.stopRequested, c.atRun ? 1 : 0);
    }
    simulator.warp = 0;
}

// Texts are compared character by character, capitals and spelling included, so a changed kernel
// message has to be changed here too. Shape counts, not the number of elements: {4, 1} into {2, 2}
// is refused by "mmov" although both hold four. A 1 x 1 source fills the destination. For "mmul",
// {2, 3} by {3, 2} agrees on the inner size but yields 2 x 2, so a {3, 2} destination is refused.
const SizeCase sizeCases[] = {
    {"mmov", {2, 2}, {2, 3}, {0, 0}, "Error during Initialization:\nMatrix sizes are not compatible in matrix move instruction",
     "Error during simulation:\nMatrix sizes are not compatible in move instructions"},
    {"mmov", {2, 2}, {4, 1}, {0, 0}, "Error during Initialization:\nMatrix sizes are not compatible in matrix move instruction",
     "Error during simulation:\nMatrix sizes are not compatible in move instructions"},
    {"mmov", {2, 2}, {1, 1}, {0, 0}, nullptr, nullptr},
    {"mmra", {2, 2}, {0, 0}, {0, 0}, nullptr, nullptr},
    {"meye", {2, 3}, {0, 0}, {0, 0}, nullptr, "Error during simulation:\nNon Square matrix destination in eye instruction"},
    {"mdiag", {2, 3}, {2, 1}, {0, 0}, nullptr, "Error during simulation:\nDestination matrix should be square in diag instruction"},
    {"mdiag", {3, 3}, {2, 1}, {0, 0}, nullptr,
     "Error during simulation:\nDestination matrix had not the same size as source vector in diag instruction"},
    {"mdiag", {2, 2}, {2, 2}, {0, 0}, nullptr, "Error during simulation:\nSource vector should be vertical in diag instruction"},
    {"madd", {2, 3}, {1, 1}, {2, 2}, "Error during initialization:\nMatrix sizes are not compatible in add instruction",
     "Error during simulation:\nMatrix sizes are not compatible in add instruction"},
    {"madd", {2, 2}, {2, 2}, {1, 2}, "Error during initialization:\nMatrix sizes are not compatible in add instruction",
     "Error during simulation:\nMatrix sizes are not compatible in add instruction"},
    {"madd", {2, 2}, {2, 3}, {1, 1}, "Error during initialization:\nMatrix sizes are not compatible in add instruction",
     "Error during simulation:\nMatrix sizes are not compatible in add instruction"},
    {"msub", {2, 2}, {2, 2}, {2, 1}, "Error during initialization:\nMatrix sizes are not compatible in sub instruction",
     "Error during simulation:\nMatrix sizes are not compatible in sub instruction"},
    {"minv", {2, 2}, {1, 4}, {0, 0}, nullptr, "Error during simulation:\nMatrix sizes are not compatible in inv instruction"},
    {"mmul", {2, 2}, {1, 1}, {2, 3}, "Error during initialization:\nMatrix size of source 2 does not match destination\nin mul instruction",
     "Error during simulation:\nMatrices not good in multiply instruction"},
    {"mmul", {2, 2}, {2, 3}, {1, 1}, "Error during initialization:\nUncompatible matrix sizes in mul instruction",
     "Error during simulation:\nMatrices not good in multiply instruction"},
    {"mmul", {3, 2}, {2, 3}, {3, 2}, "Error during initialization:\nMatrix size of destination is not compatible in mul instruction",
     "Error during simulation:\nMatrices not good in multiply instruction"},
    {"mmul", {2, 1}, {3, 3}, {3, 1}, "Error during initialization:\nMatrix size of destination is not compatible in mul instruction",
     "Error during simulation:\nMatrices not good in multiply instruction"},
    // q's columns differ from r's rows: refused at creation.
    {"mmul", {2, 2}, {2, 3}, {2, 2}, "Error during initialization:\nUncompatible matrix sizes in mul instruction",
     "Error during simulation:\nMatrices not good in multiply instruction"},
    {"mmul", {4, 1}, {4, 4}, {4, 1}, nullptr, nullptr},
    {"mdiv", {2, 3}, {2, 2}, {1, 1}, "Error during initialization:\nMatrix sizes are not compatible in div instruction",
     "Error during simulation:\nMatrices not good in divide instruction"},
    {"mdiv", {2, 3}, {1, 1}, {2, 3}, "Error during initialization:\nMatrix sizes are not compatible in div instruction",
     "Error during simulation:\nMatrices not good in divide instruction"},
    {"mdiv", {2, 2}, {1, 1}, {3, 3}, "Error during initialization:\nMatrix sizes are not compatible in div instruction",
     "Error during simulation:\nMatrices not good in divide instruction"},
    // Two full matrices are checked at creation too.
    {"mdiv", {2, 3}, {2, 3}, {2, 2}, "Error during initialization:\nMatrix sizes are not compatible in div instruction",
     "Error during simulation:\nMatrices not good in divide instruction"},
    {"mdiv", {3, 3}, {2, 3}, {3, 3}, "Error during initialization:\nMatrix sizes are not compatible in div instruction",
     "Error during simulation:\nMatrices not good in divide instruction"},
    {"minverse", {2, 3}, {2, 2}, {0, 0}, "Error during simulation:\nNo square matrix in inverse instruction",
     "Error during simulation:\nMatrices not good in inverse instruction"},
    {"minverse", {2, 2}, {3, 3}, {0, 0}, "Error during simulation:\nMatrix sizes are not compatible in inverse instruction",
     "Error during simulation:\nMatrices not good in inverse instruction"},
    {"mpow", {2, 2}, {2, 3}, {0, 0}, nullptr, "Error during simulation:\nNo square matrix in pow instruction"},
    {"mpow", {2, 2}, {3, 3}, {0, 0}, nullptr, "Error during simulation:\nUnequal sizes of matrices in pow instruction"},
    {"mtrp", {2, 3}, {2, 3}, {0, 0}, "Error during Initialization:\nMatrix sizes are not compatible in transpose instruction",
     "Error during simulation:\nMatrices not good in transpose instruction"},
    {"mtrp", {3, 3}, {2, 2}, {0, 0}, "Error during Initialization:\nMatrix sizes are not compatible in transpose instruction",
     "Error during simulation:\nMatrices not good in transpose instruction"},
    {"msym", {2, 3}, {2, 2}, {0, 0}, nullptr, "Error during simulation:\nNo square matrix in sym instruction"},
    {"msym", {2, 2}, {3, 3}, {0, 0}, nullptr, "Error during simulation:\nMatrix sizes are not compatible in sym instruction"},
    {"masym", {2, 2}, {3, 2}, {0, 0}, nullptr, "Error during simulation:\nNo square matrix in asym instruction"},
    {"masym", {3, 3}, {2, 2}, {0, 0}, nullptr, "Error during simulation:\nMatrix sizes are not compatible in asym instruction"},
    {"mdet", {0, 0}, {2, 3}, {0, 0}, nullptr, "Error during simulation:\nNo square matrix in det instruction"},
    {"mcrs", {3, 1}, {1, 3}, {3, 1}, nullptr, "Error during simulation:\nNo vertical vectors in cross product instruction"},
    {"mcrs", {3, 1}, {3, 1}, {4, 1}, nullptr, "Error during simulation:\nDimension of vectors are not 3 in cross product instruction"},
    {"mcrs", {1, 3}, {3, 1}, {3, 1}, nullptr,
     "Error during simulation:\nIncorrect dimension of destination vector in cross product instruction"},
    {"minr", {0, 0}, {3, 1}, {3, 2}, nullptr, "Error during simulation:\nNo vertical vectors in inner product instruction"},
    {"minr", {0, 0}, {3, 1}, {4, 1}, nullptr, "Error during simulation:\nDimension of vectors are not equal in cross product instruction"},
    {"mskew", {3, 3}, {1, 3}, {0, 0}, nullptr, "Error during simulation:\nUncorrect sizes in skew instruction"},
    {"mskew", {3, 2}, {3, 1}, {0, 0}, nullptr, "Error during simulation:\nUncorrect sizes in skew instruction"},
    {"homogeneous", {4, 4}, {3, 3}, {1, 3}, nullptr, "Error during simulation:\nUncorrect sizes in homogeneous instruction"},
    {"invH", {4, 4}, {3, 4}, {0, 0}, nullptr, "Error during simulation:\nUncorrect sizes in invH instruction"},
    {"invH1", {4, 3}, {3, 3}, {3, 1}, nullptr, "Error during simulation:\nUncorrect sizes in invH1 instruction"},
    {"Adjoint", {6, 6}, {3, 3}, {0, 0}, nullptr, "Error during simulation:\nUncorrect sizes in Adjoint instruction"},
    {"Adjoint1", {6, 6}, {3, 3}, {3, 2}, nullptr, "Error during simulation:\nUncorrect sizes in Adjoint1 instruction"},
    {"adjoint", {6, 6}, {1, 6}, {0, 0}, nullptr, "Error during simulation:\nUncorrect sizes in adjoint instruction"},
    {"adjoint1", {6, 5}, {3, 1}, {3, 1}, nullptr, "Error during simulation:\nUncorrect sizes in adjoint1 instruction"},
    {"tilde", {4, 4}, {3, 1}, {0, 0}, nullptr, "Error during simulation:\nUncorrect sizes in tilde instruction"},
    {"tilde1", {4, 4}, {3, 1}, {2, 1}, nullptr, "Error during simulation:\nUncorrect sizes in tilde1 instruction"},
};

std::string SizeCaseName(const ::testing::TestParamInfo<SizeCase>& info)
{
    return std::string(info.param.mnemonic) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(MatrixInstructions, Sizes, ::testing::ValuesIn(sizeCases), SizeCaseName);

class Indices : public MatrixTest {};

TEST_F(Indices, OneBasedLinearIndicesAreCheckedAgainstTheElements)
{
    Mat m(2, 3, {1, 2, 3, 4, 5, 6});
    struct Case {
        double index;
        double expected;  // NaN: out of bounds
    };
    // The zero-based position is trunc(r - 0.9). 0.5 gives trunc(-0.4) = 0, the first element;
    // 1.95 gives trunc(1.05) = 1, the second; 6.5 gives trunc(5.6) = 5, the last. 7.0 gives 6, one
    // past the end, and -0.2 gives trunc(-1.1) = -1, before the start. Truncation toward zero is
    // why 0.0 still reads the first element.
    const Case cases[] = {{0.5, 1}, {1.0, 1}, {1.95, 2}, {6.0, 6}, {6.5, 6}, {0.0, 1}, {7.0, NAN}, {-0.2, NAN}, {-3.0, NAN}};
    for (const Case& c : cases) {
        Outputs().clear();
        simulator.stopRequested = 0;
        double value = -1.0, index = c.index;
        const bool passed = RunOnce("mmar", &value, m.cell(), &index);
        if (std::isnan(c.expected)) {
            EXPECT_FALSE(passed) << c.index;
            // The message shows the rounded one-based index, not the operand: 7.0 appears as 7,
            // -0.2 as -1 + 1 = 0 and -3.0 as -2.
            const int shown = IndexPosition(c.index) + 1;
            std::string text = "Error during simulation:\nArray index out of bounds. Linear index is " +
                               std::to_string(shown) + ", and should be in range 1 to 6";
            EXPECT_EQ(Outputs(), Errors({text.c_str()}));
            EXPECT_EQ(simulator.stopRequested, 1);
        } else {
            EXPECT_TRUE(passed) << c.index;
            EXPECT_EQ(value, c.expected) << c.index;
        }
        // "mmra" writes where "mmar" reads.
        Outputs().clear();
        double written = 42.0;
        Mat target(2, 3);
        // The operand order differs from "mmar": here the matrix is p, the index is q and the
        // value to store is r.
        EXPECT_EQ(RunOnce("mmra", target.cell(), &index, &written), !std::isnan(c.expected));
        if (!std::isnan(c.expected)) {
            // m holds 1 to 6 in storage order, so the expected value is also the one-based
            // position that must have been written.
            EXPECT_EQ(target.values[static_cast<std::size_t>(c.expected) - 1], 42.0);
        }
    }
}

TEST_F(Indices, NaNInfinitiesAndIndicesBeyondTheIntRangeAreOutOfBounds)
{
    // Such an index once wrapped onto an element (4294967297 read the
    // first); the message shows the value itself.
    struct Case {
        double index;
        const char* shown;
    };
    // The bounds have to be tested on the double, since converting a double outside the int range
    // to int is undefined in C++. 2147483648.0 truncates to 2147483647, which still fits, but
    // adding 1 for the message would overflow an int. 2147483647.5 gives 2147483646 + 1, and
    // -2147483647.0 gives -2147483647 + 1, hence the shown values. The sign of a NaN is not shown.
    const Case cases[] = {
        {4294967297.0, "4294967297"}, {4294967298.0, "4294967298"}, {-4294967295.0, "-4294967295"},
        {2147483648.0, "2147483648"}, {1e19, "1e+19"},             {-1e300, "-1e+300"},
        {NAN, "nan"},                 {-NAN, "nan"},               {INFINITY, "inf"},
        {-INFINITY, "-inf"},          {2147483647.5, "2147483647"}, {-2147483647.0, "-2147483646"},
    };
    Mat m(2, 3, {1, 2, 3, 4, 5, 6});
    for (int warp : {0, 1}) {
        simulator.warp = warp;
        for (const Case& c : cases) {
            const std::string text = std::string("Error during simulation:\nArray index out of bounds. Linear index is ") +
                                     c.shown + ", and should be in range 1 to 6";
            Outputs().clear();
            simulator.stopRequested = 0;
            double value = -1.0, index = c.index;
            EXPECT_FALSE(RunOnce("mmar", &value, m.cell(), &index)) << c.shown;
            // The destination must keep its starting value: the bounds check comes before the read
            // or write. The same is asked of target below, whose six zeros have to survive.
            EXPECT_EQ(value, -1.0) << c.shown;
            EXPECT_EQ(Outputs(), Errors({text.c_str()})) << "warp " << warp;
            EXPECT_EQ(simulator.stopRequested, 1);
            Outputs().clear();
            simulator.stopRequested = 0;
            double written = 42.0;
            Mat target(2, 3);
            EXPECT_FALSE(RunOnce("mmra", target.cell(), &index, &written)) << c.shown;
            EXPECT_EQ(target.values, std::vector<double>(6, 0.0)) << c.shown;
            EXPECT_EQ(Outputs(), Errors({text.c_str()})) << "warp " << warp;
            EXPECT_EQ(simulator.stopRequested, 1);
        }
    }
    simulator.warp = 0;
    // The rule for ordinary values stays trunc(r - 0.9): 0 and 0.95 read
    // the first element, 2.9 the third.
    const double ordinary[][2] = {{0.0, 1}, {0.95, 1}, {1.9, 1}, {2.9, 3}, {6.899, 6}};
    // 1.9 - 0.9 comes out just below 1 in doubles and truncates to 0, the first element, while 2.9
    // - 0.9 rounds to exactly 2, the third. Replacing the subtraction by an equivalent-looking
    // formula could move these borderline cases.
    for (const auto& o : ordinary) {
        double value = -1.0, index = o[0];
        ASSERT_TRUE(RunOnce("mmar", &value, m.cell(), &index)) << o[0];
        EXPECT_EQ(value, o[1]) << o[0];
    }
}

// ---- Exponents of "mpow" ----

class Exponents : public MatrixTest {};

// The cyclic permutation e_j -> e_(j+1 mod 3) to the power k: its powers
// repeat every 3 and hold only 0 and 1, so any order of products gives
// them exactly.
std::vector<double> CyclicPower(double k)
{
    // fmod is exact even for 1e300, and the conversion to int happens only after reduction to 0, 1
    // or 2. Adding 3 handles negative powers: -7 gives -1, then 2, then shift 2. For 4294967297
    // the shift is 2, whereas the power 1 has shift 1, so an exponent cut down to 32 bits would be
    // caught.
    const int shift = static_cast<int>(std::fmod(std::fmod(k, 3.0) + 3.0, 3.0));
    std::vector<double> v(9, 0.0);
    // Column j has its single 1 in row (j + shift) mod 3. Shift 0 gives the identity.
    for (int j = 0; j < 3; ++j) v[static_cast<std::size_t>((j + shift) % 3) * 3 + j] = 1.0;
    return v;
}

TEST_F(Exponents, BeyondTheIntRangeArePoweredExactly)
{
    struct Case {
        double exponent;
        // 4294967296.95 + 0.1 truncates to 4294967297, and 5.95 to 6. At 1e20 the 0.1 is lost in
        // rounding and the exponent stays as it is.
        double m;  // trunc(|r| + 0.1), signed as r
    };
    // Exponents that wrapped (4294967297 gave q itself) and a few far
    // beyond; 1e300 takes about 1000 squarings, not 1e300 products.
    const Case cases[] = {
        {4294967297.0, 4294967297.0}, {4294967298.0, 4294967298.0}, {3e9, 3e9},           {1e20, 1e20},
        {1e300, 1e300},              {-4294967297.0, -4294967297.0}, {-1e19, -1e19},     {4294967296.95, 4294967297.0},
        {1.0, 1.0},                   {4.0, 4.0},                     {5.95, 6.0},        {-7.0, -7.0},
    };
    // The inverse of a permutation matrix is again a permutation matrix, so the negative exponents
    // can be compared exactly too.
    Mat q(3, 3, CyclicPower(1));
    for (int warp : {0, 1}) {
        simulator.warp = warp;
        for (const Case& c : cases) {
            Mat p(3, 3);
            double exponent = c.exponent;
            ASSERT_TRUE(RunOnce("mpow", p.cell(), q.cell(), &exponent)) << c.exponent;
            EXPECT_EQ(p.values, CyclicPower(c.m)) << c.exponent << ", warp " << warp;
        }
    }
    simulator.warp = 0;
    // Scaled identities against the scalar power: 0.5^4294967297 underflows
    // to 0; 1.0000001^3e9 is about 1.94e130 (each squaring doubles the
    // relative error of the one before: 3e9 . 1e-16 at most).
    struct Scaled {
        double diagonal, exponent, tolerance;
    };
    // The exponent 3e9 + 1 is odd, so the negative base must give a negative result; losing the
    // lowest bit of the exponent would show as a wrong sign. 2^-1000 is a power of two within the
    // normal range, as is 2^1000, so the inverted power is exact and the tolerance can be 0.
    const Scaled scaled[] = {{0.5, 4294967297.0, 0.0}, {1.0000001, 3e9, 1e-6}, {-1.0000001, 3e9 + 1, 1e-6}, {2.0, -1000.0, 0.0}};
    for (const Scaled& s : scaled) {
        Mat base(2, 2, {s.diagonal, 0, 0, s.diagonal});
        Mat p(2, 2);
        double exponent = s.exponent;
        ASSERT_TRUE(RunOnce("mpow", p.cell(), base.cell(), &exponent)) << s.exponent;
        const double expected = std::pow(s.diagonal, s.exponent);
        // The tolerance is relative to the expected value. Where it works out as 0, EXPECT_NEAR
        // demands equality, including the case that underflows to 0.
        EXPECT_NEAR(p.values[0], expected, s.tolerance * std::fabs(expected)) << s.exponent;
        EXPECT_EQ(p.values[0], p.values[3]);
        EXPECT_EQ(p.values[1], 0.0);
        EXPECT_EQ(p.values[2], 0.0);
    }
    EXPECT_TRUE(Outputs().empty());
}

TEST_F(Exponents, NaNAndInfinitiesStopTheRun)
{
    const double exponents[] = {NAN, -NAN, INFINITY, -INFINITY};
    // Regular, with determinant -2, so the exponent alone can cause the error.
    Mat q(2, 2, {1, 2, 3, 4});
    for (int warp : {0, 1}) {
        simulator.warp = warp;
        for (double e : exponents) {
            Outputs().clear();
            simulator.stopRequested = 0;
            Mat p(2, 2, {-9, -9, -9, -9});
            double exponent = e;
            EXPECT_FALSE(RunOnce("mpow", p.cell(), q.cell(), &exponent)) << e;  // NaN used to give the identity
            EXPECT_EQ(Outputs(), Errors({"Error during simulation:\nMatrix calculation error in pow instruction"})) << e;
            EXPECT_EQ(simulator.stopRequested, 1);
            // p has to keep its filler: the exponent is refused before anything is stored in the
            // destination.
            EXPECT_EQ(p.values, std::vector<double>(4, -9.0)) << e;
        }
    }
    simulator.warp = 0;
}

// ---- Shapes, element-wise operations and reductions ----

class Values : public MatrixTest {};

TEST_F(Values, ElementWiseShapesAndReductions)
{
    Mat a(2, 3, {1, -2, 3, -4, 5, 6});
    Mat s(1, 1, {2});
    Mat sq(2, 2, {1, 2, 3, 4});
    // A case with rows 0 receives its result in a plain cell, any other in a matrix record of the
    // given size. The sources a, s and sq are shared by all cases, so an instruction that altered
    // its operand would upset later ones.
    struct Case {
        const char* mnemonic;
        double* q;
        double* r;
        int rows, columns;  // 0: scalar result
        std::vector<double> expected;
    };
    // Some values by hand: "msym" averages the pair 2 and 3 to 2.5, and "masym" gives (2 - 3) / 2
    // = -0.5 above the diagonal. "mnri" is the largest row sum of absolute values, 4 + 5 + 6 = 15
    // against 1 + 2 + 3 = 6. "mnrm" is the root of the sum of squares, 1 + 4 + 9 + 16 + 25 + 36 =
    // 91.
    const Case cases[] = {
        {"rows", a.cell(), nullptr, 0, 0, {2}},
        {"columns", a.cell(), nullptr, 0, 0, {3}},
        {"mmov", a.cell(), nullptr, 2, 3, {1, -2, 3, -4, 5, 6}},
        {"mmov", s.cell(), nullptr, 2, 3, {2, 2, 2, 2, 2, 2}},
        {"madd", s.cell(), sq.cell(), 2, 2, {3, 4, 5, 6}},
        {"madd", sq.cell(), s.cell(), 2, 2, {3, 4, 5, 6}},
        {"madd", sq.cell(), sq.cell(), 2, 2, {2, 4, 6, 8}},
        {"msub", s.cell(), sq.cell(), 2, 2, {1, 0, -1, -2}},
        {"msub", sq.cell(), s.cell(), 2, 2, {-1, 0, 1, 2}},
        {"minv", a.cell(), nullptr, 2, 3, {-1, 2, -3, 4, -5, -6}},
        {"meye", nullptr, nullptr, 3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"mtrp", a.cell(), nullptr, 3, 2, {1, -4, -2, 5, 3, 6}},
        {"msym", sq.cell(), nullptr, 2, 2, {1, 2.5, 2.5, 4}},
        {"masym", sq.cell(), nullptr, 2, 2, {0, -0.5, 0.5, 0}},
        {"mmin", a.cell(), nullptr, 0, 0, {-4}},
        {"mmax", a.cell(), nullptr, 0, 0, {6}},
        {"msum", a.cell(), nullptr, 0, 0, {9}},
        {"trace", a.cell(), nullptr, 0, 0, {6}},  // q[0][0] + q[1][1] of a 2 x 3
        {"mnrm", a.cell(), nullptr, 0, 0, {std::sqrt(91.0)}},
        {"mnri", a.cell(), nullptr, 0, 0, {15}},
    };
    for (const Case& c : cases) {
        Mat p(c.rows ? c.rows : 1, c.rows ? c.columns : 1, std::vector<double>(c.rows ? c.rows * c.columns : 1, -9.0));
        double* result = c.rows ? p.cell() : p.values.data();
        ASSERT_TRUE(RunOnce(c.mnemonic, result, c.q, c.r)) << c.mnemonic;
        EXPECT_EQ(p.values, c.expected) << c.mnemonic;
    }
    Mat vector(3, 1, {7, 8, 9});
    // Prefilled with 5 so that the test also shows the off-diagonal elements being cleared, not
    // merely left at zero.
    Mat diagonal(3, 3, std::vector<double>(9, 5.0));
    ASSERT_TRUE(RunOnce("mdiag", diagonal.cell(), vector.cell(), nullptr));
    EXPECT_EQ(diagonal.values, (std::vector<double>{7, 0, 0, 0, 8, 0, 0, 0, 9}));
    Mat u(4, 1, {1, 2, 3, 4}), v(4, 1, {-1, 0.5, 2, 0.25});
    double inner = 0.0;
    ASSERT_TRUE(RunOnce("minr", &inner, u.cell(), v.cell()));
    // -1 + 1 + 6 + 1 = 7, with every term exact in binary.
    EXPECT_EQ(inner, 7.0);
    EXPECT_TRUE(Outputs().empty());
}

TEST_F(Values, SymmetricPartsInPlace)
{
    // Both elements of a mirrored pair must be read before either is written. Here 2 and 4 become
    // 3 and 3; storing the first 3 and then averaging it with 4 would give 3.5 for the second.
    Mat m(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 10});
    ASSERT_TRUE(RunOnce("msym", m.cell(), m.cell(), nullptr));
    EXPECT_EQ(m.values, (std::vector<double>{1, 3, 5, 3, 5, 7, 5, 7, 10}));
    Mat n(2, 2, {1, 2, 3, 4});
    ASSERT_TRUE(RunOnce("masym", n.cell(), n.cell(), nullptr));
    EXPECT_EQ(n.values, (std::vector<double>{0, -0.5, 0.5, 0}));
}

// ---- Vectors and 3D mechanics: closed forms and identities ----

std::vector<double> Rotation(double axisX, double axisY, double axisZ, double angle)
{
    // Rodrigues' formula for a unit axis.
    const double norm = std::sqrt(axisX * axisX + axisY * axisY + axisZ * axisZ);
    // The axis need not have unit length, but it must not be zero, since it is divided by its
    // norm.
    const double x = axisX / norm, y = axisY / norm, z = axisZ / norm;
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    // Row-major. For the z axis it reduces to {c, -s, 0, s, c, 0, 0, 0, 1}, the form written out
    // in the homogeneous matrix test.
    return {t * x * x + c,     t * x * y - s * z, t * x * z + s * y, t * x * y + s * z, t * y * y + c,
            t * y * z - s * x, t * x * z - s * y, t * y * z + s * x, t * z * z + c};
}

class Mechanics : public MatrixTest {
protected:
    // The instruction's 4 x 4 or 6 x 6 result.
    std::vector<double> Result(const char* mnemonic, int n, double* q, double* r)
    {
        // Returns a copy of the elements, so results can be combined after p is gone. A failed run
        // is recorded without ending the test, because a function that returns a value cannot use
        // ASSERT.
        Mat p(n, n);
        EXPECT_TRUE(RunOnce(mnemonic, p.cell(), q, r)) << mnemonic;
        return p.values;
    }
};

TEST_F(Mechanics, CrossProductsAndSkewMatrices)
{
    struct Case {
        std::vector<double> u, v, expected;
    };
    // The third case works out as (2 * 6 - 3 * 5, 3 * 4 - 1 * 6, 1 * 5 - 2 * 4) = (-3, 6, -3). The
    // last has parallel vectors, whose product vanishes exactly. All values are small binary
    // fractions or integers, so exact comparison is possible.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
        {{2, -1, 0.5}, {2, -1, 0.5}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Mat u(3, 1, c.u), v(3, 1, c.v), p(3, 1), skew(3, 3), product(3, 1);
        ASSERT_TRUE(RunOnce("mcrs", p.cell(), u.cell(), v.cell()));
        EXPECT_EQ(p.values, c.expected);
        // skew(u) . v = u x v
        ASSERT_TRUE(RunOnce("mskew", skew.cell(), u.cell(), nullptr));
        EXPECT_EQ(ReferenceProduct(skew.values, c.v, 3, 3, 1), c.expected);
        // p may be an operand.
        ASSERT_TRUE(RunOnce("mcrs", u.cell(), u.cell(), v.cell()));
        EXPECT_EQ(u.values, c.expected);
    }
}

TEST_F(Mechanics, HomogeneousMatricesAndTheirInverses)
{
    const double angle = 0.7;
    Mat rotation(3, 3, {std::cos(angle), -std::sin(angle), 0, std::sin(angle), std::cos(angle), 0, 0, 0, 1});
    Mat translation(3, 1, {1.5, -2, 0.25});
    Mat h(4, 4);
    ASSERT_TRUE(RunOnce("homogeneous", h.cell(), rotation.cell(), translation.cell()));
    const double c = std::cos(angle), s = std::sin(angle);
    // Exact, since the instruction only copies: the rotation goes to the upper left, the
    // translation to the last column, and the bottom row is 0 0 0 1.
    EXPECT_EQ(h.values, (std::vector<double>{c, -s, 0, 1.5, s, c, 0, -2, 0, 0, 1, 0.25, 0, 0, 0, 1}));
    // The inverse of a rotation about z: rotation by -angle, shift -R^T t.
    std::vector<double> inverse = Result("invH", 4, h.cell(), nullptr);
    const std::vector<double> closed = {c, s, 0, -(c * 1.5 + s * -2), -s, c, 0, -(-s * 1.5 + c * -2), 0, 0, 1, -0.25,
                                        0, 0, 0, 1};
    EXPECT_LT(RelativeDifference(inverse, closed), 1e-16);
    // The split form takes R and t separately but must agree with "invH" to the last bit, so the
    // two have to do their arithmetic in the same order.
    EXPECT_EQ(Result("invH1", 4, rotation.cell(), translation.cell()), inverse);
    std::vector<double> identity(16, 0.0);
    // In a 4 x 4 row-major matrix the diagonal sits at 0, 5, 10 and 15.
    for (int i = 0; i < 4; ++i) identity[i * 5] = 1.0;
    EXPECT_LT(RelativeDifference(ReferenceProduct(h.values, inverse, 4, 4, 4), identity), 1e-15);
    // In place: H := invH(H).
    ASSERT_TRUE(RunOnce("invH", h.cell(), h.cell(), nullptr));
    EXPECT_EQ(h.values, inverse);
}

TEST_F(Mechanics, AdjointOfAProductIsTheProductOfTheAdjoints)
{
    Mat r1(3, 3, Rotation(1, 2, 3, 0.4)), t1(3, 1, {0.5, -1, 2});
    Mat r2(3, 3, Rotation(-1, 0.5, 0.2, 1.3)), t2(3, 1, {-0.3, 0.8, 0.1});
    Mat h1(4, 4, Result("homogeneous", 4, r1.cell(), t1.cell()));
    Mat h2(4, 4, Result("homogeneous", 4, r2.cell(), t2.cell()));
    // Formed with the plain reference product and not with "mmul", so a fault in the product
    // instruction cannot disturb this test.
    Mat h12(4, 4, ReferenceProduct(h1.values, h2.values, 4, 4, 4));
    std::vector<double> a1 = Result("Adjoint", 6, h1.cell(), nullptr);
    std::vector<double> a2 = Result("Adjoint", 6, h2.cell(), nullptr);
    // The identity is Ad(H1 H2) = Ad(H1) Ad(H2). The two sides multiply in different orders, so a
    // small rounding difference is allowed.
    EXPECT_LT(RelativeDifference(Result("Adjoint", 6, h12.cell(), nullptr), ReferenceProduct(a1, a2, 6, 6, 6)), 1e-14);
    EXPECT_EQ(Result("Adjoint1", 6, r1.cell(), t1.cell()), a1);
    // Layout: [[R, 0], [t~ R, R]].
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The rotation blocks and the zero block are copied, not computed, and are therefore
            // compared exactly. Only the lower left block involves arithmetic and is checked
            // separately with a tolerance.
            EXPECT_EQ(a1[6 * i + j], r1.at(i, j));
            EXPECT_EQ(a1[6 * i + j + 3], 0.0);
            EXPECT_EQ(a1[6 * (i + 3) + j + 3], r1.at(i, j));
        }
    // t~ R column j is t x (column j of R).
    for (int j = 0; j < 3; ++j) {
        // Writes the cross product out by hand, so the t~ R block is checked without "mskew" or
        // "mcrs".
        const double* t = t1.values.data();
        const double col[3] = {r1.at(0, j), r1.at(1, j), r1.at(2, j)};
        const double cross[3] = {t[1] * col[2] - t[2] * col[1], t[2] * col[0] - t[0] * col[2],
                                 t[0] * col[1] - t[1] * col[0]};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(a1[6 * (i + 3) + j], cross[i], 1e-15);
    }
}

TEST_F(Mechanics, AdjointAndTildeOfTwistsFollowTheLieBracket)
{
    // tilde([x, y]) = tilde(x) tilde(y) - tilde(y) tilde(x) with [x, y] = adjoint(x) . y
    Mat x(6, 1, {0.3, -1.2, 0.5, 2.0, 0.1, -0.7}), y(6, 1, {-0.4, 0.9, 1.1, -0.2, 0.6, 0.3});
    std::vector<double> adx = Result("adjoint", 6, x.cell(), nullptr);
    Mat bracket(6, 1, ReferenceProduct(adx, y.values, 6, 6, 1));
    std::vector<double> tx = Result("tilde", 4, x.cell(), nullptr), ty = Result("tilde", 4, y.cell(), nullptr);
    std::vector<double> xy = ReferenceProduct(tx, ty, 4, 4, 4), yx = ReferenceProduct(ty, tx, 4, 4, 4);
    std::vector<double> commutator(16);
    // The diagonal and the bottom row of the commutator have to cancel to what tilde writes there,
    // so comparing all 16 elements also checks the zeros.
    for (int i = 0; i < 16; ++i) commutator[i] = xy[i] - yx[i];
    EXPECT_LT(RelativeDifference(Result("tilde", 4, bracket.cell(), nullptr), commutator), 1e-15);
    // The split forms agree with the twist forms.
    Mat w(3, 1, {0.3, -1.2, 0.5}), v(3, 1, {2.0, 0.1, -0.7});
    // The exact comparison covers the split and the combined form of the same twist: both only
    // place elements or their negatives, so nothing is rounded. The layout check after it expects
    // w~ to hold -w3 and w2 in its first row, here -0.5 and -1.2.
    EXPECT_EQ(Result("adjoint1", 6, w.cell(), v.cell()), adx);
    EXPECT_EQ(Result("tilde1", 4, w.cell(), v.cell()), tx);
    // Layout of tilde: [[w~, v], [0 0 0, 0]].
    EXPECT_EQ(tx, (std::vector<double>{0, -0.5, -1.2, 2.0, 0.5, 0, -0.3, 0.1, 1.2, 0.3, 0, -0.7, 0, 0, 0, 0}));
}

}  // namespace
