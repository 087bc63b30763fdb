// libFuzzer target of the data-file reader: the first byte chooses the
// settings (bit 0: read as text, bit 1: read the header, bit 2: import
// columns named beforehand); the rest is the data file, previewed as the
// data file dialog does and read back as a run into a plot manager, whose
// runs are cleared after each input.
//
// Build with clang, every library instrumented, as kernel/fuzz/modelfile_fuzz.cpp
// says (the target is in simulator/CMakeLists.txt), and run
//   LD_PRELOAD=$(clang -print-file-name=libclang_rt.asan-x86_64.so) \
//     build-fuzz/bin/datafile_fuzz -max_len=8192 -timeout=10 corpus/

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "platform/messagebox.h"
#include "simulator/datafiles/datafileheader.h"
#include "simulator/datafiles/datafilemanager.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/simulatorexports.h"

namespace {

const char* const kModel =
    "Model fuzz version 1\n#DParam 1\n#real k\n#DVariable 1\n#real position\n#Dstate_ind 1\n#real x\n"
    "#DRate_ind 1\n#real dx\n#Edynamic 1\nmov R0 P0\n#Eoutputs 1\nmov V0 s0\n";

struct Engine {
    std::string folder;
    int sim = -1;
    int plots = -1;
    int model = -1;
};

void ReleaseEngine();

Engine& TheEngine()
{
    static Engine& engine = *[] {
        auto* made = new Engine;
        Engine& e = *made;
        char folder[] = "/tmp/kvx_datafile_fuzz_XXXXXX";
        if (!::mkdtemp(folder)) std::abort();
        e.folder = folder;
        e.sim = CreateSimulator();
        e.plots = CreatePlotManager();
        e.model = CreateModelWithSimulator("fuzz", e.sim);
        SetSimulatorAndPlotManager(e.model, e.sim, e.plots);
        const std::string model = e.folder + "/fuzz.l";
        std::ofstream(model, std::ios::binary) << kModel;
        if (!LoadModel(e.model, model.c_str())) std::abort();
        std::atexit(ReleaseEngine);
        return made;
    }();
    return engine;
}

void ReleaseEngine()
{
    Engine& e = TheEngine();
    ClearModel(e.model);
    ClearSimulator(e.sim);
    std::error_code ignored;
    std::filesystem::remove_all(e.folder, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    Engine& engine = TheEngine();
    Model* model = ModelFromIndex(engine.model);
    PlotManager* plots = PlotManagerFromIndex(engine.plots);
    if (!model || !plots || !model->GetDataFiles()) std::abort();
    const std::string path = engine.folder + "/input.n";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

    datafiles::HeaderKind kind = datafiles::HeaderKind::None;
    std::vector<std::string> names;
    datafiles::PreviewDataFileHeader(path, kind, names);

    DataFileManager& files = *model->GetDataFiles();
    files.Reset();
    files.readFileName = path;
    files.readAsText = data[0] & 1;
    files.readHeader = (data[0] >> 1) & 1;
    if (data[0] & 4) {
        files.AddReadColumn("position");
        files.AddReadColumn("x");
        files.AddReadColumn("imported");
    }
    files.ReadDataFile();
    files.Reset();
    plots->ClearAllRuns();
    return 0;
}
