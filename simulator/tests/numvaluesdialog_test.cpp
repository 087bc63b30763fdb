// The numerical-values dialog driven as a person would: a click near a
// curve, the scroll bar, the searches, the run number, the rows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/profile.h"
#include "platform/draw/rasterimage.h"
#include "platform/draw/windowsurface.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/uidefs.h"
#include "platform/windows.h"
#include "simulator/dialogs/numvaluesdialog.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/variabledata.h"
#include "imagelisttest.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

// Records runs into a plot manager, draws a plot of them into a real window, and checks the
// numerical-values dialog by its state, its list texts and the window's pixels. The fixture holds
// the window, the plot and the dialog. A test records data and adds curves first, then calls Open,
// because the scaling and drawing done there settle which pixel each sample falls on. ClickAt then
// places the cursor, and SamplePixel asks the plot where a sample lies, so expected places are
// computed and not written down. The searches run as a parameterised suite on the same fixture.
class NumValuesDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        simtest::UsePrivateProfile();
        graph = static_cast<GraphPlot*>(manager.CreateGraphPlot());
        platform::WindowDesc desc;
        desc.className = "PlotWindow";
        desc.rect = {0, 0, 640, 480};
        // The window procedure ignores its messages, so the plot's picture comes from the explicit
        // Draw calls and can be compared pixel by pixel.
        desc.proc = [](platform::Message&) -> platform::LRESULT { return 0; };
        window = platform::CreateWindow(desc);
        graph->SetWindowHandle(window);
        graph->SetBounds(0, 0, 640, 480);
    }
    // The dialog draws into the window, so it goes first. Left to the member destructors it would
    // outlive the window, as those run after TearDown.
    void TearDown() override
    {
        dialog.reset();
        platform::DestroyWindow(window);
    }
    // Returns the plot's id for the new curve. The variables need no recorded data yet: some tests
    // record after this call, others not at all.
    int CurveFor(const char* x, const char* y)
    {
        const int id = graph->AddCurve();
        graph->SetXVariable(id, x, nullptr);
        graph->SetYVariable(id, y, nullptr);
        return id;
    }
    // Draws the plot into its window and opens the dialog on it.
    void Open()
    {
        // Scaling comes before drawing. SamplePixel and the clicks rely on the axes set here, so
        // data recorded after Open would not be fitted to them.
        graph->AutoScale();
        auto dc = draw::GetDC(window);
        graph->Draw(*dc, nullptr, 1);
        draw::ReleaseDC(window, dc);
        auto view = CreateNumValuesDialog(graph, window);
        // A failed ASSERT leaves Open but not the calling test, which then goes on without a new
        // dialog.
        ASSERT_NE(view, nullptr);
        // Ownership passes from the factory's pointer to the fixture. A second Open in one test
        // destroys the earlier dialog here.
        dialog.reset(static_cast<CNumValuesDlg*>(view.release()));
        dialog->Show();
    }
    // Hands the point straight to the dialog with a device context of the plot window, in that
    // window's coordinates; no mouse message is sent.
    void ClickAt(draw::Point p)
    {
        auto dc = draw::GetDC(window);
        dialog->ShowValuesAt(*dc, p);
        draw::ReleaseDC(window, dc);
    }
    // Position is the curve's place in the plot, from 0, and run counts back from the newest,
    // which is 0. If the plot has no such point the test is marked failed and a default point
    // comes back.
    draw::Point SamplePixel(int position, int sample, int run = 0)
    {
        draw::Point p;
        EXPECT_TRUE(graph->GetCurvePoint(run, position, sample, p));
        return p;
    }
    // Copies the window's picture row by row. Two copies are equal when no pixel differs, which is
    // how the tests prove that erasing the cursor leaves no trace.
    std::vector<std::uint32_t> Pixels()
    {
        auto surface = draw::GetWindowSurface(window);
        const draw::RasterImage& r = *surface;
        std::vector<std::uint32_t> out;
        for (int y = 0; y < r.Height(); ++y)
            for (int x = 0; x < r.Width(); ++x) out.push_back(r.Pixel(x, y));
        return out;
    }
    void Type(const std::string& text)
    {
        // The whole text is selected first so that typing replaces it; otherwise a typed 1 would
        // join the 3 already there.
        auto* edit = dialog->Control<ui::CEdit>(CNumValuesDlg::kRunNumberId);
        edit->SetSel(0, -1);
        EXPECT_TRUE(edit->Type(text));
    }
    ui::CListCtrl& List() { return *dialog->Control<ui::CListCtrl>(CNumValuesDlg::kListId); }
    ui::CScrollBar& Bar() { return *dialog->Control<ui::CScrollBar>(CNumValuesDlg::kScrollId); }

    ui::ScriptedUi person;
    PlotManager manager;
    GraphPlot* graph = nullptr;
    platform::HWND window = 0;
    std::unique_ptr<CNumValuesDlg> dialog;
};

