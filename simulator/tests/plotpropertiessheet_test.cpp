// The plot properties sheet by plot kind: its pages, the page shown first,
// and for a Bode plot the halves edited through their own axis pages.
#include <gtest/gtest.h>

#include "platform/ui/controls.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/propertysheet.h"
#include "platform/ui/tabctrl.h"
#include "platform/windows.h"
#include "platform/ui/scriptedui.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/bodeplots.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/histogram.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plotpropertiessheet.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

// One row of the table below: the manager's method that makes the plot, the page titles in tab
// order, and the zero-based index of the page that must be active when the sheet opens.
struct KindCase {
    const char* name;
    Plot* (PlotManager::*create)();
    std::vector<std::string> titles;
    int first;
};

class PlotPropertiesSheetKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(PlotPropertiesSheetKinds, PagesAndTheFirstPage)
{
    simtest::UsePrivateProfile();
    const KindCase& c = GetParam();
    PlotManager manager;
    Plot* plot = (manager.*c.create)();
    CPlotPropertiesSheet sheet;
    sheet.SetPlot(plot, -1);
    ui::ScriptedUi person;
    // The handler is set before DoModal because it runs inside that call, once a dialog with this
    // caption is up. The captures by reference stay valid, since DoModal returns before the locals
    // go.
    person.OnModal("Plot Properties", [&](ui::DialogDriver& d) {
        EXPECT_EQ(d.PageTitles(), c.titles);
        EXPECT_EQ(d.ActivePage(), c.first);
        // Every page holds its controls, and a tab control's page frame
        // never runs through a group: each group lies inside the frame or
        // wholly below it (the scaling group of a shared Y axis).
        auto& shown = dynamic_cast<ui::CPropertySheet&>(d.Dialog());
        for (int page = 0; page < static_cast<int>(c.titles.size()); ++page) {
            ASSERT_TRUE(d.SelectPage(page));
            ui::CWnd* active = shown.GetActivePage();
            ASSERT_NE(active, nullptr);
            // The page's rectangle is moved to the origin and keeps only its size, because the
            // controls' rectangles are compared as positions within the page.
            const ui::Rect inside{0, 0, active->GetWindowRect().Width(), active->GetWindowRect().Height()};
            std::vector<ui::Rect> groups;
            const ui::CTabCtrl* tabs = nullptr;
            for (auto handle : platform::GetChildren(active->GetSafeHwnd())) {
                ui::CWnd* control = ui::CWnd::FromHandle(handle);
                // Hidden controls are left out, so a control that is not shown for this plot may
                // lie anywhere.
                if (!control || !control->IsWindowVisible()) continue;
                const ui::Rect r = control->GetWindowRect();
                EXPECT_TRUE(r.left >= inside.left && r.top >= inside.top && r.right <= inside.right &&
                            r.bottom <= inside.bottom)
                    << c.titles[page] << ": control " << control->GetDlgCtrlID();
                // A group box is a button of a special kind, so the cast alone would also collect
                // push buttons and check boxes.
                if (auto* button = dynamic_cast<ui::CButton*>(control); button && button->Kind() == ui::BS_GROUPBOX)
                    groups.push_back(r);
                if (auto* t = dynamic_cast<ui::CTabCtrl*>(control)) tabs = t;
            }
            // A page without a tab control has no frame that could cut a group.
            if (!tabs) continue;
            const int frameBottom = tabs->GetWindowRect().bottom;
            for (const ui::Rect& g : groups)
                EXPECT_TRUE(g.bottom < frameBottom || g.top > frameBottom)
                    << c.titles[page] << ": group " << g.top << ".." << g.bottom << ", frame ends at " << frameBottom;
        }
        // Escape ends the modal loop, which is why DoModal below must return IDCANCEL.
        d.PressEscape();
    });
    EXPECT_EQ(sheet.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(person.ModalCaptions(), std::vector<std::string>{"Plot Properties"});
    // A second dialog, such as an error box, would have found no handler and would be listed here.
    EXPECT_TRUE(person.UnansweredCaptions().empty());
}

// The row's name becomes the end of the test's name, so a failure shows the plot kind. The first
// page differs by kind: the Y axis for graph and Nyquist plots, the plot's own page for Bode, and
// the special page for pole-zero plots and histograms.
INSTANTIATE_TEST_SUITE_P(
    ByKind, PlotPropertiesSheetKinds,
    ::testing::Values(
        KindCase{"Graph", &PlotManager::CreateGraphPlot, {"Plot Properties", "X-Axis", "Y-Axis"}, 2},
        KindCase{"Bode", &PlotManager::CreateBodePlot,
                 {"Plot Properties", "X-Axis", "Y-Axis Magnitude Plot", "Y-Axis Phase Plot"}, 0},
        KindCase{"PoleZero", &PlotManager::CreatePoleZeroPlot,
                 {"Plot Properties", "X-Axis", "Y-Axis", "Pole Zero"}, 3},
        KindCase{"Histogram", &PlotManager::CreateHistogram, {"Plot Properties", "Histogram"}, 1},
        KindCase{"Nyquist", &PlotManager::CreateNyquistPlot, {"Plot Properties", "X-Axis", "Y-Axis"}, 2}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST(PlotPropertiesSheet, ABodePlotsPagesEditItsHalvesAndTheFrequencyAxesAgree)
{
    simtest::UsePrivateProfile();
    PlotManager manager;
    auto* bode = static_cast<BodePlot*>(manager.CreateBodePlot());
    std::vector<double> f, gain, phase;
    // The response of a first-order lag, at 41 frequencies from 0.01 to 100, ten to a decade. At i
    // = 20 the frequency is 1, the gain is -20 log10(sqrt 2), about -3 dB, and the phase is -45
    // degrees.
    for (int i = 0; i <= 40; ++i) {
        f.push_back(std::pow(10.0, -2 + 0.1 * i));
        gain.push_back(-20 * std::log10(std::hypot(1.0, f.back())));
        phase.push_back(-std::atan(f.back()) * 180 / M_PI);
    }
    plottest::RecordRun(manager, "f", "gain", f, gain);
    plottest::RecordRun(manager, "f", "phase", f, phase);
    // Each half already has a curve, so it is only bound to the recorded data. The casts give both
    // halves the common base type, which the braced list needs to have a single element type.
    for (GraphPlot* half : {static_cast<GraphPlot*>(&bode->Gain()), static_cast<GraphPlot*>(&bode->Phase())}) {
        const int id = half->GetFirstCurve()->GetId();
        half->SetXVariable(id, "f", nullptr);
        half->SetYVariable(id, half == &bode->Gain() ? "gain" : "phase", nullptr);
        half->SetXLinear(0);  // as the analysis binds them: frequency in decades
    }
    bode->AutoScale();
    CPlotPropertiesSheet sheet;
    sheet.SetPlot(bode, -1);
    ui::ScriptedUi person;
    person.OnModal("Plot Properties", [&](ui::DialogDriver& d) {
        // No page is selected first, because a Bode plot's sheet opens on page 0, as the kinds
        // table above requires.
        ASSERT_TRUE(d.Enter(CGraphPlotPage::kTitleId, "First order"));
        ASSERT_TRUE(d.Check(CGraphPlotPage::k3DLookId, false));
        ASSERT_TRUE(d.SelectPage(1));
        EXPECT_EQ(d.Text(CAxisCurvePage::kVariableId), "f");  // the gain half's X
        // The range is typed once, on the only X axis page. It reaches the phase half through the
        // sheet, which the comparisons after DoModal check.
        ASSERT_TRUE(d.Enter(CAxisCurvePage::kFromId, "0.1"));
        ASSERT_TRUE(d.Enter(CAxisCurvePage::kToId, "10"));
        // Page 3 is the phase half's Y axis. Page 2, the magnitude axis, is passed over, so the
        // variable shown here must come from the other half.
        ASSERT_TRUE(d.SelectPage(3));
        EXPECT_EQ(d.Text(CAxisCurvePage::kVariableId), "phase");
        ASSERT_TRUE(d.Enter(CAxisCurvePage::kLabelId, "degrees"));
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/plot_properties_bode_phase.png"));
        // OK closes the sheet with the edits applied, so the plot is examined only after DoModal
        // has returned.
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    ASSERT_EQ(sheet.DoModal(), ui::IDOK);
    EXPECT_EQ(bode->Gain().Title(), "First order");  // the title is the gain half's
    EXPECT_EQ(bode->Phase().Title(), "");
    EXPECT_EQ(bode->Phase().GetUse3DLook(), 0);
    Axis* gx = bode->Gain().GetFirstCurve()->GetXAxis();
    Axis* px = bode->Phase().GetFirstCurve()->GetXAxis();
    EXPECT_EQ(gx->GetScaling(), 0);
    EXPECT_EQ(px->GetMinimum(), gx->GetMinimum());  // copied to the phase half
    EXPECT_EQ(px->GetMaximum(), gx->GetMaximum());
    EXPECT_EQ(bode->Phase().GetFirstCurve()->GetYAxis()->GetLabel(), "degrees");
    auto dc = draw::CreateImageDC(480, 400);
    bode->SetRect(draw::Rect{0, 0, 480, 400});
    // The changed plot is drawn into an image for a person to look at. The test itself checks only
    // that the picture could be saved.
    bode->Draw(*dc, nullptr, 1);
    EXPECT_TRUE(dc->Raster()->SavePng(plottest::PictureDir() + "/plot_properties_bode_applied.png"));
}

}  // namespace
