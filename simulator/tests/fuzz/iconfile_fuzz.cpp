// libFuzzer target of the icon-file reader of the code-generation targets:
// the input is an icon file; every image it holds is decoded.
//
// Build with clang, every library instrumented, as kernel/fuzz/modelfile_fuzz.cpp
// says (the target is in simulator/CMakeLists.txt), and run
//   LD_PRELOAD=$(clang -print-file-name=libclang_rt.asan-x86_64.so) \
//     build-fuzz/bin/iconfile_fuzz -max_len=8192 -timeout=10 corpus/

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "kernel/fuzz/memoryfile.h"
#include "kernel/fuzz/quietmessages.h"
#include "simulator/codegen/iconfilereader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QuietMessages::Install();
    MemoryFile file(data, size);
    if (!file.Ok()) return 0;
    const auto icons = IconFileReader(file.Name());
    if (!icons) return 0;
    for (const IconFileImage& image : icons->images) {
        const auto picture = CreateIconFromImage(&image);
        if (picture && picture->pixels.size() != static_cast<std::size_t>(picture->width) * picture->height)
            std::abort();
    }
    return 0;
}
