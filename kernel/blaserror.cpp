// The argument-error reporter of the BLAS and LAPACK routines linked into
// this library from their static archives.
//
// The reference version prints a line and stops the process, which would
// end the program that loaded the engine. Here the same line goes where the
// solvers' lines go (standard error: standard output may carry a
// program's results) and the routine returns, as it then does without
// touching its results. The archives' symbols stay local to the library
// (see CMakeLists.txt), so their calls bind to this definition and other
// libraries keep their own.

#include <cstddef>
#include <string>

#include "kernel/solvers/fortranunits.h"

extern "C" int xerbla_(const char* srname, const int* info, std::size_t srnameLength)
{
    std::size_t n = srname ? srnameLength : 0;
    while (n > 0 && srname[n - 1] == ' ') --n;
    // Nothing thrown may unwind through the Fortran routine's frames.
    try {
        const std::string line = " ** On entry to " + std::string(n ? srname : "", n) + " parameter number " +
                                 std::to_string(info ? *info : 0) + " had an illegal value";
        solvers::FortranUnits::WriteLine(solvers::FortranUnits::standardError, line);
    } catch (...) {
    }
    return 0;
}
