// A user library with S-functions of all four call shapes. The counts it
// declares come from $KVX_SFUNCTION_COUNTS ("states dependent loop",
// default "2 0 0"); $KVX_SFUNCTION_INIT_FAILS makes SFunctionInit fail.

#include <cstdio>

#include "kernel/tests/userdlls/testlog.h"
#include "kernel/userdll/sfunctionrecord.h"

namespace {

// The defaults are stored first because sscanf leaves unmatched fields alone: "3 1" gives 3
// states, 1 dependent state and 0 loops.
void Counts(int* n, int* d, int* a)
{
    *n = 2;
    *d = 0;
    *a = 0;
    if (const char* text = std::getenv("KVX_SFUNCTION_COUNTS")) std::sscanf(text, "%d %d %d", n, d, a);
}

void LogCall(const char* name, const SFunctionRecord* r)
{
    TestLog("sfunction %s in=%d out=%d t=%g major=%d initial=%d", name, r->inputCount, r->outputCount, r->time,
            r->majorStep, r->initialCall);
}

}  // namespace

extern "C" {

int Initialize()
{
    TestLog("sfunction Initialize");
    return 0;
}

int InitializeRun()
{
    TestLog("sfunction InitializeRun");
    return 0;
}

int TerminateRun()
{
    TestLog("sfunction TerminateRun");
    return 0;
}

int Terminate()
{
    TestLog("sfunction Terminate");
    return 0;
}

const char* LastErrorMessage() { return "sfunction: step failed"; }

int SFunctionInit(SFunctionRecord* r)
{
    TestLog("sfunction SFunctionInit version=%g start=%g finish=%g t=%g in=%d", r->version, r->startTime,
            r->finishTime, r->time, r->inputCount);
    // Only the presence of the variable matters, so even the value "0" makes this fail. Here 0
    // means failure, the reverse of Initialize, and the record's counts stay as the caller left
    // them.
    if (std::getenv("KVX_SFUNCTION_INIT_FAILS")) return 0;
    Counts(&r->stateCount, &r->dependentStateCount, &r->algebraicLoopCount);
    return 1;
}

// states[k] = 10 + k, dependentRates[k] = 20 + k, algebraicLoopIn[k] = 30 + k.
int SFunctionGetInitialStates(double* states, double* dependentRates, double* loopIn, SFunctionRecord* r)
{
    // The counts are read back from the record, so the values stored by SFunctionInit must still
    // be there, and each array must hold that many elements.
    TestLog("sfunction SFunctionGetInitialStates %d %d %d version=%g", r->stateCount, r->dependentStateCount,
            r->algebraicLoopCount, r->version);
    for (int k = 0; k < r->stateCount; ++k) states[k] = 10.0 + k;
    for (int k = 0; k < r->dependentStateCount; ++k) dependentRates[k] = 20.0 + k;
    for (int k = 0; k < r->algebraicLoopCount; ++k) loopIn[k] = 30.0 + k;
    return 1;
}

// rates = -states; out[0] = in[0] + states[0].
int Shape1(double* in, double* states, double* out, double* rates, SFunctionRecord* r)
{
    LogCall("Shape1", r);
    for (int k = 0; k < r->stateCount; ++k) rates[k] = -states[k];
    // With no inputs the input term is 0. With in[0] = 3 and the initial states[0] = 10, out[0] is
    // 13 and rates[0] is -10.
    if (r->outputCount > 0) out[0] = (r->inputCount > 0 ? in[0] : 0.0) + states[0];
    return 1;
}

// dependentStates = 2 dependentRates.
int Shape2(double* in, double* states, double* dependentRates, double* out, double* rates, double* dependentStates,
           SFunctionRecord* r)
{
    LogCall("Shape2", r);
    (void)in;
    for (int k = 0; k < r->stateCount; ++k) rates[k] = -states[k];
    int d = 0, n = 0, a = 0;
    // These counts come from the environment again, not from the record, so the variable must not
    // change after SFunctionInit sized the arrays. With "2 2 0", initial dependent rates 20 and 21
    // give dependent states 40 and 42.
    Counts(&n, &d, &a);
    for (int k = 0; k < d; ++k) dependentStates[k] = 2.0 * dependentRates[k];
    if (r->outputCount > 0) out[0] = 2.0;
    return 1;
}

// algebraicLoopOut = algebraicLoopIn + 1.
int Shape3(double* in, double* states, double* loopIn, double* out, double* rates, double* loopOut,
           SFunctionRecord* r)
{
    LogCall("Shape3", r);
    (void)in;
    for (int k = 0; k < r->stateCount; ++k) rates[k] = -states[k];
    int d = 0, n = 0, a = 0;
    Counts(&n, &d, &a);
    // Output and input always differ by 1 (30 gives 31), so feeding the result back never settles
    // on a solution.
    for (int k = 0; k < a; ++k) loopOut[k] = loopIn[k] + 1.0;
    if (r->outputCount > 0) out[0] = 3.0;
    return 1;
}

// Takes both the dependent-state and the loop arrays. All arrays share one pointer type, so the
// compiler can't catch a swapped argument; the constant 4.0 in out[0] tells this shape from Shape2
// and Shape3.
int Shape4(double* in, double* states, double* dependentRates, double* loopIn, double* out, double* rates,
           double* dependentStates, double* loopOut, SFunctionRecord* r)
{
    LogCall("Shape4", r);
    (void)in;
    for (int k = 0; k < r->stateCount; ++k) rates[k] = -states[k];
    int d = 0, n = 0, a = 0;
    Counts(&n, &d, &a);
    for (int k = 0; k < d; ++k) dependentStates[k] = 2.0 * dependentRates[k];
    for (int k = 0; k < a; ++k) loopOut[k] = loopIn[k] + 1.0;
    if (r->outputCount > 0) out[0] = 4.0;
    return 1;
}

// An S-function reporting an error (0).
int FailingShape1(double*, double*, double*, double*, SFunctionRecord* r)
{
    // Logged before the failure is returned, so the call still leaves a trace; outputs and rates
    // stay unwritten.
    LogCall("FailingShape1", r);
    return 0;
}

}  // extern "C"
