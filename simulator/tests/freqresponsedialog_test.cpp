// The frequency-response settings dialog driven as a person would: the
// probes and records shown, a combination added twice, range values
// refused with their messages, OK writing the records back (keeping the
// handle of a reused record), Cancel leaving them alone, and the probe
// buttons changing the model's probes, a click beside a row selecting it.
#include <gtest/gtest.h>

#include "platform/messagebox.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/uidefs.h"
#include "simulator/dialogs/freqresponsedialog.h"
#include "simulator/linearisation/linearizationinfo.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

using D = CFreqResponseDialog;
const char kCaption[] = "Frequency Response Settings";

// Gives each test a model with four variables, probes on u1, u2 and y, and one stored record for
// u1 -> y.
class FreqResponseDialogTest : public simtest::EulerModelTest {
protected:
    void SetUp() override
    {
        EulerModelTest::SetUp();
        // The variables must exist before the probes below, which are added by variable name. Each
        // variable is tied to its own cell of the fixture.
        for (int i = 0; i < 4; ++i) AddVariable(model, names[i], 'V', 0, &cells[i], 0, nullptr, nullptr);
        Model* m = ModelFromIndex(model);
        m->AddInputProbeByName("u1");
        m->AddInputProbeByName("u2");
        m->AddOutputProbeByName("y");
        LinearizationInfo* r = CreateLinearizationInfo(model);
        r->AddInput("u1");
        r->AddOutput("y");
        // Kept so that the tests can tell whether OK wrote back into the same record handle or
        // made a new one.
        handle = r->data.handle;
    }
    void TearDown() override
    {
        // The records are found through the model's index, so they are deleted before the base
        // fixture takes down what it set up.
        DeleteLinearizationInfosOfModel(model);
        EulerModelTest::TearDown();
    }
    // Asks for the list afresh on each call, so that a check after DoModal sees the records as the
    // dialog left them and not earlier pointers.
    std::vector<LinearizationInfo*> Records() const { return LinearizationInfosOfModel(model); }
    std::vector<std::string> Items(ui::DialogDriver& d, int id) const
    {
        std::vector<std::string> items;
        for (int i = 0; i < d.Count(id); ++i) items.push_back(d.ItemText(id, i));
        return items;
    }

    // u3 is the variable without a probe, left free for the test that adds one.
    const char* names[4] = {"u1", "u2", "y", "u3"};
    double cells[4] = {};
    int handle = -1;
};

