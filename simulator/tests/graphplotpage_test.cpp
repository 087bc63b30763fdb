// The plot properties page driven as a person would: the values of the
// plot shown, a refused grid number, colours, a font and logarithmic X
// seen in the preview, OK applies to the plot (and with "Set As Default"
// to the profile), Cancel changes nothing.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/draw/dc.h"
#include "platform/draw/rasterimage.h"
#include "platform/profile.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/scriptedui.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/graphplotpage.h"
#include "simulator/plots/grid.h"
#include "simulator/plots/histogram.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plotpropertiessheet.h"
#include "simulator/plots/samplearray.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

using P = CGraphPlotPage;

// Renders at a fixed 480 by 320, and SetRect leaves the plot with that rectangle, so call it after
// any check that depends on the plot's own place. A picture that can't be written fails the test
// without stopping it.
void SavePlotPng(GraphPlot& plot, const std::string& name)
{
    auto dc = draw::CreateImageDC(480, 320);
    plot.SetRect(draw::Rect{0, 0, 480, 320});
    plot.Draw(*dc, nullptr, 1);
    EXPECT_TRUE(dc->Raster()->SavePng(plottest::PictureDir() + "/" + name));
}

// The run is recorded in the manager before the curve is tied to its variables by name, and
// AutoScale comes last so that it has samples to work from. The plot was made through the manager,
// so the tests keep the manager in scope and never delete the pointer.
GraphPlot* SinePlot(PlotManager& manager)
{
    auto* plot = static_cast<GraphPlot*>(manager.CreateGraphPlot());
    std::vector<double> t, v;
    // Positive times, so that a logarithmic X axis can show them.
    for (int i = 1; i <= 100; ++i) {
        // i = 1 gives 0.1 and i = 100 gives 10, so zero, which has no logarithm, is left out.
        t.push_back(0.1 * i);
        v.push_back(std::sin(0.1 * i));
    }
    plottest::RecordRun(manager, "time", "x", t, v);
    const int id = plot->AddCurve();
    plot->SetXVariable(id, "time", nullptr);
    plot->SetYVariable(id, "x", nullptr);
    plot->SetTitle("Run");
    plot->AutoScale();
    return plot;
}

TEST(GraphPlotPreview, RecordsTheSineWaveOnManualDecadeAxes)
{
    CGraphPlotButton button;
    GraphPlot* plot = button.GetPlot();
    ASSERT_NE(plot, nullptr);
    Curve* curve = plot->GetFirstCurve();
    ASSERT_NE(curve, nullptr);
    // Both run pointers are read again after RecordValues below, so the test also relies on a
    // further recording going into this same run.
    const SampleArray* ys = curve->GetYData()->GetRun(0);
    const SampleArray* xs = curve->GetXData()->GetRun(0);
    ASSERT_EQ(ys->GetSize(), 999);
    double lo = 1e300, hi = -1e300;
    for (int i = 0; i < ys->GetSize(); ++i) {
        // The offset of 1.1 keeps sin x + 1.1 at 0.1 or more, so every y is positive and can be
        // shown on a logarithmic axis.
        EXPECT_NEAR((*ys)[i], 4 * (std::sin((*xs)[i]) + 1.1), 1e-12);
        lo = std::min(lo, (*ys)[i]);
        hi = std::max(hi, (*ys)[i]);
    }
    // 4 (sin x + 1.1) over 0.01 .. 9.99 reaches 4 (±1 + 1.1) near 3π/2 and π/2.
    EXPECT_NEAR(lo, 0.4, 1e-3);
    // The tolerance covers the sampling: with points 0.01 apart, the nearest one is at most 0.005
    // from the peak, and 4 (1 - cos 0.005) is only about 0.00005.
    EXPECT_NEAR(hi, 8.4, 1e-3);
    EXPECT_DOUBLE_EQ((*xs)[0], 0.01);
    EXPECT_DOUBLE_EQ((*xs)[998], 9.99);
    // The maximum of 10 lies beyond the last sample, 9.99, and both axes have the same range
    // although y spans 0.4 to 8.4, so the limits don't come from the data. 0.01 to 10 is three
    // whole decades.
    for (Axis* a : {curve->GetXAxis(), curve->GetYAxis()}) {
        EXPECT_EQ(a->GetScaling(), 0);
        EXPECT_DOUBLE_EQ(a->GetMinimum(), 0.01);
        EXPECT_DOUBLE_EQ(a->GetMaximum(), 10.0);
    }
    EXPECT_EQ(plot->Title(), "Title");
    // Recording again reads the button's own cells, not a dead frame.
    button.GetManager()->RecordValues();
    // One call adds one sample. The cells still hold the last x, 9.99, so the new y at index 999
    // follows from the same x as the one at index 998.
    EXPECT_EQ(ys->GetSize(), 1000);
    EXPECT_NEAR((*ys)[999], 4 * (std::sin(9.99) + 1.1), 1e-12);
}

