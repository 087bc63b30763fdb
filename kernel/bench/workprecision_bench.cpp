// Work against precision of the implicit variable-step methods on the
// published stiff test problems (Robertson to 1e11, E5 to 1e13, HIRES,
// Van der Pol with mu = 1000, the Oregonator), each at relative tolerances
// 1e-4 to 1e-10 with the test set's absolute tolerance. One whole run per
// line; the counters are the correct digits at the finish (minus log10 of
// the largest relative error against the published solution), the steps,
// the model evaluations, the time reached and whether the method finished
// without a stop; the CPU time is the run's.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "kernel/engineoutput.h"
#include "kernel/methods/bdfmethod.h"
#include "kernel/methods/mebdfimethod.h"
#include "kernel/methods/vodeadams.h"
#include "kernel/tests/stiffproblems.h"

namespace {

using stiffproblems::TestSet;

constexpr int stepLimit = 1000000;

const char* const methodNames[] = {"BDFMethod", "MeBDFiMethod", "VodeAdams"};

struct MethodDeleter {
    void operator()(IntegrationMethod* m) const { delete m; }
};
using MethodPtr = std::unique_ptr<IntegrationMethod, MethodDeleter>;

template <class M>
MethodPtr Make(double rtol, double atol)
{
    M* m = new M(nullptr);
    m->SetRelativeTolerance(rtol);
    m->SetAbsoluteTolerance(atol);
    return MethodPtr(m);
}

MethodPtr MakeMethod(int index, double rtol, double atol)
{
    switch (index) {
    case 0: return Make<BDFMethod>(rtol, atol);
    case 1: return Make<MeBDFiMethod>(rtol, atol);
    default: return Make<VodeAdams>(rtol, atol);
    }
}

// Args: method index, problem index, -log10 of the relative tolerance.
void WorkPrecision(benchmark::State& state)
{
    const int methodIndex = static_cast<int>(state.range(0));
    const stiffproblems::TestSetProblem& p = stiffproblems::TestSetOf(stiffproblems::allTestSetProblems[state.range(1)]);
    const int exponent = static_cast<int>(state.range(2));
    const double rtol = std::pow(10.0, -exponent);
    state.SetLabel(std::string(methodNames[methodIndex]) + " " + p.name + " 1e-" + std::to_string(exponent));
    kernel::SetWarningOutput([](const char*) {});
    kernel::SetErrorOutput([](const char*) {});
    stiffproblems::TestSetRun run;
    for (auto _ : state) {
        MethodPtr method = MakeMethod(methodIndex, rtol, rtol * p.atolPerRtol);
        run = stiffproblems::RunTestSet(*method, p, stepLimit);
    }
    state.counters["digits"] = stiffproblems::CorrectDigits(p, run.states);
    state.counters["steps"] = run.steps;
    state.counters["evals"] = run.evaluations;
    state.counters["reached"] = run.time;
    state.counters["finished"] = run.time == p.finish && run.stops == 0 ? 1.0 : 0.0;
    kernel::SetWarningOutput(nullptr);
    kernel::SetErrorOutput(nullptr);
}
BENCHMARK(WorkPrecision)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2, 3, 4}, {4, 6, 8, 10}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
