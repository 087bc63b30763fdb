// The transfer-function editor driven through the user-interface layer:
// the gains of (s + 2) / (s^2 + 3 s + 4), Apply into the model's selected
// system, the messages of bad texts and a discrete system without a sample
// time, and the read-only state.

#include <gtest/gtest.h>

#include "platform/ui/driver.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/uidefs.h"
#include "simulator/dialogs/transferfunctioneditor.h"
#include "simulator/linearsystems/linearsystemexports.h"
#include "simulator/linearsystems/linearsystemmodel.h"
#include "simulator/model/modelexports.h"
#include "simulatortest.h"

namespace {

using E = CTransferFunctionEditorDialog;

using TransferFunctionEditorTest = simtest::LinearSystemModelTest;

TEST_F(TransferFunctionEditorTest, ShowsGainsAndApplies)
{
    ui::ScriptedUi person;
    E editor(M());
    editor.Setup({1, 2}, {1, 3, 4}, false, false, -1);
    ASSERT_TRUE(editor.Create());
    ui::DialogDriver d(editor);
    EXPECT_EQ(d.Text(E::kNumeratorId), "1  2");
    EXPECT_EQ(d.Text(E::kSteadyStateGainId), "0.5");
    EXPECT_EQ(d.Text(E::kRootLocusGainId), "1");
    EXPECT_EQ(d.Text(E::kSystemGainId), "0.5");
    EXPECT_EQ(d.Text(E::kSampleTimeId), "0");
    EXPECT_FALSE(d.Enabled(E::kSampleTimeId));
    ASSERT_TRUE(d.Enter(E::kDenominatorId, "1 3 0"));
    ASSERT_TRUE(d.Focus(E::kNumeratorId));
    EXPECT_EQ(d.Text(E::kSteadyStateGainId), "Infinity");
    EXPECT_EQ(d.Text(E::kSystemGainId), "0.666667");
    ASSERT_TRUE(d.Enter(E::kNumeratorId, "0 0 2 1"));
    ASSERT_TRUE(d.Click(E::kApplyId));
    EXPECT_TRUE(person.MessageTexts().empty());
    std::vector<double> num(3), den(3);
    ASSERT_EQ(M().GetTransferPolynoms(num.data(), den.data()), 1);
    EXPECT_NEAR(num[1] / den[0], 2, 1e-12);
    EXPECT_NEAR(num[2] / den[0], 1, 1e-12);
    EXPECT_NEAR(den[1] / den[0], 3, 1e-12);
    // Bad texts and a discrete system without a sample time: messages, and
    // the model keeps its system.
    ASSERT_TRUE(d.Enter(E::kNumeratorId, "0"));
    ASSERT_TRUE(d.Click(E::kApplyId));
    ASSERT_TRUE(d.Enter(E::kNumeratorId, "1"));
    ASSERT_TRUE(d.Check(E::kDiscreteId, true));
    EXPECT_TRUE(d.Enabled(E::kSampleTimeId));
    ASSERT_TRUE(d.Enter(E::kSampleTimeId, "0"));
    ASSERT_TRUE(d.Click(E::kApplyId));
    EXPECT_EQ(person.MessageTexts(),
              (std::vector<std::string>{"Error in numerator", "Sample Time h should be positive"}));
    EXPECT_EQ(M().GetOrder(1), 2);
    ASSERT_TRUE(d.Enter(E::kSampleTimeId, "0.5"));
    ASSERT_TRUE(d.Click(E::kApplyId));
    EXPECT_EQ(M().GetSelectedLinearSystem()->IsDiscrete(), 1);
    editor.DestroyWindow();
}

TEST_F(TransferFunctionEditorTest, ReadOnlyChangesNothing)
{
    ui::ScriptedUi person;
    E editor(M());
    editor.Setup({5}, {1, 1}, true, true, 0.2);
    ASSERT_TRUE(editor.Create());
    ui::DialogDriver d(editor);
    EXPECT_FALSE(d.Enabled(E::kApplyId));
    EXPECT_EQ(d.Checked(E::kDiscreteId), 0);
    EXPECT_EQ(editor.Apply(), 1);
    EXPECT_EQ(M().GetOrder(1), 0);  // still 1/1
    editor.DestroyWindow();
}

}  // namespace
