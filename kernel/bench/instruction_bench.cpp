// Model right-hand sides as instruction lists, evaluated four ways side by
// side: the plain interpreter (a virtual Execute per instruction, as lists
// ran before they were decoded), the decoded interpreter, warp-compiled
// machine code, and the same equations written in C++; then the compiled
// lists against C++ once more, the two interleaved in one benchmark so that
// a loaded machine disturbs both alike (the ratio counter). Then a whole
// Runge-Kutta 4 run of 10^6 steps with warp off and on.
//
// Models, one instruction per operation as a model compiler emits them:
// - a chain of 50 masses (100 states) or 100 masses between two walls:
//     f = k ((x[i-1] - x[i]) - (x[i] - x[i+1])) - d v[i];  x' = v;  v' = f / m
// - Lorenz-96 with 100 states: x[i]' = (x[i+1] - x[i-2]) x[i-1] - x[i] + F (cyclic).

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <vector>

#include "kernel/instruction.h"
#include "kernel/methods/rungekutta4.h"
#include "kernel/simulator.h"

namespace {

constexpr int masses = 50, longChain = 100;
constexpr int lorenzStates = 100;

using Add = std::function<void(const char*, double*, double*, double*)>;

struct Constants {
    double k = 40.0, d = 0.5, m = 2.0, forcing = 8.0, wall = 0.0;
};

// Temporaries of the model: six per mass, three per Lorenz state.
struct Temporaries {
    std::vector<double> t = std::vector<double>(6 * longChain + 3 * lorenzStates);
};

void EmitChain(const Add& add, Constants& c, Temporaries& tmp, double* x, double* v, double* dx, double* dv,
               int n = masses)
{
    for (int i = 0; i < n; ++i) {
        double* t = &tmp.t[static_cast<std::size_t>(6 * i)];
        double* left = i == 0 ? &c.wall : &x[i - 1];
        double* right = i == n - 1 ? &c.wall : &x[i + 1];
        add("sub", &t[0], left, &x[i]);
        add("sub", &t[1], &x[i], right);
        add("sub", &t[2], &t[0], &t[1]);
        add("mul", &t[3], &c.k, &t[2]);
        add("mul", &t[4], &c.d, &v[i]);
        add("sub", &t[5], &t[3], &t[4]);
        add("mov", &dx[i], &v[i], nullptr);
        add("div", &dv[i], &t[5], &c.m);
    }
}

void EmitLorenz(const Add& add, Constants& c, Temporaries& tmp, double* x, double* dx)
{
    const int n = lorenzStates;
    for (int i = 0; i < n; ++i) {
        double* t = &tmp.t[static_cast<std::size_t>(6 * longChain + 3 * i)];
        add("sub", &t[0], &x[(i + 1) % n], &x[(i + n - 2) % n]);
        add("mul", &t[1], &t[0], &x[(i + n - 1) % n]);
        add("sub", &t[2], &t[1], &x[i]);
        add("add", &dx[i], &t[2], &c.forcing);
    }
}

// The same equations in C++, through the same memory.
void NativeChain(const Constants& c, const double* x, const double* v, double* dx, double* dv, int n)
{
    for (int i = 0; i < n; ++i) {
        const double left = i == 0 ? c.wall : x[i - 1];
        const double right = i == n - 1 ? c.wall : x[i + 1];
        const double f = c.k * ((left - x[i]) - (x[i] - right)) - c.d * v[i];
        dx[i] = v[i];
        if (c.m == 0.0) return;  // the check "div" makes
        dv[i] = f / c.m;
    }
}

void NativeLorenz(const Constants& c, const double* x, double* dx)
{
    const int n = lorenzStates;
    for (int i = 0; i < n; ++i) dx[i] = (x[(i + 1) % n] - x[(i + n - 2) % n]) * x[(i + n - 1) % n] - x[i] + c.forcing;
}

// The interpreter as it was: one virtual Execute per instruction.
void VirtualPass(InstructionList& list)
{
    Instruction** items = list.items.items;
    int position = 1;
    while (items[position]->index != 0) position = items[position]->Execute();
}

enum class Way { plain, decoded, compiled };
enum class Model { chain, longChain, lorenz };

int Masses(Model model) { return model == Model::longChain ? longChain : masses; }

struct Cells {
    std::vector<double> x = std::vector<double>(longChain), v = std::vector<double>(longChain);
    std::vector<double> dx = std::vector<double>(longChain), dv = std::vector<double>(longChain);
    Constants constants;
    Temporaries tmp;
    Cells()
    {
        for (int i = 0; i < lorenzStates; ++i) x[static_cast<std::size_t>(i)] = 0.01 * i + (i == 3 ? 0.5 : 0.0);
        for (int i = 0; i < longChain; ++i) v[static_cast<std::size_t>(i)] = 0.1 - 0.003 * i;
    }
};

void Emit(Model model, Cells& c, const Add& add)
{
    if (model == Model::lorenz) EmitLorenz(add, c.constants, c.tmp, c.x.data(), c.dx.data());
    else EmitChain(add, c.constants, c.tmp, c.x.data(), c.v.data(), c.dx.data(), c.dv.data(), Masses(model));
}

void RunNative(Model model, Cells& cells)
{
    if (model == Model::lorenz)
        NativeLorenz(cells.constants, cells.x.data(), cells.dx.data());
    else
        NativeChain(cells.constants, cells.x.data(), cells.v.data(), cells.dx.data(), cells.dv.data(), Masses(model));
}

void Evaluate(benchmark::State& state, Model model, Way way)
{
    Simulator simulator;
    Cells cells;
    InstructionList list(&simulator);
    Emit(model, cells, [&](const char* m, double* p, double* q, double* r) { list.AddInstruction(m, p, q, r); });
    simulator.warp = way == Way::compiled;
    if (way == Way::compiled) {
        list.Compile();
        if (!list.entry) state.SkipWithError("no compiled code on this machine");
    }
    for (auto _ : state) {
        if (way == Way::plain) VirtualPass(list);
        else list.Execute();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (list.items.count - 2));
}

void Native(benchmark::State& state, Model model)
{
    Cells cells;
    Cells* escaped = &cells;  // the cells live in memory, as the model's variables do
    benchmark::DoNotOptimize(escaped);
    const int instructions = model == Model::lorenz ? 4 * lorenzStates : 8 * Masses(model);
    for (auto _ : state) {
        RunNative(model, cells);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * instructions);
}

// The compiled list and C++ in turns of 256 passes each, timed alike:
// ns per pass of each and their ratio.
void CompiledOverNative(benchmark::State& state, Model model)
{
    Simulator simulator;
    Cells cells;
    Cells* escaped = &cells;
    benchmark::DoNotOptimize(escaped);
    InstructionList list(&simulator);
    Emit(model, cells, [&](const char* m, double* p, double* q, double* r) { list.AddInstruction(m, p, q, r); });
    simulator.warp = 1;
    list.Compile();
    if (!list.entry) {
        state.SkipWithError("no compiled code on this machine");
        return;
    }
    using Clock = std::chrono::steady_clock;
    constexpr int turn = 256;
    Clock::duration compiled{}, native{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < turn; ++i) {
            list.Execute();
            benchmark::ClobberMemory();
        }
        const Clock::time_point middle = Clock::now();
        for (int i = 0; i < turn; ++i) {
            RunNative(model, cells);
            benchmark::ClobberMemory();
        }
        compiled += middle - start;
        native += Clock::now() - middle;
    }
    const double passes = static_cast<double>(state.iterations()) * turn;
    state.counters["compiled_ns"] = std::chrono::duration<double, std::nano>(compiled).count() / passes;
    state.counters["native_ns"] = std::chrono::duration<double, std::nano>(native).count() / passes;
    state.counters["ratio"] = std::chrono::duration<double>(compiled) / std::chrono::duration<double>(native);
    state.counters["code_bytes"] = static_cast<double>(list.codeSize);
}

