// libFuzzer target of the experiment readers: the first byte chooses an
// experiment file (.exp, even) or an older set (odd), whose .p, .u, .r and
// .mr files are the rest of the input split at lines "%%". The experiment
// is loaded into a model with parameters, initial values and states on a
// simulator that has a method of every kind and a plot manager (so that
// the plot blocks, 3-D scenes among them, are read and written), written
// back, and run for a few steps; steps that return "go on" must advance
// the time. What a load takes without an error its writer must write so
// that it loads again without one, to the same text: the target aborts
// where it does not.
//
// Build with clang, every library instrumented, as kernel/fuzz/modelfile_fuzz.cpp
// says (the target is in simulator/CMakeLists.txt), and run
//   LD_PRELOAD=$(clang -print-file-name=libclang_rt.asan-x86_64.so) \
//     build-fuzz/bin/experiment_fuzz -max_len=8192 -timeout=30 corpus/ \
//     simulator/tests/fuzz/experiment_seeds/
//
// The seeds are inputs that found faults; one model takes every input, so
// some (a data-file column added by one experiment and named by the next)
// need the one before them, which is the smaller.
//
// The target leaves out libFuzzer's leak check after each input (a
// "-detect_leaks=1" on the command line brings it back): the kept engine
// and the user-interface thread allocate and free across inputs, so nearly
// every input was followed by a scan of the whole heap, four fifths of the
// time. Leaks are still found by the check at exit, after the engine is
// cleared.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/fuzz/fewsteps.h"
#include "kernel/methods/integrationmethod.h"
#include "kernel/methods/methodfactory.h"
#include "kernel/simulator.h"
#include "simulator/experiment/experimentexports.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/simulatorexports.h"
#include "simulator/tests/fuzz/modelengine.h"

namespace {

const char* const kModel =
    "Model fuzz version 1\n#DParam 2\n#real k\n#real c\n#DIncond 2\n#real x0\n#real v0\n"
    "#DVariable 1\n#real position\n#Dstate_ind 2\n#real x\n#real v\n#DRate_ind 2\n#real dx\n#real dv\n"
    "#DUnnamed 2\n#real\n#real\n#Edynamic 4\nmov R0 s1\nmul U0 s0 P0\nmul U1 s1 P1\nsub R1 U1 U0\n"
    "#Eoutputs 1\nmov V0 s0\n";

void Spit(const std::string& file, std::string_view text)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string Slurp(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A load that gave the model no error.
bool LoadedCleanly(int model, const std::string& file)
{
    return LoadExperiment(model, file.c_str()) == 1 && GetModelErrorCount(model) == 0;
}

[[noreturn]] void Breach(const char* what, int model)
{
    std::fprintf(stderr, "%s%s%s\n", what, GetModelErrorCount(model) > 0 ? ": " : "",
                 GetModelErrorCount(model) > 0 ? GetModelError(model, 0) : "");
    std::abort();
}

// A method of every kind, which an experiment chooses among.
void CreateEveryMethod(int sim)
{
    for (int kind = 0; kind < MethodFactory::KindCount(); ++kind)
        CreateIntegrationMethodByName(sim, MethodFactory::ExperimentName(kind));
}

fuzz::ModelEngine& TheEngine()
{
    return fuzz::MakeModelEngine(
        {.folder = "kvx_experiment_fuzz", .modelText = kModel, .plots = true, .prepareSimulator = CreateEveryMethod});
}

// Only runs of a bounded number of steps: a tiny step over a long run is
// slow, not endless, and is left out.
bool Short(Simulator& s)
{
    const double length = s.finishTime - s.startTime;
    if (!(length > 0.0) || length > 1e6) return false;
    if (s.outputAfterEach && !(s.outputAfterEachTime > length * 1e-4)) return false;
    const double step = s.integrationMethod ? s.integrationMethod->GetLastStepSize() : 0.0;
    return !(step > 0.0) || step > length * 1e-4;
}

}  // namespace

// Puts "-detect_leaks=0" before the command line's own flags, which win.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<char*> args;
    static char noLeakCheckPerInput[] = "-detect_leaks=0";
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, noLeakCheckPerInput);
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    fuzz::ModelEngine& engine = TheEngine();
    const bool older = data[0] % 2 != 0;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    // "doMatlab" starts the MATLAB link's engine process.
    if (text.find("doMatlab") != std::string_view::npos) return 0;
    const std::string base = engine.folder + "/input.";
    bool clean = false;
    if (older) {
        const char* const extensions[] = {"p", "u", "r", "mr"};
        for (const char* extension : extensions) {
            const std::size_t split = text.find("\n%%\n");
            Spit(base + extension, text.substr(0, split));
            text = split == std::string_view::npos ? std::string_view() : text.substr(split + 4);
        }
        clean = LoadedCleanly(engine.model, base + "p");
    } else {
        Spit(base + "exp", text);
        clean = LoadedCleanly(engine.model, base + "exp");
    }
    const std::string written = engine.folder + "/written.exp";
    WriteExperiment(engine.model, written.c_str());
    if (clean) {
        const std::string first = Slurp(written);
        if (!LoadedCleanly(engine.model, written)) Breach("a written experiment does not load again", engine.model);
        WriteExperiment(engine.model, written.c_str());
        if (Slurp(written) != first) Breach("a written experiment loads as another", engine.model);
    }
    Simulator* s = SimulatorFromIndex(engine.sim);
    if (s && Short(*s)) fuzz::RunAFewSteps(*s, s->startTime, s->finishTime);
    return 0;
}