// An owner-draw context with a raster of the drawing layer behind it.
class ImageContext final : public ui::DrawContext {
public:
    ImageContext(int w, int h) : dc(draw::CreateImageDC(w, h)) {}
    // These primitives draw nothing, so any pixel that changes in the raster was drawn through
    // Device().
    void FillRect(const ui::Rect&, ui::COLORREF) override {}
    void FrameRect(const ui::Rect&, ui::COLORREF) override {}
    void Line(ui::Point, ui::Point, ui::COLORREF) override {}
    void TextOut(int, int, const std::string&, ui::COLORREF) override {}
    // The pointer is only lent: the context keeps ownership and has to outlive the DrawItem call
    // that uses it.
    draw::DeviceContext* Device() override { return dc.get(); }
    std::unique_ptr<draw::DeviceContext> dc;
};

TEST(HistogramPlotButton, DrawsItsHistogramOverTheButton)
{
    simtest::UsePrivateProfile();
    CHistogramPlotButton button;
    Histogram* first = button.GetHistogram();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetKind(), Plot::kHistogram);
    // A button made by code gets a new manager and histogram over its place.
    button.Create(draw::Rect{0, 0, 300, 200});
    // The histogram has to be fetched again here, since the earlier pointer belongs to what Create
    // replaced.
    Histogram* h = button.GetHistogram();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->GetRect(), (draw::Rect{0, 0, 300, 200}));
    std::vector<double> t, v;
    for (int i = 0; i < 400; ++i) {
        t.push_back(i);
        v.push_back(std::sin(i * 0.37) + std::sin(i * 0.11));
    }
    // The samples go into the button's own manager, because SetVariable looks for "v" by name
    // there and not in a manager of the test.
    plottest::RecordRun(*button.GetManager(), "t", "v", t, v);
    h->SetVariable("v", nullptr);
    h->AutoScale();
    // The new width matches the item drawn below: 330 - 10 = 320 wide and 210 - 10 = 200 high.
    button.OnSize(320, 200);
    EXPECT_EQ(h->GetRect(), (draw::Rect{0, 0, 320, 200}));
    ImageContext context(340, 220);
    ui::DRAWITEMSTRUCT item;
    item.dc = &context;
    item.rcItem = {10, 10, 330, 210};
    button.DrawItem(item);
    // The item starts at (10, 10), yet the histogram's rectangle still starts at the origin: the
    // offset applies to the drawing only and isn't kept.
    EXPECT_EQ(h->GetRect(), (draw::Rect{0, 0, 320, 200}));
    // Drawn inside the item only: the margin keeps the raster's white.
    EXPECT_EQ(context.dc->Raster()->Pixel(5, 5), draw::RGB(255, 255, 255));
    // Two pixels inside the item's corner, so even the histogram's background must differ from
    // white.
    EXPECT_NE(context.dc->Raster()->Pixel(12, 12), draw::RGB(255, 255, 255));
    EXPECT_TRUE(context.dc->Raster()->SavePng(plottest::PictureDir() + "/histogram_preview.png"));
}

