// Axis: automatic ranges, ticks, zoom histories, bounds and persistence.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "simulator/plots/axis.h"
#include "simulator/plots/plottext.h"

namespace {

// One table row drives one run of a parameterised test: the row's scaling, linear flag and data
// range go into a fresh Axis, and the rounded range is compared with the last two fields. Further
// tables treat ticks and zoom steps the same way, and the plain tests at the end pin bounds,
// refusals and the text format.
struct AutoRangeCase {
    const char* name;
    int scaling;
    int linear;
    double lower, upper;
    double minimum, maximum;
};

class AxisAutoRange : public ::testing::TestWithParam<AutoRangeCase> {};

TEST_P(AxisAutoRange, RoundsAsDoublesPrint)
{
    const AutoRangeCase& c = GetParam();
    Axis a;
    a.linear = c.linear;
    a.SetScaling(c.scaling);
    a.SetAutoRange(c.lower, c.upper);
    // The tolerance is relative above 1 and stays at 1e-9 below it, so an expected bound near 0
    // still leaves room for rounding. For an expected 140 it is 1.4e-7.
    EXPECT_NEAR(a.GetMinimum(), c.minimum, 1e-9 * std::max(1.0, std::fabs(c.minimum)));
    EXPECT_NEAR(a.GetMaximum(), c.maximum, 1e-9 * std::max(1.0, std::fabs(c.maximum)));
}

// Worked by hand from the rounding rule: the first 1-2-5 step whose window
// (top rounded up to a tenth of the step) starts below the data, centred in
// tenths of the step.
const AutoRangeCase kAutoRanges[] = {
    {"Post_3_3", Axis::Post, 1, 3, 3, 2.5, 3.5},
    {"Post_0_0", Axis::Post, 1, 0, 0, -0.5, 0.5},
    {"Post_0_10", Axis::Post, 1, 0, 10, -6, 14},
    {"Post_0_97", Axis::Post, 1, 0, 97, -60, 140},
    {"Post_m3p2_7p9", Axis::Post, 1, -3.2, 7.9, -8, 12},
    {"Post_100_101", Axis::Post, 1, 100, 101, 99.4, 101.4},
    {"Clip_2_5", Axis::ClipToBounds, 1, 2, 5, 2, 5},
    {"Clip_4_4", Axis::ClipToBounds, 1, 4, 4, 3, 5},
    {"LogPost_1_1000", Axis::Post, 0, 1, 1000, 0.1, 10000},
    {"Manual_keeps_range", Axis::Manual, 1, 3, 70, 0, 10},
    {"LogNonPositive_takes_data", Axis::Post, 0, -1, 5, -1, 5},
};

// The row name becomes part of the test name, so it must be unique and use only letters, digits
// and underscores. That is why -3.2 is spelt m3p2.
INSTANTIATE_TEST_SUITE_P(Cases, AxisAutoRange, ::testing::ValuesIn(kAutoRanges),
                         [](const auto& info) { return std::string(info.param.name); });

struct TickCase {
    const char* name;
    int linear;
    double minimum, maximum;
    int count;
    double firstValue, step;  // in values (decades on a logarithmic axis)
};

class AxisTicks : public ::testing::TestWithParam<TickCase> {};

TEST_P(AxisTicks, AreMultiplesOfTheStepInsideTheRange)
{
    const TickCase& c = GetParam();
    Axis a;
    a.linear = c.linear;
    a.SetMaximum(c.maximum);
    a.SetMinimum(c.minimum);
    std::vector<double> ticks;
    a.GetTicks(ticks);
    // This has to be an ASSERT: the loop below indexes up to count, and a shorter vector would be
    // read past its end.
    ASSERT_EQ(static_cast<int>(ticks.size()), c.count);
    // Ticks come back as fractions of the axis length, so they are mapped back to values, or to
    // decades on a logarithmic axis. For 0.35..1.25 the first tick 0.4 is the fraction 0.05 / 0.9,
    // about 0.056.
    const double lo = c.linear ? c.minimum : std::log10(c.minimum);
    const double hi = c.linear ? c.maximum : std::log10(c.maximum);
    for (int i = 0; i < c.count; ++i) {
        EXPECT_GE(ticks[i], -1e-12);
        EXPECT_LE(ticks[i], 1 + 1e-12);
        EXPECT_NEAR(lo + ticks[i] * (hi - lo), c.firstValue + i * c.step, 1e-9);
    }
}

// The linear rows whose bounds are multiples of the step count both ends, such as 0..3 by 0.5 with
// 7 ticks. The decade row expects 3 ticks, at 1, 10 and 100, without one at 1000.
const TickCase kTicks[] = {
    {"Linear_0_10", 1, 0, 10, 11, 0, 1},
    {"Linear_0_1", 1, 0, 1, 6, 0, 0.2},
    {"Linear_0_3", 1, 0, 3, 7, 0, 0.5},
    {"Linear_0_7", 1, 0, 7, 8, 0, 1},
    {"Linear_small", 1, -1e-3, 1e-3, 5, -1e-3, 5e-4},
    {"Linear_offset", 1, 0.35, 1.25, 9, 0.4, 0.1},
    {"Log_1_1000_decades", 0, 1, 1000, 3, 0, 1},
    {"Log_1_5_linear_rule", 0, 1, 5, 7, 0, 0.1},
    // Bounds on multiples of the step whose quotients round off whole
    // numbers (0.7 / 0.05, 0.14 / 0.01) keep their end ticks.
    {"Linear_rounded_end", 1, 0.2, 0.7, 11, 0.2, 0.05},
    {"Linear_rounded_start", 1, 0.14, 0.24, 11, 0.14, 0.01},
};

INSTANTIATE_TEST_SUITE_P(Cases, AxisTicks, ::testing::ValuesIn(kTicks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Axis, NewAxisAndBounds)
{
    Axis a;
    EXPECT_EQ(a.GetMinimum(), 0);
    EXPECT_EQ(a.GetMaximum(), 10);
    EXPECT_EQ(a.linear, 1);
    EXPECT_EQ(a.GetScaling(), Axis::Post);
    // A bound set past the opposite one drags that one along: 20 lifts the maximum from 10, then
    // -5 pulls the minimum down from 20. The range therefore never turns inside out.
    a.SetMinimum(20);
    EXPECT_EQ(a.GetMaximum(), 20);
    a.SetMaximum(-5);
    EXPECT_EQ(a.GetMinimum(), -5);
    a.SetMinimum(std::nan(""));
    EXPECT_EQ(a.GetMinimum(), -1e300);
    a.SetMaximum(INFINITY);
    EXPECT_EQ(a.GetMaximum(), 1e300);
}

TEST(Axis, AutomaticAxisOnlyWidens)
{
    Axis a;
    a.SetScaling(Axis::Automatic);
    // These fields put the axis in the state of having already seen data from 0 to 10, so 5
    // changes nothing and 12 may move only the upper bound.
    a.rangeStarted = 1;
    a.dataMinimum = 0;
    a.dataMaximum = 10;
    a.AutoRangeAddValue(5);
    EXPECT_EQ(a.GetMinimum(), 0);
    EXPECT_EQ(a.GetMaximum(), 10);
    a.AutoRangeAddValue(12);
    EXPECT_EQ(a.GetMinimum(), 0);
    EXPECT_GE(a.GetMaximum(), 12);
}

// Zoom steps and the range after each, from 0..10.
struct ZoomStep {
    const char* op;
    double minimum, maximum;
    int inDepth, outDepth;
};

TEST(Axis, ZoomHistoriesTable)
{
    // The rows share one axis, so their order matters. A zoom-in takes fractions of the current
    // range: 0.5..1 of 2..6 gives 4..6. A zoom-out first returns to saved ranges; with none left
    // it adds a quarter of the width at each side, so 0..10 becomes -2.5..12.5. Panning by 0.5
    // shifts by half the width, while 2 leaves the range alone.
    const ZoomStep steps[] = {
        {"in 0.2 0.6", 2, 6, 1, 0},   {"in 0.5 1", 4, 6, 2, 0},  {"out", 2, 6, 1, 0},   {"out", 0, 10, 0, 0},
        {"out", -2.5, 12.5, 0, 1},    {"undo", 0, 10, 0, 0},    {"out", -2.5, 12.5, 0, 1},
        {"out", -6.25, 12.5 + 0.25 * 15 + 0, 0, 2},
        {"in 0 0.5", -6.25, 5, 1, 0},  // saves the range before the zoom-outs
        {"normal", 0, 10, 0, 0},      {"pan 0.5", 5, 15, 0, 0},  {"pan 2", 5, 15, 0, 0},
    };
    Axis a;
    for (const ZoomStep& s : steps) {
        const std::string op = s.op;
        if (op.rfind("in", 0) == 0) {
            double lo, hi;
            std::istringstream(op.substr(3)) >> lo >> hi;
            a.ZoomInFraction(lo, hi);
        } else if (op == "out")
            a.ZoomOut();
        else if (op == "undo")
            a.UndoZoomOut(-1);
        else if (op == "normal")
            a.ZoomNormal();
        else if (op.rfind("pan", 0) == 0)
            a.Pan(std::stod(op.substr(4)));
        EXPECT_NEAR(a.GetMinimum(), s.minimum, 1e-12) << op;
        EXPECT_NEAR(a.GetMaximum(), s.maximum, 1e-12) << op;
        EXPECT_EQ(a.ZoomInDepth(), s.inDepth) << op;
        EXPECT_EQ(a.ZoomOutDepth(), s.outDepth) << op;
    }
}

TEST(Axis, ZoomToRangePrintingAlikeIsRefused)
{
    Axis a;
    a.SetMaximum(1.0000001);
    a.SetMinimum(1.0);
    // The new range would be about 1.00000001 to 1.00000002. A refused zoom must also leave the
    // history alone, or a later zoom-out would use up an entry without effect.
    a.ZoomInFraction(0.1, 0.2);
    EXPECT_EQ(a.GetMinimum(), 1.0);
    EXPECT_EQ(a.ZoomInDepth(), 0);
}

TEST(Axis, LogarithmicAxisWithZeroIgnoresZoomPanAndTicks)
{
    Axis a;
    // The default range starts at 0, which has no logarithm, so each operation must return without
    // touching the range.
    a.linear = 0;
    a.ZoomInFraction(0.2, 0.4);
    a.Pan(0.5);
    a.ZoomOut();
    EXPECT_EQ(a.GetMinimum(), 0);
    EXPECT_EQ(a.GetMaximum(), 10);
    std::vector<double> ticks;
    a.GetTicks(ticks);
    EXPECT_TRUE(ticks.empty());
}

TEST(Axis, FractionRangeShowsTheDataInTheBand)
{
    Axis a;
    a.SetAutoRange(0, 10);  // -6 .. 14
    // The range of width 20 has to fit into the upper half, so the whole axis becomes 20 / 0.5 =
    // 40 wide and runs from 14 - 40 = -26 to 14. The earlier range is kept for ZoomNormal.
    a.SetFractionRange(0.5, 1.0);
    EXPECT_NEAR(a.GetMinimum(), -26, 1e-12);
    EXPECT_NEAR(a.GetMaximum(), 14, 1e-12);
    a.ZoomNormal();
    EXPECT_NEAR(a.GetMinimum(), -6, 1e-12);
}

TEST(Axis, WriteReadRoundTrip)
{
    Axis a("speed {m/s}");
    a.SetMaximum(12.5);
    a.SetMinimum(-0.1234567890123456);
    a.linear = 0;
    a.SetScaling(Axis::ClipToBounds);
    std::ostringstream out;
    PlotTextWriter w(out);
    a.Write(w);
    EXPECT_EQ(out.str(), "Minimum\t-0.1234567890123456\nMaximum\t12.5\nLinear\t0\nScaling\t3\nLabel\t\"speed {m/s}\"\n");
    std::istringstream in(out.str());
    PlotTextReader r(in);
    Axis b;
    b.Read(r);
    EXPECT_EQ(b.GetLabel(), "speed {m/s}");
    EXPECT_EQ(b.GetScaling(), Axis::ClipToBounds);
    EXPECT_EQ(b.linear, 0);
    EXPECT_EQ(b.GetMaximum(), 12.5);
    // Exact equality is intended here: the text must carry enough digits for the minimum to come
    // back bit for bit.
    EXPECT_EQ(b.GetMinimum(), -0.1234567890123456);  // the very double
}

}  // namespace
