// The X-file check on the files it spends longest on: a compressed file
// some 40 KB long that inflates to 30 MB of honest faces (refused only
// once the whole mesh is read), and a small plain file it passes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/scene3d/xfilescan.h"

namespace {

std::string Fixture(const char* name)
{
    std::ifstream in(std::string(KORVEX_TEST_DATA_DIR) + "/scene3d/xfiles/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void BM_PrepareXFile(benchmark::State& state, const char* name)
{
    const std::string data = Fixture(name);
    std::string plain, error;
    for (auto _ : state) benchmark::DoNotOptimize(scene3d::PrepareXFileData(data, plain, error));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK_CAPTURE(BM_PrepareXFile, many_channels_tzip, "many_channels_tzip.x")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PrepareXFile, threeframes, "threeframes.x");

}  // namespace

BENCHMARK_MAIN();
