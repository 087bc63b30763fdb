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
#include <fstream>
#include <string>
#include <vector>

#include "platform/messagebox.h"
#include "simulator/datafiles/datafileheader.h"
#include "simulator/datafiles/datafilemanager.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/simulatorexports.h"
#include "simulator/tests/fuzz/modelengine.h"

namespace {

const char* const kModel =
    "Model fuzz version 1\n#DParam 1\n#real k\n#DVariable 1\n#real position\n#Dstate_ind 1\n#real x\n"
    "#DRate_ind 1\n#real dx\n#Edynamic 1\nmov R0 P0\n#Eoutputs 1\nmov V0 s0\n";

fuzz::ModelEngine& TheEngine()
{
    return fuzz::MakeModelEngine({.folder = "kvx_datafile_fuzz", .modelText = kModel, .plots = true});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    fuzz::ModelEngine& engine = TheEngine();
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
