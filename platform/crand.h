#pragma once
// The C-library random generator the system relies on: the classic linear
// congruential sequence with RAND_MAX 32767, one state per thread, seeded 1
// on every new thread. Nothing in the project calls the C library's rand().

#include "platform/export.h"

namespace platform {

inline constexpr int kRandMax = 32767;

KVX_PLATFORM_API int rand();
KVX_PLATFORM_API void srand(unsigned seed);

}  // namespace platform
