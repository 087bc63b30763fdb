// The plot window exports: the numerical-values dialog through a recording
// stand-in, the single and double click, and the icons on a window.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/windows.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/numericalvalues.h"
#include "simulator/plots/plotexports.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plotpropertiessheet.h"
#include "simulator/plots/plottables.h"
#include "simulatortest.h"

namespace {

struct Calls {
    int created = 0;
    std::vector<draw::Point> shownAt;
    int crosses = 0;
    int redraws = 0;
    std::vector<int> moves;
    platform::Rect placed;
};

class RecordingView final : public NumericalValuesView {
public:
    RecordingView(Plot* plot, platform::HWND window, Calls& calls) : plot_(plot), window_(window), calls_(calls) {}
    Plot* GetPlot() const override { return plot_; }
    platform::HWND GetPlotWindow() const override { return window_; }
    void Show() override { visible = true; }
    bool IsVisible() const override { return visible; }
    platform::Rect GetScreenRect() const override { return {100, 100, 300, 200}; }
    void SetScreenRect(const platform::Rect& r) override { calls_.placed = r; }
    void ShowValuesAt(draw::DeviceContext&, draw::Point p) override { calls_.shownAt.push_back(p); }
    void DrawCross(draw::DeviceContext&) override { ++calls_.crosses; }
    int RedrawCross() override { return ++calls_.redraws; }
    void MoveCursor(int step) override { calls_.moves.push_back(step); }
    bool visible = false;

private:
    Plot* plot_;
    platform::HWND window_;
    Calls& calls_;
};

platform::HWND Window()
{
    platform::WindowDesc desc;
    desc.className = "PlotWindow";
    desc.rect = {0, 0, 200, 100};
    desc.proc = [](platform::Message&) -> platform::LRESULT { return 0; };
    return platform::CreateWindow(desc);
}

TEST(NumericalValuesExports, TheCrossFollowsClicksAndTheDialogKeepsItsPlace)
{
    simtest::UsePrivateProfile();
    Calls calls;
    SetNumericalValuesFactory([&](Plot* p, platform::HWND w) {
        ++calls.created;
        return std::make_unique<RecordingView>(p, w, calls);
    });
    const int pm = CreatePlotManager();
    const int plot = PlotManagerCreateGraphPlot(pm);
    const int other = PlotManagerCreateGraphPlot(pm);
    auto* g = static_cast<GraphPlot*>(GraphPlotTable.Get(plot));
    g->SetPlotArea(draw::Rect{20, 10, 180, 90});
    static_cast<GraphPlot*>(GraphPlotTable.Get(other))->SetPlotArea(draw::Rect{20, 10, 180, 90});
    const platform::HWND window = Window();

    EXPECT_EQ(HasNumericalValuesDialog(), 0);
    EXPECT_EQ(ScrollNumericalValuesDialog(1), 0);
    // A point outside the area shows the values at the area's centre.
    DrawNumericalValuesCross(window, plot, 5, 5);
    EXPECT_EQ(HasNumericalValuesDialog(), 1);
    ASSERT_EQ(calls.shownAt.size(), 1u);
    EXPECT_EQ(calls.shownAt[0], (draw::Point{100, 50}));
    // A click inside moves the cross of the open dialog; no new dialog.
    ActivateFromClickedPoint(window, 40, 30, plot);
    EXPECT_EQ(calls.created, 1);
    EXPECT_EQ(calls.shownAt.back(), (draw::Point{40, 30}));
    EXPECT_EQ(ScrollNumericalValuesDialog(-3), 1);
    EXPECT_EQ(calls.moves, std::vector<int>{-3});
    // A double click inside with the dialog open does nothing more.
    ActivateFromDoubleClickedPoint(window, 41, 31, plot, -1);
    EXPECT_EQ(calls.shownAt.size(), 2u);
    // Redrawing the plot refreshes its cross; another plot's does not.
    PlotRedraw(plot);
    PlotRedraw(other);
    EXPECT_EQ(calls.redraws, 1);
    // Clearing runs of any manager moves the cross to what is left.
    PlotManagerClearLastRun(pm);
    PlotManagerHalveCurrentRun(pm);
    EXPECT_EQ(calls.redraws, 3);
    // Another plot replaces the dialog at the same place on the screen.
    DrawNumericalValuesCross(window, other, 50, 50);
    EXPECT_EQ(calls.created, 2);
    EXPECT_EQ(calls.placed, (platform::Rect{100, 100, 300, 200}));
    // The plot properties need a model.
    EXPECT_EQ(GetPlotProperties(plot, -1), 0);
    EXPECT_EQ(GetPlotProperties(plot, 12345), 0);
    DestroyNumericalValuesDialog();
    EXPECT_EQ(HasNumericalValuesDialog(), 0);
    // Without a dialog a double click in the area opens it.
    ActivateFromDoubleClickedPoint(window, 60, 40, plot, -1);
    EXPECT_EQ(calls.created, 3);
    EXPECT_EQ(calls.shownAt.back(), (draw::Point{60, 40}));
    // A dialog and a properties sheet of a plot that goes away go with it.
    EXPECT_TRUE(ShowPlotProperties(GraphPlotTable.Get(plot), -1));
    ASSERT_NE(OpenPlotProperties(), nullptr);
    PlotManagerClearGraphPlot(pm, plot);
    EXPECT_EQ(HasNumericalValuesDialog(), 0);
    EXPECT_EQ(CurrentNumericalValues(), nullptr);
    EXPECT_EQ(OpenPlotProperties(), nullptr);
    SetNumericalValuesFactory(nullptr);
    // Without a factory nothing can be shown.
    DrawNumericalValuesCross(window, plot, 60, 40);
    EXPECT_EQ(HasNumericalValuesDialog(), 0);
    // Bad plots do nothing.
    DrawNumericalValuesCross(window, 9999, 60, 40);
    ActivateFromDoubleClickedPoint(window, 60, 40, -1, -1);
    platform::DestroyWindow(window);
    ClearPlotManager(pm);
}

TEST(IconExports, SmallIconFirstThenBig)
{
    std::vector<std::pair<platform::WPARAM, platform::LPARAM>> sent;
    platform::WindowDesc desc;
    desc.className = "FrontEndWindow";
    desc.proc = [&](platform::Message& m) -> platform::LRESULT {
        if (m.message == 0x0080) sent.emplace_back(m.wParam, m.lParam);
        return static_cast<platform::LRESULT>(sent.size());
    };
    const platform::HWND window = platform::CreateWindow(desc);
    struct Case {
        platform::LRESULT (*set)(platform::HWND);
        int small, big;
    };
    const Case cases[] = {{SetDefaultIcon, 182, 181}, {SetGraphEditorIcon, 144, 138}, {SetSimulatorIcon, 145, 139},
                          {SetD3DPlotIcon, 157, 156}};
    for (const Case& c : cases) {
        sent.clear();
        EXPECT_EQ(c.set(window), 2);  // the answer to the second message
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0], (std::pair<platform::WPARAM, platform::LPARAM>{0, c.small}));
        EXPECT_EQ(sent[1], (std::pair<platform::WPARAM, platform::LPARAM>{1, c.big}));
    }
    platform::DestroyWindow(window);
    EXPECT_EQ(SetSimulatorIcon(window), 0);  // gone: nothing answers
}

}  // namespace
