#pragma once
// Fixed-size products and transposes for the small square sizes of
// rigid-body models (3 x 3 rotations, 4 x 4 homogeneous transforms, 6 x 6
// spatial matrices and their vectors). The factories of "mmul" and "mtrp"
// choose them by the sizes of q and r; p is not consulted.
//
// Each variant is built by its general base class, which checks the sizes
// and keeps `ok`, and then fixes the data addresses of its operands, so that
// Execute is straight-line code without size tests.

#include "kernel/instructions/matrixinstructions.h"

// The products: p[i][j] = q[i][n-1] r[n-1][j] + ... + q[i][0] r[0][j],
// summed from the highest k down in extended precision and rounded once.
template <int n, int columns>
class FixedProductInstruction : public mmulInstruction {
public:
    FixedProductInstruction(int index, double* p, double* q, double* r, Simulator* simulator);
    int Execute() override;

    double* result;       // data of p
    const double* left;   // data of q (n x n)
    const double* right;  // data of r (n x columns)
};

class mmul3331Instruction : public FixedProductInstruction<3, 1> {
public:
    using FixedProductInstruction::FixedProductInstruction;
};
class mmul3333Instruction : public FixedProductInstruction<3, 3> {
public:
    using FixedProductInstruction::FixedProductInstruction;
};
class mmul4441Instruction : public FixedProductInstruction<4, 1> {
public:
    using FixedProductInstruction::FixedProductInstruction;
};
class mmul4444Instruction : public FixedProductInstruction<4, 4> {
public:
    using FixedProductInstruction::FixedProductInstruction;
};
class mmul6661Instruction : public FixedProductInstruction<6, 1> {
public:
    using FixedProductInstruction::FixedProductInstruction;
};

// The transposes, bit for bit.
template <int n>
class FixedTransposeInstruction : public mtrpInstruction {
public:
    FixedTransposeInstruction(int index, double* p, double* q, double* r, Simulator* simulator);
    int Execute() override;

    const double* source;  // data of q
    double* result;        // data of p
};

class mtrp22Instruction : public FixedTransposeInstruction<2> {
public:
    using FixedTransposeInstruction::FixedTransposeInstruction;
};
class mtrp33Instruction : public FixedTransposeInstruction<3> {
public:
    using FixedTransposeInstruction::FixedTransposeInstruction;
};
class mtrp44Instruction : public FixedTransposeInstruction<4> {
public:
    using FixedTransposeInstruction::FixedTransposeInstruction;
};
class mtrp55Instruction : public FixedTransposeInstruction<5> {
public:
    using FixedTransposeInstruction::FixedTransposeInstruction;
};
class mtrp66Instruction : public FixedTransposeInstruction<6> {
public:
    using FixedTransposeInstruction::FixedTransposeInstruction;
};

// The factories of "mmul" and "mtrp": a fixed-size class when the records
// are present and of one of its sizes, the general class otherwise.
Instruction* MakeMatrixProduct(int index, double* p, double* q, double* r, Simulator* simulator);
Instruction* MakeMatrixTranspose(int index, double* p, double* q, double* r, Simulator* simulator);
