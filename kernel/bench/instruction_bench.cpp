// Interpreted instructions per second on an arithmetic list, against the same
// expressions compiled natively. The ratio of the two "items per second"
// figures is the interpreter's overhead per instruction.
//
// The model: the rates of a chain of spring-mass-damper bodies, as a model
// compiler would emit them (one instruction per operation):
//   f   := k * (x[i-1] - x[i]) - d * v[i] + u
//   dx  := v[i]
//   dv  := f / m

#include <benchmark/benchmark.h>

#include <vector>

#include "kernel/instruction.h"
#include "kernel/simulator.h"

namespace {

constexpr int bodies = 16;
constexpr int instructionsPerBody = 7;

struct Cells {
    double x[bodies + 1];
    double v[bodies];
    double dx[bodies];
    double dv[bodies];
    double t1[bodies], t2[bodies], t3[bodies], t4[bodies];
    double k = 40.0, d = 0.5, m = 2.0, u = 1.0;

    Cells()
    {
        for (int i = 0; i <= bodies; ++i) x[i] = 0.01 * i;
        for (int i = 0; i < bodies; ++i) v[i] = 0.1 - 0.003 * i;
    }
};

void BuildList(InstructionList& list, Cells& c)
{
    for (int i = 0; i < bodies; ++i) {
        list.AddInstruction("sub", &c.t1[i], &c.x[i], &c.x[i + 1]);  // x[i-1] - x[i], shifted by one
        list.AddInstruction("mul", &c.t2[i], &c.k, &c.t1[i]);
        list.AddInstruction("mul", &c.t3[i], &c.d, &c.v[i]);
        list.AddInstruction("sub", &c.t4[i], &c.t2[i], &c.t3[i]);
        list.AddInstruction("add", &c.t4[i], &c.t4[i], &c.u);
        list.AddInstruction("mov", &c.dx[i], &c.v[i], nullptr);
        list.AddInstruction("div", &c.dv[i], &c.t4[i], &c.m);
    }
}

void Interpreted(benchmark::State& state)
{
    Simulator simulator;
    Cells cells;
    InstructionList list(&simulator);
    BuildList(list, cells);
    for (auto _ : state) {
        list.Execute();
        benchmark::DoNotOptimize(cells.dv);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * bodies * instructionsPerBody);
}
BENCHMARK(Interpreted);

// The same operations on the same cells, in the same order.
void Native(benchmark::State& state)
{
    Cells c;
    Cells* escaped = &c;  // the cells live in memory, as the model's variables do
    benchmark::DoNotOptimize(escaped);
    for (auto _ : state) {
        for (int i = 0; i < bodies; ++i) {
            c.t1[i] = c.x[i] - c.x[i + 1];
            c.t2[i] = c.k * c.t1[i];
            c.t3[i] = c.d * c.v[i];
            c.t4[i] = c.t2[i] - c.t3[i];
            c.t4[i] = c.t4[i] + c.u;
            c.dx[i] = c.v[i];
            if (c.m == 0.0) break;  // the check "div" makes
            c.dv[i] = c.t4[i] / c.m;
        }
        benchmark::DoNotOptimize(c.dv);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * bodies * instructionsPerBody);
}
BENCHMARK(Native);

}  // namespace

BENCHMARK_MAIN();
