// Square matrices sent to GNU Octave and fetched back through the released
// link (libmatlink.so, loaded as its users load it), side by side: 32 x 32,
// the largest that crosses as hexadecimal text, 33 x 33, the smallest that
// crosses as raw doubles through the transfer file, and 500 x 500. Each fetch checks that every
// element came back, so a broken transfer shows as an error instead of a
// fast time.

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

struct Link {
    int (*start)(const char*) = nullptr;
    int (*send)(const char*, const double*, int, int) = nullptr;
    int (*get)(const char*, double*, int*, int*) = nullptr;
    bool ok = false;

    Link()
    {
        void* library = ::dlopen(KORVEX_MATLINK, RTLD_NOW | RTLD_LOCAL);
        if (!library) return;
        start = reinterpret_cast<decltype(start)>(::dlsym(library, "StartMatlab"));
        send = reinterpret_cast<decltype(send)>(::dlsym(library, "SendMatrixToMatlab"));
        get = reinterpret_cast<decltype(get)>(::dlsym(library, "GetMatrixFromMatlab"));
        ok = start && send && get && start(nullptr) == 1;
    }
};

Link& TheLink()
{
    static Link link;
    return link;
}

std::vector<double> Values(int size)
{
    std::vector<double> values(static_cast<std::size_t>(size) * size);
    std::uint64_t state = 0x9e3779b97f4a7c15ull;
    for (double& value : values) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        value = static_cast<double>(state >> 11) * 0x1p-53 - 0.5;
    }
    return values;
}

void Send(benchmark::State& state)
{
    Link& link = TheLink();
    if (!link.ok) return state.SkipWithError("octave-cli did not start");
    const int size = static_cast<int>(state.range(0));
    const std::vector<double> values = Values(size);
    for (auto _ : state)
        if (link.send("kvxBench", values.data(), size, size) != 1) return state.SkipWithError("send failed");
}
BENCHMARK(Send)->Arg(32)->Arg(33)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

void Fetch(benchmark::State& state)
{
    Link& link = TheLink();
    if (!link.ok) return state.SkipWithError("octave-cli did not start");
    const int size = static_cast<int>(state.range(0));
    const std::vector<double> values = Values(size);
    if (link.send("kvxBench", values.data(), size, size) != 1) return state.SkipWithError("send failed");
    std::vector<double> back(values.size());
    for (auto _ : state) {
        int rows = size, cols = size;
        if (link.get("kvxBench", back.data(), &rows, &cols) != 1) return state.SkipWithError("fetch failed");
    }
    if (std::memcmp(back.data(), values.data(), values.size() * sizeof(double)) != 0)
        state.SkipWithError("the fetched matrix differs from the one sent");
}
BENCHMARK(Fetch)->Arg(32)->Arg(33)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
