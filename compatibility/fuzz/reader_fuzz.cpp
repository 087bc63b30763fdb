// libFuzzer target of the 2.x model reader: the input is a model file; what
// is read is then written as model text (splitters included). Message
// boxes are answered at once.
//
// Build with clang (see compatibility/CMakeLists.txt) and run
//   compatibility_fuzz -dict=compatibility/fuzz/reader.dict -max_len=4096 -timeout=10 \
//     -rss_limit_mb=1024 corpus/

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "compatibility/oldmodel.h"
#include "kernel/fuzz/quietmessages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QuietMessages::Install();
    std::FILE* f = size ? fmemopen(const_cast<std::uint8_t*>(data), size, "rb") : std::tmpfile();
    if (!f) return 0;
    // Arguments and a dimension of its own exercise the substitution.
    compatibility::OldModelGraph model(nullptr, "fuzz.sf3", "fuzz", "(3, 2)", "[2]");
    model.ParseStream(f, "fuzz.sf3");
    std::fclose(f);
    model.parsed = 1;
    model.Write();
    return 0;
}
