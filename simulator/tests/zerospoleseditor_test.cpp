// The zeros/poles editor driven through the user-interface layer: the rows
// of a conjugate pair, editing and adding a pole, Apply into the model,
// and a discrete system without a sample time refused even with no entry
// selected.

#include <gtest/gtest.h>

#include "platform/ui/driver.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/uidefs.h"
#include "simulator/dialogs/zerospoleseditor.h"
#include "simulator/linearsystems/linearsystemexports.h"
#include "simulator/linearsystems/linearsystemmodel.h"
#include "simulator/model/modelexports.h"
#include "simulatortest.h"

namespace {

using E = CZerosPolesEditorDialog;

using ZerosPolesEditorTest = simtest::LinearSystemModelTest;

TEST_F(ZerosPolesEditorTest, PairsEditsAndApply)
{
    ui::ScriptedUi person;
    E editor(M());
    editor.Setup({{-0.5, 0}}, {{-1, 2}, {-1, -2}, {-3, 0}}, 1.0, 1.0, false, false, 0.1);
    ASSERT_TRUE(editor.Create());
    ui::DialogDriver d(editor);
    auto* poles = editor.Control<ui::CListCtrl>(E::kPolesListId);
    EXPECT_TRUE(d.Visible(E::kPolesListId));
    EXPECT_FALSE(d.Visible(E::kZerosListId));
    ASSERT_EQ(poles->GetItemCount(), 2);
    EXPECT_EQ(poles->GetItemText(0, 0), "1, 2");
    EXPECT_EQ(poles->GetItemText(0, 2), "\u00b1 2");
    EXPECT_EQ(poles->GetItemText(1, 0), "3");
    EXPECT_EQ(d.Text(E::kRealId), "-1");
    // The root-locus gain is chosen: the system gain edit is off.
    EXPECT_FALSE(d.Enabled(E::kSystemGainId));
    ASSERT_TRUE(d.Click(E::kAddId));
    ASSERT_EQ(poles->GetItemCount(), 3);
    ASSERT_TRUE(d.Enter(E::kRealId, "-4"));
    ASSERT_TRUE(d.Click(E::kApplyId));
    EXPECT_TRUE(person.MessageTexts().empty());
    EXPECT_EQ(poles->GetItemText(2, 1), "-4");
    EXPECT_EQ(M().GetSelectedLinearSystem()->GetNrPoles(), 4);
    EXPECT_EQ(M().GetSelectedLinearSystem()->GetNrZeros(), 1);
    // Discrete without a sample time is refused.
    ASSERT_TRUE(d.Check(E::kDiscreteId, true));
    ASSERT_TRUE(d.Enter(E::kSampleTimeId, "0"));
    ASSERT_TRUE(d.Click(E::kApplyId));
    EXPECT_EQ(person.MessageTexts(), std::vector<std::string>{"Sample Time h should be positive"});
    EXPECT_EQ(M().GetSelectedLinearSystem()->IsDiscrete(), 0);
    editor.DestroyWindow();
}

}  // namespace
