// Runs (criterion evaluations) each optimisation method needs on the test
// problems, beside the counts of scipy's L-BFGS-B stored in the fixtures:
// the counters "runs" and "lbfgsb_runs" are the figures; the times only
// measure the methods' own overhead.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "simulator/multirun/optimcore.h"

namespace {

using Function = std::function<double(const OptVector&)>;

// Presents a test function as an optimiser's criterion and counts its calls. It holds references
// to the function and bounds, so the Problem must outlive it.
class Counting : public OptimizationCriterion {
public:
    // In the initialiser the inner method is the int parameter, which hides the member of the same
    // name.
    Counting(int method, const Function& f, const OptVector& lo, const OptVector& hi)
        : f(f), lo(lo), hi(hi), method(CreateOptimizationMethod(method, *this))
    {
    }
    void Evaluate(double& v, OptVector& x, COptimizationMethod&) override
    {
        // Changes the caller's point, so the method sees where the value was really taken. For
        // BoundedCorner a trial at (1, 1) becomes (2, 0), with value 2.
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::clamp(x[i], lo[i], hi[i]);
        ++runs;
        v = f(x);
    }
    int Optimize(OptVector& xOut, double& fOut, OptVector& x, const OptVector& scale, double tolerance, double step)
    {
        return method->Optimize(xOut, fOut, x, scale, tolerance, step);
    }
    const Function& f;
    const OptVector &lo, &hi;
    long runs = 0;
    std::unique_ptr<COptimizationMethod> method;
};

struct Problem {
    const char* name;
    Function f;
    OptVector start, lo, hi;
    int lbfgsbRuns;  // scipy L-BFGS-B, numerical gradient (lbfgsb_fixtures.txt)
};

// The benchmark's second argument indexes this array, so a new problem also needs its index in the
// registration below.
const Problem kProblems[] = {
    {"Rosenbrock",
     [](const OptVector& v) { return 100 * std::pow(v[1] - v[0] * v[0], 2) + std::pow(1 - v[0], 2); },
     {-1.2, 1},
     {-2, -2},
     {2, 2},
     141},
    {"Beale",
     [](const OptVector& v) {
         const double x = v[0], y = v[1];
         return std::pow(1.5 - x + x * y, 2) + std::pow(2.25 - x + x * y * y, 2) +
                std::pow(2.625 - x + x * y * y * y, 2);
     },
     {1, 1},
     {-4.5, -4.5},
     {4.5, 4.5},
     48},
    {"BoundedCorner",
     [](const OptVector& v) { return std::pow(v[0] - 1, 2) + std::pow(v[1] - 1, 2); },
     {3, -0.5},
     {2, -1},
     {4, 0},
     6},
};

// Indexed by the number given to CreateOptimizationMethod; the order must follow that numbering or
// the labels are wrong.
const char* const kMethodNames[] = {"BFGS",        "DFP",
                                    "PolakRibiere", "NewtonRaphson",
                                    "ContinuousDescent", "SteepestDescent",
                                    "LineClimber", "PerpendicularSearch"};

void Evaluations(benchmark::State& state)
{
    const Problem& p = kProblems[state.range(1)];
    const int method = static_cast<int>(state.range(0));
    OptVector scale;
    for (std::size_t i = 0; i < p.start.size(); ++i) scale.push_back(RangeScale(p.lo[i], p.hi[i]));
    long runs = 0;
    double f = 0;
    for (auto _ : state) {
        // A fresh object in each iteration starts the count at 0, so the counter shows one
        // minimisation and not a sum over iterations.
        Counting c(method, p.f, p.lo, p.hi);
        OptVector x = p.start, xOut;
        // The same last two arguments as in QuasiNewtonOptimizer::StartMultipleRun.
        c.Optimize(xOut, f, x, scale, 0.001, 0.1);
        runs = c.runs;
        benchmark::DoNotOptimize(f);
    }
    state.counters["runs"] = static_cast<double>(runs);
    state.counters["lbfgsb_runs"] = p.lbfgsbRuns;
    state.counters["value"] = f;
    state.SetLabel(std::string(kMethodNames[method]) + "/" + p.name);
}

// Eight methods on three problems give 24 benchmarks.
BENCHMARK(Evaluations)->ArgsProduct({benchmark::CreateDenseRange(0, 7, 1), {0, 1, 2}});

}  // namespace

BENCHMARK_MAIN();
