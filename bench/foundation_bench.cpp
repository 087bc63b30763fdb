// Costs of the foundation types on their hot paths: growth of arrays with
// the grow steps the system uses, string appends (which always reallocate),
// and the random generators behind the noise instructions.

#include <benchmark/benchmark.h>

#include "mycarray.h"
#include "mycstring.h"
#include "random.h"

namespace {

// Each iteration starts from an empty array, so the time covers the whole growth to 100000
// elements, with growBy set to 1 or 50 before the first Add.
void BM_ArrayAddDoubles(benchmark::State& state)
{
    const int growBy = static_cast<int>(state.range(0));
    for (auto _ : state) {
        MyCArray<double> a;
        a.growBy = growBy;
        for (int i = 0; i < 100000; ++i) a.Add(i * 0.5);
        benchmark::DoNotOptimize(a.items);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ArrayAddDoubles)->Arg(1)->Arg(50);

// The rate is per append, so comparing 100 with 10000 appends shows how the cost of one append
// changes as the string gets longer.
void BM_StringAppendText(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        MyCString s;
        for (int i = 0; i < n; ++i) s += "line of text\r\n";
        benchmark::DoNotOptimize(s.items);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StringAppendText)->Arg(100)->Arg(10000);

void BM_StringAppendChar(benchmark::State& state)
{
    for (auto _ : state) {
        MyCString s;
        // The letters cycle through the alphabet, so i = 27 appends 'b'.
        for (int i = 0; i < 1000; ++i) s += static_cast<char>('a' + i % 26);
        benchmark::DoNotOptimize(s.items);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_StringAppendChar);

void BM_StringFormat(benchmark::State& state)
{
    // The string lives outside the loop, so later iterations format into one that already holds
    // the previous result.
    MyCString s;
    for (auto _ : state) {
        s.Format("%s = %.4lg", "x", 3.14159265);
        benchmark::DoNotOptimize(s.items);
    }
}
BENCHMARK(BM_StringFormat);

void BM_RandomNext(benchmark::State& state)
{
    Random r;
    // Seeding once before the loop starts each run from the same state and keeps the cost of Reset
    // out of the timing.
    r.Reset(1);
    for (auto _ : state) benchmark::DoNotOptimize(r.Next());
}
BENCHMARK(BM_RandomNext);

void BM_GaussNext(benchmark::State& state)
{
    Gauss g;
    g.Reset(1);
    for (auto _ : state) benchmark::DoNotOptimize(g.Next());
}
BENCHMARK(BM_GaussNext);

}  // namespace

BENCHMARK_MAIN();
