// Runge-Kutta 4 steps per second on the harmonic oscillator, the whole
// path of a run-loop call (input list, four model evaluations, output list).

#include <benchmark/benchmark.h>

#include "kernel/methods/rungekutta4.h"
#include "kernel/simulator.h"

namespace {

void SilentOutput(const char*) {}

void RungeKutta4Steps(benchmark::State& state)
{
    Simulator::SetErrorMessageFunction(SilentOutput);
    Simulator simulator;
    double minusOne = -1.0;
    simulator.AllocateStatesAndRates(2, 0, 0, 0);
    double* x = simulator.GetKorvexIndepStates();
    double* f = simulator.GetKorvexIndepRates();
    simulator.AddDynamicInstruction("mov", &f[0], &x[1], nullptr);
    simulator.AddDynamicInstruction("mul", &f[1], &x[0], &minusOne);
    RungeKutta4* method = new RungeKutta4(&simulator);
    method->SetStepSize(1e-3);
    simulator.SetIntegrationMethod(method);
    simulator.GetKorvexInitialStates()[0] = 1.0;
    simulator.Initialize(0.0, 1e12);
    for (auto _ : state) benchmark::DoNotOptimize(simulator.OneSimulationStep());
    state.SetItemsProcessed(state.iterations());
    delete method;
    Simulator::SetErrorMessageFunction(nullptr);
}
BENCHMARK(RungeKutta4Steps);

}  // namespace

BENCHMARK_MAIN();
