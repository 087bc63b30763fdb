// When the driver counts a run as normal.

#include <gtest/gtest.h>

#include "tools/korvex/runoutcome.h"

namespace {

// The run loop's word alone: it counts the finish time reached by its own
// rule, and the driver has none of its own for the time a run ended at.
TEST(RunOutcome, OnlyARunTheRunLoopFinishedIsNormal)
{
    const struct {
        int end;
        bool normal;
    } cases[] = {
        {RunEndFinished, true},     {RunEndFailed, false}, {RunEndStopped, false},
        {RunEndInterrupted, false}, {RunEndNone, false},
    };
    for (const auto& c : cases) EXPECT_EQ(RunIsNormal(c.end), c.normal) << c.end;
}

}  // namespace
