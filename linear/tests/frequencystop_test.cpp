// A linear system's frequency grid answers its stop check: asked before
// every 64th frequency, a check that answers true leaves the grid there,
// the call returns 0 without a message and WasStopped() says why; a stop
// from another thread ends a grid of ten million frequencies within the
// bound, and the next call without a stop fills its grid whole.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "linear/linearsystem.h"
#include "platform/testhosts.h"
#include "platform/tests/processorwait.h"

namespace {

constexpr double kUntouched = -12345.0;
// The bound of a stop: a loop that can run long ends within a second.
constexpr double kStopBoundSeconds = 1.0;

struct SystemCase {
    const char* name;
    double sampleTime;  // 0: continuous (its transfer function), > 0: discrete (its state space)
};

const SystemCase kCases[] = {{"continuous", 0.0}, {"discrete", 0.01}};

// 1/(s^2 + 0.4 s + 1), discretised when the case asks.
void MakeSystem(LinearSystem& s, const SystemCase& c)
{
    double num[] = {0, 0, 1}, den[] = {1, 0.4, 1};
    ASSERT_EQ(s.SetTransferPolynoms(num, den, 2, 0), 1);
    if (c.sampleTime > 0) ASSERT_EQ(s.SetSampleTime(c.sampleTime, c2dBilinear), 1);
}

struct Grid {
    explicit Grid(int n) : f(n, kUntouched), re(n, kUntouched), im(n, kUntouched) {}
    int Filled() const
    {
        int k = 0;
        while (k < static_cast<int>(f.size()) && f[k] != kUntouched) ++k;
        return k;
    }
    std::vector<double> f, re, im;
};

int Fill(LinearSystem& s, Grid& g, double lo = -2, double hi = 2)
{
    return s.GetRealImData(g.f.data(), g.re.data(), g.im.data(), lo, hi, static_cast<int>(g.f.size()), 1, 0.0);
}

TEST(FrequencyStopTest, TheCheckIsAskedEvery64Frequencies)
{
    for (const SystemCase& c : kCases) {
        SCOPED_TRACE(c.name);
        platform::RecordingMessageHost host;
        LinearSystem s;
        MakeSystem(s, c);
        // Grid sizes around multiples of 64: the check comes before points
        // 0, 64, 128, ...
        for (const int n : {1, 63, 64, 65, 1000}) {
            int asked = 0;
            s.SetStopCheck([&asked] {
                ++asked;
                return false;
            });
            Grid g(n);
            ASSERT_EQ(Fill(s, g), 1);
            EXPECT_EQ(asked, (n + 63) / 64) << n;
            EXPECT_EQ(g.Filled(), n);
            EXPECT_FALSE(s.WasStopped());
        }
        EXPECT_TRUE(host.Messages().empty());
    }
}

TEST(FrequencyStopTest, ACheckThatAnswersTrueLeavesTheGridWhereItWas)
{
    for (const SystemCase& c : kCases) {
        SCOPED_TRACE(c.name);
        platform::RecordingMessageHost host;
        LinearSystem s;
        MakeSystem(s, c);
        Grid whole(1000);
        ASSERT_EQ(Fill(s, whole), 1);
        for (const int stopAt : {1, 2, 5, 16}) {
            int asked = 0;
            s.SetStopCheck([&asked, stopAt] { return ++asked == stopAt; });
            Grid g(1000);
            EXPECT_EQ(Fill(s, g), 0);
            EXPECT_TRUE(s.WasStopped());
            EXPECT_EQ(asked, stopAt);
            // The points before the stop are the whole grid's, none after.
            ASSERT_EQ(g.Filled(), 64 * (stopAt - 1));
            for (int i = 0; i < g.Filled(); ++i) {
                EXPECT_EQ(g.f[i], whole.f[i]);
                EXPECT_EQ(g.re[i], whole.re[i]);
                EXPECT_EQ(g.im[i], whole.im[i]);
            }
        }
        // The amplitude and phase form stops the same way.
        s.SetStopCheck([] { return true; });
        Grid g(100);
        EXPECT_EQ(s.GetAmplPhaseData(g.f.data(), g.re.data(), g.im.data(), -2, 2, 100, 1, 1, 1), 0);
        EXPECT_TRUE(s.WasStopped());
        EXPECT_TRUE(host.Messages().empty()) << host.Messages()[0].text;
        // Without a check the next grid is filled whole again.
        s.SetStopCheck({});
        Grid again(1000);
        EXPECT_EQ(Fill(s, again), 1);
        EXPECT_FALSE(s.WasStopped());
        EXPECT_EQ(again.re, whole.re);
    }
}

TEST(FrequencyStopTest, AStopFromAnotherThreadEndsTenMillionFrequenciesWithinTheBound)
{
    using Clock = std::chrono::steady_clock;
    for (const SystemCase& c : kCases) {
        SCOPED_TRACE(c.name);
        platform::RecordingMessageHost host;
        LinearSystem s;
        MakeSystem(s, c);
        std::atomic<bool> stop{false};
        s.SetStopCheck([&stop] { return stop.load(); });
        Grid g(10000000);
        std::atomic<bool> done{false};
        int result = -1;
        std::atomic<pid_t> workerId{0};
        double workerQueuedAtEnd = 0.0;
        std::thread worker([&] {
            workerId = platform::ThisThreadId();
            result = Fill(s, g, -3, 3);
            workerQueuedAtEnd = platform::QueuedSeconds();
            done.store(true);
        });
        // Once the grid is under way (its first point written).
        const Clock::time_point begin = Clock::now();
        while (g.f[0] == kUntouched && Clock::now() - begin < std::chrono::seconds(30))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        while (workerId.load() == 0) std::this_thread::yield();
        const double workerQueuedAtStop = platform::QueuedSeconds(workerId.load());
        const Clock::time_point stopped = Clock::now();
        stop.store(true);
        worker.join();
        // Less what the worker waited for a processor on a loaded machine.
        const double took = std::chrono::duration<double>(Clock::now() - stopped).count() -
                            (workerQueuedAtEnd - workerQueuedAtStop);
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(s.WasStopped());
        EXPECT_LT(took, kStopBoundSeconds);
        const int filled = g.Filled();
        EXPECT_GT(filled, 0);
        EXPECT_LT(filled, 10000000);
        EXPECT_EQ(filled % 64, 0);
        EXPECT_TRUE(host.Messages().empty());
    }
}

}  // namespace