// Gives n evenly spaced values from 0: Range(6, 2) is 0, 2, 4, 6, 8, 10.
std::vector<double> Range(int n, double scale)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(i * scale);
    return v;
}

TEST_F(NumValuesDialogTest, ClickNearTheSecondCurvePointsAtItsSampleAndDotsTheOthers)
{
    plottest::RecordRun(manager, "t", "a", Range(11, 1), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    plottest::RecordRun(manager, "t", "b", Range(11, 1), {5, 5.5, 6, 6.5, 7, 7.5, 8, 8.5, 9, 9.5, 10});
    plottest::RecordRun(manager, "t", "c", Range(11, 1), {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0});
    // Three runs of t; only the newest has all three curves.
    manager.GetVariableDataList().Find("t")->ClearPreviousRuns();
    // At sample 3 the curves stand at 3, 6.5 and 7, so b and c lie close together and the click
    // has to tell them apart.
    const int a = CurveFor("t", "a"), b = CurveFor("t", "b"), c = CurveFor("t", "c");
    Open();
    const std::vector<std::uint32_t> before = Pixels();
    const draw::Point tip = SamplePixel(1, 3);
    // The click misses the sample by two pixels across and one up, so the dialog has to search for
    // the nearest one.
    ClickAt({tip.x + 2, tip.y - 1});
    EXPECT_EQ(dialog->SelectedCurve(), b);
    EXPECT_EQ(dialog->RunIndex(), 0);
    EXPECT_EQ(dialog->Position(), 3);
    // The cursor sits on the sample itself, not on the clicked point.
    EXPECT_EQ(dialog->CursorPoint(), tip);
    // The markers leave out the selected curve and keep the plot's order for the rest.
    EXPECT_EQ(dialog->Markers(), (std::vector<draw::Point>{SamplePixel(0, 3), SamplePixel(2, 3)}));
    ASSERT_EQ(List().GetItemCount(), 3);
    EXPECT_EQ(List().GetNextItem(-1, ui::LVNI_SELECTED), 1);
    EXPECT_EQ(List().GetItemText(1, 1), "Real");
    // Column 2 holds Y and column 3 holds X: 5 + 3 * 0.5 = 6.5 at X = 3.
    EXPECT_EQ(List().GetItemText(1, 2), "6.5");
    EXPECT_EQ(List().GetItemText(1, 3), "3");
    EXPECT_EQ(List().GetItemText(2, 2), "7");
    // Every row shows the curve picture of the list's images.
    EXPECT_TRUE(imagelisttest::HoldsBitmaps(List().GetImageList(ui::LVSIL_SMALL), {119}));
    for (int row = 0; row < 3; ++row) EXPECT_EQ(List().GetItemImage(row), 0);
    // The pointer is drawn with its tip on the sample, a dot on the others.
    auto surface = draw::GetWindowSurface(window);
    EXPECT_NE(Pixels(), before);
    // The mask drops the top byte, so the test is for black whatever that byte holds.
    EXPECT_EQ(surface->Pixel(SamplePixel(0, 3).x, SamplePixel(0, 3).y) & 0xFFFFFF, 0u);
    EXPECT_TRUE(surface->SavePng(plottest::PictureDir() + "/numvalues_cursor.png"));
    EXPECT_TRUE(ui::SaveWindowPng(*dialog, plottest::PictureDir() + "/numvalues_dialog.png"));
    EXPECT_EQ(ui::CutListTexts(*dialog), std::vector<std::string>{});
    // Erasing puts back every pixel.
    dialog->EraseCross();
    EXPECT_EQ(Pixels(), before);
    // Clicking the third row carries the cursor to that curve.
    ASSERT_TRUE(List().Click(2, 3));
    EXPECT_EQ(dialog->SelectedCurve(), c);
    EXPECT_EQ(dialog->CursorPoint(), SamplePixel(2, 3));
    EXPECT_EQ(dialog->Position(), 3);
    // The right button copies the row's number without unit.
    person.AnswerNextMenu(CNumValuesDlg::kCopyYId);
    // The menu's answer has to be queued before this click, since the menu opens while the click
    // is being handled.
    ASSERT_TRUE(List().RightClick(0));
    EXPECT_EQ(dialog->SelectedCurve(), a);
    std::string copied;
    ASSERT_TRUE(platform::OpenClipboard(nullptr));
    EXPECT_TRUE(platform::GetClipboardData(platform::CF_TEXT, copied));
    platform::CloseClipboard();
    EXPECT_EQ(copied, "3");
    // Closing erases the cursor.
    dialog->PressCancel();
    // Cancelling hides the dialog without deleting the object, which the fixture still owns.
    EXPECT_FALSE(dialog->IsVisible());
    EXPECT_EQ(Pixels(), before);
}

TEST_F(NumValuesDialogTest, RunNumberChoosesTheRunAndRefusesOneThatIsNotThere)
{
    // Run k holds y = k * x, so sample 2 reads 2, 4 or 6 and its text tells which run is shown.
    for (double k : {1.0, 2.0, 3.0}) plottest::RecordRun(manager, "t", "y", Range(6, 1), Range(6, k));
    CurveFor("t", "y");
    Open();
    ClickAt(SamplePixel(0, 2));
    EXPECT_EQ(dialog->RunIndex(), 0);
    // Numbers count from the oldest run and indices from the newest: of three runs, number 3 is
    // index 0 and number 1 is index 2.
    EXPECT_EQ(dialog->RunNumber(), 3);
    EXPECT_EQ(dialog->GetDlgItemText(CNumValuesDlg::kRunNumberId), "3");
    EXPECT_EQ(List().GetItemText(0, 2), "6");
    // There is no run 5, so the run stays and the field goes back to the number in force.
    Type("5");
    EXPECT_EQ(dialog->RunIndex(), 0);
    EXPECT_EQ(dialog->GetDlgItemText(CNumValuesDlg::kRunNumberId), "3");
    Type("1");
    EXPECT_EQ(dialog->RunIndex(), 2);
    EXPECT_EQ(dialog->RunNumber(), 1);
    EXPECT_EQ(List().GetItemText(0, 2), "2");
    // The cursor moves to the same sample on the chosen run's curve, here index 2.
    EXPECT_EQ(dialog->CursorPoint(), SamplePixel(0, 2, 2));
}

// One search: the sample clicked first, the command given to Find, and the sample it should end
// on. An expected value equal to start means the cursor stays.
struct SearchCase {
    const char* name;
    int start, item, expected;
};

class NumValuesSearchTest : public NumValuesDialogTest, public ::testing::WithParamInterface<SearchCase> {};

// On a flat top the end reached depends on the search. The two 5s are at samples 3 and 4: the next
// maximum from 0 stops at 4, the previous one from 7 at 3, and the global one takes 3. From 7 only
// the falling sample 8 follows, so the cursor stays.
TEST_P(NumValuesSearchTest, FindMovesTheCursorToTheExtremum)
{
    // A flat top at 3..4, a last rise topping at 7.
    plottest::RecordRun(manager, "t", "y", Range(9, 1), {1, 2, 3, 5, 5, 0, 2, 4, 3});
    CurveFor("t", "y");
    Open();
    ClickAt(SamplePixel(0, GetParam().start));
    // Checks that the click really chose the start, without which the search result would mean
    // nothing.
    ASSERT_EQ(dialog->Position(), GetParam().start);
    dialog->Find(GetParam().item);
    EXPECT_EQ(dialog->Position(), GetParam().expected);
    EXPECT_EQ(dialog->CursorPoint(), SamplePixel(0, GetParam().expected));
}

// The last argument names each test after its case. GoogleTest needs these names to be unique and
// without spaces.
INSTANTIATE_TEST_SUITE_P(
    Items, NumValuesSearchTest,
    ::testing::Values(SearchCase{"GlobalMaximum", 8, CNumValuesDlg::kGlobalMaximum, 3},
                      SearchCase{"GlobalMinimum", 0, CNumValuesDlg::kGlobalMinimum, 5},
                      SearchCase{"NextMaximumEndsOnAFlatTop", 0, CNumValuesDlg::kNextMaximum, 4},
                      SearchCase{"NoNextMaximumAfterTheLastTop", 7, CNumValuesDlg::kNextMaximum, 7},
                      SearchCase{"NextMinimum", 2, CNumValuesDlg::kNextMinimum, 5},
                      SearchCase{"PreviousMaximum", 7, CNumValuesDlg::kPreviousMaximum, 3},
                      SearchCase{"PreviousMinimum", 7, CNumValuesDlg::kPreviousMinimum, 5}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

TEST_F(NumValuesDialogTest, ScrollBarStepsLinesPagesAndEnds)
{
    plottest::RecordRun(manager, "s", "z", Range(500, 0.1), Range(500, 1));
    CurveFor("s", "z");
    Open();
    // 500 samples: pages of 10.
    ClickAt(SamplePixel(0, 0));
    ASSERT_EQ(dialog->Position(), 0);
    EXPECT_EQ(Bar().GetRangeMax(), 499);
    Bar().Scroll(ui::SB_PAGEDOWN);
    EXPECT_EQ(dialog->Position(), 10);
    Bar().Scroll(ui::SB_LINEDOWN);
    EXPECT_EQ(dialog->Position(), 11);
    Bar().Scroll(ui::SB_BOTTOM);
    EXPECT_EQ(dialog->Position(), 499);
    // Already at the last sample, 499, a further step changes nothing; likewise the move by -1000
    // below stops at 0.
    Bar().Scroll(ui::SB_LINEDOWN);
    EXPECT_EQ(dialog->Position(), 499);
    dialog->MoveCursor(-1000);
    EXPECT_EQ(dialog->Position(), 0);
    // The thumb gives an absolute position, unlike the steps above.
    Bar().Scroll(ui::SB_THUMBPOSITION, 123);
    EXPECT_EQ(dialog->Position(), 123);
    EXPECT_EQ(dialog->CursorPoint(), SamplePixel(0, 123));
}

TEST_F(NumValuesDialogTest, PagesOfALongRunAreFivePercent)
{
    plottest::RecordRun(manager, "t", "y", Range(5000, 0.01), Range(5000, 1));
    CurveFor("t", "y");
    Open();
    ClickAt(SamplePixel(0, 0));
    Bar().Scroll(ui::SB_PAGEDOWN);
    // The result fits five percent of the last index, cut to a whole number: 4999 * 0.05 = 249.95
    // gives 249, where 5000 samples would give 250.
    EXPECT_EQ(dialog->Position(), 249);
    Bar().Scroll(ui::SB_PAGEUP);
    EXPECT_EQ(dialog->Position(), 0);
}

TEST_F(NumValuesDialogTest, MissingValuesAreNotAvailableAndMissingDataIsEmpty)
{
    plottest::RecordRun(manager, "t", "y", Range(6, 1), Range(6, 2));
    // X of the second curve stops after three samples.
    VariableData* u = manager.GetVariableDataList().Acquire("u", nullptr);
    VariableData* v = manager.GetVariableDataList().Acquire("v", nullptr);
    u->NewRun();
    v->NewRun();
    for (double k : Range(6, 1)) {
        // u gets the values 0, 1, 2 while v gets all six, so at sample 4 the second curve has a Y
        // of 3 * 4 = 12 and no X.
        if (k < 3) u->Record(k);
        v->Record(3 * k);
    }
    CurveFor("t", "y");
    Curve* second = graph->GetCurve(CurveFor("t", "v"));
    const int third = CurveFor("t", "w");
    // Curves of the analysis plots have X variables of their own.
    second->DeleteXData();
    second->SetXVariable(manager.GetVariableDataList(), "u", nullptr);
    second->SetXAxis(graph->XAxes()[0]);
    plottest::RecordRun(manager, "t", "w", Range(6, 1), Range(6, 4));
    manager.GetVariableDataList().Find("t")->ClearPreviousRuns();
    Open();
    // The X data goes after Open, so the plot was scaled and drawn with it and the dialog alone
    // meets the gap.
    graph->GetCurve(third)->DeleteXData();
    ClickAt(SamplePixel(0, 4));
    ASSERT_EQ(dialog->Position(), 4);
    ASSERT_EQ(List().GetItemCount(), 3);
    EXPECT_EQ(List().GetItemText(1, 3), "Not Available");
    EXPECT_EQ(List().GetItemText(1, 2), "12");
    EXPECT_EQ(List().GetItemText(2, 3), "");
    EXPECT_EQ(List().GetItemText(2, 2), "16");
}

TEST_F(NumValuesDialogTest, KeepsItsPlaceOnTheScreenAcrossOpenings)
{
    CurveFor("t", "y");
    Open();
    // Places are stored as ten-thousandths of the screen, here 1920 by 1080: left 192 / 1920 gives
    // 1000 and bottom 648 / 1080 gives 6000.
    dialog->SetScreenRect({192, 108, 960, 648});
    // Destroying the window is what writes the place to the profile.
    dialog->DestroyWindow();
    EXPECT_EQ(platform::GetProfileInt("DialogProps", "NumericalValuesDialogXLeft", 0), 1000);
    EXPECT_EQ(platform::GetProfileInt("DialogProps", "NumericalValuesDialogYBottom", 0), 6000);
    Open();
    EXPECT_EQ(dialog->GetScreenRect(), (platform::Rect{192, 108, 960, 648}));
    // A place beyond the screen's right edge is not taken.
    dialog->DestroyWindow();
    // 12000 ten-thousandths of 1920 is 2304, past the right edge.
    platform::WriteProfileInt("DialogProps", "NumericalValuesDialogXLeft", 12000);
    platform::WriteProfileInt("DialogProps", "NumericalValuesDialogXRight", 15000);
    Open();
    EXPECT_LT(dialog->GetScreenRect().left, 1920);
    // The list and the buttons follow the window's size.
    const platform::Rect close = dialog->GetDlgItem(CNumValuesDlg::kCloseId)->GetWindowRect();
    const platform::Rect list = dialog->GetDlgItem(CNumValuesDlg::kListId)->GetWindowRect();
    EXPECT_EQ(dialog->GetScreenRect().Width() - close.right, 10);
    EXPECT_EQ(dialog->GetScreenRect().Width() - list.right, 10);
}

// The pointer of a sample at the top left reaches out of the window.
TEST_F(NumValuesDialogTest, CursorAtTheWindowsEdgeIsErasedCleanly)
{
    plottest::RecordRun(manager, "t", "y", {0, 1, 2}, {3, 2, 1});
    const int id = CurveFor("t", "y");
    // The axes are fixed by hand so that Y = 3 falls just under the top: 0.05 / 2.05 of 480 pixels
    // is about 12, less than the cursor picture's size.
    for (Axis* axis : {graph->GetCurveXAxis(id), graph->GetCurveYAxis(id)}) {
        axis->SetScaling(Axis::Manual);
        axis->SetMinimum(axis == graph->GetCurveXAxis(id) ? 0 : 1);
        axis->SetMaximum(axis == graph->GetCurveXAxis(id) ? 2 : 3.05);
    }
    graph->SetPlotArea(draw::Rect{0, 0, 640, 480});
    auto dc = draw::GetDC(window);
    // Open is not used here, because its AutoScale could undo the manual bounds.
    graph->DrawCurves(*dc);
    draw::ReleaseDC(window, dc);
    auto view = CreateNumValuesDialog(graph, window);
    dialog.reset(static_cast<CNumValuesDlg*>(view.release()));
    const std::vector<std::uint32_t> before = Pixels();
    ClickAt(SamplePixel(0, 0));
    ASSERT_EQ(dialog->Position(), 0);
    // Confirms the setup: the tip is nearer the top than the picture is high.
    EXPECT_LT(dialog->CursorPoint().y, CNumValuesDlg::kImageSize);
    EXPECT_NE(Pixels(), before);
    // Going away and back makes the dialog restore and save the clipped background repeatedly; a
    // wrong restore would show in the final comparison.
    dialog->MoveCursor(1);
    dialog->MoveCursor(-1);
    dialog->EraseCross();
    EXPECT_EQ(Pixels(), before);
}

// The curve has no recorded values, so a click finds nothing. Selection, run and redraw then
// report -1, and moving or searching must leave that unchanged.
TEST_F(NumValuesDialogTest, NoSampleClearsTheCursor)
{
    CurveFor("t", "y");
    Open();
    ClickAt({100, 100});
    EXPECT_EQ(dialog->SelectedCurve(), -1);
    EXPECT_EQ(dialog->RunIndex(), -1);
    EXPECT_EQ(List().GetItemCount(), 0);
    EXPECT_EQ(dialog->RedrawCross(), -1);
    dialog->MoveCursor(3);
    dialog->Find(CNumValuesDlg::kGlobalMaximum);
    EXPECT_EQ(dialog->SelectedCurve(), -1);
}

}  // namespace
