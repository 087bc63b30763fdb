// The state-space editor driven through the user-interface layer: Apply of
// a mass-spring system into the model, the size messages, and the sample
// time of a discrete system.

#include <gtest/gtest.h>

#include "platform/ui/driver.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/uidefs.h"
#include "simulator/dialogs/abcdeditor.h"
#include "simulator/linearsystems/linearsystemexports.h"
#include "simulator/linearsystems/linearsystemmodel.h"
#include "simulator/model/modelexports.h"
#include "simulatortest.h"

namespace {

using E = CABCDEditorDialog;

class ABCDEditorTest : public simtest::TablesTest {};

TEST_F(ABCDEditorTest, AppliesAndRefusesWrongSizes)
{
    const int model = CreateLinearSystemModel();
    LinearSystemModel& m = *LinearSystemModelFromIndex(model);
    ui::ScriptedUi person;
    E editor(m);
    editortexts::Matrix start[4] = {{1, 1, {-1}}, {1, 1, {1}}, {1, 1, {1}}, {1, 1, {0}}};
    editor.Setup(start, false, false, 0.1);
    ASSERT_TRUE(editor.Create());
    ui::DialogDriver d(editor);
    EXPECT_EQ(d.Text(E::kAId), "-1");
    ASSERT_TRUE(d.Enter(E::kAId, "[0 1; -2 -0.5]"));
    ASSERT_TRUE(d.Enter(E::kBId, "0\r\n0.5"));
    ASSERT_TRUE(d.Enter(E::kCId, "1 0"));
    ASSERT_TRUE(d.Click(E::kApplyId));
    EXPECT_TRUE(person.MessageTexts().empty());
    EXPECT_EQ(m.GetOrder(0), 2);
    double a[4], b[2], c[2], dd[1];
    ASSERT_EQ(m.GetABCD(a, b, c, dd), 1);
    // The state space may be balanced; its transfer function is 0.5 / (s^2 + 0.5 s + 2).
    double num[3], den[3];
    ASSERT_EQ(m.GetTransferPolynoms(num, den), 1);
    EXPECT_NEAR(num[2] / den[0], 0.5, 1e-9);
    EXPECT_NEAR(den[1] / den[0], 0.5, 1e-9);
    EXPECT_NEAR(den[2] / den[0], 2, 1e-9);
    ASSERT_TRUE(d.Enter(E::kBId, "1 2"));
    ASSERT_TRUE(d.Check(E::kDiscreteId, true));
    ASSERT_TRUE(d.Enter(E::kSampleTimeId, "0"));
    ASSERT_TRUE(d.Click(E::kApplyId));
    EXPECT_EQ(person.MessageTexts(), (std::vector<std::string>{"B matrix has wrong size,\nit should be 2x1",
                                                               "Sample Time h should be positive"}));
    EXPECT_EQ(m.GetSelectedLinearSystem()->IsDiscrete(), 0);
    editor.DestroyWindow();
    ClearModel(model);
}

}  // namespace
