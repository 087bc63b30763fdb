// The step-response horizon rules and the stability the plot is told.

#include <gtest/gtest.h>

#include <numbers>

#include "linear/linearsystem.h"
#include "simulator/linearsystems/stephorizon.h"

namespace {

using namespace linearsystems;
// The frequencies in HorizonInputs are angular, so a factor of kTwoPi lets a case be written in
// cycles per second.
constexpr double kTwoPi = 2 * std::numbers::pi;

// Goes through the horizon rules one by one. The callback stands for the user's answer, and the
// count of its calls shows which cases ask at all.
TEST(StepHorizonTest, Rules)
{
    int asked = 0;
    auto answer = [&](bool yes) {
        // yes is captured by value because the returned callback outlives the call that made it;
        // asked is shared by reference so that the calls add up.
        return [&asked, yes](double manual, double shorter) {
            ++asked;
            EXPECT_EQ(manual, 1e6);
            EXPECT_NEAR(shorter, 100, 1e-9);
            return yes;
        };
    };
    HorizonInputs none;
    EXPECT_EQ(StepResponseHorizon(none, nullptr), 10);
    HorizonInputs discrete;
    discrete.minFrequency = kTwoPi * 0.2;  // T = 4 / 0.2 = 20
    discrete.sampleTime = 5;
    // Ten samples of 5 make 50, which is longer than T = 20.
    EXPECT_EQ(StepResponseHorizon(discrete, nullptr), 50);
    HorizonInputs manual;
    manual.maxFrequency = kTwoPi * 100;  // ts = 1e-3
    manual.manualAxis = true;
    manual.manualMaximum = 1e6;
    // The shorter offer is 100000 steps of ts: 100000 * 1e-3 = 100.
    EXPECT_NEAR(StepResponseHorizon(manual, answer(false)), 100, 1e-9);
    EXPECT_EQ(StepResponseHorizon(manual, answer(true)), 1e6);
    EXPECT_EQ(asked, 2);
    manual.manualAxis = false;
    manual.minFrequency = kTwoPi * 1e-6;  // T = 4e6, cut silently
    EXPECT_NEAR(StepResponseHorizon(manual, answer(true)), 100, 1e-9);
    // Still 2: without a manual axis the cut to 100 is made without a question.
    EXPECT_EQ(asked, 2);
    HorizonInputs settling;
    settling.minFrequency = kTwoPi * 1;  // T = 4
    settling.settlingKnown = true;
    settling.settlingTime = 7;  // below 3 T
    EXPECT_EQ(StepResponseHorizon(settling, nullptr), 7);
    settling.settlingTime = 20;  // above 3 T
    EXPECT_EQ(StepResponseHorizon(settling, nullptr), 30);
}

TEST(StepHorizonTest, StabilityForThePlot)
{
    // The result 0 covers two cases: a pure gain, which has no poles, and 1/(s - 1), whose pole
    // lies at +1. Only 1/(s + 1), with its pole at -1, gives 1.
    LinearSystem gain, stable, unstable;
    double one[] = {1}, two[] = {2};
    ASSERT_EQ(gain.SetTransferPolynoms(two, one, 0, 0), 1);
    EXPECT_EQ(IsStableForPlot(gain), 0);  // no poles
    double num[] = {0, 1}, den[] = {1, 1}, denUnstable[] = {1, -1};
    ASSERT_EQ(stable.SetTransferPolynoms(num, den, 1, 0), 1);
    EXPECT_EQ(IsStableForPlot(stable), 1);
    ASSERT_EQ(unstable.SetTransferPolynoms(num, denUnstable, 1, 0), 1);
    EXPECT_EQ(IsStableForPlot(unstable), 0);
}

}  // namespace
