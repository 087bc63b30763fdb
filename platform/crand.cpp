#include "platform/crand.h"

#include <cstdint>

namespace platform {

namespace {
// Each thread starts its own sequence at seed 1, as the C run-time's
// per-thread generator did.
thread_local std::uint32_t state = 1;
}  // namespace

int rand()
{
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7fffu);
}

void srand(unsigned seed)
{
    state = seed;
}

}  // namespace platform
