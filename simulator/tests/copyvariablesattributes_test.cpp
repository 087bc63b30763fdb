// The copy options: defaults, the profile read at opening and written on
// OK only, hand-edited profile values, and the help topic.

#include <gtest/gtest.h>

#include "platform/help.h"
#include "platform/profile.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/uidefs.h"
#include "simulator/dialogs/copyvariablesattributes.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

using D = CCopyVariablesAttributes;

// The names must match the dialog's own keys letter for letter, since Stored() reports a key it
// cannot find as -99.
constexpr const char* kKeys[] = {"CopyVarAttrName",        "CopyVarAttrValue",      "CopyVarAttrShowUnitWithName",
                                 "CopyVarAttrAllowPrefix", "CopyVarAttrQuantity",   "CopyVarAttrUnit",
                                 "CopyVarAttrDescription", "CopyVarAttrKind",       "CopyVarAttrArithmetic",
                                 "CopyVarAttrSeperationChar"};
// The nine check boxes, in the order of the first nine keys. The separator is left out because it
// is a pair of radio buttons.
constexpr int kCheckIds[] = {D::kNameId, D::kValueId, D::kShowUnitWithNameId, D::kAllowPrefixId, D::kQuantityId,
                             D::kUnitId, D::kDescriptionId, D::kKindId,   D::kArithmeticId};

class CopyVariablesAttributesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The private profile has to be in place before the keys are removed, or the removal would
        // act on the ordinary profile.
        simtest::UsePrivateProfile();
        // A null value deletes the key, so each test starts from the dialog's defaults.
        for (const char* key : kKeys) platform::WriteProfileString("DialogProps", key, nullptr);
    }
    // The fallback -99 lies outside the values the options take, so it tells a missing key from a
    // stored 0.
    static int Stored(const char* key) { return platform::GetProfileInt("DialogProps", key, -99); }
};

TEST_F(CopyVariablesAttributesTest, OkWritesTheOptionsIntoTheProfile)
{
    ui::ScriptedUi person;
    // The script is registered before DoModal, which runs it while the dialog is open; its last
    // click is what lets DoModal return.
    person.OnModal("Copy Variables Attributes", [](ui::DialogDriver& d) {
        // The defaults: every attribute, separated by Tab.
        for (const int id : kCheckIds) EXPECT_EQ(d.Checked(id), 1) << id;
        EXPECT_EQ(d.Checked(D::kTabId), 1);
        EXPECT_EQ(d.Text(D::kShowUnitWithNameId), "With Abbr. Unit");
        EXPECT_EQ(d.Text(D::kCommaId), "comma (,)");
        EXPECT_NE(d.Dialog().GetExStyle() & ui::WS_EX_TOPMOST, 0u);
        ASSERT_TRUE(d.Check(D::kValueId, false));
        ASSERT_TRUE(d.Check(D::kArithmeticId, false));
        // Choosing the comma also clears Tab, as the next opening shows.
        ASSERT_TRUE(d.Click(D::kCommaId));
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/copy_variables_attributes.png"));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    D dialog;
    ASSERT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_EQ(dialog.value, 0);
    EXPECT_EQ(dialog.name, 1);
    EXPECT_EQ(dialog.separator, D::Comma);
    EXPECT_EQ(Stored("CopyVarAttrName"), 1);
    EXPECT_EQ(Stored("CopyVarAttrValue"), 0);
    EXPECT_EQ(Stored("CopyVarAttrArithmetic"), 0);
    EXPECT_EQ(Stored("CopyVarAttrKind"), 1);
    // The comma is stored as 1.
    EXPECT_EQ(Stored("CopyVarAttrSeperationChar"), 1);

    // The next opening starts from what was written.
    person.OnModal("Copy Variables Attributes", [](ui::DialogDriver& d) {
        EXPECT_EQ(d.Checked(D::kValueId), 0);
        EXPECT_EQ(d.Checked(D::kCommaId), 1);
        EXPECT_EQ(d.Checked(D::kTabId), 0);
        ASSERT_TRUE(d.Click(ui::IDCANCEL));
    });
    // A new object has no memory of the first dialog, so the unchecked value and the comma can
    // only come from the profile.
    D again;
    EXPECT_EQ(again.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(again.value, 0);
}

TEST_F(CopyVariablesAttributesTest, CancelAndHelpLeaveTheProfileAlone)
{
    // Requests pile up across tests in one process, and this test expects exactly one.
    platform::ClearHelpRequests();
    // Edited by hand: no separator of the two, a description of 0.
    platform::WriteProfileInt("DialogProps", "CopyVarAttrSeperationChar", 5);
    platform::WriteProfileInt("DialogProps", "CopyVarAttrDescription", 0);
    ui::ScriptedUi person;
    person.OnModal("Copy Variables Attributes", [](ui::DialogDriver& d) {
        // The stored 5 matches neither button, so the dialog falls back to Tab, while the valid 0
        // for the description is respected.
        EXPECT_EQ(d.Checked(D::kTabId), 1);
        EXPECT_EQ(d.Checked(D::kDescriptionId), 0);
        ASSERT_TRUE(d.Check(D::kNameId, false));
        // Help leaves the dialog open, so Cancel can still be clicked after it.
        ASSERT_TRUE(d.Click(D::kHelpId));
        ASSERT_TRUE(d.Click(ui::IDCANCEL));
    });
    D dialog;
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    // The name was unchecked before Cancel, yet its key is still absent. The odd separator also
    // stays 5: the fallback to Tab is not written back.
    EXPECT_EQ(Stored("CopyVarAttrName"), -99);
    EXPECT_EQ(Stored("CopyVarAttrSeperationChar"), 5);
    const auto help = platform::HelpRequests();
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].topic, "Standard_Program_Features/CopyVariables.htm");
    EXPECT_NE(help[0].book.find("Korvex.chm"), std::string::npos) << help[0].book;
}

}  // namespace
