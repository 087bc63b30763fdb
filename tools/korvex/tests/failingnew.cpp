/*
 * Replaces the global operator new and delete with ones over malloc and free, so a test can make
 * allocations fail on its own thread alone.
 */
#include "tools/korvex/tests/failingnew.h"

#include <cstdlib>
#include <new>

thread_local int failingnew::failFrom = 0;
thread_local int failingnew::allocations = 0;

void* operator new(std::size_t size)
{
    // Counts only while armed: with failFrom at 3, two allocations pass and the third throws.
    if (failingnew::failFrom > 0 && ++failingnew::allocations >= failingnew::failFrom) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
