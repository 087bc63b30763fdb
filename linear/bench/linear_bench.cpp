// Bode data of a 50-state system at 1000 frequencies, continuous and
// discretised, and the conversion of its state space into the other two
// forms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "linear/linearsystem.h"

namespace {

// A stable 50-state system: real poles and lightly damped pairs spread over
// four decades, coupled by a random input and output.
void MakeSystem(std::vector<double>& a, std::vector<double>& b, std::vector<double>& c, int n)
{
    std::mt19937 gen(50);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    a.assign(static_cast<std::size_t>(n) * n, 0.0);
    b.resize(n);
    c.resize(n);
    for (int i = 0; i < n;) {
        const double w = std::pow(10.0, -1.0 + 4.0 * i / n);
        if (i + 1 < n && i % 3 != 2) {
            a[i * n + i] = -0.1 * w;
            a[i * n + i + 1] = w;
            a[(i + 1) * n + i] = -w;
            a[(i + 1) * n + i + 1] = -0.1 * w;
            i += 2;
        } else {
            a[i * n + i] = -w;
            i += 1;
        }
    }
    for (int i = 0; i < n; ++i) {
        b[i] = u(gen);
        c[i] = u(gen);
    }
}

// Bode data of the 50-state system at 1000 frequencies; discretised with h
// when h > 0, its response then comes from the discrete state space, O(n^2)
// per frequency after one Hessenberg reduction.
void Bode(benchmark::State& state, double h)
{
    const int n = 50, points = 1000;
    std::vector<double> a, b, c;
    MakeSystem(a, b, c, n);
    double d = 0.0;
    LinearSystem sys;
    if (!sys.SetABCD(a.data(), b.data(), c.data(), &d, n, 1, 1, 0) || (h > 0.0 && !sys.SetSampleTime(h, c2dBilinear)))
        state.SkipWithError("the system could not be set");
    std::vector<double> w(points), gain(points), phase(points);
    for (auto _ : state) {
        sys.GetAmplPhaseData(w.data(), gain.data(), phase.data(), -2.0, 4.0, points, 1, 1, 1);
        benchmark::DoNotOptimize(phase.data());
    }
    state.SetItemsProcessed(state.iterations() * points);
}

void BM_BodeOf50States(benchmark::State& state) { Bode(state, 0.0); }
BENCHMARK(BM_BodeOf50States)->Unit(benchmark::kMicrosecond);

void BM_DiscreteBodeOf50States(benchmark::State& state) { Bode(state, 1e-4); }
BENCHMARK(BM_DiscreteBodeOf50States)->Unit(benchmark::kMicrosecond);

void BM_StateSpaceToAllForms50(benchmark::State& state)
{
    const int n = 50;
    std::vector<double> a, b, c;
    MakeSystem(a, b, c, n);
    double d = 0.0;
    for (auto _ : state) {
        LinearSystem sys;
        benchmark::DoNotOptimize(sys.SetABCD(a.data(), b.data(), c.data(), &d, n, 1, 1, 0));
    }
}
BENCHMARK(BM_StateSpaceToAllForms50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
