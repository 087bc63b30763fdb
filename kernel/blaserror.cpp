// The argument-error reporter of the BLAS and LAPACK routines linked into
// this library from their static archives.
//
// The reference version prints a line and stops the process, which would
// end the program that loaded the engine. Here it prints the same line and
// returns, as the routine then does without touching its results. The
// archives' symbols stay local to the library (see CMakeLists.txt), so
// their calls bind to this definition and other libraries keep their own.

#include <cstddef>
#include <cstdio>

extern "C" int xerbla_(const char* srname, const int* info, std::size_t srnameLength)
{
    std::size_t n = srname ? srnameLength : 0;
    while (n > 0 && srname[n - 1] == ' ') --n;
    std::fprintf(stderr, " ** On entry to %.*s parameter number %d had an illegal value\n", static_cast<int>(n),
                 n ? srname : "", info ? *info : 0);
    return 0;
}
