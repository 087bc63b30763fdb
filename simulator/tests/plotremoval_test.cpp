// A plot manager frees plots that a model lists (the plots an experiment's
// load made, the model's graph plots): whichever member frees them, the
// model hears of it before the plot is gone, drops it from its lists, and
// its handle names nothing any more, so that the next load, which clears
// the plots of the last, reads no freed plot.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "simulator/experiment/experimentexports.h"
#include "simulator/experiment/experimentfile.h"
#include "simulator/model/model.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/modelplotexports.h"
#include "simulator/model/tables.h"
#include "simulator/plots/plot.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"
#include "simulatortest.h"

namespace {

namespace fs = std::filesystem;

class PlotRemovalTest : public simtest::EulerModelTest {
protected:
    void SetUp() override
    {
        EulerModelTest::SetUp();
        ASSERT_EQ(ModelAllocateStatesAndRates(model, 1, 0, 0, 0), 1);
        AddVariable(model, "x", 's', 0, GetIndepStates(sim), 0, nullptr, nullptr);
        // An experiment of two graph plots, written by the model itself.
        for (int i = 0; i < 2; ++i) {
            const int plot = CreateGraphPlot(model);
            ASSERT_GE(plot, 0);
        }
        std::ostringstream out;
        ASSERT_EQ(WriteExperimentText(M(), out, 3.3), 1);
        std::ofstream(file, std::ios::binary) << out.str();
        Manager().DeleteAllPlots();
    }
    void TearDown() override
    {
        fs::remove(file);
        EulerModelTest::TearDown();
    }
    Model& M() { return *ModelFromIndex(model); }
    PlotManager& Manager() { return *M().GetBoundPlotManager(); }
    // The handles of the plots the load made, as the model lists them.
    std::vector<int> Load()
    {
        EXPECT_EQ(LoadExperiment(model, file.string().c_str()), 1);
        return M().GetGraphPlots();
    }
    fs::path file = fs::path(::testing::TempDir()) / ("plotremoval_" + std::to_string(::getpid()) + ".exp");
};

TEST_F(PlotRemovalTest, EveryWayTheManagerFreesPlotsTellsTheModel)
{
    struct Row {
        const char* way;
        std::function<void(PlotManager&, const std::vector<Plot*>&)> free;
        std::vector<bool> goes;  // of the two loaded plots
    };
    const Row rows[] = {
        {"DeleteAllPlots", [](PlotManager& m, const std::vector<Plot*>&) { m.DeleteAllPlots(); }, {true, true}},
        {"RemovePlot of the first", [](PlotManager& m, const std::vector<Plot*>& p) { m.RemovePlot(p[0]); },
         {true, false}},
        {"RemovePlot of the second", [](PlotManager& m, const std::vector<Plot*>& p) { m.RemovePlot(p[1]); },
         {false, true}},
        {"RemovePlot of each",
         [](PlotManager& m, const std::vector<Plot*>& p) {
             for (Plot* plot : p) m.RemovePlot(plot);
         },
         {true, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.way);
        Manager().DeleteAllPlots();
        const std::vector<int> loaded = Load();
        ASSERT_EQ(loaded.size(), 2u);
        ASSERT_EQ(Manager().GetPlotCount(), 2);
        const std::vector<Plot*> plots{GetGraphPlot(loaded[0]), GetGraphPlot(loaded[1])};
        row.free(Manager(), plots);
        for (std::size_t i = 0; i < loaded.size(); ++i) {
            const std::vector<int>& listed = M().GetGraphPlots();
            const bool isListed = std::find(listed.begin(), listed.end(), loaded[i]) != listed.end();
            // A freed plot's handle names nothing, and the model no longer
            // lists it; a kept one is as it was.
            EXPECT_EQ(GetGraphPlot(loaded[i]), row.goes[i] ? nullptr : plots[i]) << "plot " << i;
            EXPECT_EQ(isListed, !row.goes[i]) << "plot " << i;
        }
        // The next load replaces the plots of the last that are still
        // there, and reads none that went.
        const std::vector<int> again = Load();
        EXPECT_EQ(again.size(), 2u);
        EXPECT_EQ(Manager().GetPlotCount(), 2);
        for (int plot : again) EXPECT_EQ(std::count(loaded.begin(), loaded.end(), plot), 0);
    }
}

}  // namespace
