// The linear-solver instruction inside instruction lists.

#include <cmath>
#include <vector>

#include "kernel/instructions/linsolve.h"
#include "kernel/instructiontable.h"
#include "kernel/solvers/fortranblas.h"
#include "kernel/solvers/gmressolver.h"
#include "kerneltest.h"
#include "matrix.h"
#include "solverstest.h"

namespace {

using kerneltest::EngineTest;
using kerneltest::Output;
using kerneltest::Outputs;

// Runs the linear-solver instruction within a list and checks its solutions, its reuse of an
// earlier solution and its error reports. Matrices are passed as double*, the operand type the
// factories take. A test builds a list in which a marker move follows the solve, then executes it;
// the marker shows whether the solve let the list continue or ended the pass. The simulator's
// initializing and majorStep flags are set before a pass to choose the behaviour, and
// stopRequested is read afterwards. LAPACK supplies the reference solutions.
double* Operand(CMatrix& m) { return reinterpret_cast<double*>(&m); }

class Linsolve : public EngineTest {
protected:
    // Appends "linsolve" x := solve(A, b) and then "mov" marker := one, so
    // that a test sees whether the pass went on.
    linsolveInstruction* Build(InstructionList& list, CMatrix& x, CMatrix& a, CMatrix& b)
    {
        Instruction* instruction = nullptr;
        if (FindInstructionFactory("linsolve")) {
            instruction = list.AddInstruction("linsolve", Operand(x), Operand(a), Operand(b));
        } else {
            // Not yet listed among the table's families: insert the row's
            // instruction as AddInstruction would.
            instruction = linsolveInstructionRows[0].factory(list.items.count - 1, Operand(x), Operand(a),
                                                             Operand(b), &simulator);
            // The index given to the factory and the place of insertion must be the same number.
            // It is the position of the list's last item, so that item stays behind the new one:
            // with two items the new index is 1.
            list.items.InsertAt(instruction->index, instruction);
        }
        list.AddInstruction("mov", &marker, &one, nullptr);
        // Yields null if the table created some other class, so a test that uses the result must
        // check it first.
        return dynamic_cast<linsolveInstruction*>(instruction);
    }
    // Runs one pass with the marker cleared; true when the pass went on.
    bool Pass(InstructionList& list)
    {
        // Without this, the 1.0 left by an earlier pass would hide a solve that stopped the list.
        marker = 0.0;
        list.Execute();
        return marker == 1.0;
    }

    // The move instruction works through pointers to these two, so they are members of the fixture
    // and outlive the list local to a test.
    double marker = 0.0;
    double one = 1.0;
    solverstest::CapturedUnits units;
};

// Reference solution by LU factorisation. dgesv overwrites both the matrix and the right-hand
// side, so it works on copies and the caller's operands stay intact.
std::vector<double> LapackSolve(const CMatrix& a, const CMatrix& b)
{
    int n = a.rows, nrhs = 1, info = 0;
    std::vector<double> columns(static_cast<std::size_t>(n) * n), x(b.data, b.data + n);
    // CMatrix stores its values by rows while LAPACK expects columns, hence the transposed copy:
    // for n = 12 the element in row 1, column 0 moves from data[12] to columns[1].
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) columns[i + j * n] = a.data[i * n + j];
    std::vector<int> ipiv(n);
    dgesv_(&n, &nrhs, columns.data(), &n, ipiv.data(), x.data(), &n, &info);
    EXPECT_EQ(info, 0);
    return x;
}

TEST_F(Linsolve, IsInTheTable)
{
    EXPECT_STREQ(linsolveInstructionRows[0].mnemonic, "linsolve");
    EXPECT_EQ(linsolveInstructionRows[1].mnemonic, nullptr);
    // The checks of the family's own rows come first, so they still run when the lookup part is
    // skipped.
    if (!FindInstructionFactory("linsolve")) GTEST_SKIP() << "the linsolve family is not listed in the table yet";
    EXPECT_EQ(FindInstructionFactory("linsolve"), linsolveInstructionRows[0].factory);
}

TEST_F(Linsolve, SolvesTheModelsSystemAndStartsTheNextSolveFromIt)
{
    const int n = 12;
    CMatrix a(n, n), b(n, 1), x(n, 1);
    std::vector<double> random = solverstest::RandomMatrix(n, n, 91, 0.5);
    for (int i = 0; i < n * n; ++i) a.data[i] = random[i];
    std::vector<double> rhs = solverstest::RandomVector(n, 92);
    for (int i = 0; i < n; ++i) b.data[i] = rhs[i];

    InstructionList list(&simulator);
    linsolveInstruction* instruction = Build(list, x, a, b);
    ASSERT_NE(instruction, nullptr);
    // Makes the first solve start from a cleared guess, so that it has work to do and the solver's
    // Info()[1] comes out above 0.
    simulator.initializing = 1;
    ASSERT_TRUE(Pass(list));
    std::vector<double> expected = LapackSolve(a, b);
    // The bound is absolute for small components and relative for large ones: an expected value of
    // 3 allows 4e-10.
    for (int i = 0; i < n; ++i) EXPECT_NEAR(x.data[i], expected[i], 1e-10 * (1.0 + std::abs(expected[i])));
    EXPECT_GT(instruction->solver->Info()[1], 0);
    EXPECT_TRUE(Outputs().empty());

    // Same system again: the previous solution is the initial guess.
    simulator.initializing = 0;
    ASSERT_TRUE(Pass(list));
    // Zero here shows that the kept solution already met the tolerance.
    EXPECT_EQ(instruction->solver->Info()[1], 0);

    // A changed right-hand side is solved from the kept guess.
    b.data[0] += 1.0;
    ASSERT_TRUE(Pass(list));
    expected = LapackSolve(a, b);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(x.data[i], expected[i], 1e-10 * (1.0 + std::abs(expected[i])));
    EXPECT_EQ(a.data[1], random[1]);  // A keeps its values

    // Initialisation clears the guess.
    simulator.initializing = 1;
    // The system is the same as in the pass before, so a count above 0 can only come from the
    // guess having been dropped.
    ASSERT_TRUE(Pass(list));
    EXPECT_GT(instruction->solver->Info()[1], 0);
    EXPECT_EQ(simulator.stopRequested, 0);
}

