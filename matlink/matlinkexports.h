#pragma once
// The exports of the engine link, plain C functions. Matrices cross as
// row-major double arrays. Every data and command export starts the engine
// when none is attached and gives 0 (Request: null) when that fails.

#include "matlink/export.h"

#ifdef __cplusplus
extern "C" {
#endif

// Starts or attaches to the engine; one more user on each success (1).
// arguments: the engine's start arguments, blank-separated; null takes
// "matlabArgs" of the profile. They apply when an engine process starts.
KVX_MATLINK_API int StartMatlab(const char* arguments);
// One user less; the count left. The engine keeps running for the next
// start and ends when the library unloads.
KVX_MATLINK_API int StopMatlab(void);
KVX_MATLINK_API int Initialize(void);
KVX_MATLINK_API int Terminate(void);

KVX_MATLINK_API int SendMatrixToMatlab(const char* name, const double* values, int rows, int cols);
// On entry *rows x *cols is the room in values; a larger engine matrix is
// not written (0). On success the engine's sizes and values are written.
// A missing variable gives 0 and writes nothing.
KVX_MATLINK_API int GetMatrixFromMatlab(const char* name, double* values, int* rows, int* cols);
KVX_MATLINK_API int GetRowsColumnsFromMatlab(const char* name, int* rows, int* cols);
// name_A (rows x cols), name_B (rows x 1), name_C (1 x cols), name_D (1 x 1)
// and the system "name = ss (name_A, name_B, name_C, name_D);".
KVX_MATLINK_API int SendABCDToMatlab(const char* name, const double* a, const double* b, const double* c,
                                     const double* d, int rows, int cols);
// "[name_A, name_B, name_C, name_D] = ssdata (name);" read back; the room
// on entry: A *rows x *cols, B *rows, C *cols, D one value.
KVX_MATLINK_API int GetABCDFromMatlab(const char* name, double* a, double* b, double* c, double* d, int* rows,
                                      int* cols);
KVX_MATLINK_API int Execute(const char* command);
// What the engine printed for the command (its error text after a failure),
// in a buffer of 65536 bytes valid until the next evaluation.
KVX_MATLINK_API const char* Request(const char* command);

// The names the main library looks the state-space transfers and the request up by.
KVX_MATLINK_API int m_SendABCDToMatlab(const char* name, const double* a, const double* b, const double* c,
                                       const double* d, int rows, int cols);
KVX_MATLINK_API int m_GetABCDFromMatlab(const char* name, double* a, double* b, double* c, double* d, int* rows,
                                        int* cols);
// Request with a result: 1 when the command succeeded; its output is in the
// buffer Request returns.
KVX_MATLINK_API int m_MatlabRequest(const char* command);
#ifdef __cplusplus
}  // extern "C"
#endif
