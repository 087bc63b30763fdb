// libFuzzer target of the table-file reader: the input is the file; a few
// look-ups of each kind sweep forward, jump back and extrapolate.
//
// Build with clang (see kernel/tests/userdlls/CMakeLists.txt) and run
//   tablefile_fuzz -max_len=4096 corpus/

#include <cstddef>
#include <cstdint>

#include "kernel/engineoutput.h"
#include "kernel/fuzz/memoryfile.h"
#include "kernel/tables/tablefile.h"

namespace {

void Quiet(const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The reader's errors and warnings are its answers, not findings: a
    // line for every input would bury the fuzzer's own output.
    static const bool quiet = (kernel::SetErrorOutput(Quiet), kernel::SetWarningOutput(Quiet),
                               kernel::SetMessageOutput(Quiet), true);
    (void)quiet;
    MemoryFile file(data, size);
    if (!file.Ok()) return 0;
    // A non-null owner makes the reader format and show its messages.
    Simulator* owner = reinterpret_cast<Simulator*>(&file.fd);
    const double xs[] = {0.5, 3.0, 1e9, -2.0, 1.0, 0.0, -1e300, 2.5};
    for (int kind = 1; kind <= 3; ++kind) {
        for (double x : xs) {
            double out = 0.0;
            for (int column = 0; column < 3; ++column) ReadTableValue(file.Name(), column, x, &out, kind, owner);
        }
    }
    FreeTableFiles();
    return 0;
}
