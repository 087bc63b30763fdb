// The axis and curve page driven as a person would: tabs per curve, the X
// page's own layout, adding a matrix variable element by element, deleting
// curves, the scaling rules, refused values and messages; the plot changes
// only when the sheet applies the page.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/dialogimage.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/tabctrl.h"
#include "simulator/plots/axis.h"
#include "simulator/plots/axiscurvepage.h"
#include "simulator/plots/curve.h"
#include "simulator/plots/curvedata.h"
#include "simulator/plots/graphplot.h"
#include "simulator/plots/plotmanager.h"
#include "simulator/plots/plotpropertiessheet.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

using A = CAxisCurvePage;

// The model's variable chooser as the test scripts it.
struct FakeChooser {
    // The lambda captures this, so the object must stay where it was built for as long as the
    // chooser is installed. Each call is logged before the answers are looked at, and with no
    // answer left it returns false and does not touch the output argument.
    FakeChooser() { previous = SetPlotVariableChooser([this](int model, const std::string& current, ChosenVariable& c) {
        models.push_back(model);
        starts.push_back(current);
        if (answers.empty()) return false;
        c = answers.front();
        answers.erase(answers.begin());
        return true;
    }); }
    // Putting the former chooser back keeps a later test from calling a lambda whose object is
    // gone.
    ~FakeChooser() { SetPlotVariableChooser(previous); }
    VariableChooser previous;
    std::vector<ChosenVariable> answers;
    std::vector<int> models;
    std::vector<std::string> starts;
};

// Builds the usual fixture: two recorded runs and a curve for each. Only the first curve is given
// an X variable. The plot is handed out as a raw pointer that the tests never delete, so the
// manager is kept alive beside it.
GraphPlot* TwoCurvePlot(PlotManager& manager)
{
    auto* plot = static_cast<GraphPlot*>(manager.CreateGraphPlot());
    plottest::RecordRun(manager, "time", "a", {0, 1, 2}, {1, 2, 3});
    plottest::RecordRun(manager, "time", "b", {0, 1, 2}, {3, 2, 1});
    int id = plot->AddCurve();
    plot->SetXVariable(id, "time", nullptr);
    plot->SetYVariable(id, "a", nullptr);
    id = plot->AddCurve();
    plot->SetYVariable(id, "b", nullptr);
    return plot;
}

TEST(AxisCurvePage, TheXPageOfAPlotWithoutCurvesHasOneEmptyTabAndChangesNothing)
{
    simtest::UsePrivateProfile();
    PlotManager manager;
    auto* plot = static_cast<GraphPlot*>(manager.CreateGraphPlot());
    // The test does not assume whether a new plot starts with a curve. It notes the count and,
    // when there is no first curve, checks that applying the page creates none.
    const std::size_t curves = plot->GetCurves().size();
    A page;
    page.SetAxis(nullptr, plot, CurveSettings::kX, nullptr);
    ASSERT_EQ(page.RecordCount(), 1);
    EXPECT_EQ(page.Record(0)->curve, plot->GetFirstCurve());
    // The X page keeps a single record for the whole plot, not one for each curve, hence one tab.
    EXPECT_EQ(page.Record(0)->perCurve, 0);
    EXPECT_EQ(page.Caption(), "X-Axis");
    if (!plot->GetFirstCurve()) {
        page.ApplyToPlot(*plot);
        EXPECT_EQ(plot->GetCurves().size(), curves);
    }
}

