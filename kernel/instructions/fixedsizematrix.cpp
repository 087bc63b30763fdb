// Fixed-size products and transposes. Results are computed into local
// storage and then stored, so p may share storage with q or r (R := R . R,
// an in-place transpose) and still get the product or transpose of the
// operands as they were.

#include "kernel/instructions/fixedsizematrix.h"

#include <cstdint>
#include <cstring>

#include "kernel/instructiontable.h"

// The data addresses are taken once, so the operands' arrays must stay where they are for the life
// of the instruction. They are taken even if the base class found the sizes wrong; the test of ok
// in Execute keeps them from being used then.
template <int n, int columns>
FixedProductInstruction<n, columns>::FixedProductInstruction(int index, double* p, double* q, double* r,
                                                             Simulator* simulator)
    : mmulInstruction(index, p, q, r, simulator), result(P().data), left(Q().data), right(R().data)
{
}

template <int n, int columns>
int FixedProductInstruction<n, columns>::Execute()
{
    // Must come first: the loops and the copy below use n and columns as they stand and would run
    // past the arrays of an operand of another size.
    if (!ok) return NotGood();
    double out[n * columns];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < columns; ++j) {
            // Row-major storage: for n = 3, columns = 1 and i = 1 this starts with left[5] *
            // right[2], and the loop adds left[4] * right[1], then left[3] * right[0]. The cast
            // comes before the multiplication so that the product itself is not rounded to double;
            // another order of terms could change the last bits.
            long double sum = static_cast<long double>(left[i * n + n - 1]) * right[(n - 1) * columns + j];
            for (int k = n - 2; k >= 0; --k) sum += static_cast<long double>(left[i * n + k]) * right[k * columns + j];
            out[i * columns + j] = static_cast<double>(sum);
        }
    std::memcpy(result, out, sizeof out);
    return index + 1;
}

template <int n>
FixedTransposeInstruction<n>::FixedTransposeInstruction(int index, double* p, double* q, double* r,
                                                        Simulator* simulator)
    : mtrpInstruction(index, p, q, r, simulator), source(Q().data), result(P().data)
{
}

template <int n>
int FixedTransposeInstruction<n>::Execute()
{
    if (!ok) return NotGood();
    // Bit patterns, never floating-point loads: NaN payloads pass unchanged.
    std::uint64_t in[n * n], out[n * n];
    std::memcpy(in, source, sizeof in);
    // For n = 2, the elements 1 2 3 4 become 1 3 2 4: out[1] takes in[2] and out[2] takes in[1].
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) out[i * n + j] = in[j * n + i];
    std::memcpy(result, out, sizeof out);
    return index + 1;
}

// The member bodies are in this source file, so each size must be instantiated here for others to
// link. A new size also needs its class in the header and its case in the factory below.
template class FixedProductInstruction<3, 1>;
template class FixedProductInstruction<3, 3>;
template class FixedProductInstruction<4, 1>;
template class FixedProductInstruction<4, 4>;
template class FixedProductInstruction<6, 1>;
template class FixedTransposeInstruction<2>;
template class FixedTransposeInstruction<3>;
template class FixedTransposeInstruction<4>;
template class FixedTransposeInstruction<5>;
template class FixedTransposeInstruction<6>;

Instruction* MakeMatrixProduct(int index, double* p, double* q, double* r, Simulator* simulator)
{
    // The fixed-size constructors read the data address of all three records, so a null operand
    // goes to the general class.
    if (p && q && r) {
        const MatrixOperand &a = OperandMatrix(q), &b = OperandMatrix(r);
        if (a.HasShape(3, 3) && b.HasShape(3, 1)) return MakeInstruction<mmul3331Instruction>(index, p, q, r, simulator);
        if (a.HasShape(3, 3) && b.HasShape(3, 3)) return MakeInstruction<mmul3333Instruction>(index, p, q, r, simulator);
        if (a.HasShape(4, 4) && b.HasShape(4, 1)) return MakeInstruction<mmul4441Instruction>(index, p, q, r, simulator);
        if (a.HasShape(4, 4) && b.HasShape(4, 4)) return MakeInstruction<mmul4444Instruction>(index, p, q, r, simulator);
        if (a.HasShape(6, 6) && b.HasShape(6, 1)) return MakeInstruction<mmul6661Instruction>(index, p, q, r, simulator);
    }
    return MakeInstruction<mmulInstruction>(index, p, q, r, simulator);
}

Instruction* MakeMatrixTranspose(int index, double* p, double* q, double* r, Simulator* simulator)
{
    if (p && q) {
        const MatrixOperand& a = OperandMatrix(q);
        // Sizes without a case, such as 1 x 1 or 7 x 7, leave the switch and get the general
        // class, as do matrices that are not square.
        if (a.IsSquare()) switch (a.rows) {
                case 2: return MakeInstruction<mtrp22Instruction>(index, p, q, r, simulator);
                case 3: return MakeInstruction<mtrp33Instruction>(index, p, q, r, simulator);
                case 4: return MakeInstruction<mtrp44Instruction>(index, p, q, r, simulator);
                case 5: return MakeInstruction<mtrp55Instruction>(index, p, q, r, simulator);
                case 6: return MakeInstruction<mtrp66Instruction>(index, p, q, r, simulator);
                default: break;
            }
    }
    return MakeInstruction<mtrpInstruction>(index, p, q, r, simulator);
}
