// The recorded side of the Fourier analysis: the time run the curves are
// sampled on (unit factor, spacing, proposed count, refusals) and results
// handed to recorded variables in place of their newest run.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "simulator/plots/variabledata.h"
#include "simulator/signalanalysis/recordedfft.h"

namespace {

using namespace signalanalysis;
using V = std::vector<double>;

void Record(VariableDataList& list, const char* name, const V& values)
{
    VariableData* d = list.Find(name) ? list.Find(name) : list.Acquire(name, nullptr);
    d->NewRun();
    for (double v : values) d->Record(v);
}

TEST(RecordedFftTest, TimeRunInDisplayUnits)
{
    VariableDataList list;
    V t(100);
    for (int j = 0; j < 100; ++j) t[j] = 10.0 * j;  // ms
    Record(list, "time", t);
    TimeRunInfo info;
    ASSERT_EQ(DescribeTimeRun(list, "time", 0.001, info), 1);
    EXPECT_EQ(info.variable, list.Find("time"));
    EXPECT_TRUE(info.equidistant);
    EXPECT_EQ(info.proposedSamples, 64u);
    EXPECT_NEAR(info.span, 0.99, 1e-12);
    EXPECT_NEAR(info.times[1], 0.01, 1e-15);
    Record(list, "time", {0, 0.1, 0.3, 0.35, 0.5, 0.9, 1.0, 1.2});  // a newer run, uneven
    ASSERT_EQ(DescribeTimeRun(list, "time", 1.0, info), 1);
    EXPECT_FALSE(info.equidistant);
    EXPECT_EQ(info.proposedSamples, 8u);
}

TEST(RecordedFftTest, TimeRunsWithoutAFrequencyAxisAreRefused)
{
    const struct {
        const char* what;
        V times;
    } cases[] = {{"one sample", {0.5}}, {"no span", {1, 1, 1}}, {"backwards", {2, 1, 0}}, {"NaN", {0, 1, NAN}},
                 {"infinite", {0, 1, INFINITY}}};
    for (const auto& c : cases) {
        VariableDataList list;
        Record(list, "time", c.times);
        TimeRunInfo info;
        EXPECT_EQ(DescribeTimeRun(list, "time", 1.0, info), 0) << c.what;
    }
    VariableDataList empty;
    TimeRunInfo info;
    EXPECT_EQ(DescribeTimeRun(empty, "time", 1.0, info), 0);
}

TEST(RecordedFftTest, ValuesReplaceTheNewestRun)
{
    VariableDataList list;
    Record(list, "x_fft", {9, 9, 9});
    ASSERT_EQ(HandValues(list, "x_fft", {1, 2}), 1);
    const VariableData* d = list.Find("x_fft");
    EXPECT_EQ(d->GetRunCount(), 1);
    ASSERT_EQ(d->GetRun(0)->GetSize(), 2);
    EXPECT_EQ((*d->GetRun(0))[1], 2.0);
    EXPECT_EQ(HandValues(list, "nobody", {1}), 1);  // nobody shows it: nothing kept
    EXPECT_EQ(list.Find("nobody"), nullptr);
}

}  // namespace
