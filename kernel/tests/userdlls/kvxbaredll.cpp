// A user library without any life-cycle export.

#include "kernel/tests/userdlls/testlog.h"

extern "C" int Twice(double* in, int inputCount, double* out, int outputCount, int)
{
    TestLog("bare Twice");
    for (int i = 0; i < inputCount && i < outputCount; ++i) out[i] = 2.0 * in[i];
    return 0;
}
