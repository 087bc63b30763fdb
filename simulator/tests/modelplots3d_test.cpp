// The Model's 3-D animation plots: the kept settings of a cleared plot,
// the window, its rectangle (deferred to the model thread during a run),
// drawing, cameras and the plot list, on a model with a 3-D plot and on
// one without; and the 3-D scene's messages in the model's log.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/scene3d/messages.h"
#include "platform/simulationlock.h"
#include "platform/windows.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plottables.h"
#include "simulator/scene3d/d3dcamera.h"
#include "simulator/scene3d/d3dplot.h"
#include "simulator/scene3d/d3dplotexports.h"
#include "simulator/scene3d/modeld3dexports.h"
#include "simulatortest.h"

extern "C" void kvx_lazy_opened(const char* library);

namespace {

using simtest::WaitFor;

class ModelPlots3DTest : public simtest::EulerModelTest {
protected:
    Model& M() { return *ModelFromIndex(model); }
};

TEST_F(ModelPlots3DTest, WithoutAThreeDimensionalPlotEveryMemberIsNeutral)
{
    EXPECT_EQ(M().GetNthD3DPlotId(0), -1);
    EXPECT_EQ(GetNthD3DPlotId(model, 0), -1);
    for (int plot : {-2, -1, 0, 7}) {
        M().ClearD3DPlot(plot);
        M().RegisterD3DPlotWindowHandle(plot, 1);
        M().D3DPlotSetBounds(plot, 0, 0, 10, 10);
        M().DrawD3DPlot(plot);
        M().ActivateD3DPlot(plot, 1);
        M().D3DPlotNextCamera(plot);
    }
    EXPECT_TRUE(M().GetLastD3DPlotSettings().empty());
    // A bad model handle.
    EXPECT_EQ(CreateD3DPlot(model + 100), -1);
    EXPECT_EQ(GetNthD3DPlotId(-1, 0), -1);
    ClearD3DPlot(model + 100, 0);
    D3DPlotNextCamera(-1, -1);
    EXPECT_EQ(GetD3DPlot(0), nullptr);
}

TEST_F(ModelPlots3DTest, ClearedPlotSettingsGoToTheNextNewPlotOnce)
{
    const int first = CreateD3DPlot(model);
    ASSERT_GE(first, 0);
    const std::string defaults = D3DPlotFromIndex(first)->SceneText(13);
    D3DScene& scene = D3DPlotFromIndex(first)->GetScene();
    scene.SetBackgroundColor(0xFF336699u);
    scene.SetTransitionTime(0.25f);
    const std::string edited = D3DPlotFromIndex(first)->SceneText(13);
    ASSERT_NE(edited, defaults);

    ClearD3DPlot(model, first);
    EXPECT_EQ(GetD3DPlot(first), nullptr);
    EXPECT_EQ(M().GetLastD3DPlotSettings().rfind("D3DPlot\n", 0), 0u);

    const int second = CreateD3DPlot(model);
    ASSERT_GT(second, first);
    EXPECT_EQ(D3DPlotFromIndex(second)->SceneText(13), edited);
    EXPECT_EQ(D3DPlotFromIndex(second)->GetScene().GetSceneBackground(), 0xFF336699u);
    EXPECT_TRUE(M().GetLastD3DPlotSettings().empty());

    const int third = CreateD3DPlot(model);
    EXPECT_EQ(D3DPlotFromIndex(third)->SceneText(13), defaults);
    EXPECT_EQ(GetNthD3DPlotId(model, 0), second);
    EXPECT_EQ(M().GetNthD3DPlotId(1), third);
    EXPECT_EQ(M().GetNthD3DPlotId(2), -1);
}

TEST_F(ModelPlots3DTest, ClearingAnEmptySlotKeepsTheKeptText)
{
    const int first = CreateD3DPlot(model);
    const std::string defaults = D3DPlotFromIndex(first)->SceneText(13);
    D3DPlotFromIndex(first)->GetScene().SetBackgroundColor(0xFF102030u);
    ClearD3DPlot(model, first);
    ASSERT_FALSE(M().GetLastD3DPlotSettings().empty());
    // A second clearing of the same (now empty) slot keeps the text.
    ClearD3DPlot(model, first);
    ASSERT_FALSE(M().GetLastD3DPlotSettings().empty());
    const int second = CreateD3DPlot(model);
    EXPECT_NE(D3DPlotFromIndex(second)->SceneText(13), defaults);
}

TEST_F(ModelPlots3DTest, WindowBoundsDrawingAndCameras)
{
    const int plot = CreateD3DPlot(model);
    D3DPlot* p = D3DPlotFromIndex(plot);
    ASSERT_NE(p, nullptr);
    p->GetScene().SetTransitionTime(0);
    platform::WindowDesc desc;
    desc.rect = platform::Rect{0, 0, 64, 48};
    const platform::HWND window = platform::CreateWindow(desc);
    RegisterD3DPlotWindowHandle(model, plot, window);
    EXPECT_EQ(p->GetWindowHandle(), window);
    D3DPlotSetBounds(model, plot, 0, 0, 64, 48);
    EXPECT_EQ(p->GetRect().right, 64);
    EXPECT_EQ(p->GetRect().bottom, 48);
    DrawD3DPlot(model, plot);
    ASSERT_NE(p->GetScene().GetCurrentCamera(), nullptr);
    EXPECT_EQ(p->GetScene().GetCurrentCamera()->GetName(), "Camera Looking At Origin");
    D3DPlotNextCamera(model, plot);
    EXPECT_EQ(p->GetScene().GetCurrentCamera()->GetName(), "Perspective Camera");
    D3DPlotNextCamera(model, -1);  // every 3-D plot
    EXPECT_EQ(p->GetScene().GetCurrentCamera()->GetName(), "Front(XY)-Camera");
    ActivateD3DPlot(model, plot, 1);
    ActivateD3DPlot(model, plot, 0);
    ClearD3DPlot(model, plot);
    platform::DestroyWindow(window);
}

TEST_F(ModelPlots3DTest, DrawingIsSkippedWhileARunStepHoldsTheLock)
{
    const int plot = CreateD3DPlot(model);
    D3DPlot* p = D3DPlotFromIndex(plot);
    platform::WindowDesc desc;
    desc.rect = platform::Rect{0, 0, 32, 32};
    const platform::HWND window = platform::CreateWindow(desc);
    M().RegisterD3DPlotWindowHandle(plot, window);
    M().D3DPlotSetBounds(plot, 0, 0, 32, 32);
    simtest::WhileAnotherThreadHoldsTheLock([&] {
        M().DrawD3DPlot(plot);
        EXPECT_EQ(p->GetScene().GetCurrentCamera(), nullptr);  // never painted
    });
    M().DrawD3DPlot(plot);
    EXPECT_NE(p->GetScene().GetCurrentCamera(), nullptr);
    M().ClearD3DPlot(plot);
    platform::DestroyWindow(window);
}

TEST_F(ModelPlots3DTest, BoundsDuringARunWaitForTheModelThread)
{
    // x' = -x for a long time, so that the run is still going.
    InitializeSimulatorTime(sim, 0.0, 1e6);
    ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
    *AddVariable(model, "x0", 'I', 0, nullptr, 0, nullptr, nullptr) = 1.0;
    AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
    AddVariable(model, "dx", 'R', 0, GetIndepRates(sim), 0, nullptr, nullptr);
    AddDynamicInstruction(sim, "inv", GetIndepRates(sim), GetIndepStates(sim), nullptr);
    const int plot = CreateD3DPlot(model);
    D3DPlot* p = D3DPlotFromIndex(plot);
    ASSERT_NE(p, nullptr);
    D3DPlotSetBounds(model, plot, 0, 0, 20, 20);
    ASSERT_EQ(p->GetRect().right, 20);

    StartSimulation(model, nullptr);
    ASSERT_TRUE(WaitFor([&] { return M().GetRunState() == RunRunning; }));
    {
        // Holding the lock stops the run between two samples: the
        // rectangle is only noted, not applied.
        platform::SingleLock lock(GlobalSimulationMutex());
        ASSERT_TRUE(lock.Lock(5000));
        ASSERT_EQ(M().GetRunState(), RunRunning);
        M().D3DPlotSetBounds(plot, 0, 0, 40, 30);
        EXPECT_EQ(p->GetRect().right, 20);
    }
    // Creating and listing plots is refused during the run.
    EXPECT_EQ(M().CreateD3DPlot(), -1);
    EXPECT_EQ(M().GetNthD3DPlotId(0), 0);
    // The model thread applies it with its next sample.
    // The model thread writes the rectangle under the simulation lock.
    auto rect = [&] {
        platform::SingleLock lock(GlobalSimulationMutex(), true);
        return p->GetRect();
    };
    EXPECT_TRUE(WaitFor([&] { return rect().right == 40; }));
    EXPECT_EQ(rect().bottom, 30);
    EXPECT_EQ(StopSimulation(model), 1);
    ASSERT_TRUE(WaitFor([&] { return !M().IsRunUnderWay(); }));
    M().D3DPlotSetBounds(plot, 0, 0, 50, 50);
    EXPECT_EQ(p->GetRect().right, 50);
}

TEST_F(ModelPlots3DTest, SceneMessagesGoToTheModelLog)
{
    scene3d::D3DPlotErrorMessage("no such texture");
    EXPECT_EQ(simtest::LastLogLine(), "Error: no such texture");
    scene3d::D3DPlotMessage("scene read");
    EXPECT_EQ(simtest::LastLogLine(), "scene read");
}

// Where the main library opens the scene library on its first call, the
// import stubs say so, and the channels are pointed at the log then.
TEST_F(ModelPlots3DTest, SceneLibraryOpenedAfterTheBindReportsToTheLog)
{
    std::atomic<int> shown{0};
    static std::atomic<int>* counter = nullptr;
    counter = &shown;
    scene3d::SetD3DPlotErrorMessageCallback([](const char*) { ++*counter; });
    kvx_lazy_opened("libsomethingelse.so.1");
    scene3d::D3DPlotErrorMessage("still ours");
    EXPECT_EQ(shown.load(), 1);
    kvx_lazy_opened(KORVEX_SCENE3D_LIBRARY);
    scene3d::D3DPlotErrorMessage("texture gone");
    EXPECT_EQ(shown.load(), 1);
    EXPECT_EQ(simtest::LastLogLine(), "Error: texture gone");
}

}  // namespace
