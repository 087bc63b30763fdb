/*
 * Writes diagnostic lines and formats numbers the way Fortran edit descriptors do. A line goes to
 * the installed sink or, without one, to standard error; the sink, its context and the writing
 * share one mutex, so lines from different threads do not mix.
 */
#include "kernel/solvers/fortranunits.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/cnumbers.h"

namespace solvers {

namespace {

std::mutex sinkMutex;
FortranUnits::Sink currentSink = nullptr;
void* sinkContext = nullptr;

}  // namespace

void FortranUnits::WriteLine(int unit, std::string_view line)
{
    std::lock_guard<std::mutex> lock(sinkMutex);
    if (currentSink) {
        // The sink runs with the mutex held, so it must not call WriteLine or SetSink itself: the
        // mutex is not recursive.
        currentSink(unit, line, sinkContext);
        return;
    }
    // Standard output may carry a program's results (the driver's CSV): the
    // lines of every unit go to standard error, whole.
    (void)unit;
    std::string text(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void FortranUnits::SetSink(Sink sink, void* context)
{
    std::lock_guard<std::mutex> lock(sinkMutex);
    currentSink = sink;
    sinkContext = context;
}

std::string FormatI8(long long value)
{
    char buffer[32];
    int length = std::snprintf(buffer, sizeof buffer, "%8lld", value);
    // The format pads to 8 but does not cut, so 123456789 reports length 9 and becomes eight
    // asterisks.
    if (length > 8) return std::string(8, '*');
    return buffer;
}

std::string FormatE15_6(double value)
{
    char buffer[64];
    if (std::isnan(value)) {
        std::snprintf(buffer, sizeof buffer, "%15s", "NaN");
        return buffer;
    }
    if (std::isinf(value)) {
        std::snprintf(buffer, sizeof buffer, "%15s", value < 0 ? "-Infinity" : "Infinity");
        return buffer;
    }
    // printf rounds the mantissa and carries into the exponent correctly.
    platform::FormatC(buffer, sizeof buffer, "%.6E", value);
    std::string text = buffer;
    std::size_t e = text.find('E');
    std::string mantissa = text.substr(0, e);
    int exponent = std::atoi(text.c_str() + e + 1);
    char tail[16];
    // 1234.5 gives "1.234500E+03", while 1.5e-120 gives "1.500000-120": the third digit takes the
    // place of the E, and both stay 12 characters before padding.
    if (std::abs(exponent) <= 99)
        std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    else
        std::snprintf(tail, sizeof tail, "%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
    text = mantissa + tail;
    if (text.size() < 15) text.insert(0, 15 - text.size(), ' ');
    return text;
}

}  // namespace solvers
