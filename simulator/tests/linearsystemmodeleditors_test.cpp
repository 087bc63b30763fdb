// The editors of a linear-system model: opened filled with the selected
// system (read-only for a loop function), one at a time, closed
// unapplied when the selection changes, refused while another thread holds
// the model, and posting the caller's message on Apply.

#include <gtest/gtest.h>

#include "platform/threads.h"
#include "platform/ui/driver.h"
#include "platform/ui/scriptedui.h"
#include "platform/windows.h"
#include "simulator/dialogs/abcdeditor.h"
#include "simulator/dialogs/transferfunctioneditor.h"
#include "simulator/dialogs/zerospoleseditor.h"
#include "simulator/linearsystems/linearsystemexports.h"
#include "simulator/linearsystems/linearsystemmodel.h"
#include "simulator/model/modelexports.h"
#include "simulatortest.h"

namespace {

// Drives the transfer-function, zeros-and-poles and state-space editors of a controller-design
// model through a dialog driver. The fixture gives the plant a known system and creates a window;
// opening an editor passes that window and this message number, which the editor posts there when
// it applies. The tests then compare two things: how many such messages arrived, and the
// steady-state gain of the plant, which shows whether an edit reached it. The model gives out the
// open editor, or null once it has closed, so a test fetches it again after each opening.
constexpr unsigned kApplied = 0x8123;

// The plant starts with a steady-state gain of 0.5/2 = 0.25, the value an edit that is not applied
// must leave.
class LinearSystemModelEditorsTest : public simtest::TablesTest {
protected:
    void SetUp() override
    {
        TablesTest::SetUp();
        model = CreateControllerDesignModel();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with m
        // still null.
        ASSERT_GE(model, 0);
        m = LinearSystemModelFromIndex(model);
        SetSelectedLinearSubSystem(model, LinearSystemModel::Plant);
        // 0.5 / (s^2 + 0.5 s + 2), given with a leading zero.
        double num[] = {0, 0, 0.5}, den[] = {1, 0.5, 2};
        ASSERT_EQ(m->SetTransferPolynoms(num, den, 2, 0), 1);
        platform::WindowDesc desc;
        desc.className = "front end";
        window = platform::CreateWindow(desc);
    }
    void TearDown() override
    {
        // The model is cleared while the window given to its editors still exists.
        ClearModel(model);
        platform::DestroyWindow(window);
        TablesTest::TearDown();
    }
    // Empties the message queue as it counts, so each call reports only what was posted since the
    // last one. Messages for other windows or with other numbers are dropped uncounted.
    int Posted()
    {
        int n = 0;
        platform::Message msg;
        while (platform::PeekMessage(msg, true))
            if (msg.window == window && msg.message == kApplied) ++n;
        return n;
    }

