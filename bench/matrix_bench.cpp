// Timings of the matrix operations that run inside simulation steps.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "matrix.h"

namespace {

// Times inversion and multiplication of square matrices whose order is the benchmark argument.
// Operands are random but repeatable, with the order added to the diagonal: at order 4 a diagonal
// entry is at least 3, while the other three in its row add up to at most 3 in size, which keeps
// the inversion well-posed.
CMatrix WellConditioned(int n)
{
    std::mt19937 rng(7u);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    CMatrix m(n, n);
    for (int i = 0; i < n * n; ++i) m.data[i] = u(rng);
    for (int i = 0; i < n; ++i) m.data[i * n + i] += n;
    return m;
}

void BM_Inverse(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CMatrix a = WellConditioned(n);
    CMatrix r(n, n);
    for (auto _ : state) {
        r = a.Inverse();  // the assignment also frees the temporary
        benchmark::DoNotOptimize(r.data);
    }
}
BENCHMARK(BM_Inverse)->Arg(4)->Arg(20);

void BM_InvertInWorkspace(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CMatrix a = WellConditioned(n);
    CMatrix r(n, n);
    // Allocated once, outside the timed loop: 2n² + 3n doubles, 860 for n = 20.
    std::vector<double> workspace(2 * n * n + 3 * n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(MatrixInvertInWorkspace(r, a, workspace.data()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InvertInWorkspace)->Arg(4)->Arg(20);

void BM_Product(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    CMatrix a = WellConditioned(n);
    // The fixed seed gives b the same values as a, in separate storage.
    CMatrix b = WellConditioned(n);
    CMatrix r(n, n);
    for (auto _ : state) {
        r = a * b;
        benchmark::DoNotOptimize(r.data);
    }
}
BENCHMARK(BM_Product)->Arg(20);

}  // namespace

BENCHMARK_MAIN();
