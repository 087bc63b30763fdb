// A user library whose Initialize reports failure.

#include "kernel/tests/userdlls/testlog.h"

extern "C" {

int Initialize()
{
    TestLog("initfails Initialize");
    return 1;
}

// Still logs and returns 0 when called after the failed Initialize, since the library keeps no
// record of that failure.
int InitializeRun()
{
    TestLog("initfails InitializeRun");
    return 0;
}

int TerminateRun()
{
    TestLog("initfails TerminateRun");
    return 0;
}

int Terminate()
{
    TestLog("initfails Terminate");
    return 0;
}

const char* LastErrorMessage() { return "initfails: licence file missing"; }

int Twice(double* in, int inputCount, double* out, int outputCount, int)
{
    // The smaller count bounds the loop: with 3 inputs and 2 outputs, out[2] is not touched.
    for (int i = 0; i < inputCount && i < outputCount; ++i) out[i] = 2.0 * in[i];
    return 0;
}

}  // extern "C"