TEST(AxisCurvePage, AnXPageWithoutVariableBindsTheModelsTimeVariable)
{
    simtest::UsePrivateProfile();
    PlotManager manager;
    auto* plot = static_cast<GraphPlot*>(manager.CreateGraphPlot());
    plottest::RecordRun(manager, "t", "a", {0, 1, 2}, {1, 2, 3});
    const int id = plot->AddCurve();
    plot->SetYVariable(id, "a", nullptr);
    CPlotPropertiesSheet sheet;
    // The page takes the name from the sheet, so it must be set before SetAxis and ApplyToPlot. No
    // dialog is opened: the page is applied directly.
    sheet.timeVariableName = "t";  // the model's time is not called "time"
    A page;
    page.SetAxis(&sheet, plot, CurveSettings::kX, nullptr);
    page.ApplyToPlot(*plot);
    Curve* c = plot->GetFirstCurve();
    ASSERT_TRUE(c->GetXData());
    std::string name;
    c->GetXData()->GetVariableName(name);
    EXPECT_EQ(name, "t");
    // 3 is the value of Axis::ClipToBounds, so a time axis bound this way ends exactly at its
    // data.
    EXPECT_EQ(c->GetXAxis()->GetScaling(), 3);
    EXPECT_EQ(c->GetXAxis()->GetLabel(), "t");
    ASSERT_TRUE(c->GetXData()->GetRun(0));
    EXPECT_EQ(c->GetXData()->GetRun(0)->GetSize(), 3);  // the recorded time, not an empty variable
}

// No tab stands empty: a tab shows its curve's label, else the short name
// of its variable; the X tab without a variable the time it will be
// plotted over; a curve with neither its place.
TEST(AxisCurvePage, EveryTabHasACaption)
{
    simtest::UsePrivateProfile();
    PlotManager manager;
    auto* plot = static_cast<GraphPlot*>(manager.CreateGraphPlot());
    plottest::RecordRun(manager, "t", "sub\\b", {0, 1, 2}, {1, 2, 3});
    // With separate Y axes each curve can carry its own label, which the captions below depend on.
    plot->SetSharedYAxis(0);
    const int named = plot->AddCurve();
    plot->SetYVariable(named, "sub\\b", nullptr);
    const int labelled = plot->AddCurve();
    plot->SetYVariable(labelled, "sub\\b", nullptr);
    plot->AddCurve();
    ASSERT_EQ(plot->GetCurves().size(), 3u);
    // Labels are emptied so that the captions must come from the fallbacks. The axis pointer is
    // tested because a curve may have no axis of its own.
    for (Curve* c : plot->GetCurves())
        for (Axis* axis : {c->GetXAxis(), c->GetYAxis()})
            if (axis) axis->SetLabel("");
    ASSERT_TRUE(plot->GetCurves()[1]->GetYAxis());
    plot->GetCurves()[1]->GetYAxis()->SetLabel("level");
    CPlotPropertiesSheet sheet;
    sheet.timeVariableName = "t";
    sheet.SetPlot(plot, -1);
    std::vector<std::string> x, y;
    ui::ScriptedUi person;
    // Captions are only collected inside the script and compared after DoModal. A failing ASSERT
    // in the lambda leaves just the lambda, not the test.
    person.OnModal("Plot Properties", [&](ui::DialogDriver& d) {
        ASSERT_TRUE(d.SelectPage(1));
        for (int i = 0; i < d.Count(A::kTabId); ++i) x.push_back(d.ItemText(A::kTabId, i));
        ASSERT_TRUE(d.SelectPage(2));
        for (int i = 0; i < d.Count(A::kTabId); ++i) y.push_back(d.ItemText(A::kTabId, i));
        d.PressEscape();
    });
    sheet.DoModal();
    EXPECT_EQ(x, std::vector<std::string>{"t"});
    // One caption for each rule: "sub\b" is cut after the backslash, the second curve has its
    // label, and the third has neither, so it is named by its place counted from 1.
    EXPECT_EQ(y, (std::vector<std::string>{"b", "level", "Curve 3"}));
}

