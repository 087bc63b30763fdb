// Lists in pictures as a person reads them: a list view, list box or tree
// whose rows or columns do not fit shows a scroll bar (arrows, track and a
// thumb as long as the visible part is of the whole) inside its frame, and
// none while everything fits; the texts a list cuts where it cannot be
// scrolled to them are found; columns fitted to their texts measure them
// in the dialog font.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/tests/testpictures.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/drawcontext.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/treectrl.h"

namespace {

using namespace ui;

constexpr int kList = 100;
constexpr COLORREF kTrack = RGB(230, 230, 230);
constexpr COLORREF kThumb = RGB(192, 192, 192);
constexpr int kBar = 17;

class ListPanel : public CDialog {
public:
    explicit ListPanel(ControlKind kind)
    {
        SetCaption("Lists");
        SetSize(200, 120);
        Declare(kind, kList, "", {10, 10, 110, 70});
    }
};

// The control's rectangle in the picture (below the title bar).
Rect InPicture(const CWnd& control)
{
    const Rect r = control.GetWindowRect();
    return {r.left, r.top + kTitleHeight, r.right, r.bottom + kTitleHeight};
}

int Count(const WindowPicture& p, const Rect& r, COLORREF colour)
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += p.Pixel(x, y) == colour;
    return n;
}

// The strips a vertical bar (right) and a horizontal bar (bottom) take
// inside the frame.
Rect RightStrip(const Rect& r) { return {r.right - 1 - kBar, r.top + 1, r.right - 1, r.bottom - 1}; }
Rect BottomStrip(const Rect& r) { return {r.left + 1, r.bottom - 1 - kBar, r.right - 1, r.bottom - 1}; }

