// libFuzzer target of the external link's frame reader: the input is what a
// master sends, fed in pieces whose size the first byte chooses. Every whole
// message must encode again and read back the same.
//
// Build with clang (see simulator/external/CMakeLists.txt) and run
//   externalframe_fuzz -max_len=65536 corpus/

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "simulator/external/externalmessage.h"

namespace {

bool Same(const ExternalMessage& a, const ExternalMessage& b)
{
    if (a.kind != b.kind || a.code != b.code || a.values.size() != b.values.size() || a.texts != b.texts) return false;
    if (ExternalKindHasExtension(a.kind) && a.status != b.status) return false;
    return a.values.empty() || std::memcmp(a.values.data(), b.values.data(), a.values.size() * sizeof(double)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::size_t piece = std::size_t(data[0] % 64) + 1;
    ++data;
    --size;
    ExternalFrameReader reader;
    ExternalMessage message;
    std::string error;
    for (std::size_t at = 0; at < size || reader.Buffered() > 0;) {
        if (at < size) {
            const std::size_t n = size - at < piece ? size - at : piece;
            reader.Feed(data + at, n);
            at += n;
        }
        ExternalFrameReader::Result r;
        while ((r = reader.Next(message, error)) == ExternalFrameReader::Complete) {
            std::vector<std::uint8_t> bytes;
            if (!EncodeExternalMessage(message, bytes)) std::abort();
            ExternalFrameReader again;
            again.Feed(bytes.data(), bytes.size());
            ExternalMessage back;
            if (again.Next(back, error) != ExternalFrameReader::Complete || !Same(message, back) ||
                again.Buffered() != 0)
                std::abort();
        }
        if (r == ExternalFrameReader::Malformed) return 0;
        if (at >= size) break;
    }
    return 0;
}
