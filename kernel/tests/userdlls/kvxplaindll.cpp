// A user library of plain model functions with every life-cycle export.

#include <stdexcept>

#include "kernel/tests/userdlls/testlog.h"

extern "C" {

void RegisterResourceHandle(void* handle) { TestLog("plain RegisterResourceHandle %s", handle ? "set" : "null"); }

int Initialize()
{
    TestLog("plain Initialize");
    return 0;
}

int InitializeRun()
{
    TestLog("plain InitializeRun");
    return 0;
}

int TerminateRun()
{
    TestLog("plain TerminateRun");
    return 0;
}

int Terminate()
{
    TestLog("plain Terminate");
    return 0;
}

const char* LastErrorMessage() { return "plain: input out of range"; }

// out[i] = 2 in[i]; returns 0 (success).
int Twice(double* in, int inputCount, double* out, int outputCount, int major)
{
    TestLog("plain Twice %d %d %d", inputCount, outputCount, major);
    for (int i = 0; i < inputCount && i < outputCount; ++i) out[i] = 2.0 * in[i];
    return 0;
}

// Any result other than 1 is success.
int ReturnsTwo(double*, int, double* out, int outputCount, int)
{
    if (outputCount > 0) out[0] = 42.0;
    return 2;
}

int Fails(double*, int, double*, int, int) { return 1; }

int Throws(double*, int, double*, int, int) { throw std::runtime_error("user code failed"); }

// Found only through the leading-underscore lookup.
int _Underscored(double*, int, double* out, int outputCount, int)
{
    if (outputCount > 0) out[0] = 7.0;
    return 0;
}

}  // extern "C"
