// Work of every variable-step method on the standard stiff problems over
// their long ranges: Van der Pol (mu = 1000) to 3000, Robertson to 4e7 and
// HIRES to 321.8122, one whole run each through the run protocol. The
// counters are the steps, the model evaluations, the time the run reached
// and the largest error at the finish time against the stored reference.
// The explicit methods are stopped
// after two million steps (Robertson would take about 1e11).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kernel/methods/bdfmethod.h"
#include "kernel/methods/mebdfimethod.h"
#include "kernel/methods/rungekutta8.h"
#include "kernel/methods/rungekuttafehlberg.h"
#include "kernel/methods/vodeadams.h"
#include "kernel/tests/stiffproblems.h"

namespace {

using stiffproblems::Problem;

constexpr long long stepLimit = 2000000;

void SilentOutput(const char*) {}

struct Case {
    Problem problem;
    double rtol, atol;
};

const Case cases[] = {
    {Problem::VanDerPol, 1e-6, 1e-6},
    {Problem::Robertson, 1e-6, 1e-10},
    {Problem::Hires, 1e-6, 1e-9},
};

const char* const methodNames[] = {"RungeKutta8", "RungeKuttaFehlberg", "VodeAdams", "BDFMethod", "MeBDFiMethod"};

struct MethodDeleter {
    void operator()(IntegrationMethod* m) const { delete m; }
};
using MethodPtr = std::unique_ptr<IntegrationMethod, MethodDeleter>;

template <class M>
MethodPtr Make(Simulator* s, double rtol, double atol)
{
    M* m = new M(s);
    m->SetRelativeTolerance(rtol);
    m->SetAbsoluteTolerance(atol);
    return MethodPtr(m);
}

MethodPtr MakeMethod(int index, Simulator* s, double rtol, double atol)
{
    switch (index) {
    case 0: return Make<RungeKutta8>(s, rtol, atol);
    case 1: return Make<RungeKuttaFehlberg>(s, rtol, atol);
    case 2: return Make<VodeAdams>(s, rtol, atol);
    case 3: return Make<BDFMethod>(s, rtol, atol);
    default: return Make<MeBDFiMethod>(s, rtol, atol);
    }
}

// Args: method index, problem index.
void StiffWork(benchmark::State& state)
{
    const int methodIndex = static_cast<int>(state.range(0));
    const Case& c = cases[state.range(1)];
    const stiffproblems::LongRange& range = stiffproblems::LongRangeOf(c.problem);
    state.SetLabel(std::string(methodNames[methodIndex]) + " " + stiffproblems::ProblemName(c.problem));
    Simulator::SetErrorMessageFunction(SilentOutput);
    Simulator::SetWarningMessageFunction(SilentOutput);
    stiffproblems::RunResult result;
    for (auto _ : state) {
        Simulator simulator;
        stiffproblems::Model model(simulator, c.problem);
        MethodPtr method = MakeMethod(methodIndex, &simulator, c.rtol, c.atol);
        simulator.SetIntegrationMethod(method.get());
        result = stiffproblems::Run(simulator, model, range.finish, stepLimit);
    }
    double error = 0.0;
    for (std::size_t i = 0; i < range.reference.size() && i < result.states.size(); ++i)
        error = std::max(error, std::fabs(result.states[i] - range.reference[i]));
    state.counters["steps"] = static_cast<double>(result.steps);
    state.counters["evaluations"] = result.evaluations;
    state.counters["reached"] = result.time;
    state.counters["finished"] = result.time == range.finish && result.everythingOk ? 1.0 : 0.0;
    state.counters["error"] = error;
    Simulator::SetErrorMessageFunction(nullptr);
    Simulator::SetWarningMessageFunction(nullptr);
}
BENCHMARK(StiffWork)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1, 2}})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
