// A stop of a linear-system model while it calculates its frequency
// responses (600001 frequencies over the widest range the routines take):
// StopSimulation asks the marked calculation to stop, the call returns
// within the bound, each response (and what the Bode plot shows) is the one
// before, the new system is kept, and the log says so; the next change
// without a stop calculates the new system's response.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile.h"
#include "platform/tests/processorwait.h"
#include "simulator/linearsystems/frequencyresponse.h"
#include "simulator/linearsystems/linearsystemexports.h"
#include "simulator/linearsystems/linearsystemmodel.h"
#include "simulator/model/modelexports.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/variabledata.h"
#include "linearsystemmodeltest.h"
#include "simulatortest.h"

namespace {

using Clock = std::chrono::steady_clock;

// The bound of a stop: a loop that can run long ends within a second.
constexpr double kStopBoundSeconds = 1.0;
constexpr char kStoppedLine[] = "Error: Calculation of the frequency responses stopped: each keeps the one before";

class LinearSystemStopTest : public simtest::LinearSystemResponseTest {
protected:
    void SetUp() override
    {
        simtest::LinearSystemResponseTest::SetUp();
        // 10^-300 to 10^300 rad/s: 600001 frequencies.
        ASSERT_EQ(SetLinearSystemFrequencyRange(model, 0, 1e-300, 1e300, 0), 1);
        ASSERT_EQ(linearsystems::FrequencyPointCount(-300, 300), 600001);
        SetFirstOrder(model);
        LinearSystemModelSetBodePlot(model, PlotManagerCreateBodePlot(pm));
        ASSERT_EQ(Plant().Response().re.size(), 600001u);
    }
    // Sets the transfer function num/den (first order) while another thread
    // asks the model to stop again and again (a calculation not yet marked
    // does not see the request); the seconds the change took, less what
    // this thread waited for a processor.
    double SetStopped(double* num, double* den)
    {
        std::atomic<bool> done{false};
        std::thread stopper([&] {
            while (!done.load()) StopSimulation(model);
        });
        const Clock::time_point begin = Clock::now();
        const double queuedBefore = platform::QueuedSeconds();
        EXPECT_EQ(SetLinearSystemModelTransferPolynoms(model, num, den, 1), 1);
        const double took = std::chrono::duration<double>(Clock::now() - begin).count() -
                            (platform::QueuedSeconds() - queuedBefore);
        done.store(true);
        stopper.join();
        return took;
    }

};

TEST_F(LinearSystemStopTest, AStopKeepsEachResponseAsItWasAndTheNewSystem)
{
    const linearsystems::FrequencyResponse before = Plant().Response();
    const std::vector<double> shownBefore = Newest("Linear System amplitude");
    ASSERT_EQ(shownBefore.size(), 600001u);
    // 2/(s+4): its gain at low frequencies is 1/2, -6 dB, where 1/(s+1)'s
    // is 0 dB.
    double num[] = {0, 2}, den[] = {1, 4};
    const double took = SetStopped(num, den);
    EXPECT_LT(took, kStopBoundSeconds);
    EXPECT_EQ(simtest::LastLogLine(), kStoppedLine);
    const linearsystems::FrequencyResponse& after = Plant().Response();
    EXPECT_EQ(after.frequency, before.frequency);
    EXPECT_EQ(after.re, before.re);
    EXPECT_EQ(after.im, before.im);
    EXPECT_EQ(after.amplitude, before.amplitude);
    EXPECT_EQ(after.phase, before.phase);
    EXPECT_EQ(Newest("Linear System amplitude"), shownBefore);
    // The new system is kept.
    double kept[2] = {}, keptDen[2] = {};
    ASSERT_EQ(GetLinearSystemModelTransferPolynoms(model, kept, keptDen), 1);
    EXPECT_DOUBLE_EQ(kept[1] / keptDen[0], 2.0);
    EXPECT_DOUBLE_EQ(keptDen[1] / keptDen[0], 4.0);
    // Without a stop the next calculation gives the new system's response.
    m->Recalculate(1);
    ASSERT_EQ(Plant().Response().amplitude.size(), 600001u);
    EXPECT_NEAR(Plant().Response().amplitude.front(), 20 * std::log10(0.5), 1e-9);
    EXPECT_NEAR(before.amplitude.front(), 0.0, 1e-9);
}

// Each of the eight responses of a control loop is the one before after a
// stop, not some of them the new ones.
TEST_F(LinearSystemStopTest, AStoppedControlLoopKeepsEveryResponse)
{
    ClearModel(model);
    model = CreateControllerDesignModel();
    ASSERT_GE(model, 0);
    m = LinearSystemModelFromIndex(model);
    pm = m->GetPlotManager();
    ASSERT_EQ(SetLinearSystemFrequencyRange(model, 0, 1e-300, 1e300, 0), 1);
    std::vector<linearsystems::FrequencyResponse> before;
    for (int slot = 0; slot < LinearSystemModel::kSlots; ++slot) {
        SetSelectedLinearSubSystem(model, slot);
        LinearSystemModelSetBodePlot(model, PlotManagerCreateBodePlot(pm));
    }
    for (int slot = 0; slot < LinearSystemModel::kSlots; ++slot) {
        before.push_back(m->GetSubSystem(slot)->Response());
        ASSERT_EQ(before.back().re.size(), 600001u) << slot;
    }
    SetSelectedLinearSubSystem(model, LinearSystemModel::Plant);
    double num[] = {0, 2}, den[] = {1, 4};
    EXPECT_LT(SetStopped(num, den), kStopBoundSeconds);
    EXPECT_EQ(simtest::LastLogLine(), kStoppedLine);
    for (int slot = 0; slot < LinearSystemModel::kSlots; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(m->GetSubSystem(slot)->Response().re, before[slot].re);
        EXPECT_EQ(m->GetSubSystem(slot)->Response().im, before[slot].im);
    }
}

}  // namespace
