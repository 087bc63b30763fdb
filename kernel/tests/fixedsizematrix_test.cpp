// Fixed-size products and transposes: the same results as the general
// classes to the rounding allowed (one rounding of an extended-precision sum
// per element), transposes bit for bit.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kernel/instructions/fixedsizematrix.h"
#include "kernel/instructiontable.h"
#include "kerneltest.h"

namespace {

using kerneltest::Bits;

// Checks the matrix products and transposes that FindInstructionFactory specialises for small
// sizes against the general mmulInstruction and mtrpInstruction. Mat owns the elements, stored by
// rows, together with the MatrixOperand that describes them, and the address of that record is
// what an instruction receives as an operand. Run takes an instruction over, executes it once and
// deletes it. Products are held to an error bound, an exact value where summing order matters, and
// correct results when the destination is also a factor. Transposes are compared bit by bit, and
// wrongly sized destinations must be refused both at creation and at execution.
struct Mat {
    std::vector<double> values;
    MatrixOperand record;

    // An empty v gives a matrix of zeros, the usual form for a destination. A vector that is
    // passed must hold rows * columns values, since its length is not checked. The data pointer is
    // set in the body, once the vector has its final buffer.
    Mat(int rows, int columns, std::vector<double> v = {})
        : values(v.empty() ? std::vector<double>(static_cast<std::size_t>(rows) * columns, 0.0) : std::move(v)),
          record{nullptr, rows, columns}
    {
        record.data = values.data();
    }
    // record.data points into this object's own vector, so a copied record would still refer to
    // the source's elements.
    Mat(const Mat&) = delete;
    Mat& operator=(const Mat&) = delete;
    // Operands are passed as double pointers, so the record travels under a cast. The Mat must
    // stay alive and in place while an instruction built on it can still run.
    double* cell() { return reinterpret_cast<double*>(&record); }
};

// The generator is taken by reference, so successive calls continue one sequence and q and r get
// different values. The fixed seeds of the callers make a failing trial repeatable.
std::vector<double> RandomValues(std::mt19937& generator, int count)
{
    std::uniform_real_distribution<double> uniform(-10.0, 10.0);
    std::vector<double> v(static_cast<std::size_t>(count));
    for (double& x : v) x = uniform(generator);
    return v;
}

class FixedSize : public kerneltest::EngineTest {
protected:
    // Runs an instruction made by the factory (fixed) or the general class.
    void Run(Instruction* instruction)
    {
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_NE(instruction, nullptr);
        std::unique_ptr<Instruction> owned(instruction);
        // Success is reported as the position of the next instruction: an instruction made with
        // index 1 returns 2. A refusal returns 0, as the last test checks.
        EXPECT_EQ(instruction->Execute(), instruction->index + 1);
    }
};

// The product is (n x n) times (n x columns). The type name only labels failures and is not
// compared with the class that was created.
struct ProductCase {
    int n, columns;
    const char* type;
};

TEST_F(FixedSize, ProductsAgreeWithTheGeneralClassWithinOneRounding)
{
    const ProductCase cases[] = {{3, 1, "mmul3331Instruction"},
                                 {3, 3, "mmul3333Instruction"},
                                 {4, 1, "mmul4441Instruction"},
                                 {4, 4, "mmul4444Instruction"},
                                 {6, 1, "mmul6661Instruction"}};
    std::mt19937 generator(7);
    for (const ProductCase& c : cases)
        for (int trial = 0; trial < 50; ++trial) {
            Mat q(c.n, c.n, RandomValues(generator, c.n * c.n));
            Mat r(c.n, c.columns, RandomValues(generator, c.n * c.columns));
            Mat fixed(c.n, c.columns), general(c.n, c.columns);
            Instruction* f = FindInstructionFactory("mmul")(1, fixed.cell(), q.cell(), r.cell(), &simulator);
            // The cast accepts the general class and whatever derives from it, and the typeid test
            // then rules out the general class itself. Together they show that the factory chose a
            // specialised subclass.
            ASSERT_NE(dynamic_cast<mmulInstruction*>(f), nullptr);
            EXPECT_FALSE(typeid(*f) == typeid(mmulInstruction)) << c.type;
            Run(f);
            Run(new mmulInstruction(1, general.cell(), q.cell(), r.cell(), &simulator));
            for (int i = 0; i < c.n; ++i)
                for (int j = 0; j < c.columns; ++j) {
                    // The error bound of a k-term sum: k units of rounding of
                    // the sum of the magnitudes.
                    double magnitude = 0.0;
                    // Elements lie by rows: for a 4 x 4 product, q(1, 2) is at 1 * 4 + 2 = 6 and
                    // r(2, 1) at 2 * 4 + 1 = 9. Absolute values are summed because cancellation
                    // can make the result far smaller than its rounding errors.
                    for (int k = 0; k < c.n; ++k)
                        magnitude += std::fabs(q.values[i * c.n + k] * r.values[k * c.columns + j]);
                    // The factor n + 1 leaves one unit beyond the n of the sum, room for the final
                    // rounding of the fixed result. For n = 3 the bound is 4 epsilon times the
                    // magnitude.
                    const double bound = (c.n + 1) * std::numeric_limits<double>::epsilon() * magnitude;
                    const std::size_t at = static_cast<std::size_t>(i) * c.columns + j;
                    EXPECT_LE(std::fabs(fixed.values[at] - general.values[at]), bound) << c.type << " " << i << j;
                }
        }
    EXPECT_TRUE(kerneltest::Outputs().empty());
}

TEST_F(FixedSize, ProductsSumFromTheHighestIndexInExtendedPrecision)
{
    // Row 2 . (1, 1, 1) with q[2] = (1e16, 1, 1): from k = 2 down, 1 + 1 + 1e16
    // is exact in extended precision; k ascending in double loses both ones.
    Mat q(3, 3, {1, 0, 0, 0, 1, 0, 1e16, 1, 1});
    Mat r(3, 1, {1, 1, 1});
    Mat fixed(3, 1), general(3, 1);
    Run(FindInstructionFactory("mmul")(1, fixed.cell(), q.cell(), r.cell(), &simulator));
    Run(new mmulInstruction(1, general.cell(), q.cell(), r.cell(), &simulator));
    EXPECT_EQ(fixed.values, (std::vector<double>{1, 1, 1e16 + 2}));
    // Doubles near 1e16 are 2 apart, so 1e16 + 1 is a tie that rounds back to 1e16, and this
    // happens twice. The exact sum 1e16 + 2 is itself a double, so the fixed form loses nothing in
    // its last rounding.
    EXPECT_EQ(general.values, (std::vector<double>{1, 1, 1e16}));
    // The identity returns r exactly.
    Mat identity(4, 4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    Mat v(4, 1, {0.1, -3e-300, 7e300, -0.0}), p(4, 1);
    Run(FindInstructionFactory("mmul")(1, p.cell(), identity.cell(), v.cell(), &simulator));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Bits(p.values[i]), Bits(v.values[i])) << i;
    // The fourth element is compared by value, not by bits: adding the +0.0 products of the row to
    // 1 * -0.0 gives +0.0, which equals -0.0 but differs in its sign bit.
    EXPECT_EQ(p.values[3], 0.0);
}

TEST_F(FixedSize, AProductIntoAFactorUsesTheFactorsAsTheyWere)
{
    // Squaring the quarter turn gives the half turn. If elements were stored while the factors
    // were still being read, the first result, -1, would replace q(0, 0), and the next element
    // would become (-1) * (-1) = 1 instead of 0.
    Mat rotation(3, 3, {0, -1, 0, 1, 0, 0, 0, 0, 1});  // a quarter turn about z
    Run(FindInstructionFactory("mmul")(1, rotation.cell(), rotation.cell(), rotation.cell(), &simulator));
    EXPECT_EQ(rotation.values, (std::vector<double>{-1, 0, 0, 0, -1, 0, 0, 0, 1}));
    Mat h(4, 4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    Mat x(4, 1, {2, 3, 4, 1});
    // Index 3 is row 0, column 3, which multiplies the trailing 1 of x: 2 + 5 * 1 = 7. Here the
    // destination is the second factor.
    h.values[3] = 5.0;  // shift x by 5
    Run(FindInstructionFactory("mmul")(1, x.cell(), h.cell(), x.cell(), &simulator));
    EXPECT_EQ(x.values, (std::vector<double>{7, 3, 4, 1}));
}

TEST_F(FixedSize, TransposesCopyBitsIncludingNaNPayloads)
{
    std::mt19937 generator(9);
    for (int n = 2; n <= 6; ++n) {
        Mat q(n, n, RandomValues(generator, n * n));
        const std::uint64_t payload = 0x7FF4000000ABCDEFULL;  // a signalling NaN
        // memcpy places the pattern without a floating-point load, which on some units turns a
        // signalling NaN into a quiet one. A transpose that moved elements that way would change
        // the bits.
        std::memcpy(&q.values[1], &payload, sizeof payload);
        // Index n is row 1, column 0, the mirror of index 1, so the NaN and the negative zero
        // change places.
        q.values[n] = -0.0;
        Mat fixed(n, n), general(n, n);
        Instruction* f = FindInstructionFactory("mtrp")(1, fixed.cell(), q.cell(), nullptr, &simulator);
        // The text of type_info::name depends on the compiler but usually contains the class name,
        // so only a part such as mtrp33 is looked for.
        EXPECT_EQ(std::string(typeid(*f).name()).find("mtrp" + std::to_string(n) + std::to_string(n)) !=
                      std::string::npos,
                  true)
            << n;
        Run(f);
        Run(new mtrpInstruction(1, general.cell(), q.cell(), nullptr, &simulator));
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // Bits are compared because a NaN is unequal to itself and -0.0 equals 0.0.
                EXPECT_EQ(Bits(fixed.values[i * n + j]), Bits(q.values[j * n + i])) << n;
                EXPECT_EQ(Bits(general.values[i * n + j]), Bits(q.values[j * n + i])) << n;
            }
        // In place.
        std::vector<double> expected = fixed.values;
        // With source and destination the same, each mirrored pair has to be exchanged; copying
        // one way would lose half of the elements.
        Run(FindInstructionFactory("mtrp")(1, q.cell(), q.cell(), nullptr, &simulator));
        for (int i = 0; i < n * n; ++i) EXPECT_EQ(Bits(q.values[i]), Bits(expected[i])) << n;
    }
    // 7 x 7 and non-square matrices take the general class.
    Mat big(7, 7), wide(2, 3), tall(3, 2);
    std::unique_ptr<Instruction> a(FindInstructionFactory("mtrp")(1, big.cell(), big.cell(), nullptr, &simulator));
    std::unique_ptr<Instruction> b(FindInstructionFactory("mtrp")(1, tall.cell(), wide.cell(), nullptr, &simulator));
    EXPECT_TRUE(typeid(*a) == typeid(mtrpInstruction));
    EXPECT_TRUE(typeid(*b) == typeid(mtrpInstruction));
}

TEST_F(FixedSize, VariantsWithIllSizedResultsRefuseToRun)
{
    // For mtrp the r size is a filler, as the other transposes pass null there. The 1 x 3
    // destination has as many elements as the right 3 x 1 one, so comparing element counts would
    // not be enough.
    struct Case {
        const char* mnemonic;
        int q[2], r[2], p[2];
        const char* atCreation;
        const char* atRun;
    };
    const Case cases[] = {
        {"mmul", {3, 3}, {3, 1}, {1, 3},
         "Error during initialization:\nMatrix size of destination is not compatible in mul instruction",
         "Error during simulation:\nMatrices not good in multiply instruction"},
        {"mmul", {4, 4}, {4, 4}, {4, 1},
         "Error during initialization:\nMatrix size of destination is not compatible in mul instruction",
         "Error during simulation:\nMatrices not good in multiply instruction"},
        {"mtrp", {3, 3}, {1, 1}, {2, 2},
         "Error during Initialization:\nMatrix sizes are not compatible in transpose instruction",
         "Error during simulation:\nMatrices not good in transpose instruction"},
    };
    for (const Case& c : cases) {
        kerneltest::Outputs().clear();
        // The simulator and the recorded messages are shared by the cases, so both are reset;
        // otherwise a stop left by an earlier case would satisfy the last check.
        simulator.stopRequested = 0;
        Mat q(c.q[0], c.q[1]), r(c.r[0], c.r[1]), p(c.p[0], c.p[1]);
        std::unique_ptr<Instruction> i(FindInstructionFactory(c.mnemonic)(3, p.cell(), q.cell(), r.cell(), &simulator));
        // The specialised class is chosen even though the destination does not fit, so that class
        // has to do the refusing itself.
        EXPECT_FALSE(typeid(*i) == typeid(mmulInstruction) || typeid(*i) == typeid(mtrpInstruction)) << c.atCreation;
        // 0 takes the place of the next position, which would be 4 for index 3.
        EXPECT_EQ(i->Execute(), 0);
        EXPECT_EQ(kerneltest::Outputs(),
                  (std::vector<kerneltest::Output>{{'e', c.atCreation}, {'e', c.atRun}}));
        EXPECT_EQ(simulator.stopRequested, 1);
    }
}

}  // namespace
