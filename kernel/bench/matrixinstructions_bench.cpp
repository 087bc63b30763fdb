// Matrix instructions per second, interpreted: the products and transposes
// of a rigid-body chain (fixed-size classes), general products, inverses in
// their workspace and the screw-theory helpers.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "kernel/instruction.h"
#include "kernel/instructions/matrixinstructions.h"
#include "kernel/simulator.h"

namespace {

// Times matrix instructions by building operands as Matrix objects, appending a batch of
// instructions to an InstructionList and executing the whole list once per iteration. The list
// receives plain double pointers, which for matrices are addresses of records that in turn point
// at the element storage, so a Matrix has to stay alive and in place while its list runs. Cases
// with a uniform instruction and matrix operands share RunList; the determinant and the screw
// sequence build their own lists, because one writes a scalar and the other chains different
// instructions. Throughput counts instructions, not list passes.
struct Matrix {
    std::vector<double> values;
    MatrixOperand record;

    Matrix(int rows, int columns) : values(static_cast<std::size_t>(rows) * columns), record{nullptr, rows, columns}
    {
        // The sine gives repeatable values strictly between -1 and 1. In a 3x3 matrix the diagonal
        // then gains 3 and stays above 2, while the other two entries of its row add up to less
        // than 2 in magnitude.
        for (std::size_t i = 0; i < values.size(); ++i) values[i] = std::sin(0.37 * static_cast<double>(i + 1));
        // A dominant diagonal keeps square matrices regular.
        if (rows == columns)
            for (int i = 0; i < rows; ++i) values[static_cast<std::size_t>(i) * columns + i] += rows;
        // The record can only be pointed at the elements once the vector has its final size;
        // resizing values later would leave this pointer dangling.
        record.data = values.data();
    }
    // A copied record would still point at the elements of the source matrix, so copying is ruled
    // out.
    Matrix(const Matrix&) = delete;
    // Operands are passed as double pointers, so the record's address travels under that type. The
    // receiving instruction must treat it as a MatrixOperand, not read a number from it.
    double* cell() { return reinterpret_cast<double*>(&record); }
};

// One list of `count` copies of the instruction, run once per iteration.
void RunList(benchmark::State& state, const char* mnemonic, Matrix& p, Matrix& q, Matrix* r, int count = 16)
{
    Simulator simulator;
    InstructionList list(&simulator);
    // A null r stands for the missing second source of instructions such as "mtrp". The copies
    // share their operands, so each one recomputes p from the same q.
    for (int i = 0; i < count; ++i) list.AddInstruction(mnemonic, p.cell(), q.cell(), r ? r->cell() : nullptr);
    for (auto _ : state) {
        list.Execute();
        benchmark::DoNotOptimize(p.values.data());
        benchmark::ClobberMemory();
    }
    if (simulator.stopRequested) state.SkipWithError("the instruction stopped the run");
    // With the default count of 16, 1000 iterations report 16000 instructions.
    state.SetItemsProcessed(state.iterations() * count);
}

template <int rows, int inner, int columns>
void Product(benchmark::State& state)
{
    // The inner dimension has to agree: Product<6, 6, 1> multiplies a 6x6 by a 6x1 matrix into a
    // 6x1 result.
    Matrix q(rows, inner), r(inner, columns), p(rows, columns);
    RunList(state, "mmul", p, q, &r);
}
BENCHMARK(Product<3, 3, 1>)->Name("mmul/3x3.3x1 (fixed)");
BENCHMARK(Product<3, 3, 3>)->Name("mmul/3x3.3x3 (fixed)");
BENCHMARK(Product<4, 4, 4>)->Name("mmul/4x4.4x4 (fixed)");
BENCHMARK(Product<6, 6, 1>)->Name("mmul/6x6.6x1 (fixed)");
BENCHMARK(Product<5, 5, 5>)->Name("mmul/5x5.5x5 (general)");
BENCHMARK(Product<6, 6, 6>)->Name("mmul/6x6.6x6 (general)");

template <int n>
void Transpose(benchmark::State& state)
{
    Matrix q(n, n), p(n, n);
    RunList(state, "mtrp", p, q, nullptr);
}
BENCHMARK(Transpose<3>)->Name("mtrp/3x3 (fixed)");
BENCHMARK(Transpose<7>)->Name("mtrp/7x7 (general)");

template <int n>
void Inverse(benchmark::State& state)
{
    Matrix q(n, n), p(n, n);
    RunList(state, "minverse", p, q, nullptr);
}
BENCHMARK(Inverse<3>)->Name("minverse/3x3");
BENCHMARK(Inverse<6>)->Name("minverse/6x6");

void Quotient(benchmark::State& state)
{
    // The divisor r is square and so gets the dominant diagonal, while q and p share the 3x6 shape
    // of the quotient.
    Matrix q(3, 6), r(6, 6), p(3, 6);
    RunList(state, "mdiv", p, q, &r);
}
BENCHMARK(Quotient)->Name("mdiv/3x6 by 6x6");

void Determinant(benchmark::State& state)
{
    Matrix q(6, 6), p(1, 1);
    Simulator simulator;
    InstructionList list(&simulator);
    // The result is a single number, so the instruction gets the address of a plain double instead
    // of a record.
    double det = 0.0;
    for (int i = 0; i < 16; ++i) list.AddInstruction("mdet", &det, q.cell(), nullptr);
    for (auto _ : state) {
        list.Execute();
        benchmark::DoNotOptimize(det);
    }
    state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(Determinant)->Name("mdet/6x6");

void Screw(benchmark::State& state)
{
    Matrix rotation(3, 3), translation(3, 1), h(4, 4), inverse(4, 4), adjoint(6, 6);
    Simulator simulator;
    InstructionList list(&simulator);
    for (int i = 0; i < 4; ++i) {
        // This must come first in each round, since the three instructions after it read h.
        list.AddInstruction("homogeneous", h.cell(), rotation.cell(), translation.cell());
        list.AddInstruction("invH", inverse.cell(), h.cell(), nullptr);
        list.AddInstruction("Adjoint", adjoint.cell(), h.cell(), nullptr);
        // The product reuses inverse as its target and overwrites what "invH" wrote; no
        // instruction in the list reads inverse as a source.
        list.AddInstruction("mmul", inverse.cell(), h.cell(), h.cell());
    }
    for (auto _ : state) {
        list.Execute();
        benchmark::DoNotOptimize(adjoint.values.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(Screw)->Name("homogeneous+invH+Adjoint+mmul");

void Elementwise(benchmark::State& state)
{
    Matrix q(6, 6), r(6, 6), p(6, 6);
    RunList(state, "madd", p, q, &r);
}
BENCHMARK(Elementwise)->Name("madd/6x6");

}  // namespace

BENCHMARK_MAIN();
