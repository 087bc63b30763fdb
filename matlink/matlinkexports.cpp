#include "matlink/matlinkexports.h"

#include "matlink/enginelink.h"

using matlink::TheLink;

int StartMatlab(const char* arguments) { return TheLink().Start(arguments); }

int StopMatlab() { return TheLink().Stop(); }

int Initialize() { return TheLink().Start(nullptr); }

int Terminate()
{
    TheLink().Stop();
    return 1;
}

int SendMatrixToMatlab(const char* name, const double* values, int rows, int cols)
{
    return TheLink().SendMatrix(name, values, rows, cols);
}

int GetMatrixFromMatlab(const char* name, double* values, int* rows, int* cols)
{
    return TheLink().GetMatrix(name, values, rows, cols);
}

int GetRowsColumnsFromMatlab(const char* name, int* rows, int* cols) { return TheLink().GetRowsColumns(name, rows, cols); }

int SendABCDToMatlab(const char* name, const double* a, const double* b, const double* c, const double* d, int rows,
                     int cols)
{
    return TheLink().SendABCD(name, a, b, c, d, rows, cols);
}

int GetABCDFromMatlab(const char* name, double* a, double* b, double* c, double* d, int* rows, int* cols)
{
    return TheLink().GetABCD(name, a, b, c, d, rows, cols);
}

int Execute(const char* command) { return TheLink().Execute(command); }

const char* Request(const char* command) { return TheLink().Request(command); }

int m_SendABCDToMatlab(const char* name, const double* a, const double* b, const double* c, const double* d, int rows,
                       int cols)
{
    return TheLink().SendABCD(name, a, b, c, d, rows, cols);
}

int m_GetABCDFromMatlab(const char* name, double* a, double* b, double* c, double* d, int* rows, int* cols)
{
    return TheLink().GetABCD(name, a, b, c, d, rows, cols);
}

int m_MatlabRequest(const char* command)
{
    int ok = 0;
    TheLink().Request(command, &ok);
    return ok;
}
