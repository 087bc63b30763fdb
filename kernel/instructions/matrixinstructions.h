#pragma once
// Matrix instructions: the operand record, the shared base and the two
// classes ("mmul", "mtrp") that the fixed-size variants derive from.
//
// A matrix operand is the address of a record {data, rows, columns} owned by
// the model's variables; the instruction receives it as a double* like every
// operand. The record is the head of CMatrix, so a CMatrix* may be passed
// where a record is expected.
//
// Size checks that the instructions make when they run are made whether or
// not warp is on: skipping them would let an ill-sized instruction read or
// write outside its operands.

#include <cstddef>
#include <memory>
#include <type_traits>

#include "kernel/instruction.h"
#include "matrix.h"

struct MatrixOperand {
    double* data;  // rows * columns elements, row by row
    int rows;
    int columns;

    // Elements held; a malformed negative size holds none.
    std::size_t Count() const
    {
        return rows > 0 && columns > 0 ? static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns) : 0;
    }
    bool IsScalar() const { return rows == 1 && columns == 1; }
    bool IsSquare() const { return rows == columns; }
    bool HasShape(int r, int c) const { return rows == r && columns == c; }
    bool SameShape(const MatrixOperand& m) const { return rows == m.rows && columns == m.columns; }
};

static_assert(std::is_standard_layout_v<MatrixOperand>);
static_assert(offsetof(MatrixOperand, data) == offsetof(CMatrix, data));
static_assert(offsetof(MatrixOperand, rows) == offsetof(CMatrix, rows));
static_assert(offsetof(MatrixOperand, columns) == offsetof(CMatrix, cols));
static_assert(sizeof(MatrixOperand::data) == sizeof(CMatrix::data) && sizeof(MatrixOperand::rows) == sizeof(int) &&
              sizeof(MatrixOperand::columns) == sizeof(int));

// The record an operand points at; a missing operand reads as an empty
// 0 x 0 matrix, which fails every size check and touches no data.
const MatrixOperand& OperandMatrix(const double* operand);

// Scratch storage of one instruction, sized when it is created so that
// running it allocates nothing; it grows only when the operands' sizes grow.
class MatrixWorkspace {
public:
    // At least n doubles (n >= 1), or null when memory is exhausted.
    double* Get(std::size_t n);

private:
    std::unique_ptr<double[]> block;
    std::size_t size = 0;
};

// The Simulator and the creation-check flag of every matrix instruction.
class MatrixInstruction : public Instruction {
public:
    MatrixInstruction(int index, double* p, double* q, double* r, Simulator* simulator)
        : Instruction(index, p, q, r), simulator(simulator)
    {
    }

    Simulator* simulator;
    int ok = 1;  // 0 when the creation check failed

protected:
    const MatrixOperand& P() const { return OperandMatrix(p); }
    const MatrixOperand& Q() const { return OperandMatrix(q); }
    const MatrixOperand& R() const { return OperandMatrix(r); }
    // Creation error: reported now; with `fatal` every execution fails.
    void CreationError(const char* text, bool fatal);
    int Fail(const char* text) { return RunError(simulator, text); }
};

// p := q . r, the scalar cases element by element.
class mmulInstruction : public MatrixInstruction {
public:
    mmulInstruction(int index, double* p, double* q, double* r, Simulator* simulator);
    int Execute() override;

protected:
    int NotGood();

private:
    MatrixWorkspace workspace;  // the product when p shares storage with q or r
};

// p := transpose of q, bit for bit.
class mtrpInstruction : public MatrixInstruction {
public:
    mtrpInstruction(int index, double* p, double* q, double* r, Simulator* simulator);
    int Execute() override;

protected:
    int NotGood();

private:
    MatrixWorkspace workspace;  // a copy of q when p shares its storage
};

// True when the data of a and b share at least one element.
bool SharesStorage(const MatrixOperand& a, const MatrixOperand& b);
