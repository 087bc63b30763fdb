// libFuzzer target of the model-file reader of the front end and the
// thumbnailer: the input is a model file with (or without) its header,
// icon block and information text; its blocks and icons are read as the
// front end and the thumbnailer read them.
//
// Build with clang, every library instrumented, as kernel/fuzz/modelfile_fuzz.cpp
// says (the target is in shellkit/CMakeLists.txt), and run
//   LD_PRELOAD=$(clang -print-file-name=libclang_rt.asan-x86_64.so) \
//     build-fuzz/bin/modelicon_fuzz -max_len=8192 -timeout=10 corpus/

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kernel/fuzz/memoryfile.h"
#include "kernel/fuzz/quietmessages.h"
#include "platform/draw/icons.h"
#include "platform/draw/rasterimage.h"
#include "shellkit/modelfile.h"
#include "shellkit/modelicon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QuietMessages::Install();
    MemoryFile file(data, size);
    if (!file.Ok()) return 0;
    GetModelFromFile(file.Name());
    GetModelFromFileNew(file.Name());
    GetModelInfoFromFile(file.Name());
    KvxIcon first = 0, second = 0;
    if (GetModelIconsFromFile(file.Name(), &first, &second)) {
        draw::DestroyIcon(first);
        draw::DestroyIcon(second);
    }
    const auto icon = shellkit::ModelFileIcon(file.Name());
    if (!icon || icon->Width() != shellkit::kModelIconSize || icon->Height() != shellkit::kModelIconSize) std::abort();
    return 0;
}
