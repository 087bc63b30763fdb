// The submodel chooser on a model's hierarchy, the scroll bar for wide
// ranges and the tree's right clicks handed to an owner.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dialogimage.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/treectrl.h"
#include "platform/ui/uidefs.h"
#include "simulator/dialogs/modelchoosedialog.h"
#include "simulator/dialogs/mycontrols.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "imagelisttest.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

using D = CModelChooseDialog;

// The bar's own range stops at 32767, so a wider range is scaled onto it while the callers keep
// working in their own units.
TEST(CMyScrollBar, MapsWideRangesOntoTheBar)
{
    ui::CDialog host;
    host.Declare(ui::ControlKind::ScrollBar, 1114, "", {0, 0, 100, 10});
    ASSERT_TRUE(host.Create());
    auto* control = host.Control<ui::CScrollBar>(1114);
    CMyScrollBar bar;
    bar.Attach(control);
    bar.SetRange(0, 100000);
    EXPECT_EQ(control->GetRangeMax(), 32767);
    bar.SetPos(50000);  // 16383.5, rounded away from zero
    EXPECT_EQ(bar.GetPos(), 50000);
    EXPECT_EQ(control->GetScrollPos(), 16384);
    // The reverse mapping: the thumb at the bar's end, 32767, gives the end of the range, 100000,
    // and not 32767.
    bar.SetPosFromThumb(32767);
    EXPECT_EQ(bar.GetPos(), 100000);
    EXPECT_EQ(control->GetScrollPos(), 32767);
    bar.SetPosFromThumb(0);
    EXPECT_EQ(bar.GetPos(), 0);
    int lo = -1, hi = -1;
    // The range handed back is the one that was set, not the reduced one of the control.
    bar.GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100000);

    // A range that fits is not scaled: position 40 is thumb 40, and thumb 57 is position 57.
    bar.SetRange(0, 99);
    EXPECT_EQ(control->GetRangeMax(), 99);
    bar.SetPos(40);
    EXPECT_EQ(control->GetScrollPos(), 40);
    bar.SetPosFromThumb(57);
    EXPECT_EQ(bar.GetPos(), 57);
    // Steps stay within the range.
    bar.SetPos(3);
    // 3 - 10 would be -7 and is held at the minimum 0; below, 96 + 10 would be 106 and is held at
    // 99.
    bar.Step(-10);
    EXPECT_EQ(bar.GetPos(), 0);
    bar.SetPos(96);
    bar.Step(10);
    EXPECT_EQ(bar.GetPos(), 99);
    bar.Step(-1);
    EXPECT_EQ(bar.GetPos(), 98);
    // A negative minimum with a wide range.
    bar.SetRange(-50000, 50000);
    bar.SetPos(0);
    // The distance from the minimum is what gets scaled: 0 lies 50000 above -50000 in a span of
    // 100000, so the thumb is at 16383.5, rounded to 16384.
    EXPECT_EQ(control->GetScrollPos(), 16384);
    host.DestroyWindow();
}

// Keeps the last click's arguments and counts the calls, so a test can tell one click from none or
// several.
class RecordingOwner : public TreeRightClickOwner {
public:
    void OnTreeRightClick(unsigned f, ui::Point p) override
    {
        ++calls;
        flags = f;
        point = p;
    }
    int calls = 0;
    unsigned flags = 0;
    ui::Point point;
};

TEST(CMyTreeCtrl, HandsRightClicksToItsOwnerInTheOwnersCoordinates)
{
    ui::CDialog host;
    host.Declare(ui::ControlKind::Tree, 1031, "", {10, 20, 100, 100});
    ASSERT_TRUE(host.Create());
    CMyTreeCtrl tree;
    tree.Attach(host.Control<ui::CTreeCtrl>(1031));
    tree.OnRightButtonDown(1, {5, 6});  // no owner: nothing
    RecordingOwner owner;
    tree.SetOwner(&owner);
    tree.OnRightButtonDown(2, {5, 6});
    // One call, not two: the click made before there was an owner is dropped and not delivered
    // later.
    ASSERT_EQ(owner.calls, 1);
    const ui::Rect place = tree.Tree()->GetWindowRect();
    // The tree gets the point relative to itself and adds its window's corner. The corner is read
    // from the window, so the check does not depend on where the host placed it.
    EXPECT_EQ(owner.point.x, 5 + place.left);
    EXPECT_EQ(owner.point.y, 6 + place.top);
    EXPECT_EQ(owner.flags, 2u);
    host.DestroyWindow();
}

class ModelChooseDialogTest : public simtest::EulerModelTest {
protected:
    // Set in the constructor because the test framework runs SetUp only after it, so the base's
    // SetUp already finds the value.
    ModelChooseDialogTest() { timed = false; }
    void SetUp() override
    {
        simtest::EulerModelTest::SetUp();
        Model& m = M();
        // The backslash separates submodels, so these names give zeta, alpha and alpha\inner,
        // while "top" lies in the root. zeta comes before alpha on purpose: a sorted tree would
        // show. Each variable gets its own cell, so a further name needs a larger array.
        int i = 0;
        for (const char* n : {"zeta\\x", "alpha\\inner\\y", "alpha\\w", "top"})
            m.AddVariable(n, 'V', 0, 0, cells + i++, "", "");
        // Built after the variables are added, since the hierarchy comes from their names. The
        // fixture owns the tree and the dialogs get a plain pointer, so it has to outlive them.
        tree = m.BuildVariableTree(1, 0);
        ASSERT_TRUE(tree);
    }
    Model& M() { return *ModelFromIndex(model); }
    std::unique_ptr<TModel> tree;
    double cells[4] = {};
};

