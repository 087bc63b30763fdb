// The plot exports of a model: neutral results for refused model handles,
// plots of every kind made through the model, bounds, moves, drawing and
// zooming by model handle (the lock wait skipped while a run step holds
// it), metafiles and the clipboard, and a linear-system model's zoom
// reached through a plain Model reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/draw/rasterimage.h"
#include "platform/draw/windowsurface.h"
#include "platform/windows.h"
#include "simulator/linearsystems/linearsystemexports.h"
#include "simulator/linearsystems/linearsystemmodel.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/modelplotexports.h"
#include "simulator/model/tables.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/bodeplots.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/nicholsplot.h"
#include "simulator/plots/nyquistplot.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plottables.h"
#include "simulator/plots/polezeroplot.h"
#include "simulator/plots/stepresponseplot.h"
#include "simulator/plots/variabledata.h"
#include "plottest.h"
#include "simulatortest.h"
#include "testfiles.h"

namespace {

using testfiles::Int32At;
using testfiles::ReadAll;

// Supplies plot tests with a model and, on request, a plot shown in a real window. PlotInWindow
// joins the two and draws once, so a test starts with a laid-out plot area and settled axes; X
// then reads the axis that zooms and moves change. A test that needs no window simply leaves the
// handle at 0.
class ModelPlotExportsTest : public simtest::EulerModelTest {
protected:
    ModelPlotExportsTest() { timed = false; }
    // A fresh plot with a window, laid out at 400 x 300 and drawn once.
    int PlotInWindow()
    {
        const int plot = CreateGraphPlot(model);
        platform::WindowDesc desc;
        desc.className = "PlotWindow";
        desc.rect = {0, 0, 400, 300};
        // The window answers each message with 0 and paints nothing itself, so what appears in it
        // comes from explicit draw calls.
        desc.proc = [](platform::Message&) -> platform::LRESULT { return 0; };
        window = platform::CreateWindow(desc);
        // DrawPlot takes neither a window nor a device context, so the window must be registered
        // with the plot before the first draw.
        RegisterWindowHandle(model, plot, window);
        GraphPlotSetBounds(model, plot, 0, 0, 400, 300);
        DrawPlot(model, plot);
        return plot;
    }
    void TearDown() override
    {
        // The handle stays 0 in tests that never called PlotInWindow. The window goes before the
        // base class takes down the model whose plot it is registered with.
        if (window) platform::DestroyWindow(window);
        simtest::EulerModelTest::TearDown();
    }
    // Looks up the X axis of the plot's first curve, so the plot must have at least one curve. The
    // lookup is repeated on each call and no axis pointer is kept between zooms.
    Axis& X(int plot)
    {
        GraphPlot* g = GraphPlotFromIndex(plot);
        return *g->GetCurveXAxis(g->GetCurveAt(0)->GetId());
    }
    platform::HWND window = 0;
};

TEST_F(ModelPlotExportsTest, RefusedModelHandlesGiveNeutralResultsAndTouchNoPlot)
{
    // The plot itself is valid, so a neutral result in the rows below can only come from the
    // refused model handle.
    const int plot = CreateGraphPlot(model);
    ASSERT_GE(plot, 0);
    GraphPlotSetBounds(model, plot, 0, 0, 400, 300);
    // This handle was valid once and then cleared, which is a different case from a number that
    // never named a model.
    const int cleared = CreateModelWithSimulator("gone", sim);
    ClearModel(cleared);
    auto dc = draw::CreateImageDC(400, 300);
    const std::string file = plottest::PictureDir() + "/refused_handle.emf";
    // A picture left by an earlier run would make the "no file was written" rows fail.
    std::filesystem::remove(file);

    // Each row: the export called on a handle; true when its result is neutral.
    const std::vector<std::pair<const char*, std::function<bool(int)>>> rows = {
        {"CreateGraphPlot", [](int h) { return CreateGraphPlot(h) == -1; }},
        {"CreateStepResponsePlot", [](int h) { return CreateStepResponsePlot(h) == -1; }},
        {"CreateBodePlot", [](int h) { return CreateBodePlot(h) == -1; }},
        {"CreateBodeGainPlot", [](int h) { return CreateBodeGainPlot(h) == -1; }},
        {"CreateBodePhasePlot", [](int h) { return CreateBodePhasePlot(h) == -1; }},
        {"CreatePoleZeroPlot", [](int h) { return CreatePoleZeroPlot(h) == -1; }},
        {"CreateNyquistPlot", [](int h) { return CreateNyquistPlot(h) == -1; }},
        {"CreateNicholsPlot", [](int h) { return CreateNicholsPlot(h) == -1; }},
        {"GetNthPlotId", [](int h) { return GetNthPlotId(h, 0) == -1; }},
        {"ClearGraphPlot", [&](int h) { return ClearGraphPlot(h, plot), GetGraphPlot(plot) != nullptr; }},
        {"GraphPlotSetBounds",
         [&](int h) {
             // These bounds differ from the 400 x 300 layout, so a call that got through would
             // show in the rectangle.
             GraphPlotSetBounds(h, plot, 5, 5, 50, 50);
             return GetGraphPlot(plot)->GetRect() == draw::Rect{0, 0, 400, 300};
         }},
        {"GraphPlotMove", [&](int h) { return GraphPlotMove(h, plot, 10, 10), true; }},
        {"RegisterWindowHandle", [&](int h) { return RegisterWindowHandle(h, plot, 0), true; }},
        {"DrawPlot", [&](int h) { return DrawPlot(h, plot), true; }},
        {"ZoomInArea", [&](int h) { return ZoomInArea(h, plot, 10, 10, 100, 100), true; }},
        {"ZoomOut", [&](int h) { return ZoomOut(h, plot), true; }},
        {"ZoomNormal", [&](int h) { return ZoomNormal(h, plot), true; }},
        {"DistributeCurves", [&](int h) { return DistributeCurves(h, plot), true; }},
        {"DrawMetaFileWithName",
         [&](int h) { return DrawMetaFileWithName(h, plot, dc.get(), file.c_str()), !std::filesystem::exists(file); }},
        {"DrawOldStyleMetaFileWithName",
         [&](int h) {
             // The comma operator makes the call first, drops any result and yields only whether
             // the file is still absent.
             return DrawOldStyleMetaFileWithName(h, plot, dc.get(), file.c_str()), !std::filesystem::exists(file);
         }},
        {"DrawMetaFileWithNameFromWindowHandle",
         [&](int h) {
             return DrawMetaFileWithNameFromWindowHandle(h, plot, 0, file.c_str()), !std::filesystem::exists(file);
         }},
        {"DrawOldStyleMetaFileWithNameFromWindowHandle",
         [&](int h) {
             return DrawOldStyleMetaFileWithNameFromWindowHandle(h, plot, 0, file.c_str()),
                    !std::filesystem::exists(file);
         }},
        {"CopyToClipboard", [&](int h) { return CopyToClipboard(h, plot, dc.get()), true; }},
        {"CopyToClipboardFromWindowHandle", [&](int h) { return CopyToClipboardFromWindowHandle(h, plot, 0), true; }},
    };
    // Rows ending in "true" show only that the call returns. Whether a zoom or move took effect is
    // judged after the loop, against this saved range.
    const double min0 = X(plot).GetMinimum(), max0 = X(plot).GetMaximum();
    // The handles are a negative one, a cleared one and 1048576, far more than the number of
    // models made here.
    for (const int handle : {-1, cleared, 1 << 20})
        for (const auto& [name, neutral] : rows) EXPECT_TRUE(neutral(handle)) << name << " on handle " << handle;
    // Nothing moved or zoomed the plot, and no plot was made.
    EXPECT_EQ(X(plot).GetMinimum(), min0);
    EXPECT_EQ(X(plot).GetMaximum(), max0);
    EXPECT_EQ(GetNthPlotId(model, 0), plot);
    EXPECT_EQ(GetNthPlotId(model, 1), -1);
}

TEST_F(ModelPlotExportsTest, EveryKindOfPlotIsMadeThroughTheModel)
{
    struct Row {
        const char* name;
        int (*create)(int);
        int (*createBare)(int);  // the plot manager's own plot of that kind
        std::function<bool(Plot*)> isKind;
        std::size_t added;  // curves the model adds
    };
    // The row order matters, because the plots are later looked up by position in the model's
    // manager. The combined Bode plot expects 0 added curves: its gain curves sit in an inner
    // plot, reached through Gain(), and not in the outer plot's own list.
    const Row rows[] = {
        {"step response", CreateStepResponsePlot, PlotManagerCreateStepResponsePlot,
         [](Plot* p) { return dynamic_cast<StepResponsePlot*>(p); }, 1},
        {"Bode", CreateBodePlot, PlotManagerCreateBodePlot, [](Plot* p) { return dynamic_cast<BodePlot*>(p); }, 0},
        {"Bode gain", CreateBodeGainPlot, PlotManagerCreateBodeGainPlot,
         [](Plot* p) { return dynamic_cast<BodeGainPlot*>(p); }, 1},
        {"Bode phase", CreateBodePhasePlot, PlotManagerCreateBodePhasePlot,
         [](Plot* p) { return dynamic_cast<BodePhasePlot*>(p); }, 1},
        {"pole-zero", CreatePoleZeroPlot, PlotManagerCreatePoleZeroPlot,
         [](Plot* p) { return dynamic_cast<PoleZeroPlot*>(p); }, 1},
        {"Nyquist", CreateNyquistPlot, PlotManagerCreateNyquistPlot,
         [](Plot* p) { return dynamic_cast<NyquistPlot*>(p); }, 1},
        {"Nichols", CreateNicholsPlot, PlotManagerCreateNicholsPlot,
         [](Plot* p) { return dynamic_cast<NicholsPlot*>(p); }, 1},
    };
    // The bare plots go into a second manager, so they take no positions among the model's plots
    // and the lookup by index below stays simple.
    const int other = CreatePlotManager();
    auto curves = [](int plot) { return static_cast<GraphPlot*>(GetGraphPlot(plot))->GetCurves().size(); };
    std::vector<int> made;
    for (const Row& row : rows) {
        const int plot = row.create(model);
        ASSERT_GE(plot, 0) << row.name;
        Plot* p = GetGraphPlot(plot);
        EXPECT_TRUE(row.isKind(p)) << row.name;
        // Only the difference counts: if the manager's bare plot has n curves, the model's plot
        // must have n plus the row's number, whatever n is.
        EXPECT_EQ(curves(plot), curves(row.createBare(other)) + row.added) << row.name;
        made.push_back(plot);
    }
    // The model's own plot manager holds them, in order.
    for (std::size_t n = 0; n < made.size(); ++n) EXPECT_EQ(GetNthPlotId(model, static_cast<int>(n)), made[n]);
    EXPECT_EQ(GetNthPlotId(model, static_cast<int>(made.size())), -1);
    // The plots are cleared in one pass and checked in the next, so the second pass also shows
    // that no earlier one survived the later clears.
    for (int plot : made) ClearGraphPlot(model, plot);
    for (int plot : made) EXPECT_EQ(GetGraphPlot(plot), nullptr);
    EXPECT_EQ(GetNthPlotId(model, 0), -1);
    ClearPlotManager(other);
}

TEST_F(ModelPlotExportsTest, BoundsMovesDrawingAndZoomByModelHandle)
{
    const int plot = PlotInWindow();
    ASSERT_GE(plot, 0);
    EXPECT_EQ(GetGraphPlot(plot)->GetRect(), (draw::Rect{0, 0, 400, 300}));
    ASSERT_NE(draw::GetWindowSurface(window), nullptr);  // drawn into its window

    const double min0 = X(plot).GetMinimum(), max0 = X(plot).GetMaximum();
    // The checks below scale by this range, so an empty one would make them meaningless.
    ASSERT_LT(min0, max0);
    // The plot area is the part between the axes, smaller than the window. Zoom corners are given
    // in the same pixel units, so the fractions below are taken of this width and not of 400.
    const draw::Rect area = GraphPlotFromIndex(plot)->GetPlotArea();
    ASSERT_LT(area.left, area.right);
    // The left half of the plot area.
    ZoomInArea(model, plot, area.left, area.top, (area.left + area.right) / 2, area.bottom);
    // The midpoint is a whole pixel, so the result may miss half the range slightly; 2 % of the
    // old range is allowed. A range of 10 must shrink to between 4.8 and 5.2.
    EXPECT_NEAR(X(plot).GetMaximum() - X(plot).GetMinimum(), (max0 - min0) / 2, (max0 - min0) * 0.02);
    const double zoomed = X(plot).GetMaximum() - X(plot).GetMinimum();
    ZoomOut(model, plot);
    // Zooming out need not undo the zoom exactly; it only has to widen the range. ZoomNormal is
    // the call that must restore the starting range.
    EXPECT_GT(X(plot).GetMaximum() - X(plot).GetMinimum(), zoomed);
    ZoomNormal(model, plot);
    EXPECT_DOUBLE_EQ(X(plot).GetMinimum(), min0);
    EXPECT_DOUBLE_EQ(X(plot).GetMaximum(), max0);

    // Moving by a quarter of the area's width pans by a quarter of the range.
    const int quarter = (area.right - area.left) / 4;
    GraphPlotMove(model, plot, quarter, 0);
    // The expected shift uses the truncated pixel count: with an area 322 wide, quarter is 80 and
    // a range of 10 shifts by 10 * 80 / 322, about 2.48, not 2.5. The absolute value leaves the
    // direction of the pan open.
    EXPECT_NEAR(std::fabs(X(plot).GetMinimum() - min0), (max0 - min0) * quarter / (area.right - area.left), 1e-9);
    // A pan moves both ends alike, so the width of the range must not change.
    EXPECT_NEAR(X(plot).GetMaximum() - X(plot).GetMinimum(), max0 - min0, 1e-9);
    DistributeCurves(model, plot);  // one curve: allowed, nothing to see
}

TEST_F(ModelPlotExportsTest, BoundsAndZoomWaitOnlyBrieflyForARunStep)
{
    const int plot = PlotInWindow();
    const double min0 = X(plot).GetMinimum(), max0 = X(plot).GetMaximum();
    const draw::Rect area = GraphPlotFromIndex(plot)->GetPlotArea();
    // The three calls run while another thread holds the lock, so each must give up and return.
    // Each would leave a visible trace if it went through: a 200 x 100 rectangle, a halved range
    // or a shifted one. The checks follow once the helper has returned.
    simtest::WhileAnotherThreadHoldsTheLock([&] {
        GraphPlotSetBounds(model, plot, 10, 10, 200, 100);
        ZoomInArea(model, plot, area.left, area.top, (area.left + area.right) / 2, area.bottom);
        GraphPlotMove(model, plot, 30, 0);
    });
    EXPECT_EQ(GetGraphPlot(plot)->GetRect(), (draw::Rect{0, 0, 400, 300}));
    EXPECT_EQ(X(plot).GetMinimum(), min0);
    EXPECT_EQ(X(plot).GetMaximum(), max0);
}

TEST_F(ModelPlotExportsTest, MetafilesAndClipboardFromTheModelsPlot)
{
    const int plot = PlotInWindow();
    auto dc = draw::CreateImageDC(400, 300);
    const std::string dir = plottest::PictureDir();
    const std::string emf = dir + "/model_plot.emf", wmf = dir + "/model_plot.wmf";
    const std::string emfWindow = dir + "/model_plot_window.emf", wmfWindow = dir + "/model_plot_window.wmf";
    // Old files are removed so that whatever is read below was written by this test.
    for (const std::string& f : {emf, wmf, emfWindow, wmfWindow}) std::filesystem::remove(f);

    DrawMetaFileWithName(model, plot, dc.get(), emf.c_str());
    DrawOldStyleMetaFileWithName(model, plot, dc.get(), wmf.c_str());
    DrawMetaFileWithNameFromWindowHandle(model, plot, window, emfWindow.c_str());
    DrawOldStyleMetaFileWithNameFromWindowHandle(model, plot, window, wmfWindow.c_str());
    for (const std::string& f : {emf, emfWindow}) {
        const std::string bytes = ReadAll(f);
        // The size is asserted before the bytes are read, because substr(40, 4) throws on a string
        // shorter than 40 bytes. An EMF file starts with a record of type 1 and carries its
        // signature at byte 40.
        ASSERT_GT(bytes.size(), 88u) << f;
        EXPECT_EQ(Int32At(bytes, 0), 1) << f;  // the header record
        EXPECT_EQ(bytes.substr(40, 4), " EMF") << f;
    }
    for (const std::string& f : {wmf, wmfWindow}) {
        const std::string bytes = ReadAll(f);
        // The plain WMF header takes 18 bytes, so a longer file holds more than that header.
        ASSERT_GT(bytes.size(), 18u) << f;
    }

    // Overwriting the entry first means that a metafile found afterwards came from the copy call.
    platform::SetClipboardData(platform::CF_ENHMETAFILE, "");
    CopyToClipboard(model, plot, dc.get());
    std::string clip;
    ASSERT_TRUE(platform::GetClipboardData(platform::CF_ENHMETAFILE, clip));
    EXPECT_EQ(Int32At(clip, 0), 1);
    // The entry is overwritten again, or the picture from the first copy could pass for the
    // second.
    platform::SetClipboardData(platform::CF_ENHMETAFILE, "");
    CopyToClipboardFromWindowHandle(model, plot, window);
    ASSERT_TRUE(platform::GetClipboardData(platform::CF_ENHMETAFILE, clip));
    EXPECT_EQ(Int32At(clip, 0), 1);
}

// Holds a linear-system model with a known transfer function and reads back the frequencies it
// computed. The first stored frequency tells which range the last computation covered, so a test
// can tell a recomputed curve from one whose axis merely changed.
class LinearModelThroughModelTest : public simtest::TablesTest {
protected:
    void SetUp() override
    {
        simtest::TablesTest::SetUp();
        model = CreateLinearSystemModel();
        ASSERT_GE(model, 0);
        // Coefficients run from the highest power down: num {0, 1} is 0s + 1 and den {1, 1} is s +
        // 1. The last argument is the order, 1, so both arrays hold order + 1 = 2 values.
        double num[] = {0, 1}, den[] = {1, 1};  // 1/(s+1)
        ASSERT_EQ(SetLinearSystemModelTransferPolynoms(model, num, den, 1), 1);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped at a failed assertion, so the model may never have
        // been created.
        if (model >= 0) ClearModel(model);
        simtest::TablesTest::TearDown();
    }
    double LowestFrequency()
    {
        LinearSystemModel* m = LinearSystemModelFromIndex(model);
        const VariableData* v = PlotManagerFromIndex(m->GetPlotManager())
                                    ->GetVariableDataList()
                                    .Find("Linear System frequency");
        const SampleArray* r = v ? v->GetRun(0) : nullptr;
        // Missing data gives NAN, which fails any EXPECT_NEAR, so a lost run shows up as a failed
        // check and not as a crash.
        return r && r->GetSize() ? (*r)[0] : NAN;
    }
    int model = -1;
};

// The linear-system model recomputes a zoomed Bode plot over the range it
// shows; a caller holding only a Model reaches that too.
TEST_F(LinearModelThroughModelTest, ZoomOnABodePlotRecomputesThroughAModelReference)
{
    const int bode = CreateBodePlot(model);
    ASSERT_GE(bode, 0);
    // The model is told which plot is its Bode plot before the first refresh by that index.
    LinearSystemModelSetBodePlot(model, bode);
    LinearSystemModel* m = LinearSystemModelFromIndex(model);
    BodePlot& b = *static_cast<BodePlot*>(GraphPlotTable.Get(bode));
    Axis* gx = b.Gain().GetCurveXAxis(b.Gain().GetCurveAt(0)->GetId());
    // The range 2 to 20 is exactly one decade, which keeps the later arithmetic simple.
    gx->SetMinimum(2);
    gx->SetMaximum(20);
    // Setting the axis directly is not a zoom call, so the refresh is asked for here. The
    // assertion then confirms that the data starts at 2 before the zoom is tried.
    m->RefreshBodeAfterZoom(bode);
    ASSERT_NEAR(LowestFrequency(), 2, 1e-9);

    // Through this reference the recomputation is reached only if ZoomOut dispatches on the
    // object's real type.
    Model& base = *m;
    // Zooming out widens the range by a quarter of its decades each side.
    base.ZoomOut(bode);
    // A quarter of one decade on the low side moves the start from 2 to 2 / 10^0.25, about 1.125.
    // The stored data is checked, not the axis, so a zoom without recomputation would still give 2
    // and fail.
    EXPECT_NEAR(LowestFrequency(), 2 / std::pow(10, 0.25), 1e-6);
    // By model handle, the same way.
    gx->SetMinimum(2);
    // With the range set back to 2 to 20, the second zoom must produce the same number by itself
    // and cannot pass on data left by the first.
    gx->SetMaximum(20);
    m->RefreshBodeAfterZoom(bode);
    ZoomOut(model, bode);
    EXPECT_NEAR(LowestFrequency(), 2 / std::pow(10, 0.25), 1e-6);
    // This comes last because b and gx refer to the plot being cleared and must not be used
    // afterwards.
    base.ClearGraphPlot(bode);
    EXPECT_EQ(GraphPlotTable.Get(bode), nullptr);
}

}  // namespace
