// The playback clock against a manual clock (closed forms, the re-anchoring
// cases, limits, index searches against std::upper_bound) and the replay
// loops driven through their hooks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/timers.h"
#include "simulator/model/playbackclock.h"
#include "simulator/model/replayloop.h"

namespace {

// The last index whose time is not after t (0 when all are after it).
int Expected(const std::vector<double>& times, double t)
{
    // The first time strictly after t ends the search, so among equal times the last one counts.
    // For {1.0, 1.05, 1.3} and t = 1.05 it stops at 1.3, which gives index 1. An empty vector
    // gives 0.
    const auto it = std::upper_bound(times.begin(), times.end(), t);
    return it == times.begin() ? 0 : static_cast<int>(it - times.begin()) - 1;
}

// Installs the manual clock before each test and takes it out again in TearDown, because the
// platform is given a pointer to a member that dies with the fixture.
class PlaybackClockTest : public ::testing::Test {
protected:
    // Starts 300 ms before the 32-bit tick wraps, so every test crosses it.
    void SetUp() override { platform::SetClock(&manual); }
    void TearDown() override { platform::SetClock(nullptr); }
    void Bind(const std::vector<double>& t) { clock.SetTimeVector(t.data(), static_cast<int>(t.size())); }

    // The 1 is widened to 64 bits first, since shifting a 32-bit int by 32 is undefined.
    platform::ManualClock manual{(std::uint64_t{1} << 32) - 300};
    AnimationPlaybackClock clock;
};

struct SpeedCase {
    double speed;
    const char* name;
};

class PlaybackSpeedTest : public PlaybackClockTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(PlaybackSpeedTest, PositionFollowsTheClosedForm)
{
    const double speed = GetParam().speed;
    const std::vector<double> times = {1.0, 1.05, 1.3, 1.31, 1.9, 2.4, 2.5, 3.0};
    Bind(times);
    clock.SetSpeed(speed);
    clock.Play();
    // The first pass reads the clock before any time has gone by. At half speed the 2 s of samples
    // take 4 s, so 5000 ms also covers a second after the end in the slowest case.
    for (int ms = 0; ms <= 5000; ms += 10) {
        const double position = clock.Advance();
        // Speed times seconds over the span of the samples: at speed 2, 500 ms give 2 * 0.5 / 2 =
        // 0.5.
        const double played = speed * ms * 0.001 / (3.0 - 1.0);
        ASSERT_NEAR(position, std::min(1.0, played), 1e-12) << ms;
        // Works from the returned position, so the index is held to what the clock itself
        // reported. Position 0.5 is time 2.0, whose last sample not after it is 1.9, index 4.
        ASSERT_EQ(clock.GetIndex(), Expected(times, 1.0 + 2.0 * position)) << ms;
        // It stops once the played time passes the last one.
        if (std::fabs(played - 1.0) > 1e-9) {
            // Left out within 1e-9 of the end, where rounding could decide either way; at speed 1
            // that is the pass at 2000 ms.
            ASSERT_EQ(clock.IsPlaying(), played < 1.0 ? 1 : 0) << ms;
        }
        manual.Advance(10);
    }
    EXPECT_EQ(clock.GetIndex(), 7);
}

INSTANTIATE_TEST_SUITE_P(Speeds, PlaybackSpeedTest,
                         ::testing::Values(SpeedCase{1.0, "One"}, SpeedCase{2.0, "Two"}, SpeedCase{0.5, "Half"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlaybackClockTest, BackwardsFromTheEndStopsAtTheStart)
{
    Bind({0.0, 0.5, 1.0});
    clock.SetSpeed(-1.0);
    clock.SetPosition(1.0);
    clock.Play();
    EXPECT_DOUBLE_EQ(clock.Advance(), 1.0);
    manual.Advance(400);
    // The span is 1 s, so 400 ms at speed -1 lead from 1.0 to 0.6, between the samples at 0.5 and
    // 1.0.
    EXPECT_NEAR(clock.Advance(), 0.6, 1e-12);
    EXPECT_EQ(clock.GetIndex(), 1);
    manual.Advance(700);
    // 1100 ms in all would give -0.1; the position is held at 0 and play ends.
    EXPECT_DOUBLE_EQ(clock.Advance(), 0.0);
    EXPECT_EQ(clock.GetIndex(), 0);
    EXPECT_EQ(clock.IsPlaying(), 0);
}

TEST_F(PlaybackClockTest, ReanchoringContinuesFromWhereItStood)
{
    // One clock serves all three passes, so each sets speed 1 again before playing and pauses at
    // its end.
    for (double speed : {1.0, -1.0, 2.0}) {
        Bind({2.0, 12.0});
        clock.SetSpeed(1.0);
        clock.SetPosition(0.4);
        clock.Play();
        EXPECT_DOUBLE_EQ(clock.CurrentTime(), 6.0);
        manual.Advance(123);
        clock.SetPosition(0.4);  // re-anchors at 6.0
        clock.SetSpeed(speed);
        // If the 123 ms played before the re-anchoring still counted, this would be about 0.4123,
        // well outside the tolerance.
        EXPECT_NEAR(clock.Advance(), 0.4, 1e-3) << speed;
        manual.Advance(1000);
        clock.Advance();
        EXPECT_NEAR(clock.CurrentTime(), 6.0 + speed, 1e-2) << speed;
        clock.Pause();
    }
}

TEST_F(PlaybackClockTest, SpeedZeroHoldsAndLimitsApply)
{
    Bind({0.0, 1.0, 2.0, 3.0, 4.0});
    clock.SetPosition(0.5);
    clock.Play();
    clock.SetSpeed(0.0);
    manual.Advance(5000);
    EXPECT_DOUBLE_EQ(clock.Advance(), 0.5);
    EXPECT_EQ(clock.IsPlaying(), 1);
    clock.Pause();
    EXPECT_DOUBLE_EQ(clock.SetPosition(1.5), 1.0);
    EXPECT_EQ(clock.TakeRestart(), 0);
    // The move from 1.0 to the limit 0 raises the restart mark, and taking it clears it, so the
    // second take gives 0.
    EXPECT_DOUBLE_EQ(clock.SetPosition(-0.2), 0.0);
    EXPECT_EQ(clock.TakeRestart(), 1);
    EXPECT_EQ(clock.TakeRestart(), 0);
    EXPECT_DOUBLE_EQ(clock.SetPosition(0.0), 0.0);
    EXPECT_EQ(clock.TakeRestart(), 0);  // it was 0 already
    clock.SetPosition(0.5);
    // Position 0.5 is time 2.0, exactly on sample 2; a sample counts as reached at its own time.
    EXPECT_EQ(clock.GetIndex(), 2);
    // Steps stop at the first and last sample and return the index reached, and the position moves
    // along with it.
    EXPECT_EQ(clock.StepSamples(-5), 0);
    EXPECT_DOUBLE_EQ(clock.GetPosition(), 0.0);
    EXPECT_EQ(clock.StepSamples(2), 2);
    EXPECT_EQ(clock.StepSamples(100), 4);
    EXPECT_DOUBLE_EQ(clock.GetPosition(), 1.0);
    // One sample: first = last, position 0, index 0.
    Bind({7.0});
    // The span is zero here, so a position got by dividing by it would be meaningless.
    EXPECT_EQ(clock.StepSamples(3), 0);
    clock.SetSpeed(1.0);
    clock.Play();
    manual.Advance(10);
    EXPECT_DOUBLE_EQ(clock.Advance(), 0.0);
    EXPECT_EQ(clock.GetIndex(), 0);
    Bind({});
    EXPECT_DOUBLE_EQ(clock.CurrentTime(), 0.0);
}

TEST_F(PlaybackClockTest, IndexSearchesAgreeWithUpperBound)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> step(0.0, 1.0), pos(-0.1, 1.1);
    for (int trial = 0; trial < 50; ++trial) {
        std::vector<double> times(1 + random() % 60);
        double t = step(random) * 10 - 5;
        for (double& x : times) {
            // Repeated times too.
            if (random() % 4) t += step(random);
            x = t;
        }
        // Set before Bind, so the new times are searched from an arbitrary position, up to a tenth
        // beyond either end.
        clock.SetPosition(pos(random));
        Bind(times);  // the search from the start
        // Compares at the clock's own time, which leaves only the index search under test.
        ASSERT_EQ(clock.GetIndex(), Expected(times, clock.CurrentTime()));
        for (int k = 0; k < 40; ++k) {
            clock.SetPosition(pos(random));  // the incremental search
            ASSERT_EQ(clock.GetIndex(), Expected(times, clock.CurrentTime())) << trial << " " << k;
        }
    }
}

// ---- The replay loops ----

class ReplayLoopTest : public PlaybackClockTest {
protected:
    // The hooks capture the fixture, not its values, so a test can change stopAfter, showable or
    // loseLock through the members at any moment. Time moves only in relock, so a replay loop that
    // waits without it would never see a later sample come due.
    ReplayHooks Hooks()
    {
        ReplayHooks h;
        // Each round trip through the lock takes 7 ms of the clock.
        h.relock = [this](bool) {
            manual.Advance(7);
            return !loseLock;
        };
        h.stopRequested = [this] { return stopAfter >= 0 && static_cast<int>(shown.size()) >= stopAfter; };
        h.show = [this](int i) {
            if (i >= showable) return false;
            shown.push_back({i, manual.NowMs() - start});
            return true;
        };
        return h;
    }
    struct Shown {
        int index;
        std::uint64_t ms;
    };
    std::vector<Shown> shown;
    // Tests that compare show times set this again just before Play, because earlier replays have
    // moved the clock.
    std::uint64_t start = manual.NowMs();
    int showable = 1 << 30;
    int stopAfter = -1;
    bool loseLock = false;
};

TEST_F(ReplayLoopTest, RealTimeReplayShowsEachSampleAtItsTime)
{
    for (double speed : {1.0, 2.0, 0.5}) {
        shown.clear();
        std::vector<double> times;
        for (int i = 0; i <= 20; ++i) times.push_back(i * 0.05);
        Bind(times);
        clock.SetSpeed(speed);
        clock.SetPosition(0.0);
        start = manual.NowMs();
        clock.Play();
        int count = 0;
        ASSERT_EQ(PlayInRealTime(clock, Hooks(), count), ReplayEnd::Completed);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(count, static_cast<int>(shown.size()));
        EXPECT_EQ(shown.front().index, 0);
        EXPECT_EQ(shown.back().index, 20) << "ends on the last sample";
        for (std::size_t k = 0; k < shown.size(); ++k) {
            if (k) {
                // Samples may be skipped but never shown twice or out of order.
                EXPECT_GT(shown[k].index, shown[k - 1].index);
            }
            // Shown once the played time reached it, at most one lock round
            // trip (7 ms of clock) later.
            const double due = times[static_cast<std::size_t>(shown[k].index)] / speed * 1000.0;
            // Sample 10 lies at 0.5 s, so at speed 2 it is due after 250 ms. The 1e-9 absorbs
            // rounding in that division.
            EXPECT_GE(shown[k].ms + 1e-9, due) << speed << " " << k;
            EXPECT_LE(static_cast<double>(shown[k].ms), due + 14.0) << speed << " " << k;
        }
    }
}

TEST_F(ReplayLoopTest, StopAndLostLockPauseTheClock)
{
    std::vector<double> times;
    for (int i = 0; i <= 100; ++i) times.push_back(i * 0.1);
    Bind(times);
    clock.Play();
    stopAfter = 3;
    int count = 0;
    EXPECT_EQ(PlayInRealTime(clock, Hooks(), count), ReplayEnd::Stopped);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(clock.IsPlaying(), 0);
    // Three samples are still in the shown list, so a limit of 3 would ask for a stop again and
    // could hide the lost lock.
    stopAfter = -1;
    loseLock = true;
    clock.Play();
    EXPECT_EQ(PlayInRealTime(clock, Hooks(), count), ReplayEnd::LockLost);
    EXPECT_EQ(clock.IsPlaying(), 0);
}

TEST_F(ReplayLoopTest, PlainReplayShowsWhatThePlotsCanShow)
{
    showable = 10;
    int count = 0;
    // The hook refuses index 10, which ends the replay as completed without counting that sample.
    EXPECT_EQ(PlayAllSamples(Hooks(), count), ReplayEnd::Completed);
    EXPECT_EQ(count, 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(shown[static_cast<std::size_t>(i)].index, i);
    // Without this the ten old entries would already exceed the limit of 4.
    shown.clear();
    stopAfter = 4;
    EXPECT_EQ(PlayAllSamples(Hooks(), count), ReplayEnd::Stopped);
    EXPECT_EQ(count, 4);
}

}  // namespace
