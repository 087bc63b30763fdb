// The FFT of the analysis against numpy.fft.fft on the same lengths, side by
// side in one run: 2^16 points and lengths of each radix and of the general
// odd-prime butterfly (target: within 2x of numpy). numpy is timed by
// fft_numpy.py beside this program (python3 with numpy on PATH, or the
// interpreter named by KORVEX_BENCH_PYTHON).
// Run as: fft_bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <time.h>

#include "simulator/analysis/fft.h"

namespace {

const unsigned kLengths[] = {1u << 16, 1u << 20, 100000, 59049, 78125, 48000, 16807, 50653};

// numpy's seconds per transform for every length, measured once.
const std::map<unsigned, double>& NumpySeconds()
{
    static const std::map<unsigned, double> seconds = [] {
        std::map<unsigned, double> result;
        std::string lengths;
        for (unsigned n : kLengths) lengths += " " + std::to_string(n);
        std::vector<std::string> pythons;
        if (const char* named = std::getenv("KORVEX_BENCH_PYTHON")) pythons.push_back(named);
        pythons.push_back("python3");
        pythons.push_back("/usr/bin/python3");
        for (const std::string& python : pythons) {
            const std::string command = python + " " KORVEX_FFT_NUMPY_SCRIPT + lengths + " 2>/dev/null";
            FILE* pipe = popen(command.c_str(), "r");
            if (!pipe) continue;
            unsigned n = 0;
            double s = 0.0;
            while (std::fscanf(pipe, "%u %lf", &n, &s) == 2) result[n] = s;
            pclose(pipe);
            if (!result.empty()) break;
        }
        return result;
    }();
    return seconds;
}

// CPU time, as numpy's is measured: a loaded machine disturbs it far less
// than wall time.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void BM_Fft(benchmark::State& state)
{
    const unsigned n = static_cast<unsigned>(state.range(0));
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> re(n), im(n), outRe(n), outIm(n);
    for (unsigned i = 0; i < n; ++i) {
        re[i] = u(gen);
        im[i] = u(gen);
    }
    fft(n, re.data(), im.data(), outRe.data(), outIm.data());  // the length's tables
    const auto& numpy = NumpySeconds();
    const double start = CpuSeconds();
    for (auto _ : state) {
        fft(n, re.data(), im.data(), outRe.data(), outIm.data());
        benchmark::DoNotOptimize(outRe.data());
        benchmark::ClobberMemory();
    }
    const double seconds = (CpuSeconds() - start) / static_cast<double>(state.iterations());
    const auto it = numpy.find(n);
    if (it == numpy.end()) {
        state.SkipWithError("numpy could not be timed");
        return;
    }
    state.counters["ours_us"] = seconds * 1e6;
    state.counters["numpy_us"] = it->second * 1e6;
    state.counters["ours/numpy"] = seconds / it->second;
}

void Lengths(benchmark::internal::Benchmark* b)
{
    for (unsigned n : kLengths) b->Arg(n);
}

BENCHMARK(BM_Fft)->Apply(Lengths)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
