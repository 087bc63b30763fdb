// The argument-error reporter of SLICOT, LAPACK and BLAS.
//
// The reference version prints a line and stops the process. Here it does
// nothing: a refused argument reaches the caller as the routine's negative
// INFO, which the members turn into a message box and a result of 0.
//
// SLICOT, LAPACK and BLAS are linked into this library from their static
// archives and every symbol but the exported interface stays local, so all
// their calls of xerbla_ bind to this definition when the library is linked,
// whatever else the process loads. The symbol is deliberately not exported:
// it must not replace the reporter of other libraries in the process.

#include "linear/fortran.h"

extern "C" int xerbla_(const char* /*srname*/, const int* /*info*/, std::size_t /*srname_len*/)
{
    return 0;
}
