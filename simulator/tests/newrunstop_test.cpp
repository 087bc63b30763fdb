// A new run made for a large model in the run's set-up, which a stop may
// end: the plot manager looks at the first variable and every 4096th while
// it makes the new runs, and again in each pass of their sizing; a stop
// takes back every new run, and the next new run is whole and records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/plots/plotmanager.h"

namespace {

constexpr int kLook = VariableDataList::kEntriesPerStopLook;
// Four looks in each pass: at 0, 4096, 8192 and 12288.
constexpr int kVariables = 3 * kLook + 5;
constexpr int kLooksPerPass = 4;
// 800 bytes a run: the sizing pays for these many runs.
constexpr int kPoints = 100;

class NewRunStopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cells.assign(kVariables, 0.0);
        VariableDataList& list = manager.GetVariableDataList();
        for (int i = 0; i < kVariables; ++i) list.Acquire(("v" + std::to_string(i)).c_str(), &cells[i]);
        // A run before, of three rows: variable i holds i, i + 1, i + 2.
        ASSERT_TRUE(manager.CreateNewRun());
        for (int row = 0; row < 3; ++row) {
            for (int i = 0; i < kVariables; ++i) cells[i] = i + row;
            ASSERT_EQ(list.RecordLive(), 1);
        }
    }

    VariableData* At(int i) { return manager.GetVariableDataList().GetAt(i); }

    std::vector<double> cells;
    PlotManager manager;
};

TEST_F(NewRunStopTest, AStopTakesBackTheNewRunsAndTheNextRunIsWhole)
{
    struct Case {
        const char* where;
        int stopAt;  // the look that says stop
    };
    const Case cases[] = {
        {"at the first look", 1},
        {"midway through making the runs", 3},
        {"at the last look of making the runs", kLooksPerPass},
        {"midway through finding the runs to size", kLooksPerPass + 2},
        {"midway through giving the runs room", 2 * kLooksPerPass + 3},
    };
    std::vector<const SampleArray*> before;
    for (int i = 0; i < kVariables; ++i) before.push_back(At(i)->GetRun(0));
    for (const Case& c : cases) {
        int asked = 0;
        EXPECT_FALSE(manager.CreateNewRun(kPoints, [&] { return ++asked >= c.stopAt; })) << c.where;
        // Nothing looked after the stop, so no more than a look's share of
        // variables was handled after it.
        EXPECT_EQ(asked, c.stopAt) << c.where;
        for (int i = 0; i < kVariables; i += 1 + i % 997) {
            ASSERT_EQ(At(i)->GetRunCount(), 1) << c.where << " " << i;
            ASSERT_EQ(At(i)->GetRun(0), before[i]) << c.where << " " << i;
            ASSERT_EQ(At(i)->GetRun(0)->GetSize(), 3) << c.where << " " << i;
            double lo = 0, hi = 0;
            ASSERT_EQ(At(i)->GetMinimum(lo), 1);
            ASSERT_EQ(At(i)->GetMaximum(hi), 1);
            EXPECT_EQ(lo, i) << c.where;
            EXPECT_EQ(hi, i + 2) << c.where;
        }
    }

    // Never told to stop: every pass looks at each of its looks.
    int asked = 0;
    ASSERT_TRUE(manager.CreateNewRun(kPoints, [&] { return ++asked < 0; }));
    EXPECT_EQ(asked, 3 * kLooksPerPass);
    std::vector<const double*> room;
    for (int i = 0; i < kVariables; ++i) {
        ASSERT_EQ(At(i)->GetRunCount(), 2) << i;
        ASSERT_EQ(At(i)->GetRun(1), before[i]) << i;
        ASSERT_EQ(At(i)->GetRun(0)->GetSize(), 0) << i;
        room.push_back(At(i)->GetRun(0)->GetData());
    }
    // Sized side by side: room for every point, recorded without moving.
    for (int i = 1; i < kVariables; ++i) ASSERT_GE(room[i] - room[i - 1], kPoints) << i;
    VariableDataList& list = manager.GetVariableDataList();
    for (int row = 0; row < kPoints; ++row) {
        for (int i = 0; i < kVariables; ++i) cells[i] = -i - 0.5 * row;
        ASSERT_EQ(list.RecordLive(), 1) << row;
    }
    for (int i = 0; i < kVariables; i += 1 + i % 389) {
        SampleArray& run = *At(i)->GetRun(0);
        ASSERT_EQ(run.GetSize(), kPoints) << i;
        ASSERT_EQ(run.GetData(), room[i]) << i;
        for (int row = 0; row < kPoints; row += 33) ASSERT_EQ(run[row], -i - 0.5 * row) << i << " " << row;
        ASSERT_EQ((*At(i)->GetRun(1))[2], i + 2) << i;
        double lo = 0, hi = 0;
        ASSERT_EQ(At(i)->GetMinimum(lo), 1);
        ASSERT_EQ(At(i)->GetMaximum(hi), 1);
        EXPECT_EQ(lo, -i - 0.5 * (kPoints - 1)) << i;
        EXPECT_EQ(hi, i + 2) << i;
    }
}

TEST_F(NewRunStopTest, ARunTakenBackKeepsTheRangeOfTheRunBefore)
{
    // The run before is folded into the range when the new one is made; a
    // sample it records after the new run is taken back still counts.
    int asked = 0;
    ASSERT_FALSE(manager.CreateNewRun(kPoints, [&] { return ++asked == 2; }));
    for (int i = 0; i < kVariables; ++i) cells[i] = -1.0 - i;
    ASSERT_EQ(manager.GetVariableDataList().RecordLive(), 1);
    for (int i : {0, kLook - 1, kLook, kVariables - 1}) {
        ASSERT_EQ(At(i)->GetRun(0)->GetSize(), 4) << i;
        double lo = 0, hi = 0;
        ASSERT_EQ(At(i)->GetMinimum(lo), 1);
        ASSERT_EQ(At(i)->GetMaximum(hi), 1);
        EXPECT_EQ(lo, -1.0 - i) << i;
        EXPECT_EQ(hi, i + 2) << i;
    }
    // A run that holds samples is no new run to take back.
    EXPECT_EQ(At(0)->TakeBackNewRun(), 0);
    EXPECT_EQ(At(0)->GetRunCount(), 1);
}

}  // namespace