TEST(AxisCurvePage, EditsOnTabsReachTheirCurvesOnOkOnly)
{
    simtest::UsePrivateProfile();
    PlotManager manager;
    GraphPlot* plot = TwoCurvePlot(manager);
    plot->SetSharedYAxis(0);
    plot->AutoScale();
    Curve* a = plot->GetCurves()[0];
    Curve* b = plot->GetCurves()[1];
    // The first dialog enters 99 and is then cancelled, so this maximum must survive it. The sheet
    // and the script live in an inner block so that the second dialog starts with new ones.
    const double aMax = a->GetYAxis()->GetMaximum();
    {
        CPlotPropertiesSheet sheet;
        sheet.SetPlot(plot, -1);
        ui::ScriptedUi person;
        person.OnModal("Plot Properties", [&](ui::DialogDriver& d) {
            ASSERT_TRUE(d.Enter(A::kToId, "99"));
            d.PressEscape();
        });
        sheet.DoModal();
        EXPECT_EQ(a->GetYAxis()->GetMaximum(), aMax);
    }
    CPlotPropertiesSheet sheet;
    sheet.SetPlot(plot, -1);
    ui::ScriptedUi person;
    person.OnModal("Plot Properties", [&](ui::DialogDriver& d) {
        ASSERT_EQ(d.ActivePage(), 2);
        EXPECT_EQ(d.PageTitles()[1], "X-Axis");
        EXPECT_EQ(d.PageTitles()[2], "Y-Axis");
        ASSERT_EQ(d.Count(A::kTabId), 2);
        EXPECT_EQ(d.Text(A::kVariableId), "a");
        EXPECT_FALSE(d.Visible(A::kXHelpId));
        EXPECT_TRUE(d.Visible(A::kYHelpId));
        // Focusing "From :" switches the scaling to Manual.
        EXPECT_EQ(d.Checked(A::kManualId), 0);
        ASSERT_TRUE(d.Focus(A::kFromId));
        EXPECT_EQ(d.Checked(A::kManualId), 1);
        ASSERT_TRUE(d.Enter(A::kFromId, "-1"));
        ASSERT_TRUE(d.Enter(A::kToId, "5"));
        // The spins step the bounds by the settings pages' rule.
        ASSERT_TRUE(d.Spin(A::kToSpinId, 1));
        EXPECT_EQ(d.Text(A::kToId), "6");  // a round one-digit number steps by one
        ASSERT_TRUE(d.ChooseText(A::kTickStyleId, "Cross"));
        EXPECT_TRUE(d.Enabled(A::kDistanceId));
        // Styles are switched back and forth to see the distance field follow them. The last
        // choice, 9, is the one checked on the curve after OK.
        ASSERT_TRUE(d.Choose(A::kTickStyleId, 11));
        EXPECT_FALSE(d.Enabled(A::kDistanceId));
        ASSERT_TRUE(d.Choose(A::kTickStyleId, 9));
        ASSERT_TRUE(d.Choose(A::kLineStyleId, 2));
        EXPECT_FALSE(d.Enabled(A::kThicknessId));  // only solid lines have a thickness
        // Back to a solid line before the thickness is tried, since the field is disabled for the
        // other style.
        ASSERT_TRUE(d.Choose(A::kLineStyleId, 0));
        EXPECT_TRUE(d.Enabled(A::kThicknessId));
        // A refused thickness keeps the tab.
        person.ClearMessages();
        ASSERT_TRUE(d.SetText(A::kThicknessId, "51"));
        // Changing tabs first validates the current one, so the choice fails and the dialog stays
        // on the first curve until the value is corrected.
        EXPECT_FALSE(d.Choose(A::kTabId, 1));
        ASSERT_FALSE(person.MessageTexts().empty());
        EXPECT_EQ(person.MessageTexts().back(), "Please enter an integer between 1 and 50.");
        ASSERT_TRUE(d.Enter(A::kThicknessId, "3"));
        // The colour is queued before the click, because the click opens the colour dialog and
        // needs the answer ready.
        person.AnswerNextColor(draw::RGB(0, 128, 0));
        ASSERT_TRUE(d.Click(A::kLineColorButtonId));
        ASSERT_TRUE(d.Choose(A::kTabId, 1));
        EXPECT_EQ(d.Text(A::kVariableId), "b");
        ASSERT_TRUE(d.Enter(A::kLabelId, "bee"));
        ASSERT_TRUE(d.Check(A::kZeroOrderId));
        ASSERT_TRUE(d.Choose(A::kLineStyleId, 1));
        ASSERT_TRUE(d.Choose(A::kTabId, 0));
        EXPECT_EQ(d.Text(A::kFromId), "-1");  // the first tab kept its edits
        EXPECT_EQ(d.Text(A::kThicknessId), "3");
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/plot_properties_y_axis.png"));
        ASSERT_TRUE(d.SelectPage(1));
        EXPECT_FALSE(d.Visible(A::kAddCurveId));
        EXPECT_FALSE(d.Visible(A::kLineStyleId));
        EXPECT_TRUE(d.Visible(A::kXHelpId));
        EXPECT_EQ(d.Text(A::kVariableId), "time");
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/plot_properties_x_axis.png"));
        // OK is pressed while the X page is showing, so this also proves that edits on a page out
        // of view are applied.
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    ASSERT_EQ(sheet.DoModal(), ui::IDOK);
    EXPECT_EQ(a->GetLineColor(), draw::RGB(0, 128, 0));
    EXPECT_EQ(a->GetLineThickness(), 3);
    EXPECT_EQ(a->GetTickStyle(), 9);
    // 0 is the Manual scaling, set merely by giving the lower bound the focus. Without it, typed
    // bounds would be open to automatic ranging.
    EXPECT_EQ(a->GetYAxis()->GetScaling(), 0);
    EXPECT_EQ(a->GetYAxis()->GetMinimum(), -1);
    EXPECT_EQ(a->GetYAxis()->GetMaximum(), 6);
    EXPECT_EQ(b->GetYAxis()->GetLabel(), "bee");
    EXPECT_EQ(b->lineOrder, 0);
    EXPECT_EQ(b->GetLineStyle(), 1);
}

TEST(AxisCurvePage, AddingAMatrixGivesOneTabPerElementRowByRow)
{
    simtest::UsePrivateProfile();
    PlotManager manager;
    GraphPlot* plot = TwoCurvePlot(manager);
    double m[6] = {1, -2, 3e-7, 4, 5e7, 6};
    FakeChooser chooser;
    // The fields are the name, the values, rows, columns and the unit factor. The values are
    // passed by pointer, so the array must live until the dialog has closed.
    chooser.answers.push_back({"sub\\m", m, 2, 3, 10.0});
    CPlotPropertiesSheet sheet;
    sheet.SetPlot(plot, 0);
    ui::ScriptedUi person;
    const char* names[] = {"m[1,1]", "m[1,2]", "m[1,3]", "m[2,1]", "m[2,2]", "m[2,3]"};
    person.OnModal("Plot Properties", [&](ui::DialogDriver& d) {
        ASSERT_TRUE(d.Click(A::kAddCurveId));
        // Two existing curves plus 2 * 3 elements make 8 tabs, and the last element added is the
        // one selected.
        ASSERT_EQ(d.Count(A::kTabId), 8);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(d.ItemText(A::kTabId, 2 + k), names[k]);
        EXPECT_EQ(d.Selection(A::kTabId), 7);
        EXPECT_EQ(d.Text(A::kVariableId), "sub\\m[2,3]");
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    ASSERT_EQ(sheet.DoModal(), ui::IDOK);
    // The index given to SetPlot is passed on to the chooser, and one click asks it once for the
    // whole matrix.
    EXPECT_EQ(chooser.models, std::vector<int>{0});
    ASSERT_EQ(plot->GetCurves().size(), 8u);
    for (int k = 0; k < 6; ++k) {
        Curve* c = plot->GetCurves()[2 + k];
        // Colours continue from the place in the plot, so the first element, at index 2, takes the
        // third colour. The modulo starts the table over after 18 curves.
        EXPECT_EQ(c->GetLineColor(), kCurveColors[(2 + k) % 18]) << k;
        std::string name;
        c->GetYData()->GetVariableName(name);
        EXPECT_EQ(name, std::string("sub\\") + names[k]);
    }
    // Bounds from each element's value times the unit factor, doubled; values
    // too small or too large keep 0 .. 10.
    const double lows[] = {0, -40, 0, 0, 0, 0}, highs[] = {20, 0, 10, 80, 10, 120};
    // Elements are read row by row: m[2,1] is the fourth value, 4, giving 4 * 10 * 2 = 80. A
    // negative value sets the lower bound instead: -2 * 10 * 2 = -40, with 0 on top.
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(sheet.axisPages[1].Record(2 + k)->minimum, lows[k]) << k;
        EXPECT_EQ(sheet.axisPages[1].Record(2 + k)->maximum, highs[k]) << k;
    }
    EXPECT_EQ(chooser.starts, std::vector<std::string>{""});
}

TEST(AxisCurvePage, VectorsScalarsChoosingAndDeleting)
{
    simtest::UsePrivateProfile();
    PlotManager manager;
    GraphPlot* plot = TwoCurvePlot(manager);
    double v[3] = {1, 2, 3}, s = 7;
    FakeChooser chooser;
    // A column of three rows is numbered with one index, and 0 by 0 marks a scalar. Answers are
    // used up in order, so this list must match the clicks in the script.
    chooser.answers.push_back({"v", v, 3, 1, 1.0});
    chooser.answers.push_back({"model`s", &s, 0, 0, 1.0});
    chooser.answers.push_back({"v", v, 3, 1, 1.0});  // Choose refuses a vector
    chooser.answers.push_back({"sub\\q", &s, 0, 0, 1.0});
    CPlotPropertiesSheet sheet;
    sheet.SetPlot(plot, 3);
    ui::ScriptedUi person;
    person.OnModal("Plot Properties", [&](ui::DialogDriver& d) {
        ASSERT_TRUE(d.Click(A::kAddCurveId));
        ASSERT_EQ(d.Count(A::kTabId), 5);
        EXPECT_EQ(d.ItemText(A::kTabId, 2), "v[1]");
        EXPECT_EQ(d.ItemText(A::kTabId, 4), "v[3]");
        ASSERT_TRUE(d.Click(A::kAddCurveId));
        EXPECT_EQ(d.ItemText(A::kTabId, 5), "s");  // after the last backquote
        EXPECT_EQ(d.Text(A::kVariableId), "model`s");
        // Cleared here so that the count of one message below belongs to the refused choice alone.
        person.ClearMessages();
        ASSERT_TRUE(d.Click(A::kChooseId));
        ASSERT_EQ(person.MessageTexts().size(), 1u);
        EXPECT_EQ(person.MessageTexts()[0],
                  "To add a complete matrix or vector please choose\n\"Add Curve\" instead of \"Choose Variable\"");
        EXPECT_EQ(d.Text(A::kVariableId), "model`s");
        // The second choice replaces the variable of the selected tab, so the tab count stays the
        // same. The label takes the short name, while the tab shows the path as well.
        ASSERT_TRUE(d.Click(A::kChooseId));
        EXPECT_EQ(d.Text(A::kLabelId), "q");
        EXPECT_EQ(d.ItemText(A::kTabId, 5), "sub\\q");
        // Deleting the first of the tabs selects the new first one.
        ASSERT_TRUE(d.Choose(A::kTabId, 0));
        ASSERT_TRUE(d.Click(A::kDeleteCurveId));
        EXPECT_EQ(d.Count(A::kTabId), 5);
        EXPECT_EQ(d.Selection(A::kTabId), 0);
        EXPECT_EQ(d.Text(A::kVariableId), "b");
        // Shared Y axes: bounds go to the first tab's record only.
        ASSERT_TRUE(d.Check(A::kSharedYId));
        ASSERT_TRUE(d.Choose(A::kTabId, 2));
        // The bound is typed on v[2] but stored with b, the first tab. v[2]'s own record is not
        // overwritten, which shows once sharing is switched off.
        ASSERT_TRUE(d.Enter(A::kToId, "42"));
        ASSERT_TRUE(d.Choose(A::kTabId, 0));
        EXPECT_EQ(d.Text(A::kToId), "42");
        ASSERT_TRUE(d.Check(A::kSharedYId, false));
        ASSERT_TRUE(d.Choose(A::kTabId, 2));
        EXPECT_EQ(d.Text(A::kToId), "4");  // v[2]'s own bound, 2 * 2
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    ASSERT_EQ(sheet.DoModal(), ui::IDOK);
    // Adding starts with no name, then with the name last added, without its index. Both choices
    // start from the same scalar, as the refused vector did not replace it.
    EXPECT_EQ(chooser.starts, (std::vector<std::string>{"", "v", "model`s", "model`s"}));
    // a was deleted; b, v[1..3] and q remain.
    ASSERT_EQ(plot->GetCurves().size(), 5u);
    std::string name;
    plot->GetCurves()[0]->GetYData()->GetVariableName(name);
    EXPECT_EQ(name, "b");
    plot->GetCurves()[4]->GetYData()->GetVariableName(name);
    EXPECT_EQ(name, "sub\\q");
    EXPECT_EQ(plot->GetSharedYAxis(), 0);
}

TEST(AxisCurvePage, DeletingTheOnlyTabDisablesThePageAndMessagesNeedASheetAndModel)
{
    simtest::UsePrivateProfile();
    PlotManager manager;
    auto* plot = static_cast<GraphPlot*>(manager.CreateGraphPlot());
    plottest::RecordRun(manager, "time", "a", {0, 1}, {1, 2});
    const int id = plot->AddCurve();
    plot->SetXVariable(id, "time", nullptr);
    plot->SetYVariable(id, "a", nullptr);
    // The chooser has no answers: it is there to show by its empty log that the page gives the
    // message without asking it.
    FakeChooser chooser;
    CPlotPropertiesSheet sheet;
    // With -1 no model belongs to the plot, so choosing and adding must stop at a message.
    sheet.SetPlot(plot, -1);
    ui::ScriptedUi person;
    person.OnModal("Plot Properties", [&](ui::DialogDriver& d) {
        person.ClearMessages();
        ASSERT_TRUE(d.Click(A::kChooseId));
        ASSERT_TRUE(d.Click(A::kAddCurveId));
        EXPECT_EQ(person.MessageTexts(),
                  (std::vector<std::string>{"No Appropriate Model Available", "No Appropriate Model Available"}));
        EXPECT_TRUE(chooser.models.empty());
        // With no record left to edit, the fields are disabled or hidden. Adding and help stay
        // enabled, so the page can still be filled again.
        ASSERT_TRUE(d.Click(A::kDeleteCurveId));
        EXPECT_EQ(d.Count(A::kTabId), 0);
        EXPECT_FALSE(d.Enabled(A::kLabelId));
        EXPECT_FALSE(d.Enabled(A::kChooseId));
        EXPECT_FALSE(d.Visible(A::kDistanceId));
        EXPECT_TRUE(d.Enabled(A::kAddCurveId));
        EXPECT_TRUE(d.Enabled(A::kYHelpId));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    ASSERT_EQ(sheet.DoModal(), ui::IDOK);
    // Either outcome is accepted: the curve is gone, or a curve remains without Y data.
    EXPECT_TRUE(plot->GetCurves().empty() || !plot->GetCurves()[0]->GetYData());
    // Without a sheet the buttons only say so.
    PlotManager other;
    A page;
    // The page gets no properties sheet and is shown in a plain property sheet instead. It is
    // declared before that sheet, so it is destroyed after it.
    page.SetAxis(nullptr, TwoCurvePlot(other), CurveSettings::kY, nullptr);
    ui::CPropertySheet bare("Bare");
    bare.AddPage(&page);
    person.ClearMessages();
    person.OnModal("Bare", [&](ui::DialogDriver& d) {
        d.Click(A::kChooseId);
        d.Click(A::kDeleteCurveId);
        d.PressEscape();
    });
    bare.DoModal();
    // One message for each click, in click order; the two differ only in their captions.
    ASSERT_EQ(person.Messages().size(), 2u);
    EXPECT_EQ(person.Messages()[0].text, "No Appropriate Sheet Information Available");
    EXPECT_EQ(person.Messages()[0].caption, "Korvex Message");
    EXPECT_EQ(person.Messages()[1].text, "No Appropriate Sheet Information Available");
    EXPECT_EQ(person.Messages()[1].caption, "Message");
    // The delete click must stop at its message: both records remain and the first is not marked
    // as deleted.
    EXPECT_EQ(page.RecordCount(), 2);
    EXPECT_EQ(page.Record(0)->deleted, 0);
}

}  // namespace
