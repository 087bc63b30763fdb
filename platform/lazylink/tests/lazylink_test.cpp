#include <dlfcn.h>

#include <gtest/gtest.h>

#include "platform/lazylink/tests/probeuser.h"

namespace {

bool TargetLoaded()
{
    void* handle = dlopen("libkvxprobetarget.so", RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// One test, so that the order of the checks is fixed: the target is opened
// by the first call, which tells the library that links it (once), and every
// call, first or later, gets its arguments and result whole (registers,
// stack, variadic count, structure in memory).
TEST(LazyLink, FirstCallOpensTheLibraryAndKeepsEveryArgument)
{
    // Only the first time in the process (the test may be repeated).
    static bool called = false;
    if (!called) {
        EXPECT_FALSE(TargetLoaded());
        EXPECT_STREQ(ProbeOpenedLibraries(), "");
    }
    called = true;
    const double weighed = 1 + 4 + 9 + 16 + 25 + 36 + 49 + 64 + 0.1 + 0.02 + 0.003 + 0.0004 + 0.00005 + 0.000006 +
                           0.0000007 + 0.00000008 + 0.000000009 + 0.000000001;
    for (int round = 0; round < 2; ++round) {
        EXPECT_NEAR(ProbeWeigh(), weighed, 1e-12) << "round " << round;
        EXPECT_TRUE(TargetLoaded());
        EXPECT_DOUBLE_EQ(ProbeSum(), 1.0 + 4 + 9 + 16 + 25 + 36 + 49 + 64 + 81) << "round " << round;
        EXPECT_DOUBLE_EQ(ProbeTripleSum(0.5), 0.5 + 10.0 + 150.0) << "round " << round;
    }
    EXPECT_STREQ(ProbeOpenedLibraries(), "libkvxprobetarget.so;");
}

}  // namespace
