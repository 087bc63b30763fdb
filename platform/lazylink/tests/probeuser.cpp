// A library linked lazily with the probe target: its calls go through the
// generated stubs.
#include "platform/lazylink/tests/probeuser.h"

#include <cmath>
#include <string>

extern "C" {
struct KvxProbeTriple {
    double a, b, c;
};
double kvx_probe_weigh(int, int, int, int, int, int, int, int, double, double, double, double, double, double, double,
                       double, double, double);
double kvx_probe_sum(int count, ...);
KvxProbeTriple kvx_probe_triple(double x);
}

double ProbeWeigh()
{
    return kvx_probe_weigh(1, 2, 3, 4, 5, 6, 7, 8, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0);
}

double ProbeSum() { return kvx_probe_sum(9, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0); }

double ProbeTripleSum(double x)
{
    const KvxProbeTriple t = kvx_probe_triple(x);
    return t.a + 10.0 * t.b + 100.0 * t.c;
}

namespace {
std::string opened;
volatile double scratch = 0.0;
}  // namespace

// Told by the stubs; uses the argument registers itself (text and floating
// point), so that the call that opened the library shows they were kept.
extern "C" __attribute__((visibility("hidden"))) void kvx_lazy_opened(const char* library)
{
    opened += library;
    opened += ';';
    scratch = std::sqrt(static_cast<double>(opened.size())) * 3.5;
}

const char* ProbeOpenedLibraries() { return opened.c_str(); }
