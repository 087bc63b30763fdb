// libFuzzer target of the scenery reader (.scn files and the scene blocks
// of 3D plots): the input is scenery text, read into a scene without a
// window. A text that reads is written, and what was written must read
// again and write back to the same text; anything else aborts as a finding.
// Geometry and picture files it names are looked for from a fresh folder.
//
// Build with clang, every library instrumented, as kernel/fuzz/modelfile_fuzz.cpp
// says (the target is in simulator/CMakeLists.txt), and run
//   LD_PRELOAD=$(clang -print-file-name=libclang_rt.asan-x86_64.so) \
//     build-fuzz/bin/scenery_fuzz -max_len=8192 -timeout=10 corpus/

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include <unistd.h>

#include "kernel/fuzz/memoryfolder.h"
#include "kernel/fuzz/quietmessages.h"
#include "simulator/scene3d/d3dscene.h"
#include "simulator/scene3d/sceneryio.h"

namespace {

std::string Write(D3DScene& scene, bool& ok)
{
    std::ostringstream text;
    SceneryWriter out(text);
    ok = scene.WriteScenery(out) == 1 && out.Good();
    return text.str();
}

int Read(D3DScene& scene, const std::string& text)
{
    std::istringstream in(text);
    SceneryReader reader(in);
    return scene.ReadScenery(reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool installed = [] {
        QuietMessages::Install();
        if (::chdir(MakeFuzzFolder("kvx_scenery_fuzz").c_str()) != 0) std::abort();
        return true;
    }();
    (void)installed;
    D3DScene first;
    if (!Read(first, std::string(reinterpret_cast<const char*>(data), size))) return 0;
    bool ok = false;
    const std::string written = Write(first, ok);
    if (!ok) return 0;
    D3DScene second;
    if (!Read(second, written)) {
        std::fprintf(stderr, "written scenery does not read:\n%s\n", written.c_str());
        std::abort();
    }
    const std::string again = Write(second, ok);
    if (!ok || again != written) {
        std::fprintf(stderr, "scenery does not write back the same:\n%s\n----\n%s\n", written.c_str(), again.c_str());
        std::abort();
    }
    return 0;
}
