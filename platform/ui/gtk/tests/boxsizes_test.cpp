// Boxes in small places on the desktop: a list, a tree, a list view, a text
// of several lines and a combo box, each in a group frame only a few rows
// high (as a dialog lays out a list of variables under its table), keep to
// the places the layer gave them instead of growing to GTK's own smallest
// sizes across their frames.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gtk/tests/desktop.h"
#include "platform/ui/gtk/tests/overlaps.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/treectrl.h"

namespace {

using namespace ui;

constexpr char kCaption[] = "Desktop Small Boxes";

enum : int { kList = 930, kTree, kListView, kText, kCombo, kFrame = 940 };

struct Box {
    ControlKind kind;
    int id;
    std::uint32_t style;
};

// Each box 36 units high (one row of the list of the multiple-run results'
// data file), in a frame that ends 4 units below it.
const std::vector<Box>& Boxes()
{
    static const std::vector<Box> boxes = {
        {ControlKind::ListBox, kList, LBS_MULTIPLESEL | WS_TABSTOP},
        {ControlKind::Tree, kTree, TVS_HASBUTTONS | TVS_HASLINES | WS_TABSTOP},
        {ControlKind::ListView, kListView, LVS_REPORT | WS_TABSTOP},
        {ControlKind::Edit, kText, ES_MULTILINE | WS_VSCROLL | WS_TABSTOP},
        {ControlKind::ComboBox, kCombo, CBS_DROPDOWNLIST | WS_TABSTOP},
    };
    return boxes;
}

class Small : public CDialog {
public:
    Small()
    {
        SetCaption(kCaption);
        SetSize(340, 90);
        int left = 6;
        for (const Box& box : Boxes()) {
            Declare(ControlKind::GroupBox, kFrame + (box.id - kList), "Box", {left, 6, left + 64, 62});
            Declare(box.kind, box.id, "", {left + 6, 22, left + 58, box.kind == ControlKind::ComboBox ? 80 : 58},
                    box.style);
            left += 66;
        }
        Declare(ControlKind::DefPushButton, IDOK, "OK", {280, 68, 330, 82}, WS_TABSTOP);
    }

protected:
    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // More rows than fit: each box scrolls.
        auto* list = Control<CListBox>(kList);
        auto* combo = Control<CComboBox>(kCombo);
        auto* tree = Control<CTreeCtrl>(kTree);
        auto* view = Control<CListCtrl>(kListView);
        view->InsertColumn(0, "Name", LVCFMT_LEFT, 60);
        std::string text;
        for (int i = 0; i < 8; ++i) {
            const std::string row = "row " + std::to_string(i);
            list->AddString(row);
            combo->AddString(row);
            tree->InsertItem(row);
            view->InsertItem(i, row);
            text += row + "\r\n";
        }
        combo->SetCurSel(0);
        SetDlgItemText(kText, text);
        return true;
    }
};

class DesktopSmallBoxes : public desktop::Fixture {};

TEST_F(DesktopSmallBoxes, KeepToTheirPlacesInsideTheirFrames)
{
    Small dialog;
    std::vector<std::string> overlaps = {"not looked at"};
    desktop::Person person([&] {
        if (!desktop::WaitForWindow(kCaption)) return;
        overlaps = desktop::Overlaps(kCaption);
        desktop::Screenshot(kCaption, desktop::PictureFolder() + "/desktop_small_boxes.png");
        desktop::Click(kCaption, IDOK);
        desktop::EscapeWhileShown(kCaption);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    person.Join();
    EXPECT_EQ(overlaps, std::vector<std::string>{});
}

}  // namespace