TEST_F(FreqResponseDialogTest, EditsReachTheRecordsOnlyOnOkAfterTheRangeIsValid)
{
    ui::ScriptedUi person;
    person.OnModal(kCaption, [&](ui::DialogDriver& d) {
        EXPECT_TRUE(d.Dialog().GetExStyle() & ui::WS_EX_TOPMOST);
        EXPECT_EQ(Items(d, D::kInputsId), (std::vector<std::string>{"u1", "u2"}));
        EXPECT_EQ(Items(d, D::kOutputsId), std::vector<std::string>{"y"});
        EXPECT_EQ(d.Text(D::kCombinationId), "u1 -> y");
        EXPECT_EQ(Items(d, D::kResponsesId), std::vector<std::string>{"u1 -> y"});
        EXPECT_EQ(d.Selection(D::kResponsesId), 0);
        EXPECT_EQ(d.Checked(D::kSymbolicId), 1);
        EXPECT_FALSE(d.Enabled(D::kAbsToleranceId));  // symbolic
        EXPECT_FALSE(d.Enabled(D::kMinId));           // automatic range
        ASSERT_TRUE(d.Click(D::kNumericId));
        EXPECT_TRUE(d.Enabled(D::kAbsToleranceId));
        ASSERT_TRUE(d.Enter(D::kAbsToleranceId, "1e-8"));
        // The combination is compared with those in the list, so the second u1 -> y gives a
        // warning and adds no row; the list below holds two rows, not three.
        ASSERT_TRUE(d.Click(D::kAddResponseId));  // u1 -> y again
        ASSERT_EQ(person.Messages().size(), 1u);
        EXPECT_EQ(person.Messages()[0].text, "This combination is already present");
        EXPECT_EQ(person.Messages()[0].caption, "Warning");
        ASSERT_TRUE(d.ClickListItem(D::kInputsId, 1));
        EXPECT_EQ(d.Text(D::kCombinationId), "u2 -> y");
        ASSERT_TRUE(d.Click(D::kAddResponseId));
        EXPECT_EQ(Items(d, D::kResponsesId), (std::vector<std::string>{"u1 -> y", "u2 -> y"}));
        EXPECT_EQ(d.Selection(D::kResponsesId), 1);
        // The first record was just switched to numeric. Symbolic being checked here shows that
        // the controls were reloaded from the new record and did not carry over the old one's
        // state.
        EXPECT_EQ(d.Checked(D::kSymbolicId), 1);  // the new record's defaults
        // A new record starts with the automatic range on, so this click turns it off and opens
        // the limits for editing.
        ASSERT_TRUE(d.Click(D::kAutoRangeId));
        EXPECT_TRUE(d.Enabled(D::kMinId));
        // Drops the duplicate warning, so that the count after the loop covers the refused ranges
        // alone.
        person.ClearMessages();
        // Zero is refused as well as negative values. The second row, 10 and -1, also breaks the
        // order of the limits, so its message shows that the sign of the maximum is checked before
        // the two are compared.
        const struct {
            const char* min;
            const char* max;
            const char* message;
        } refused[] = {
            {"0", "100", "Minimum Frequency Range Must Be Positive"},
            {"10", "-1", "Maximum Frequency Range Must Be Positive"},
            {"10", "5", "Minimum Frequency Range Must Be Smaller Than Maximum Frequency Range"},
        };
        for (const auto& c : refused) {
            ASSERT_TRUE(d.Enter(D::kMinId, c.min));
            ASSERT_TRUE(d.Enter(D::kMaxId, c.max));
            ASSERT_TRUE(d.Click(ui::IDOK));
            // A refused OK must not end the dialog, or the next row would have no controls to type
            // into.
            EXPECT_FALSE(d.Dialog().HasEnded()) << c.message;
            ASSERT_FALSE(person.Messages().empty());
            EXPECT_EQ(person.Messages().back().text, c.message);
            EXPECT_EQ(person.Messages().back().caption, "Error");
            EXPECT_TRUE(person.Messages().back().style & platform::MB_ICONERROR);
        }
        EXPECT_EQ(person.Messages().size(), 3u);
        // The minimum still holds 10 from the last refused row, so this makes the range 10 to
        // 1000, which is what the second record is expected to store.
        ASSERT_TRUE(d.Enter(D::kMaxId, "1000"));
        ASSERT_TRUE(d.Click(D::kRadPerSecId));
        ASSERT_TRUE(d.Click(D::kAsBodeId));
        // Back to the first record: its edits were kept.
        ASSERT_TRUE(d.Choose(D::kResponsesId, 0));
        EXPECT_EQ(d.Checked(D::kNumericId), 1);
        EXPECT_EQ(d.Text(D::kAbsToleranceId), "1e-08");
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/freqresponse_dialog.png"));
        // An empty result means that no list text in the dialog is cut off by its column.
        EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
        // Both probe lists show the probe glyphs; the rows pick theirs.
        for (int id : {D::kInputsId, D::kOutputsId}) {
            const auto* list = dynamic_cast<ui::CListCtrl*>(d.Dialog().GetDlgItem(id));
            ASSERT_NE(list, nullptr);
            const ui::CImageList* images = list->GetImageList(ui::LVSIL_SMALL);
            ASSERT_NE(images, nullptr);
            EXPECT_EQ(images->GetImageCount(), 2);
            // Both lists carry the same two glyphs; input rows use image 0 and output rows image
            // 1.
            EXPECT_EQ(list->GetItemImage(0), id == D::kInputsId ? 0 : 1);
        }
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    D dialog(model);
    ASSERT_EQ(dialog.DoModal(), ui::IDOK);
    const auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    const LinearizationInfoData& first = records[0]->data;
    // The record for u1 -> y was edited, not replaced, so its handle must be the one from SetUp.
    EXPECT_EQ(first.handle, handle);
    EXPECT_EQ(first.numeric, 1);
    EXPECT_EQ(first.absoluteTolerance, 1e-8);
    // Turning the automatic range off touched the second record only; the range belongs to each
    // record, unlike the output form below.
    EXPECT_EQ(first.autoFrequencyRange, 1);
    EXPECT_EQ(first.outputAsLinearSystem, 0);  // one setting for all
    const LinearizationInfoData& second = records[1]->data;
    EXPECT_EQ(records[1]->Inputs(), std::vector<std::string>{"u2"});
    EXPECT_EQ(second.numeric, 0);
    EXPECT_EQ(second.autoFrequencyRange, 0);
    EXPECT_EQ(second.freqRangeMin, 10);
    EXPECT_EQ(second.freqRangeMax, 1000);
    EXPECT_EQ(second.frequencyInHz, 0);
    EXPECT_EQ(second.outputAsLinearSystem, 0);
}

TEST_F(FreqResponseDialogTest, CancelKeepsRecordsAndOkReusesTheHandleForANewCombination)
{
    ui::ScriptedUi person;
    person.OnModal(kCaption, [&](ui::DialogDriver& d) {
        // Deletes from the dialog's own list; the check after Escape finds the model's record
        // still there.
        ASSERT_TRUE(d.Click(D::kDeleteResponseId));
        EXPECT_EQ(d.Count(D::kResponsesId), 0);
        d.PressEscape();
    });
    {
        D dialog(model);
        EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    }
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0]->Inputs(), std::vector<std::string>{"u1"});

    person.OnModal(kCaption, [&](ui::DialogDriver& d) {
        ASSERT_TRUE(d.Click(D::kDeleteResponseId));
        // With the list empty there is no record to edit, so nothing is selected and the method
        // buttons are disabled.
        EXPECT_EQ(d.Selection(D::kResponsesId), -1);
        EXPECT_FALSE(d.Enabled(D::kSymbolicId));
        EXPECT_FALSE(d.Enabled(D::kNumericId));
        ASSERT_TRUE(d.ClickListItem(D::kInputsId, 1));
        ASSERT_TRUE(d.Click(D::kAddResponseId));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    {
        D dialog(model);
        EXPECT_EQ(dialog.DoModal(), ui::IDOK);
    }
    ASSERT_EQ(Records().size(), 1u);
    // The old record was deleted and another combination added, yet the handle is the same: OK
    // gives the record of u2 -> y the handle that u1 -> y had.
    EXPECT_EQ(Records()[0]->data.handle, handle);
    EXPECT_EQ(Records()[0]->Inputs(), std::vector<std::string>{"u2"});
    EXPECT_EQ(Records()[0]->Outputs(), std::vector<std::string>{"y"});
}

TEST_F(FreqResponseDialogTest, ProbeButtonsChangeTheModelsProbes)
{
    ui::ScriptedUi person;
    D dialog(model);
    std::string startedAt;
    // Takes the place of the variable chooser. It is given the name to start from, returns the
    // choice through its second argument, and true means that a variable was chosen.
    dialog.chooseVariable = [&](const std::string& current, std::string& chosen) {
        startedAt = current;
        chosen = "u3";
        return true;
    };
    person.OnModal(kCaption, [&](ui::DialogDriver& d) {
        ASSERT_TRUE(d.Click(D::kAddInputId));
        // The chooser starts at the selected input, which is the first row when the dialog opens.
        EXPECT_EQ(startedAt, "u1");
        EXPECT_EQ(Items(d, D::kInputsId), (std::vector<std::string>{"u1", "u2", "u3"}));
        // The added probe becomes the selected one, so the combination changes with it.
        EXPECT_EQ(d.Text(D::kCombinationId), "u3 -> y");
        ASSERT_TRUE(d.Click(D::kDeleteOutputId));
        EXPECT_EQ(d.Count(D::kOutputsId), 0);
        // A combination needs an input and an output. Deleting the only output leaves none, which
        // also disables adding a response and deleting an output.
        EXPECT_EQ(d.Text(D::kCombinationId), "No Combination Selected");
        EXPECT_FALSE(d.Enabled(D::kAddResponseId));
        EXPECT_FALSE(d.Enabled(D::kDeleteOutputId));
        ASSERT_TRUE(d.Click(D::kDeleteInputId));  // u3, the last: u2 is selected
        EXPECT_EQ(Items(d, D::kInputsId), (std::vector<std::string>{"u1", "u2"}));
        d.PressEscape();
    });
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    Model* m = ModelFromIndex(model);
    // Unlike the records, probes change in the model at once, so Escape does not bring back the
    // deleted output: two inputs remain in list 2 and list 3 is empty.
    EXPECT_EQ(m->SelectionList(2)->size(), 2u);
    EXPECT_TRUE(m->SelectionList(3)->empty());
    // An index that belongs to no model returns 0, and no dialog is scripted for it.
    EXPECT_EQ(FrequencyResponsePlotDialog(-3), 0);
}

TEST_F(FreqResponseDialogTest, ClickBesideTheTextOfARowSelectsTheRow)
{
    using List = ui::CListCtrl;
    ui::ScriptedUi person;
    person.OnModal(kCaption, [&](ui::DialogDriver& d) {
        auto* inputs = d.Dialog().Control<List>(D::kInputsId);
        ui::NMITEMACTIVATE click;  // right of the column, in the second row
        // A vertical position of one header, one row and 5 more falls in the second row, index 1;
        // an x of 300 lies outside the column's text.
        click.ptAction = {300, List::kHeaderHeight + List::kRowHeight + 5};
        inputs->NotifyParent(click.hdr, ui::NM_CLICK);
        EXPECT_EQ(d.Text(D::kCombinationId), "u2 -> y");
        // Six row heights under the header is past the two rows, so the click hits no row and the
        // selection must stay at u2.
        click.ptAction.y = List::kHeaderHeight + 6 * List::kRowHeight;  // below the last row
        inputs->NotifyParent(click.hdr, ui::NM_CLICK);
        EXPECT_EQ(d.Text(D::kCombinationId), "u2 -> y");
        ASSERT_TRUE(d.Click(ui::IDCANCEL));
    });
    CFreqResponseDialog dialog(model);
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
}

}  // namespace