TEST_F(ModelChooseDialogTest, ShowsTheHierarchyUnsortedAndGivesTheRelativeName)
{
    ui::ScriptedUi person;
    // The answer is registered before DoModal, which runs it while the dialog is open and returns
    // once the dialog is closed.
    person.OnModal("Model Chooser", [](ui::DialogDriver& d) {
        auto* tree = dynamic_cast<ui::CTreeCtrl*>(d.Control(D::kTreeId));
        ASSERT_NE(tree, nullptr);
        // The order in which the model met them.
        const ui::HTREEITEM root = tree->GetRootItem();
        EXPECT_EQ(tree->GetItemText(root), "m");
        // The first child is zeta although alpha comes first in the alphabet.
        EXPECT_EQ(tree->GetItemText(tree->GetChildItem(root)), "zeta");
        EXPECT_TRUE(d.Visible(D::kDescriptionId));
        EXPECT_EQ(d.Text(D::kDescriptionId), "Choose the submodel to generate C-Code for");
        // Preset "alpha\inner" is selected.
        EXPECT_EQ(tree->GetItemText(tree->GetSelectedItem()), "inner");
        // A right click does nothing beyond the tree's own handling.
        EXPECT_TRUE(d.RightClickTreeItem(D::kTreeId, d.FindTreeItem(D::kTreeId, "m/zeta")));
        // The click was on zeta, yet the selection has not moved from the preset.
        EXPECT_EQ(tree->GetItemText(tree->GetSelectedItem()), "inner");
        // The chooser's six pictures; every submodel shows the first pair.
        EXPECT_TRUE(imagelisttest::HoldsBitmaps(tree->GetImageList(ui::TVSIL_NORMAL), {137, 141, 135, 136, 133, 134}));
        for (const char* path : {"m", "m/zeta", "m/alpha", "m/alpha/inner"}) {
            int image = -1, selected = -1;
            ASSERT_TRUE(tree->GetItemImage(d.FindTreeItem(D::kTreeId, path), image, selected)) << path;
            // Picture 0 is for an item as it stands and picture 1 for the selected one, at every
            // depth of the hierarchy.
            EXPECT_EQ(image, 0) << path;
            EXPECT_EQ(selected, 1) << path;
        }
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/model_choose_dialog.png"));
        EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
        ASSERT_TRUE(d.SelectTreeItem(D::kTreeId, d.FindTreeItem(D::kTreeId, "m/alpha/inner")));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    D dialog(tree.get());
    dialog.description = "Choose the submodel to generate C-Code for";
    dialog.SetInitialSelection("alpha\\inner");
    ASSERT_EQ(dialog.DoModal(), ui::IDOK);
    // The name is relative to the root: the item at m/alpha/inner gives alpha\inner, without the
    // "m" and with the model's own separator.
    EXPECT_EQ(dialog.GetChosenName(), "alpha\\inner");
    // The tree forgets the items of the closed dialog.
    EXPECT_EQ(tree->treeItem, 0u);
    EXPECT_TRUE(person.UnansweredCaptions().empty());
}

// The preset is followed part by part from the root: "alpha\nothing" gets as far as alpha and
// stays there, while "nothing" matches no child and leaves the root selected.
TEST_F(ModelChooseDialogTest, RootGivesTheEmptyNameAndUnknownPartsStopAtTheDeepestMatch)
{
    const struct {
        const char* preset;
        const char* selected;
    } cases[] = {{"", "m"}, {"nothing", "m"}, {"alpha\\nothing", "alpha"}, {"alpha\\inner", "inner"}};
    for (const auto& c : cases) {
        ui::ScriptedUi person;
        std::string selected;
        person.OnModal("Model Chooser", [&](ui::DialogDriver& d) {
            auto* tree = dynamic_cast<ui::CTreeCtrl*>(d.Control(D::kTreeId));
            selected = tree->GetItemText(tree->GetSelectedItem());
            // No description was set on this dialog, so its control is hidden.
            EXPECT_FALSE(d.Visible(D::kDescriptionId));
            // Choosing the root by hand makes the name empty whatever the preset was, so the
            // preset is judged by the selection noted above.
            ASSERT_TRUE(d.SelectTreeItem(D::kTreeId, tree->GetRootItem()));
            ASSERT_TRUE(d.Click(ui::IDOK));
        });
        D dialog(tree.get());
        dialog.SetInitialSelection(c.preset);
        ASSERT_EQ(dialog.DoModal(), ui::IDOK);
        EXPECT_EQ(selected, c.selected) << c.preset;
        EXPECT_EQ(dialog.GetChosenName(), "");
    }
    // Cancel gives nothing.
    ui::ScriptedUi person;
    person.OnModal("Model Chooser", [](ui::DialogDriver& d) { ASSERT_TRUE(d.Click(ui::IDCANCEL)); });
    D dialog(tree.get());
    dialog.SetInitialSelection("zeta");
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    // The preset zeta does not come back as the chosen name: a selection counts only when the
    // dialog is closed with OK.
    EXPECT_EQ(dialog.GetChosenName(), "");
}

}  // namespace
