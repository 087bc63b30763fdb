// libFuzzer target of the model-file reader: the input is a model file (.l);
// a file that loads is initialised and run for a few steps of Euler's method.
// The steps that return "go on" must advance the time: a few in a row may
// stay at one time (an event is located and then fired there), more would be
// a run loop that never ends, and abort as a finding.
//
// Build with clang, every library instrumented (the target is in
// kernel/tests/userdlls/CMakeLists.txt); the shared libraries take the
// sanitizers' shared runtime, which must be loaded first:
//   cmake -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=vptr" \
//     -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined -shared-libsan" \
//     -DCMAKE_EXE_LINKER_FLAGS=-shared-libsan
//   cmake --build build-fuzz --target modelfile_fuzz
//   LD_PRELOAD=$(clang -print-file-name=libclang_rt.asan-x86_64.so) \
//     build-fuzz/bin/modelfile_fuzz -max_len=4096 -timeout=30 corpus/

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include "kernel/fuzz/fewsteps.h"
#include "kernel/fuzz/memoryfile.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/simulator.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/simulatorexports.h"

namespace {

struct Engine {
    int sim = -1;
    int model = -1;
};

// Made on the first input and cleared through the library at exit, so that
// the leak check at the end of a run sees whether clearing frees
// everything, not the engine kept for the run.
Engine& TheEngine()
{
    static Engine engine = [] {
        Engine e;
        e.sim = CreateSimulator();
        const int method = CreateEulerMethod(e.sim);
        SetIntegrationMethod(e.sim, method);
        if (auto* fixed = dynamic_cast<ExplicitFixedStep*>(GetIntegrationMethod(method))) fixed->SetStepSize(0.05);
        e.model = CreateModelWithSimulator("fuzz", e.sim);
        std::atexit([] {
            ClearModel(TheEngine().model);
            ClearSimulator(TheEngine().sim);
        });
        return e;
    }();
    return engine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Engine& engine = TheEngine();
    MemoryFile file(data, size);
    if (!file.Ok() || !LoadModel(engine.model, file.Name())) return 0;
    // "doMatlab" starts the MATLAB link's engine process: such files are
    // only loaded.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.find("doMatlab") != std::string_view::npos) return 0;
    if (Simulator* s = SimulatorFromIndex(engine.sim)) fuzz::RunAFewSteps(*s, 0.0, 1.0);
    return 0;
}
