// libFuzzer target of the units file reader: the input is a units file,
// loaded, saved and loaded again; a file that loads and saves must read
// back to the same text when saved once more (what the database writes it
// must read as it wrote it).
//
// Build with clang, every library instrumented, as kernel/fuzz/modelfile_fuzz.cpp
// says (the target is in unitseditor/database/CMakeLists.txt), and run
//   LD_PRELOAD=$(clang -print-file-name=libclang_rt.asan-x86_64.so) \
//     build-fuzz/bin/unitsfile_fuzz -max_len=8192 -timeout=10 corpus/

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "kernel/fuzz/memoryfolder.h"
#include "kernel/fuzz/quietmessages.h"
#include "unitseditor/database/unitsdatabase.h"

namespace {

const std::string& Folder()
{
    static const std::string folder = [] {
        QuietMessages::Install();
        return MakeFuzzFolder("kvx_unitsfile_fuzz");
    }();
    return folder;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = Folder() + "/input.ini", first = Folder() + "/first.ini",
                      second = Folder() + "/second.ini";
    std::ofstream(input, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::remove(first.c_str());
    std::remove(second.c_str());
    UnitsDatabase db;
    db.fileName = input.c_str();
    if (!db.Load()) return 0;
    db.fileName = first.c_str();
    if (!db.Save()) return 0;
    UnitsDatabase again;
    again.fileName = first.c_str();
    if (!again.Load()) {
        std::fprintf(stderr, "a saved units file does not load\n");
        std::abort();
    }
    again.fileName = second.c_str();
    if (!again.Save() || Slurp(first) != Slurp(second)) {
        std::fprintf(stderr, "a saved units file does not read back as it was written\n");
        std::abort();
    }
    return 0;
}