BENCHMARK_CAPTURE(Evaluate, ChainPlain, Model::chain, Way::plain);
BENCHMARK_CAPTURE(Evaluate, ChainDecoded, Model::chain, Way::decoded);
BENCHMARK_CAPTURE(Evaluate, ChainCompiled, Model::chain, Way::compiled);
BENCHMARK_CAPTURE(Native, Chain, Model::chain);
BENCHMARK_CAPTURE(Evaluate, Chain100Compiled, Model::longChain, Way::compiled);
BENCHMARK_CAPTURE(Native, Chain100, Model::longChain);
BENCHMARK_CAPTURE(Evaluate, LorenzPlain, Model::lorenz, Way::plain);
BENCHMARK_CAPTURE(Evaluate, LorenzDecoded, Model::lorenz, Way::decoded);
BENCHMARK_CAPTURE(Evaluate, LorenzCompiled, Model::lorenz, Way::compiled);
BENCHMARK_CAPTURE(Native, Lorenz, Model::lorenz);
BENCHMARK_CAPTURE(CompiledOverNative, Chain, Model::chain);
BENCHMARK_CAPTURE(CompiledOverNative, Chain100, Model::longChain);
BENCHMARK_CAPTURE(CompiledOverNative, Lorenz, Model::lorenz);

void SilentOutput(const char*) {}

// 10^6 Runge-Kutta 4 steps of the chain through the Simulator's run loop.
void RungeKutta4Run(benchmark::State& state, int warp)
{
    constexpr int steps = 1000000;
    Simulator::SetErrorMessageFunction(SilentOutput);
    for (auto _ : state) {
        Simulator simulator;
        Constants constants;
        Temporaries tmp;
        simulator.AllocateStatesAndRates(2 * masses, 0, 0, 0);
        double* s = simulator.GetKorvexIndepStates();
        double* f = simulator.GetKorvexIndepRates();
        for (int i = 0; i < masses; ++i) simulator.GetKorvexInitialStates()[i] = 0.01 * i;
        EmitChain([&](const char* m, double* p, double* q,
                      double* r) { simulator.AddDynamicInstruction(m, p, q, r); },
                  constants, tmp, s, s + masses, f, f + masses);
        RungeKutta4 method(&simulator);
        method.SetStepSize(1e-4);
        simulator.SetIntegrationMethod(&method);
        simulator.SetWarp(warp);
        simulator.Initialize(0.0, steps * 1e-4);
        int taken = 0;
        while (simulator.OneSimulationStep()) ++taken;
        benchmark::DoNotOptimize(s[0]);
        if (taken < steps - 1 || simulator.IsEverythingOk() != 1) state.SkipWithError("the run did not finish");
        simulator.SetIntegrationMethod(nullptr);
    }
    state.SetItemsProcessed(state.iterations() * steps);
    Simulator::SetErrorMessageFunction(nullptr);
}
BENCHMARK_CAPTURE(RungeKutta4Run, WarpOff, 0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RungeKutta4Run, WarpOn, 1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
