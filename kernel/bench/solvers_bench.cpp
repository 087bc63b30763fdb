// The engine's own solvers: dense LU factor and solve of a 50 x 50 system
// (LINPACK pair and Moler's pair), and GMRES on a 200 x 200 sparse-ish
// nonsymmetric system through the linsolve instruction's solver.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "kernel/solvers/fortranunits.h"
#include "kernel/solvers/gmressolver.h"
#include "kernel/solvers/linpack.h"

namespace {

// Times solvers on random systems drawn from fixed seeds, so repeated runs of one build face the
// same numbers. The two dense cases use the same size and seed, which makes their timings directly
// comparable; both work in place, so restoring the matrix and right-hand side is part of the
// measured time. The GMRES case builds its system once outside the loop and only resets the
// initial guess between solves.
std::vector<double> RandomDense(int n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<double> a(static_cast<std::size_t>(n) * n);
    for (double& v : a) v = uniform(generator);
    return a;
}

void DenseLinpack(benchmark::State& state)
{
    const int n = 50;
    const std::vector<double> a = RandomDense(n, 1);
    std::vector<double> lu(a.size()), b(n);
    std::vector<int> ipvt(n);
    for (auto _ : state) {
        // Factoring overwrites the matrix and solving overwrites b, so both are refilled before
        // each pass. The sizes match, so the assignment reuses the storage of lu.
        lu = a;
        std::fill(b.begin(), b.end(), 1.0);
        int info = 0;
        solvers::DGEFA(lu.data(), n, n, ipvt.data(), info);
        // Needs the factors and pivots DGEFA has just left in lu and ipvt. The final 0 selects the
        // system with the matrix itself; a nonzero value selects its transpose.
        solvers::DGESL(lu.data(), n, n, ipvt.data(), b.data(), 0);
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(DenseLinpack);

void DenseDecSol(benchmark::State& state)
{
    const int n = 50;
    const std::vector<double> a = RandomDense(n, 1);
    std::vector<double> lu(a.size()), b(n);
    std::vector<int> ip(n);
    for (auto _ : state) {
        lu = a;
        std::fill(b.begin(), b.end(), 1.0);
        int ier = 0;
        solvers::DEC(n, n, lu.data(), ip.data(), ier);
        // SOL depends on the factors and pivot indices from DEC, so the two calls cannot be
        // swapped.
        solvers::SOL(n, n, lu.data(), b.data(), ip.data());
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(DenseDecSol);

void SilenceUnits(int, std::string_view, void*) {}

// About five nonzeros per row around a dominant diagonal.
void GmresSparse(benchmark::State& state)
{
    const int n = 200;
    std::mt19937 generator(2);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::uniform_int_distribution<int> column(0, n - 1);
    std::vector<double> a(static_cast<std::size_t>(n) * n, 0.0), b(n), x(n), x0(n);
    for (int i = 0; i < n; ++i) {
        a[static_cast<std::size_t>(i) * n + i] = 4.0 + uniform(generator);
        // Columns are drawn with replacement and may hit the diagonal or an earlier pick. Adding
        // instead of assigning keeps both contributions, so a row has at most five nonzeros.
        for (int k = 0; k < 4; ++k) a[static_cast<std::size_t>(i) * n + column(generator)] += uniform(generator);
        b[i] = uniform(generator);
    }
    solvers::FortranUnits::SetSink(SilenceUnits);
    // The solver gets the addresses once and Solve takes no arguments, so these vectors must keep
    // their storage while it is in use.
    solvers::GmresSolver solver(a.data(), b.data(), x.data(), x0.data(), n);
    solver.Init();
    for (auto _ : state) {
        // Gives each solve the same starting point, whatever the preceding one left in x0.
        std::fill(x0.begin(), x0.end(), 0.0);
        if (!solver.Solve()) state.SkipWithError("no convergence");
        benchmark::DoNotOptimize(x.data());
    }
    solvers::FortranUnits::SetSink(nullptr);
}
BENCHMARK(GmresSparse);

}  // namespace

BENCHMARK_MAIN();