struct Case {
    const char* name;
    ControlKind kind;
    int rows;
    bool wide;  // a text or the columns wider than the control
    bool vertical, horizontal;
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

void Fill(CWnd& control, const Case& c)
{
    const std::string text = c.wide ? "a text much too long for the list to show it whole" : "short";
    if (auto* list = dynamic_cast<CListCtrl*>(&control)) {
        list->InsertColumn(0, "Name", LVCFMT_LEFT, 60);
        list->InsertColumn(1, "Value", LVCFMT_LEFT, c.wide ? 400 : 60);
        for (int i = 0; i < c.rows; ++i) list->SetItemText(list->InsertItem(i, "row " + std::to_string(i)), 1, text);
    } else if (auto* box = dynamic_cast<CListBox*>(&control)) {
        for (int i = 0; i < c.rows; ++i) box->AddString(text);
    } else if (auto* tree = dynamic_cast<CTreeCtrl*>(&control)) {
        for (int i = 0; i < c.rows; ++i) tree->InsertItem(text, TVI_ROOT);
    }
}

class ListScrollBars : public ::testing::TestWithParam<Case> {};

TEST_P(ListScrollBars, AppearWhereTheContentOverflowsAndNowhereElse)
{
    const Case& c = GetParam();
    ListPanel panel(c.kind);
    ASSERT_TRUE(panel.Create());
    CWnd& control = *panel.GetDlgItem(kList);
    Fill(control, c);
    const WindowPicture p = PictureOfWindow(panel);
    const Rect r = InPicture(control);
    // A bar's track and arrow buttons fill most of its strip.
    const Rect right = RightStrip(r), bottom = BottomStrip(r);
    const int rightTrack = Count(p, {right.left, right.top + kBar, right.right, right.bottom - 2 * kBar}, kTrack);
    const int bottomTrack = Count(p, {bottom.left + kBar, bottom.top, bottom.right - 2 * kBar, bottom.bottom}, kTrack);
    // (Smoothed text may leave a pixel of the track's grey here and there.)
    EXPECT_EQ(rightTrack > 50, c.vertical) << rightTrack;
    EXPECT_EQ(bottomTrack > 50, c.horizontal) << bottomTrack;
    std::filesystem::path file(testpictures::Folder());
    SaveWindowPng(panel, (file / (std::string("ui_list_scroll_") + c.name + ".png")).string());
    panel.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ListScrollBars,
    ::testing::Values(Case{"view_fits", ControlKind::ListView, 2, false, false, false},
                      Case{"view_rows", ControlKind::ListView, 40, false, true, false},
                      Case{"view_columns", ControlKind::ListView, 2, true, false, true},
                      Case{"view_both", ControlKind::ListView, 40, true, true, true},
                      Case{"box_fits", ControlKind::ListBox, 2, false, false, false},
                      Case{"box_rows", ControlKind::ListBox, 40, false, true, false},
                      Case{"box_wide", ControlKind::ListBox, 2, true, false, true},
                      Case{"tree_fits", ControlKind::Tree, 2, false, false, false},
                      Case{"tree_rows", ControlKind::Tree, 40, false, true, false},
                      Case{"tree_both", ControlKind::Tree, 40, true, true, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The thumb's length along the middle of the vertical bar.
int ThumbLength(const WindowPicture& p, const Rect& r)
{
    const Rect strip = RightStrip(r);
    const int x = (strip.left + strip.right) / 2;
    int n = 0;
    for (int y = strip.top; y < strip.bottom; ++y) n += p.Pixel(x, y) == kThumb;
    return n;
}

TEST(ListScrollThumb, IsAsLongAgainstTheTrackAsTheVisibleRowsAgainstAllAndMovesWithTheTopRow)
{
    ListPanel panel(ControlKind::ListBox);
    ASSERT_TRUE(panel.Create());
    auto& box = *panel.Control<CListBox>(kList);
    const Rect r = InPicture(box);
    const int visible = (r.Height() - 2) / 15;
    const int track = r.Height() - 2 - 2 * kBar;
    for (int rows : {2 * visible, 4 * visible}) {
        box.ResetContent();
        for (int i = 0; i < rows; ++i) box.AddString("item " + std::to_string(i));
        const int length = ThumbLength(PictureOfWindow(panel), r);
        EXPECT_NEAR(length, track * visible / rows, 1) << rows << " rows";
    }
    panel.DestroyWindow();
}

TEST(ListScrollThumb, FollowsTheTopRowOfAListView)
{
    ListPanel panel(ControlKind::ListView);
    ASSERT_TRUE(panel.Create());
    auto& list = *panel.Control<CListCtrl>(kList);
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 80);
    for (int i = 0; i < 50; ++i) list.InsertItem(i, "row " + std::to_string(i));
    const Rect r = InPicture(list);
    const auto thumbTop = [&] {
        const WindowPicture p = PictureOfWindow(panel);
        const Rect strip = RightStrip(r);
        const int x = (strip.left + strip.right) / 2;
        for (int y = strip.top; y < strip.bottom; ++y)
            if (p.Pixel(x, y) == kThumb) return y;
        return -1;
    };
    const int atTop = thumbTop();
    ASSERT_GT(atTop, r.top);
    list.EnsureVisible(49);
    const int atBottom = thumbTop();
    EXPECT_GT(atBottom, atTop);
    panel.DestroyWindow();
}

TEST(CutListTexts, AreTextsWiderThanTheirColumnsOrPastAnEdgeThatDoesNotScroll)
{
    ListPanel panel(ControlKind::ListView);
    ASSERT_TRUE(panel.Create());
    auto& list = *panel.Control<CListCtrl>(kList);
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 60);
    list.InsertColumn(1, "Description", LVCFMT_LEFT, 10);
    list.SetItemText(list.InsertItem(0, "tank"), 1, "the tank's floor area");
    const std::vector<std::string> cut = CutListTexts(panel);
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_NE(cut[0].find("\"Description\""), std::string::npos) << cut[0];
    EXPECT_NE(cut[1].find("\"the tank's floor area\""), std::string::npos) << cut[1];
    // Fitted to header and cells, the column runs past the list's edge: the
    // list scrolls sideways to it and nothing is cut.
    list.SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER);
    ASSERT_GT(list.GetColumnWidth(0) + list.GetColumnWidth(1), list.GetWindowRect().Width());
    EXPECT_EQ(CutListTexts(panel), std::vector<std::string>{});
    panel.DestroyWindow();
}

TEST(CutListTexts, FindNothingInListBoxesAndTreesThatScrollSideways)
{
    for (ControlKind kind : {ControlKind::ListBox, ControlKind::Tree}) {
        ListPanel panel(kind);
        ASSERT_TRUE(panel.Create());
        Fill(*panel.GetDlgItem(kList), {"wide", kind, 3, true, false, true});
        EXPECT_EQ(CutListTexts(panel), std::vector<std::string>{});
        panel.DestroyWindow();
    }
}

TEST(ListColumns, FittedToTheirTextsMeasureThemInTheDialogFont)
{
    ListPanel panel(ControlKind::ListView);
    ASSERT_TRUE(panel.Create());
    auto& list = *panel.Control<CListCtrl>(kList);
    // As many characters each, of very different widths.
    list.InsertColumn(0, "WWWWWWWW");
    list.InsertColumn(1, "iiiiiiii");
    EXPECT_EQ(list.GetColumnWidth(0), MeasureDialogText("WWWWWWWW") + 12);
    EXPECT_EQ(list.GetColumnWidth(1), MeasureDialogText("iiiiiiii") + 12);
    EXPECT_GT(list.GetColumnWidth(0), list.GetColumnWidth(1));
    list.SetItemText(list.InsertItem(0, "x"), 1, "a longer cell than its title");
    ASSERT_TRUE(list.SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER));
    EXPECT_EQ(list.GetColumnWidth(1), MeasureDialogText("a longer cell than its title") + 12);
    ASSERT_TRUE(list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER));
    EXPECT_EQ(list.GetColumnWidth(0), MeasureDialogText("WWWWWWWW") + 12);
    EXPECT_EQ(CutListTexts(panel), std::vector<std::string>{});
    panel.DestroyWindow();
}