    ui::ScriptedUi person;
    int model = -1;
    LinearSystemModel* m = nullptr;
    platform::HWND window = 0;
};

TEST_F(LinearSystemModelEditorsTest, OpensFilledAndPostsOnApply)
{
    ASSERT_EQ(LinearSystemModelTransferFunctionEditDialog(model, window, kApplied), 1);
    CTransferFunctionEditorDialog* tf = m->GetTransferFunctionEditor();
    ASSERT_NE(tf, nullptr);
    ui::DialogDriver d(*tf);
    EXPECT_EQ(d.Text(CTransferFunctionEditorDialog::kNumeratorId), "0.5");  // leading zeros dropped
    EXPECT_EQ(d.Text(CTransferFunctionEditorDialog::kDenominatorId), "1  0.5  2");
    EXPECT_TRUE(d.Enabled(CTransferFunctionEditorDialog::kApplyId));
    ASSERT_TRUE(d.Enter(CTransferFunctionEditorDialog::kNumeratorId, "2"));
    ASSERT_TRUE(d.Click(CTransferFunctionEditorDialog::kApplyId));
    EXPECT_EQ(Posted(), 1);
    EXPECT_NEAR(m->GetSelectedLinearSystem()->GetSteadyStateGain(), 1.0, 1e-12);  // 2 / 2

    // Opening an editor closes the open ones, unapplied.
    ASSERT_TRUE(d.Enter(CTransferFunctionEditorDialog::kNumeratorId, "4"));
    ASSERT_EQ(LinearSystemModelZerosPolesEditDialog(model, window, kApplied), 1);
    // The driver d refers to the editor that has just closed, so it must not be used from here on.
    EXPECT_EQ(m->GetTransferFunctionEditor(), nullptr);
    EXPECT_NE(m->GetZerosPolesEditor(), nullptr);
    ASSERT_EQ(LinearSystemModelABCDEditDialog(model, window, kApplied), 1);
    EXPECT_EQ(m->GetZerosPolesEditor(), nullptr);
    ASSERT_NE(m->GetABCDEditor(), nullptr);
    ui::DialogDriver abcd(*m->GetABCDEditor());
    EXPECT_FALSE(abcd.Text(CABCDEditorDialog::kAId).empty());
    // The model's windows close with it.
    m->CloseModelWindows();
    EXPECT_EQ(m->GetABCDEditor(), nullptr);
    EXPECT_EQ(Posted(), 0);
    EXPECT_NEAR(m->GetSelectedLinearSystem()->GetSteadyStateGain(), 1.0, 1e-12);
}

TEST_F(LinearSystemModelEditorsTest, LoopFunctionsOpenReadOnlyAndCloseOnSelection)
{
    SetSelectedLinearSubSystem(model, LinearSystemModel::Sensitivity);
    ASSERT_EQ(LinearSystemModelTransferFunctionEditDialog(model, window, kApplied), 1);
    ui::DialogDriver d(*m->GetTransferFunctionEditor());
    // A loop function is computed from the other slots, so its editor shows it but offers no
    // Apply.
    EXPECT_FALSE(d.Enabled(CTransferFunctionEditorDialog::kApplyId));
    SetSelectedLinearSubSystem(model, LinearSystemModel::Sensitivity);  // unchanged: stays open
    EXPECT_NE(m->GetTransferFunctionEditor(), nullptr);
    SetSelectedLinearSubSystem(model, LinearSystemModel::Plant);
    EXPECT_EQ(m->GetTransferFunctionEditor(), nullptr);
    EXPECT_EQ(Posted(), 0);
    // No selection: nothing opens.
    SetSelectedLinearSubSystem(model, 8);
    // Slot 8 does not exist, so nothing is selected and the result is 0.
    EXPECT_EQ(LinearSystemModelABCDEditDialog(model, window, kApplied), 0);
    EXPECT_EQ(m->GetABCDEditor(), nullptr);
    EXPECT_EQ(LinearSystemModelABCDEditDialog(-1, window, kApplied), 0);
}

// Closing with apply hands the edits over first; without, they are lost.
TEST_F(LinearSystemModelEditorsTest, ClosingAppliesOnlyWhenAsked)
{
    // The order matters: the run without apply must find the original 0.25, and the run with apply
    // then leaves 6/2 = 3. The flag is also the number of messages expected.
    for (int apply : {0, 1}) {
        ASSERT_EQ(m->TransferFunctionEditDialog(window, kApplied), 1);
        ui::DialogDriver d(*m->GetTransferFunctionEditor());
        ASSERT_TRUE(d.Enter(CTransferFunctionEditorDialog::kNumeratorId, "6"));
        m->CloseEditors(apply);
        EXPECT_EQ(m->GetTransferFunctionEditor(), nullptr);
        EXPECT_EQ(Posted(), apply);
        EXPECT_NEAR(m->GetSelectedLinearSystem()->GetSteadyStateGain(), apply ? 3.0 : 0.25, 1e-12) << apply;
    }
}

TEST_F(LinearSystemModelEditorsTest, RefusedWhileTheModelIsBusy)
{
    // Starts at -1, so the 0 found below proves that the call was made and refused, not skipped.
    int opened = -1;
    simtest::WhileAnotherThreadHoldsTheLock(
        [&] { opened = LinearSystemModelZerosPolesEditDialog(model, window, kApplied); });
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(m->GetZerosPolesEditor(), nullptr);
    EXPECT_EQ(simtest::LastLogLine(), "Unable to lock the simulation thread");
    // With the lock released the same call succeeds, so the refusal left nothing behind that
    // blocks a later opening.
    EXPECT_EQ(LinearSystemModelZerosPolesEditDialog(model, window, kApplied), 1);
}

}  // namespace
