// libFuzzer target of the metafile record walker: the input is the file;
// every callback is set, so every interpreted record is replayed.
//
// Build with clang (see metafile/CMakeLists.txt) and run
//   metafile_fuzz -max_len=8192 corpus/

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "kernel/fuzz/quietmessages.h"
#include "metafile/builder.h"

namespace {

double g_sink = 0;

void Box(double a, double b, double c, double d) { g_sink += a + b + c + d; }
void Arc(double a, double b, double c, double d, double e, double f) { g_sink += a + b + c + d + e + f; }
void Points(double* x, double* y, int n)
{
    for (int i = 0; i < n; ++i) g_sink += x[i] + y[i];
}
void Style(int a, int b, int c, int d) { g_sink += static_cast<double>(a) + b + c + d; }
void Text(double x, double y, int n, const char* t, const char* face, int size, int, int, int, int)
{
    for (int i = 0; i < n; ++i) g_sink += t[i];
    for (const char* p = face; *p; ++p) g_sink += *p;
    g_sink += x + y + size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool installed = [] {
        QuietMessages::Install();
        metafile::Callbacks& cb = metafile::TheCallbacks();
        cb.rectangle = cb.ellipse = cb.line = Box;
        cb.arc = Arc;
        cb.polyline = cb.bezier = Points;
        cb.style = Style;
        cb.text2 = Text;
        return true;
    }();
    (void)installed;
    metafile::ConvertEnhancedMetafile(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    return 0;
}