TEST(GraphPlotPage, EditedSettingsReachThePlotOnOkOnly)
{
    simtest::UsePrivateProfile();
    // The box takes its first state from the profile, so this makes it start clear, as checked in
    // the second dialog.
    platform::WriteProfileInt("DialogProps", "SetAsDefault", 0);
    PlotManager manager;
    GraphPlot* plot = SinePlot(manager);
    plot->SetUseWindowsDefaultColors(0);
    ui::LOGFONT bigger;
    bigger.lfHeight = -20;
    bigger.lfWeight = ui::FW_BOLD;
    bigger.SetFaceName("Liberation Serif");

    // Cancel: the person changes everything and leaves.
    {
        CPlotPropertiesSheet sheet;
        sheet.SetPlot(plot, -1);
        ui::ScriptedUi person;
        // The handler is registered first and runs inside DoModal, which blocks until the dialog
        // closes. A failed ASSERT in it leaves only the handler, not the test.
        person.OnModal("Plot Properties", [&](ui::DialogDriver& d) {
            ASSERT_TRUE(d.SelectPage(0));
            EXPECT_EQ(d.Text(P::kTitleId), "Run");
            ASSERT_TRUE(d.Enter(P::kTitleId, "Changed"));
            ASSERT_TRUE(d.Check(P::kLogXId));
            d.PressEscape();
        });
        EXPECT_EQ(sheet.DoModal(), ui::IDCANCEL);
        EXPECT_EQ(plot->Title(), "Run");
        EXPECT_EQ(plot->GetXLinear(), 1);
    }

    CPlotPropertiesSheet sheet;
    sheet.SetPlot(plot, -1);
    ui::ScriptedUi person;
    person.OnModal("Plot Properties", [&](ui::DialogDriver& d) {
        EXPECT_EQ(d.ActivePage(), 2);  // a graph opens on its Y axis page
        ASSERT_TRUE(d.SelectPage(0));
        EXPECT_EQ(d.Checked(P::kShowTitleId), 1);
        EXPECT_EQ(d.Checked(P::kMiddleId), 1);
        EXPECT_EQ(d.Checked(P::kShowGridId), 1);
        EXPECT_EQ(d.Checked(P::kLogXId), 0);
        EXPECT_EQ(d.Checked(P::kWindowsColorsId), 0);
        EXPECT_EQ(d.Checked(P::kSetAsDefaultId), 0);
        // A grid number beyond 100 is refused with the framework's message.
        person.ClearMessages();
        // Enter succeeds even though the number is refused; the refusal shows only as a message.
        // The list was cleared just before, so the last text must come from this entry.
        ASSERT_TRUE(d.Enter(P::kXNumberId, "101"));
        ASSERT_FALSE(person.MessageTexts().empty());
        EXPECT_EQ(person.MessageTexts().back(), "Please enter an integer between 0 and 100.");
        ASSERT_TRUE(d.Enter(P::kXNumberId, "5"));
        ASSERT_TRUE(d.Enter(P::kTitleId, "Position"));
        // Left is title position 0, middle is 1 and right is 2; the plot is checked for 0 after
        // OK.
        ASSERT_TRUE(d.Click(P::kLeftId));
        ASSERT_TRUE(d.Check(P::kLogXId));
        // The preview shows the logarithmic X axis at once.
        EXPECT_EQ(sheet.graphPage.PreviewPlot()->GetXLinear(), 0);
        EXPECT_EQ(sheet.graphPage.PreviewPlot()->Title(), "Position");
        // The answer is queued before the click because the colour dialog opens and closes within
        // it.
        person.AnswerNextColor(draw::RGB(255, 255, 200));
        ASSERT_TRUE(d.Click(P::kPlotButtonId));
        EXPECT_EQ(sheet.graphPage.PreviewPlot()->GetPlotBackgroundColor(), draw::RGB(255, 255, 200));
        person.AnswerNextColor(std::nullopt);  // cancelled: the swatch keeps its colour
        ASSERT_TRUE(d.Click(P::kGridButtonId));
        EXPECT_EQ(sheet.graphPage.gridSwatch.GetColor(), plot->GetGrid().GetGridColor());
        person.AnswerNextFont(bigger, draw::RGB(200, 0, 0));
        ASSERT_TRUE(d.Click(P::kTitleFontId));
        ASSERT_FALSE(person.FontRequests().empty());
        // The font dialog must start from the title font in use. The plot can serve as the
        // reference because nothing reaches it before OK.
        EXPECT_EQ(person.FontRequests().back().font.lfHeight, plot->FontDescription(GraphPlot::kTitleFont).lfHeight);
        EXPECT_EQ(sheet.graphPage.PreviewPlot()->titleColor, draw::RGB(200, 0, 0));
        ASSERT_TRUE(d.Check(P::kSetAsDefaultId));
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/plot_properties_page.png"));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    ASSERT_EQ(sheet.DoModal(), ui::IDOK);
    EXPECT_EQ(plot->Title(), "Position");
    EXPECT_EQ(plot->GetTitlePosition(), 0);
    EXPECT_EQ(plot->GetXLinear(), 0);
    EXPECT_EQ(plot->GetYLinear(), 1);
    EXPECT_EQ(plot->GetPlotBackgroundColor(), draw::RGB(255, 255, 200));
    EXPECT_EQ(plot->titleColor, draw::RGB(200, 0, 0));
    EXPECT_EQ(plot->FontDescription(GraphPlot::kTitleFont).lfHeight, -20);
    EXPECT_EQ(plot->FontDescription(GraphPlot::kTitleFont).lfWeight, ui::FW_BOLD);
    // "Set As Default": the plot's settings and the box are in the profile.
    EXPECT_EQ(platform::GetProfileInt("DialogProps", "SetAsDefault", -1), 1);
    // The fallback of -1 is not a value the settings take here, so a key that was never written
    // can't pass for a stored 0.
    EXPECT_EQ(platform::GetProfileInt("GraphPlot", "XLinear", -1), 0);
    EXPECT_EQ(platform::GetProfileInt("GraphPlot", "TitlePosition", -1), 0);
    EXPECT_EQ(platform::GetProfileInt("GraphPlot", "PlotBGColor", -1), int(draw::RGB(255, 255, 200)));
    SavePlotPng(*plot, "plot_properties_applied.png");
    // Put the defaults back for the other tests of this process.
    platform::WriteProfileInt("GraphPlot", "XLinear", 1);
    platform::WriteProfileInt("GraphPlot", "TitlePosition", 1);
}

TEST(GraphPlotPage, UseDefaultWithAnEmptyProfileShowsTheBuiltInDefaults)
{
    simtest::UsePrivateProfile();
    // A null key removes the whole section, so values saved by an earlier test in this process
    // can't stand in for the built-in defaults.
    platform::WriteProfileString("GraphPlot", nullptr, nullptr);
    PlotManager manager;
    GraphPlot* plot = SinePlot(manager);
    // Three settings are moved away from their defaults so that the click on "Use Default" has
    // something visible to change back.
    plot->SetXLinear(0);
    plot->SetTitlePosition(2);
    plot->SetShowTitle(0);
    CPlotPropertiesSheet sheet;
    sheet.SetPlot(plot, -1);
    ui::ScriptedUi person;
    person.OnModal("Plot Properties", [&](ui::DialogDriver& d) {
        ASSERT_TRUE(d.SelectPage(0));
        EXPECT_EQ(d.Checked(P::kLogXId), 1);
        EXPECT_EQ(d.Checked(P::kRightId), 1);
        ASSERT_TRUE(d.Click(P::kUseDefaultId));
        EXPECT_EQ(d.Checked(P::kLogXId), 0);
        EXPECT_EQ(d.Checked(P::kMiddleId), 1);
        EXPECT_EQ(d.Checked(P::kShowTitleId), 1);
        EXPECT_EQ(d.Checked(P::kShowGridId), 1);
        EXPECT_EQ(d.Checked(P::k3DLookId), 1);
        EXPECT_EQ(d.Checked(P::kWindowsColorsId), 1);
        // 15780518 is 240 * 65536 + 202 * 256 + 166, which is RGB(166, 202, 240), the grid colour
        // a new plot starts with.
        EXPECT_EQ(sheet.graphPage.gridSwatch.GetColor(), 15780518u);
        d.PressEscape();
    });
    sheet.DoModal();
    // The page showed a linear axis after "Use Default", but the plot keeps the logarithmic one
    // set above, as Escape drops the page's values.
    EXPECT_EQ(plot->GetXLinear(), 0);  // cancelled
}

TEST(GraphPlotPage, ShowXValuesStaysInStepWithTheXAxisPage)
{
    simtest::UsePrivateProfile();
    PlotManager manager;
    GraphPlot* plot = SinePlot(manager);
    CPlotPropertiesSheet sheet;
    sheet.SetPlot(plot, -1);
    ui::ScriptedUi person;
    person.OnModal("Plot Properties", [&](ui::DialogDriver& d) {
        ASSERT_TRUE(d.SelectPage(0));
        // The setting is passed both ways: cleared here and seen on the X axis page, set there and
        // seen back here. The last change clears it again, so the 0 read after OK shows that the
        // latest edit wins over the value set on the other page.
        ASSERT_TRUE(d.Check(P::kShowXValuesId, false));
        ASSERT_TRUE(d.SelectPage(1));
        EXPECT_EQ(d.Checked(CAxisCurvePage::kShowValuesId), 0);
        ASSERT_TRUE(d.Check(CAxisCurvePage::kShowValuesId, true));
        ASSERT_TRUE(d.SelectPage(0));
        EXPECT_EQ(d.Checked(P::kShowXValuesId), 1);
        ASSERT_TRUE(d.Check(P::kShowXValuesId, false));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    ASSERT_EQ(sheet.DoModal(), ui::IDOK);
    EXPECT_EQ(plot->GetShowXValues(), 0);
}

}  // namespace
