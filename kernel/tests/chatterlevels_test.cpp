// Chatter is a rate that jumps across 0 between two levels at steps that
// collapsed: the smooth part of the rate hardly moves while the time does
// not. A smooth rate whose steps cross whole swings of it (a chirp stepped
// at under two steps a period, its steps shrinking as its frequency rises)
// flips as often, but its values at the steps' ends spread over its range,
// and it is no chatter.

#include <cmath>
#include <functional>

#include "kernel/run/chatterwatch.h"
#include "kerneltest.h"

namespace {

TEST(ChatterLevels, OnlyARateJumpingBetweenTwoLevelsAtCollapsedStepsChatters)
{
    // 300 steps of 0.1 along a slow rate, then steps of h: step k's end
    // time, state and rate.
    const auto after = [](double h, std::function<void(int, double, double&, double&)> fast) {
        return [=](int k, double& t, double& x, double& r) {
            if (k <= 300) {
                t = 0.1 * k;
                x = std::sin(t);
                r = std::cos(t);
                return;
            }
            t = 30.0 + (k - 300) * h;
            fast(k - 300, t, x, r);
        };
    };
    const struct {
        const char* what;
        std::function<void(int, double&, double&, double&)> at;
        bool warns;
    } cases[] = {
        // cos p with p 3.9 rad further at each step: it flips at most steps.
        {"a chirp's rate at under two steps a period",
         after(1e-3, [](int k, double t, double& x, double& r) { x = 1e-3 * std::sin(3.9 * k); r = std::cos(3.9 * k + 0.3 * t); }),
         false},
        {"a rate jumping between -1 and 1",
         after(1e-8, [](int k, double, double& x, double& r) { x = k % 2 ? 5e-9 : -5e-9; r = x > 0.0 ? -1.0 : 1.0; }),
         true},
        // x' = -2 sign x + sin t: levels of -2 + sin t and 2 + sin t.
        {"a sliding mode's rate, -2 sign x + sin t",
         after(1e-7, [](int k, double t, double& x, double& r) { x = k % 2 ? 5e-8 : -5e-8; r = (x > 0.0 ? -2.0 : 2.0) + std::sin(t); }),
         true},
    };
    for (const auto& c : cases) {
        kernel::ChatterWatch watch;
        int warned = 0;
        for (int k = 0; k < 2000; ++k) {
            double t = 0.0, x = 0.0, r = 0.0;
            c.at(k, t, x, r);
            if (k == 0) {
                watch.PassOver(t, &x, &r, 1);
                continue;
            }
            if (watch.StepEnded(t, &x, &r, 1)) {
                ++warned;
                watch.SetWarning("chatter");
            }
        }
        EXPECT_EQ(warned, c.warns ? 1 : 0) << c.what;
    }
}

}  // namespace
