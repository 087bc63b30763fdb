// The frames of windows in pictures: a window of its own, whether another
// window owns it or not, has its title bar, its menu bar (if any) and its
// face; pages and controls inside a window stay children, and a dialog
// opened from a window is not part of that window's picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/menu.h"
#include "platform/ui/palette.h"
#include "platform/ui/propertysheet.h"
#include "platform/ui/scriptedui.h"

namespace {

using namespace ui;

enum : int { kOwnerText = 100, kOwnedButton = 200, kPageText = 300, kFileCmd = 700, kEditCmd, kPropertiesCmd };

class OwnerWindow : public CDialog {
public:
    OwnerWindow()
    {
        SetCaption("Owner");
        SetSize(200, 120);
        Declare(ControlKind::Static, kOwnerText, "owner's text", {4, 4, 100, 14});
    }
};

// Controls only in its top half: its bottom rows show the face.
class OwnedDialog : public CDialog {
public:
    OwnedDialog()
    {
        SetCaption("Owned");
        SetSize(120, 60);
        Declare(ControlKind::PushButton, kOwnedButton, "Apply here", {4, 4, 60, 18});
    }
};

class MenuWindow : public CDialog {
public:
    MenuWindow()
    {
        SetCaption("With menu");
        SetSize(200, 80);
        Declare(ControlKind::Static, kOwnerText, "body", {4, 4, 100, 14});
        CMenu file;
        file.CreatePopupMenu();
        file.AppendMenu(MF_STRING, kFileCmd, "&Close");
        CMenu edit;
        edit.CreatePopupMenu();
        edit.AppendMenu(MF_STRING, kEditCmd, "&Copy");
        CMenu bar;
        bar.AppendMenu(MF_POPUP, file, "&File");
        bar.AppendMenu(MF_POPUP, edit, "&Edit");
        bar.AppendMenu(MF_STRING | MF_GRAYED, kPropertiesCmd, "&Properties");
        SetMenu(bar);
    }
};

class TextPage : public CPropertyPage {
public:
    TextPage() : CPropertyPage(400, "Page") { Declare(ControlKind::Static, kPageText, "page text", {4, 4, 80, 14}); }
};

bool Has(const std::vector<std::string>& calls, const std::string& part)
{
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.find(part) != std::string::npos; });
}

int CountTitleBars(const std::vector<std::string>& calls)
{
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const std::string& c) {
        return c.rfind("fill ", 0) == 0 && c.find("#000080") != std::string::npos;
    }));
}

// A dialog's picture as a person expects it: title bar on top, the face
// down to the last row, a frame around the body.
void ExpectDrawnAsADialog(CWnd& dialog)
{
    const Rect r = dialog.GetWindowRect();
    EXPECT_EQ(NonClientHeight(dialog), kTitleHeight);
    const WindowPicture p = PictureOfWindow(dialog);
    ASSERT_EQ(p.width, r.Width());
    ASSERT_EQ(p.height, r.Height() + kTitleHeight);  // no blank strip below
    EXPECT_EQ(p.Pixel(p.width - 3, 3), palette::kTitle);
    EXPECT_EQ(p.Pixel(0, kTitleHeight + r.Height() / 2), palette::kFrame);
    EXPECT_EQ(p.Pixel(p.width / 2, p.height - 3), palette::kFace);
    EXPECT_EQ(p.Pixel(p.width - 1, p.height - 1), palette::kFrame);
}

enum class Opened { Alone, OwnedModeless, OwnedModal };

class WindowFrames : public ::testing::TestWithParam<Opened> {};

