// The breakpoints dialog and the condition dialog driven as a person: the
// list and its texts, editing the selected breakpoint, adding, deleting,
// importing, OK hands the working copies to the model and Cancel does not;
// the condition dialog's fields, refusals and the variable chooser.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "platform/ui/listctrl.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/uidefs.h"
#include "simulator/dialogs/breakpointsdialog.h"
#include "simulator/dialogs/conditiondialog.h"
#include "simulator/model/breakpointlist.h"
#include "simulator/model/model.h"
#include "simulator/model/serviceexports.h"
#include "simulator/model/tables.h"
#include "simulatortest.h"

namespace {

using B = CBreakPointsDialog;
using C = CConditionDialog;

// Each test starts from a model whose list holds two breakpoints: "v < 1.5", active, and "after
// 4", inactive. A test first queues what the person will do under a window's caption, then opens
// the dialog; the queued steps run while it is modal, and the model is checked once it has closed.
// The steps capture locals by reference, so they must run before the test body ends.
class BreakPointsDialogTest : public simtest::EulerModelTest {
protected:
    void SetUp() override
    {
        simtest::EulerModelTest::SetUp();
        // Both variables exist before any breakpoint names them; a name the model lacks gives a
        // breakpoint without a variable, as the last test shows.
        AddVariable(model, "v", 'V', 0, &cells[0], 0, nullptr, nullptr);
        AddVariable(model, "w", 'V', 0, &cells[1], 0, nullptr, nullptr);
        // Only the variable, kind and value are set, so the checks of row 0 for "True", skip count
        // 0 and "Once" rest on the constructor's defaults.
        auto a = std::make_unique<BreakPoint>(M());
        a->SetBreakVariableName("v");
        a->kind = BreakPoint::Less;
        a->compareValue = 1.5;
        auto b = std::make_unique<BreakPoint>(M());
        b->SetBreakVariableName("v");
        b->kind = BreakPoint::AfterCount;
        b->skipCount = 4;
        // 1 is shown as "Always" and 0 as "Once".
        b->breakWhen = 1;
        b->active = 0;
        // The list takes over both objects; a and b are empty afterwards, so anything still to be
        // set must be set above.
        M()->BreakPoints().Append(std::move(a));
        M()->BreakPoints().Append(std::move(b));
    }
    Model* M() { return ModelFromIndex(model); }
    static std::string Cell(ui::DialogDriver& d, int row, int column)
    {
        return d.Dialog().Control<ui::CListCtrl>(B::kListId)->GetItemText(row, column);
    }
    // Storage behind v and w: the model is given these addresses, so they are members and not
    // locals of SetUp.
    double cells[2] = {0.0, 0.0};
};

TEST_F(BreakPointsDialogTest, EditAddDeleteAndOk)
{
    ui::ScriptedUi person;
    person.OnModal("BreakPoints", [&](ui::DialogDriver& d) {
        ASSERT_EQ(d.Dialog().Control<ui::CListCtrl>(B::kListId)->GetItemCount(), 2);
        EXPECT_EQ(Cell(d, 0, 0), "v < 1.5");
        EXPECT_EQ(Cell(d, 0, 1), "True");
        EXPECT_EQ(Cell(d, 0, 3), "Once");
        // The text of an AfterCount breakpoint comes from its skip count and leaves out the
        // variable, though "v" is set here too.
        EXPECT_EQ(Cell(d, 1, 0), "after 4");
        EXPECT_EQ(Cell(d, 1, 1), "False");
        EXPECT_EQ(Cell(d, 1, 2), "4");
        EXPECT_EQ(Cell(d, 1, 3), "Always");
        // No row has been clicked yet: the dialog opens with row 0 selected and its values in the
        // fields.
        EXPECT_EQ(d.Checked(B::kActiveId), 1);
        EXPECT_EQ(d.Text(B::kSkipId), "0");
        EXPECT_EQ(d.Checked(B::kOnceId), 1);
        // The second row, also when clicked right of the first column.
        ASSERT_TRUE(d.ClickListItem(B::kListId, 1, 2));
        EXPECT_EQ(d.Checked(B::kActiveId), 0);
        EXPECT_EQ(d.Text(B::kSkipId), "4");
        EXPECT_EQ(d.Checked(B::kAlwaysId), 1);
        ASSERT_TRUE(d.Enter(B::kSkipId, "7"));
        ASSERT_TRUE(d.Click(B::kOnceId));
        EXPECT_EQ(Cell(d, 1, 0), "after 7");
        EXPECT_EQ(Cell(d, 1, 3), "Once");
        // A skip count that is no number is not stored.
        ASSERT_TRUE(d.Enter(B::kSkipId, "x"));
        // The unreadable skip count holds back the other fields too, so the row stays "False"
        // although the box was clicked.
        ASSERT_TRUE(d.Click(B::kActiveId));
        EXPECT_EQ(Cell(d, 1, 1), "False");
        // The check box shows "active" now; it is stored with the next change.
        ASSERT_TRUE(d.Enter(B::kSkipId, "7"));
        ASSERT_TRUE(d.Click(B::kOnceId));
        EXPECT_EQ(Cell(d, 1, 1), "True");

        // Queued before Add is clicked, because the condition dialog opens and closes inside that
        // click.
        person.OnModal("BreakPoint Condition Dialog", [&](ui::DialogDriver& c) {
            EXPECT_EQ(c.Text(C::kVariable1Id), "");
            EXPECT_EQ(c.Checked(C::kUseValueId), 1);
            EXPECT_FALSE(c.Enabled(C::kVariable2Id));
            EXPECT_EQ(c.Selection(C::kConditionId), -1);
            ASSERT_TRUE(c.Enter(C::kVariable1Id, "w"));
            // Index 3 is ">=", so with "w" and 2 the new row reads "w >= 2".
            ASSERT_TRUE(c.Choose(C::kConditionId, 3));
            ASSERT_TRUE(c.Enter(C::kValueId, "2"));
            ASSERT_TRUE(c.Click(ui::IDOK));
        });
        ASSERT_TRUE(d.Click(B::kAddId));
        ASSERT_EQ(d.Dialog().Control<ui::CListCtrl>(B::kListId)->GetItemCount(), 3);
        EXPECT_EQ(Cell(d, 2, 0), "w >= 2");
        EXPECT_EQ(static_cast<B&>(d.Dialog()).Selected(), 2);
        // A new breakpoint cancelled is not added.
        person.OnModal("BreakPoint Condition Dialog", [&](ui::DialogDriver& c) { c.Click(ui::IDCANCEL); });
        ASSERT_TRUE(d.Click(B::kAddId));
        EXPECT_EQ(d.Dialog().Control<ui::CListCtrl>(B::kListId)->GetItemCount(), 3);
        // Deleting the first row leaves no selection.
        ASSERT_TRUE(d.ClickListItem(B::kListId, 0));
        ASSERT_TRUE(d.Click(B::kDeleteId));
        // Two rows remain, yet none is selected: deleting row 0 gives -1, whereas deleting row 1
        // in the next test selects row 0.
        EXPECT_EQ(static_cast<B&>(d.Dialog()).Selected(), -1);
        EXPECT_FALSE(d.Enabled(B::kDeleteId));
        EXPECT_FALSE(d.Enabled(B::kActiveId));
        EXPECT_EQ(M()->BreakPoints().GetCount(), 2);  // the model's list is untouched so far
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    // Cleared after the set-up, so that a 1 at the end can only come from the dialog.
    M()->SetExperimentChanged(0);
    BreakPointsDialog(model);
    BreakPointList& list = M()->BreakPoints();
    ASSERT_EQ(list.GetCount(), 2);
    // The former second row is now at index 0 and carries the edits made in the dialog: 7, "Once"
    // and active.
    EXPECT_EQ(list.Get(0)->kind, BreakPoint::AfterCount);
    EXPECT_EQ(list.Get(0)->skipCount, 7);
    EXPECT_EQ(list.Get(0)->breakWhen, 0);
    EXPECT_EQ(list.Get(0)->active, 1);
    EXPECT_EQ(list.Get(1)->GetBreakVariableName(), "w");
    EXPECT_EQ(list.Get(1)->kind, BreakPoint::GreaterEqual);
    EXPECT_EQ(list.Get(1)->compareValue, 2.0);
    EXPECT_EQ(M()->GetExperimentChanged(), 1);
}

TEST_F(BreakPointsDialogTest, CancelKeepsTheModelsBreakpoints)
{
    ui::ScriptedUi person;
    person.OnModal("BreakPoints", [&](ui::DialogDriver& d) {
        ASSERT_TRUE(d.ClickListItem(B::kListId, 1));
        ASSERT_TRUE(d.Click(B::kDeleteId));  // the selection moves up
        ASSERT_TRUE(d.Click(B::kDeleteId));
        // Row 1 went first, then row 0, which had become selected; with the list empty there is no
        // condition to edit.
        EXPECT_FALSE(d.Enabled(B::kEditConditionId));
        ASSERT_TRUE(d.Click(ui::IDCANCEL));
    });
    M()->SetExperimentChanged(0);
    BreakPointsDialog(model);
    EXPECT_EQ(M()->BreakPoints().GetCount(), 2);
    EXPECT_EQ(M()->GetExperimentChanged(), 0);
}

TEST_F(BreakPointsDialogTest, ImportReplacesTheListFromAnExperiment)
{
    // The process id keeps test processes running side by side from writing the same file.
    const std::string path = ::testing::TempDir() + "kvx_breakpoints_" + std::to_string(::getpid()) + ".exp";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("[Parameters]\n\n[BreakPoints]\n1\nBreakVariable\t\"w\"\nBreakCondition\t4\nCompareVariable\t\"\"\n"
               "CompareValue\t3\nSkipNumber\t0\nActive\t1\nBreakWhen\t0\nEndBreakPoint\n",
               f);
    // Closing writes out the buffered text, which the import must find in the file.
    std::fclose(f);
    ui::ScriptedUi person;
    person.AnswerNextFile({path});
    person.OnModal("BreakPoints", [&](ui::DialogDriver& d) {
        ASSERT_TRUE(d.Click(B::kImportId));
        // One row and not three: the import replaces the two breakpoints instead of adding to
        // them.
        ASSERT_EQ(d.Dialog().Control<ui::CListCtrl>(B::kListId)->GetItemCount(), 1);
        EXPECT_EQ(Cell(d, 0, 0), "w > 3");
        ASSERT_TRUE(d.Click(ui::IDCANCEL));
    });
    BreakPointsDialog(model);
    // The import reaches the model at once.
    ASSERT_EQ(M()->BreakPoints().GetCount(), 1);
    EXPECT_EQ(M()->BreakPoints().Get(0)->GetBreakVariableName(), "w");
}

TEST_F(BreakPointsDialogTest, ConditionDialogFieldsChooserAndRefusals)
{
    BreakPoint point(M());
    point.SetBreakVariableName("v");
    point.SetCompareVariableName("w");
    point.kind = BreakPoint::Equal;
    int calls = 0;
    // The chooser is shared beyond this test and captures the local counter, so the previous one
    // is kept and put back before the test ends.
    const ConditionVariableChooser previous = SetConditionVariableChooser(
        [&](Model&, const std::string& preset, std::string& name, int& rows, int& cols) {
        ++calls;
        if (calls == 1) {
            EXPECT_EQ(preset, "v");
            rows = cols = 2;  // a whole matrix: refused
            name = "m";
            return 1;
        }
        // Zero rows and columns stand for a single value, which the dialog accepts, unlike the 2
        // by 2 answer before.
        rows = cols = 0;
        name = "w";
        return 1;
    });
    ui::ScriptedUi person;
    person.OnModal("BreakPoint Condition Dialog", [&](ui::DialogDriver& c) {
        EXPECT_EQ(c.Text(C::kVariable1Id), "v");
        EXPECT_EQ(c.Checked(C::kUseVariable2Id), 1);
        EXPECT_EQ(c.Text(C::kVariable2Id), "w");
        EXPECT_FALSE(c.Enabled(C::kValueId));
        EXPECT_EQ(c.Selection(C::kConditionId), 2);
        ASSERT_TRUE(c.Click(C::kChoose1Id));
        EXPECT_EQ(c.Text(C::kVariable1Id), "v");
        ASSERT_EQ(person.MessageTexts().size(), 1u);
        EXPECT_EQ(person.MessageTexts()[0], "Cannot select complete matrices or vectors for the condition variable");
        ASSERT_TRUE(c.Click(C::kChoose1Id));
        EXPECT_EQ(c.Text(C::kVariable1Id), "w");
        ASSERT_TRUE(c.Click(C::kUseValueId));
        EXPECT_TRUE(c.Enabled(C::kValueId));
        EXPECT_FALSE(c.Enabled(C::kChoose2Id));
        // Text that is no number makes OK show a second message and leave the dialog open for
        // correction.
        ASSERT_TRUE(c.Enter(C::kValueId, "abc"));
        ASSERT_TRUE(c.Click(ui::IDOK));
        EXPECT_FALSE(c.Dialog().HasEnded());
        EXPECT_EQ(person.MessageTexts().size(), 2u);
        ASSERT_TRUE(c.Enter(C::kVariable1Id, "unknown"));
        ASSERT_TRUE(c.Enter(C::kValueId, "-4.5"));
        ASSERT_TRUE(c.Click(ui::IDOK));
    });
    C dialog(M(), &point);
    EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    SetConditionVariableChooser(previous);
    // An unknown name does not stop OK; the breakpoint simply ends up without a variable.
    EXPECT_EQ(point.GetBreakVariable(), nullptr);
    // Switching to a fixed value dropped "w" as the variable to compare with.
    EXPECT_EQ(point.GetCompareVariable(), nullptr);
    EXPECT_EQ(point.compareValue, -4.5);
    EXPECT_EQ(point.ConditionText(), "No break variable == -4.5");
    // Without a break variable the condition does not hold, whatever the value.
    EXPECT_EQ(point.IsReached(), 0);
}

}  // namespace
