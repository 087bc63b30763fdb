#pragma once
// Diagnostic checks of the foundation types. They are compiled in only when
// the build defines KORVEX_DIAGNOSTICS; a failed check names the header it
// comes from and stops the process, as a debug build of the original did.

#if defined(KORVEX_DIAGNOSTICS)
#include <cstdio>
#include <cstdlib>
#define KVX_DIAG_CHECK(cond, header)                                                   \
    do {                                                                               \
        if (!(cond)) {                                                                 \
            std::fprintf(stderr, "Assertion failed in %s: %s (%s:%d)\n", header, #cond, \
                         __FILE__, __LINE__);                                          \
            std::abort();                                                              \
        }                                                                              \
    } while (0)
#else
#define KVX_DIAG_CHECK(cond, header) ((void)0)
#endif
