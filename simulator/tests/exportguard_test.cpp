// The guard of the exports: what is thrown inside an export reaches the
// message log with its text, and the export gives its neutral result.

#include <new>
#include <stdexcept>
#include <string>

#include "simulator/model/guardedexport.h"
#include "simulatortest.h"

namespace {

TEST(GuardedExport, AStandardExceptionIsLoggedWithItsText)
{
    simtest::UsePrivateProfile();
    // The first argument is the neutral result. The lambda states its return type because a body
    // that only throws would be deduced as void.
    const int result = GuardedExport(-1, []() -> int { throw std::runtime_error("the table is gone"); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(simtest::LastLogLine(), "Error: the table is gone");
}

TEST(GuardedExport, RunningOutOfMemoryGivesTheNeutralResult)
{
    simtest::UsePrivateProfile();
    // The cast gives the neutral result the type double*, matching the lambda; a bare nullptr has
    // a type of its own.
    double* result = GuardedExport(static_cast<double*>(nullptr), []() -> double* { throw std::bad_alloc(); });
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(simtest::LastLogLine(), "Error: Out of memory");
}

TEST(GuardedExport, ThrownTextsAndUnknownErrorsAreLoggedToo)
{
    simtest::UsePrivateProfile();
    // A body without a result needs no neutral value.
    GuardedExport([] { throw "bad argument for log instruction"; });
    EXPECT_EQ(simtest::LastLogLine(), "Error: bad argument for log instruction");
    // An int carries no text, so a fixed message is logged instead.
    EXPECT_EQ(GuardedExport(0.0, []() -> double { throw 42; }), 0.0);
    EXPECT_EQ(simtest::LastLogLine(), "Error: Exception Raised: Unknown exception");
}

TEST(GuardedExport, WithoutAnErrorTheResultPassesThrough)
{
    // 3 differs from the neutral -1, so it can only come from the body.
    EXPECT_EQ(GuardedExport(-1, [] { return 3; }), 3);
    int calls = 0;
    GuardedExport([&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

}  // namespace