TEST(ListColumns, WidenedToTheirTextsGrowWhereTheyMustAndKeepWiderWidths)
{
    ListPanel panel(ControlKind::ListView);
    ASSERT_TRUE(panel.Create());
    auto& list = *panel.Control<CListCtrl>(kList);
    list.InsertColumn(0, "Restr. Minimum", LVCFMT_RIGHT, 20);
    list.InsertColumn(1, "Step", LVCFMT_RIGHT, 120);
    list.InsertColumn(2, "Date", LVCFMT_LEFT, 30);
    const int row = list.InsertItem(0, "1");
    list.SetItemText(row, 1, "2");
    list.SetItemText(row, 2, "12/15/26 6:27 PM");
    list.WidenColumnsToTexts();
    EXPECT_EQ(list.GetColumnWidth(0), MeasureDialogText("Restr. Minimum") + 12);
    EXPECT_EQ(list.GetColumnWidth(1), 120);
    EXPECT_EQ(list.GetColumnWidth(2), MeasureDialogText("12/15/26 6:27 PM") + 12);
    EXPECT_EQ(CutListTexts(panel), std::vector<std::string>{});
    panel.DestroyWindow();
}

// The x of a text drawn alone on the recording ("text X Y #colour TEXT"),
// -1000 when it was not drawn.
int TextX(const RecordingDC& dc, const std::string& text)
{
    for (const std::string& call : dc.Calls())
        if (call.rfind("text ", 0) == 0 && call.size() > text.size() &&
            call.compare(call.size() - text.size() - 1, std::string::npos, " " + text) == 0)
            return std::stoi(call.substr(5));
    return -1000;
}