TEST_P(WindowFrames, ADialogIsDrawnAsADialogWhetherAWindowOwnsItOrNot)
{
    OwnerWindow owner;
    ASSERT_TRUE(owner.Create());
    OwnedDialog dialog;
    bool pictured = false;
    if (GetParam() == Opened::OwnedModal) {
        ScriptedUi person;
        dialog.SetParentWnd(&owner);
        person.OnModal("Owned", [&](DialogDriver& d) {
            ASSERT_EQ(d.Dialog().GetParent(), &owner);
            ExpectDrawnAsADialog(d.Dialog());
            pictured = true;
        });
        dialog.DoModal();
    } else {
        ASSERT_TRUE(dialog.Create(GetParam() == Opened::OwnedModeless ? &owner : nullptr));
        ExpectDrawnAsADialog(dialog);
        pictured = true;
        dialog.DestroyWindow();
    }
    EXPECT_TRUE(pictured);
    owner.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Opened, WindowFrames,
                         ::testing::Values(Opened::Alone, Opened::OwnedModeless, Opened::OwnedModal));

TEST(WindowFrame, AnOwnedDialogIsNotPartOfItsOwnersPicture)
{
    OwnerWindow owner;
    ASSERT_TRUE(owner.Create());
    OwnedDialog dialog;
    ASSERT_TRUE(dialog.Create(&owner));
    RecordingDC dc;
    PaintWindow(owner, dc);
    EXPECT_TRUE(Has(dc.Calls(), " owner's text"));
    EXPECT_FALSE(Has(dc.Calls(), " Apply here"));
    EXPECT_FALSE(Has(dc.Calls(), " Owned"));
    EXPECT_EQ(CountTitleBars(dc.Calls()), 1);
    dialog.DestroyWindow();
    owner.DestroyWindow();
}

TEST(WindowFrame, APageStaysAChildOfItsSheet)
{
    OwnerWindow owner;
    ASSERT_TRUE(owner.Create());
    TextPage page;
    CPropertySheet sheet("Sheet", &owner);
    sheet.AddPage(&page);
    ScriptedUi person;
    bool pictured = false;
    person.OnModal("Sheet", [&](DialogDriver& d) {
        RecordingDC dc;
        PaintWindow(d.Dialog(), dc);
        EXPECT_TRUE(Has(dc.Calls(), " page text"));
        EXPECT_EQ(CountTitleBars(dc.Calls()), 1);  // the sheet's, none for the page
        pictured = true;
    });
    sheet.DoModal();
    EXPECT_TRUE(pictured);
    owner.DestroyWindow();
}

TEST(WindowFrame, AMenuBarLiesBetweenTheTitleAndTheBody)
{
    MenuWindow window;
    ASSERT_TRUE(window.Create());
    const Rect r = window.GetWindowRect();
    const int top = kTitleHeight + kMenuBarHeight;
    EXPECT_EQ(NonClientHeight(window), top);

    RecordingDC dc;
    PaintWindow(window, dc);
    // The items' texts in order along the bar, the greyed one grey, and the
    // body's text below the bar.
    std::vector<std::string> shown;
    int lastX = -1;
    for (const std::string& call : dc.Calls()) {
        int x = 0, y = 0;
        char colour[8] = {};
        char text[32] = {};
        if (std::sscanf(call.c_str(), "text %d %d %7s %31[^\n]", &x, &y, colour, text) != 4) continue;
        if (y >= kTitleHeight && y < top) {
            EXPECT_GT(x, lastX) << call;
            lastX = x;
            shown.push_back(std::string(text) + (std::string(colour) == "#6d6d6d" ? " (grey)" : ""));
        } else if (std::string(text) == "body") {
            EXPECT_GE(y, top + 4 * 13 / 8) << call;
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"File", "Edit", "Properties (grey)"}));

    const WindowPicture p = PictureOfWindow(window);
    ASSERT_EQ(p.height, r.Height() + top);
    EXPECT_EQ(p.Pixel(p.width - 3, 3), palette::kTitle);
    EXPECT_EQ(p.Pixel(p.width - 3, kTitleHeight + kMenuBarHeight / 2), palette::kFace);
    EXPECT_EQ(p.Pixel(p.width / 2, p.height - 3), palette::kFace);
    // Ink of the item texts in the bar.
    int ink = 0;
    for (int y = kTitleHeight; y < top; ++y)
        for (int x = 0; x < p.width / 2; ++x) ink += p.Pixel(x, y) != palette::kFace && p.Pixel(x, y) != palette::kFrame;
    EXPECT_GT(ink, 20);
    window.DestroyWindow();
}

}  // namespace
