/* The library the probe reaches through import stubs: functions whose
   arguments fill every argument register and spill onto the stack, a
   variadic one, and one returning a structure through memory. */
#include <stdarg.h>

struct KvxProbeTriple {
    double a, b, c;
};

__attribute__((visibility("default"))) double kvx_probe_weigh(int i1, int i2, int i3, int i4, int i5, int i6,
                                                              int i7, int i8, double d1, double d2, double d3,
                                                              double d4, double d5, double d6, double d7,
                                                              double d8, double d9, double d10)
{
    return i1 * 1.0 + i2 * 2.0 + i3 * 3.0 + i4 * 4.0 + i5 * 5.0 + i6 * 6.0 + i7 * 7.0 + i8 * 8.0 + d1 * 1e-1 +
           d2 * 1e-2 + d3 * 1e-3 + d4 * 1e-4 + d5 * 1e-5 + d6 * 1e-6 + d7 * 1e-7 + d8 * 1e-8 + d9 * 1e-9 +
           d10 * 1e-10;
}

__attribute__((visibility("default"))) double kvx_probe_sum(int count, ...)
{
    va_list list;
    va_start(list, count);
    double total = 0.0;
    for (int i = 0; i < count; ++i) total += va_arg(list, double) * (i + 1);
    va_end(list);
    return total;
}

__attribute__((visibility("default"))) struct KvxProbeTriple kvx_probe_triple(double x)
{
    struct KvxProbeTriple t = {x, 2.0 * x, 3.0 * x};
    return t;
}
