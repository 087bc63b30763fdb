// The model's plot-window operations: each reaches the plot while it holds
// the simulation lock, and does nothing while a run step keeps the lock
// beyond the operation's wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/clipboard.h"
#include "platform/draw/rasterimage.h"
#include "platform/simulationlock.h"
#include "simulator/app/simulatorapp.h"
#include "simulator/model/model.h"
#include "simulator/model/modelplotwindows.h"
#include "simulator/model/tables.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"
#include "plottest.h"
#include "simulatortest.h"
#include "testfiles.h"

namespace {

using namespace modelplots;

// Another thread holding the simulation lock, as a run step does.
class LockHolder {
public:
    // Returns only once the thread has set held, which it does after taking the lock. Code
    // following the construction therefore always meets a lock that is already taken.
    LockHolder()
        : thread([this] {
              platform::SingleLock lock(GlobalSimulationMutex(), true);
              held = true;
              while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
          })
    {
        while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The thread's SingleLock ends with its function, so after the join the lock is free again.
    ~LockHolder()
    {
        release = true;
        thread.join();
    }

private:
    // Both flags must stay declared before the thread. Members are initialized in declaration
    // order, and the thread starts using the flags as soon as it is constructed.
    std::atomic<bool> held{false}, release{false};
    std::thread thread;
};

using testfiles::ReadAll;

// Gives each test a plot with one curve of y against time and a known rectangle of 300 by 200.
class ModelPlotWindowsTest : public simtest::EulerModelTest {
protected:
    ModelPlotWindowsTest() { timed = false; }
    void SetUp() override
    {
        simtest::EulerModelTest::SetUp();
        plot = PlotManagerCreateGraphPlot(M().GetPlotManager());
        GraphPlot* g = GraphPlotFromIndex(plot);
        plottest::RecordRun(*GetPlotManager(M().GetPlotManager()), "time", "y", {0, 1, 2}, {0, 1, 4});
        const int id = g->AddCurve();
        g->SetXVariable(id, "time", nullptr);
        g->SetYVariable(id, "y", nullptr);
        g->SetBounds(0, 0, 300, 200);
    }
    Model& M() { return *ModelFromIndex(model); }
    GraphPlot& G() { return *GraphPlotFromIndex(plot); }
    int plot = -1;
};

TEST_F(ModelPlotWindowsTest, BoundsAndMovesWaitForARunStepAndOtherwiseDoNothing)
{
    {
        // The inner scope ends the holder before the checks below; otherwise the later calls would
        // be refused as well.
        LockHolder step;
        EXPECT_EQ(SetPlotBounds(plot, 10, 20, 110, 220), 0);
        EXPECT_EQ(MovePlot(plot, 5, 0), 0);
    }
    // Still the rectangle from SetUp, so neither refused call left a partial change or was applied
    // later.
    EXPECT_EQ(G().GetRect(), (draw::Rect{0, 0, 300, 200}));
    EXPECT_EQ(SetPlotBounds(plot, 10, 20, 110, 220), 1);
    EXPECT_EQ(G().GetRect(), (draw::Rect{10, 20, 110, 220}));
    EXPECT_EQ(MovePlot(plot, 5, 0), 1);
}

TEST_F(ModelPlotWindowsTest, AnIdleModelRegistersThePlotsWindow)
{
    // An arbitrary value and not a created window; the test only compares the handle that comes
    // back.
    const auto window = static_cast<platform::HWND>(0x1234);
    EXPECT_EQ(RegisterPlotWindow(M(), plot, window), 1);
    EXPECT_EQ(G().GetWindowHandle(), window);
}

// Its files are named apart from those of the model's export test, which
// ctest runs beside it in another process.
TEST_F(ModelPlotWindowsTest, MetafilesInBothFormatsAndTheClipboardCopy)
{
    auto dc = draw::CreateImageDC(300, 200);
    const std::string dir = plottest::PictureDir();
    const struct {
        MetafileFormat format;
        const char* file;
    } cases[] = {{MetafileFormat::Enhanced, "/model_plot_saved.emf"},
                 {MetafileFormat::OldStyle, "/model_plot_saved.wmf"}};
    for (const auto& c : cases) {
        const std::string path = dir + c.file;
        // Removes the file of an earlier run, so that the bytes read below can only come from this
        // save.
        std::remove(path.c_str());
        EXPECT_EQ(SavePlotMetafile(plot, dc.get(), path.c_str(), c.format), 1) << c.file;
        const std::string bytes = ReadAll(path);
        ASSERT_GT(bytes.size(), 18u) << c.file;
        if (c.format == MetafileFormat::Enhanced) {
            // An enhanced metafile header holds its type (4 bytes), its size (4) and two
            // rectangles (16 each) before the signature, which puts the signature at offset 40.
            EXPECT_EQ(bytes.substr(40, 4), " EMF");
        } else {
            // The old format starts with a header of type 1 or 2 (memory or disk),
            // or the placeable key.
            std::uint32_t key = 0;
            // Reads the first four bytes as one little-endian number, so its low half is the
            // header's first word. Bytes 01 00 09 00 give 0x00090001, and masking with 0xFFFF
            // leaves type 1.
            std::memcpy(&key, bytes.data(), 4);
            EXPECT_TRUE(key == 0x9AC6CDD7u || (key & 0xFFFFu) == 1u || (key & 0xFFFFu) == 2u) << std::hex << key;
        }
    }
    EXPECT_EQ(CopyPlotToClipboard(plot, dc.get()), 1);
    std::string emf;
    // The clipboard copy is looked up as an enhanced metafile, so it must carry the same signature
    // as the .emf file.
    ASSERT_TRUE(platform::GetClipboardData(platform::CF_ENHMETAFILE, emf));
    EXPECT_EQ(emf.substr(40, 4), " EMF");
}

}  // namespace