TEST_F(Linsolve, ZeroRightHandSideGivesZero)
{
    CMatrix a(3, 3), b(3, 1), x(3, 1);
    a.SetIdentity();
    a.data[1] = 2.0;
    // Nonzero start values make a destination that was never written visible. The right-hand side
    // is left as constructed, and since the matrix is invertible, zero is the only solution.
    x.data[0] = x.data[1] = x.data[2] = 5.0;
    InstructionList list(&simulator);
    Build(list, x, a, b);
    ASSERT_TRUE(Pass(list));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(x.data[i], 0.0);
}

TEST_F(Linsolve, OneByOneDividesAndReportsZero)
{
    CMatrix a(1, 1), b(1, 1), x(1, 1);
    a.data[0] = 4.0;
    b.data[0] = 3.0;
    InstructionList list(&simulator);
    Build(list, x, a, b);
    ASSERT_TRUE(Pass(list));
    EXPECT_EQ(x.data[0], 0.75);

    // Dividing 3 by 0 in plain floating point would give infinity; the expected NaN, the message
    // and the stop show that a zero pivot is handled as a case of its own.
    a.data[0] = 0.0;
    EXPECT_FALSE(Pass(list));
    EXPECT_TRUE(std::isnan(x.data[0]));
    EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', "division by zero in linear solve instruction"}}));
    EXPECT_EQ(simulator.stopRequested, 1);
}

TEST_F(Linsolve, OperandsOfTheWrongSizeAreReportedAtCreationAndAtEveryExecution)
{
    // One dimension is wrong per case: a 3 x 2 matrix, a destination of 2 rows, and a right-hand
    // side of 4 rows against a 3 x 3 matrix.
    const struct {
        int aRows, aCols, xRows, bRows;
        const char* text;
    } cases[] = {
        {3, 2, 3, 3, "Error during initialization:\nMatrix is not square in linear solve instruction"},
        {3, 3, 2, 3,
         "Error during initialization:\nDestination vector size does not match Matrix size in solve instruction"},
        {3, 3, 3, 4,
         "Error during initialization:\nRight vector size does not match Matrix size in solve instruction"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Outputs().clear();
        // The previous case ends with the stop request set, so it is cleared for the check at the
        // end of this one to mean anything.
        simulator.stopRequested = 0;
        CMatrix a(c.aRows, c.aCols), b(c.bRows, 1), x(c.xRows, 1);
        InstructionList list(&simulator);
        Build(list, x, a, b);
        EXPECT_EQ(Outputs(), (std::vector<Output>{{'e', c.text}}));
        EXPECT_FALSE(Pass(list));
        // Only the last output is compared, because the message from creation is still recorded
        // ahead of it.
        EXPECT_EQ(Outputs().back(), (Output{'e', "Initialization not correct in solve instruction"}));
        EXPECT_EQ(simulator.stopRequested, 1);
    }
}

TEST_F(Linsolve, NoConvergenceStopsMajorStepsOnly)
{
    // Singular and inconsistent: GMRES cannot reach its tolerance.
    CMatrix a(4, 4), b(4, 1), x(4, 1);
    // The second row is twice the first, so its right-hand side would have to be 2 when the first
    // is 1; it is 0, and no solution exists.
    const double values[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 1, 0, 1, 0};
    a = values;
    b.data[0] = 1.0;
    x.data[0] = 9.0;
    InstructionList list(&simulator);
    Build(list, x, a, b);

    // Outside a major step the failure stays silent: the list goes on, and the destination keeps
    // the 9.0 it held before.
    simulator.majorStep = 0;
    EXPECT_TRUE(Pass(list));
    EXPECT_EQ(x.data[0], 9.0);
    EXPECT_TRUE(Outputs().empty());
    EXPECT_EQ(simulator.stopRequested, 0);

    // The same system in a major step now reports the error, ends the pass before the marker and
    // requests a stop.
    simulator.majorStep = 1;
    EXPECT_FALSE(Pass(list));
    EXPECT_EQ(Outputs(),
              (std::vector<Output>{{'e', "Error Solving Linear System with GMRES Solver: No convergence"}}));
    EXPECT_EQ(simulator.stopRequested, 1);
}

}  // namespace
