// When the driver counts a run as normal.

#include <gtest/gtest.h>

#include <limits>

#include "tools/korvex/runoutcome.h"

namespace {

TEST(RunOutcome, OnlyARunEndingAtTheFinishTimeIsNormal)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double last;
        double start;
        double finish;
        bool normal;
    } cases[] = {
        {10.0, 0.0, 10.0, true},
        {10.0 - 1e-12, 0.0, 10.0, true},   // summed steps round a little short
        {10.0 + 1e-12, 0.0, 10.0, true},   // ... or a little past
        {9.99, 0.0, 10.0, false},          // stopped on an error
        {10.027, 0.0, 10.0, false},        // stepped past the finish time
        {1054.0, 0.0, 1000.0, false},
        {0.0, -10.0, 0.0, true},
        {1e-10, -10.0, 0.0, true},         // the allowance is at least absolute 1e-9
        {-2.0, -4.0, -2.0, true},
        {1e6 + 1e-4, 0.0, 1e6, true},      // ... and relative for long runs
        {1e6 + 1e-2, 0.0, 1e6, false},
        {0.0, 0.0, 1e-320, false},         // ... but never a good part of the span
        {1e-320, 0.0, 1e-320, true},
        {0.0, 0.0, 1e-12, false},
        {1e-12 * (1 + 1e-15), 0.0, 1e-12, true},
        {std::numeric_limits<double>::quiet_NaN(), 0.0, 10.0, false},
        {inf, 0.0, inf, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EndedAtFinish(c.last, c.start, c.finish), c.normal) << c.last << " in " << c.start << ".." << c.finish;
}

// The model's word comes first: an error at the last step leaves the samples
// at the finish time; a finished run must still end there.
TEST(RunOutcome, OnlyAFinishedRunThatEndsAtTheFinishTimeIsNormal)
{
    const struct {
        int end;
        double last;
        bool normal;
    } cases[] = {
        {RunEndFinished, 1.0, true},     {RunEndFailed, 1.0, false},     {RunEndStopped, 1.0, false},
        {RunEndInterrupted, 1.0, false}, {RunEndNone, 1.0, false},       {RunEndFinished, 1.0027, false},
        {RunEndFailed, 0.5, false},      {RunEndFinished, 1.0 - 1e-12, true},
    };
    for (const auto& c : cases) EXPECT_EQ(RunIsNormal(c.end, c.last, 0.0, 1.0), c.normal) << c.end << " at " << c.last;
}

}  // namespace
