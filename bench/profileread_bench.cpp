// Reading the profile of growing size: N keys in one section, and the same
// keys spread over sections of 100, from 10 000 to 1 000 000. Every library
// reads the profile at its start, so the time should grow as N, a flat time
// per key across the sizes (64 000 keys well under a second).
// Run as: profileread_bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "benchfiles.h"
#include "platform/profile.h"

namespace {

std::string WriteProfile(long keys, long perSection)
{
    const std::string file = bench::WorkDir("profileread_bench") + "/profile" + std::to_string(keys) + "_" +
                             std::to_string(perSection) + ".ini";
    std::ofstream out(file);
    for (long i = 0; i < keys; ++i) {
        if (i % perSection == 0) out << (i ? "\n" : "") << "[tools\\bench\\section" << i / perSection << "]\n";
        out << "Key" << i << "=" << i << "\n";
    }
    return file;
}

void BM_ReadProfile(benchmark::State& state)
{
    const long keys = static_cast<long>(state.range(0));
    const long perSection = state.range(1) ? static_cast<long>(state.range(1)) : keys;
    setenv("KORVEX_PROFILE", WriteProfile(keys, perSection).c_str(), 1);
    const std::string last = "tools\\bench\\section" + std::to_string((keys - 1) / perSection);
    const std::string lastKey = "key" + std::to_string(keys - 1);
    for (auto _ : state) {
        platform::ReloadProfile();
        // The first read takes in the whole file; the look-up is the last key.
        const int value = platform::GetProfileInt(last.c_str(), lastKey.c_str(), -1);
        if (value != keys - 1) state.SkipWithError("the last key was not read back");
        benchmark::DoNotOptimize(value);
    }
    state.SetComplexityN(keys);
    state.counters["time_per_key"] =
        benchmark::Counter(static_cast<double>(keys), benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ReadProfile)
    ->ArgsProduct({{10000, 64000, 100000, 1000000}, {0, 100}})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
