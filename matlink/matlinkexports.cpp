/*
 * Forwards the plain C calls to the one EngineLink that TheLink() returns, so callers share its
 * engine, start count and output buffer. Each call runs as a lambda inside Guarded, which passes
 * the link's result on or turns an exception into 0 or null. No state is kept here.
 */
#include "matlink/matlinkexports.h"

#include <new>

#include "matlink/enginelink.h"

using matlink::TheLink;

namespace {

// Nothing is thrown across the C interface: memory running out (a large
// transfer) is a failure like any other.
template <class F, class R>
R Guarded(F f, R failure)
{
    try {
        // TheLink() is called inside the lambdas, so an exception while the link is first
        // constructed is caught too.
        return f();
    } catch (...) {
        return failure;
    }
}

}  // namespace

int StartMatlab(const char* arguments)
{
    return Guarded([&] { return TheLink().Start(arguments); }, 0);
}

int StopMatlab()
{
    return Guarded([&] { return TheLink().Stop(); }, 0);
}

int Initialize()
{
    // Counts in the same start count as StartMatlab, so Terminate or StopMatlab can balance it.
    return Guarded([&] { return TheLink().Start(nullptr); }, 0);
}

int Terminate()
{
    // The count left is dropped, since 0 after the last user leaves would read as a failure.
    Guarded([] { return TheLink().Stop(); }, 0);
    return 1;
}

int SendMatrixToMatlab(const char* name, const double* values, int rows, int cols)
{
    return Guarded([&] { return TheLink().SendMatrix(name, values, rows, cols); }, 0);
}

int GetMatrixFromMatlab(const char* name, double* values, int* rows, int* cols)
{
    return Guarded([&] { return TheLink().GetMatrix(name, values, rows, cols); }, 0);
}

int GetRowsColumnsFromMatlab(const char* name, int* rows, int* cols)
{
    return Guarded([&] { return TheLink().GetRowsColumns(name, rows, cols); }, 0);
}

int SendABCDToMatlab(const char* name, const double* a, const double* b, const double* c, const double* d, int rows,
                     int cols)
{
    return Guarded([&] { return TheLink().SendABCD(name, a, b, c, d, rows, cols); }, 0);
}

int GetABCDFromMatlab(const char* name, double* a, double* b, double* c, double* d, int* rows, int* cols)
{
    return Guarded([&] { return TheLink().GetABCD(name, a, b, c, d, rows, cols); }, 0);
}

int Execute(const char* command)
{
    return Guarded([&] { return TheLink().Execute(command); }, 0);
}

const char* Request(const char* command)
{
    // The cast makes R const char*; a bare nullptr would deduce std::nullptr_t, to which the text
    // pointer cannot convert.
    return Guarded([&] { return TheLink().Request(command); }, static_cast<const char*>(nullptr));
}

int m_SendABCDToMatlab(const char* name, const double* a, const double* b, const double* c, const double* d, int rows,
                       int cols)
{
    return Guarded([&] { return TheLink().SendABCD(name, a, b, c, d, rows, cols); }, 0);
}

int m_GetABCDFromMatlab(const char* name, double* a, double* b, double* c, double* d, int* rows, int* cols)
{
    return Guarded([&] { return TheLink().GetABCD(name, a, b, c, d, rows, cols); }, 0);
}

int m_MatlabRequest(const char* command)
{
    // Starting at 0 makes an exception before the link sets it count as failure.
    int ok = 0;
    Guarded([&] { return TheLink().Request(command, &ok); }, static_cast<const char*>(nullptr));
    return ok;
}