TEST(ListColumns, RightAlignedColumnsEndTheirTextsAtTheColumnsEnd)
{
    ListPanel panel(ControlKind::ListView);
    ASSERT_TRUE(panel.Create());
    auto& list = *panel.Control<CListCtrl>(kList);
    list.InsertColumn(0, "N", LVCFMT_RIGHT, 20);  // the first column stays left-aligned
    list.InsertColumn(1, "L", LVCFMT_LEFT, 60);
    list.InsertColumn(2, "R", LVCFMT_RIGHT, 60);
    const int row = list.InsertItem(0, "n");
    list.SetItemText(row, 1, "7");
    list.SetItemText(row, 2, "8");
    EXPECT_EQ(list.GetColumnFormat(0), LVCFMT_LEFT);
    EXPECT_EQ(list.GetColumnFormat(2), LVCFMT_RIGHT);
    RecordingDC dc;
    PaintControl(list, dc);
    auto xOf = [&dc](const std::string& text) { return TextX(dc, text); };
    ASSERT_GT(xOf("n"), -1000);
    ASSERT_GT(xOf("7"), -1000);
    ASSERT_GT(xOf("8"), -1000);
    // Left-aligned texts start one column width apart; the right-aligned
    // ones sit near their column's right end.
    EXPECT_LT(xOf("n") + 20, xOf("7") + 4);
    EXPECT_GT(xOf("8") - xOf("7"), 60 + 30);
    EXPECT_GT(xOf("R") - xOf("L"), 60 + 30);
    panel.DestroyWindow();
}

// A row's texts start where their column's title does, the first
// column's too when its rows have no picture or check box (they stood 2
// pixels left of the title and 2 pixels off the frame); a picture keeps
// the label after it, and a small one starts where the title does.
TEST(ListColumns, RowTextsStartWhereTheirTitlesDo)
{
    ListPanel panel(ControlKind::ListView);
    ASSERT_TRUE(panel.Create());
    auto& list = *panel.Control<CListCtrl>(kList);
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 60);
    list.InsertColumn(1, "Value", LVCFMT_LEFT, 60);
    list.SetItemText(list.InsertItem(0, "alpha"), 1, "beta");
    RecordingDC plain;
    PaintControl(list, plain);
    ASSERT_GT(TextX(plain, "Name"), -1000);
    EXPECT_EQ(TextX(plain, "alpha"), TextX(plain, "Name"));
    EXPECT_EQ(TextX(plain, "beta"), TextX(plain, "Value"));
    // The control's picture starts at its frame.
    EXPECT_GE(TextX(plain, "alpha"), 4) << "off the frame";

    CImageList images;
    images.Create(16, 16, ILC_COLOR24, 1, 0);
    images.Add(std::vector<COLORREF>(16 * 16, RGB(0, 128, 0)), 16, 16);
    list.SetImageList(&images, LVSIL_SMALL);
    list.InsertItem(1, "gamma", 0);
    RecordingDC pictured;
    PaintControl(list, pictured);
    EXPECT_EQ(TextX(pictured, "gamma"), list.GetLabelIndent() + 2);
    EXPECT_EQ(TextX(pictured, "beta"), TextX(pictured, "Value"));
    // A small picture starts where the title does, off the frame (it stood
    // a pixel inside the frame, left of the title), as on the desktop.
    int pictureX = -1000;
    for (const std::string& call : pictured.Calls())
        if (call.rfind("pixels ", 0) == 0) pictureX = std::stoi(call.substr(7));
    EXPECT_EQ(pictureX, TextX(pictured, "Name"));
    EXPECT_EQ(TextX(pictured, "gamma"), pictureX + 16 + 3) << "3 pixels after the picture";
    panel.DestroyWindow();
}

// A text cut short ends with an ellipsis, so that a cut title cannot read
// as a whole one: "Message Type" cut by the view's edge read "Message", as
// its neighbour. Texts that fit stay as they are.
TEST(ListColumns, ACutTitleEndsWithAnEllipsis)
{
    ListPanel panel(ControlKind::ListView);
    ASSERT_TRUE(panel.Create());
    auto& list = *panel.Control<CListCtrl>(kList);
    list.InsertColumn(0, "Message", LVCFMT_LEFT, 80);
    list.InsertColumn(1, "Message Type", LVCFMT_LEFT, 85);
    RecordingDC dc;
    PaintControl(list, dc);
    std::vector<std::string> texts;
    for (const std::string& call : dc.Calls())
        if (call.rfind("text ", 0) == 0) texts.push_back(call.substr(call.find(' ', call.find('#')) + 1));
    EXPECT_EQ(texts, (std::vector<std::string>{"Message", "Message\xE2\x80\xA6"}));
    panel.DestroyWindow();
}

}  // namespace
