// Image lists cut from bitmap resources, refused when they make no sense,
// attached to list views and forgotten when they go, and the picture of a
// list view: its rows' images and the selection, kept visible or not.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/ui/bitmaps.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/palette.h"

namespace {

using namespace ui;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kOutline = RGB(0, 0, 128);
constexpr COLORREF kInputArrow = RGB(0, 128, 0);
constexpr COLORREF kOutputArrow = RGB(192, 0, 0);

struct CreateCase {
    const char* name;
    int bitmap;
    int width;
    int count;  // 0: refused
};

class ImageListCreate : public ::testing::TestWithParam<CreateCase> {};

TEST_P(ImageListCreate, CutsTheBitmapIntoImagesOrRefuses)
{
    const CreateCase& c = GetParam();
    CImageList list;
    EXPECT_EQ(list.Create(c.bitmap, c.width, kWhite), c.count > 0);
    EXPECT_EQ(list.GetImageCount(), c.count);
    EXPECT_EQ(list.IsCreated(), c.count > 0);
    EXPECT_EQ(list.GetImageHeight(), c.count > 0 ? 16 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Bitmaps, ImageListCreate,
    ::testing::Values(CreateCase{"Probes16", IDB_PROBES, 16, 2}, CreateCase{"RestDropped", IDB_PROBES, 10, 3},
                      CreateCase{"WholeBitmap", IDB_PROBES, 32, 1}, CreateCase{"UnknownBitmap", 9999, 16, 0},
                      CreateCase{"ZeroWidth", IDB_PROBES, 0, 0}, CreateCase{"NegativeWidth", IDB_PROBES, -16, 0},
                      CreateCase{"WiderThanBitmap", IDB_PROBES, 33, 0}),
    [](const ::testing::TestParamInfo<CreateCase>& info) { return std::string(info.param.name); });

TEST(ImageList, IsMadeOnceUntilDeletedAndKeepsItsTransparentColourOut)
{
    CImageList list;
    EXPECT_FALSE(list.DeleteImageList());
    ASSERT_TRUE(list.Create(IDB_PROBES, 16, kWhite));
    EXPECT_FALSE(list.Create(IDB_PROBES, 8, kWhite));
    EXPECT_EQ(list.GetImageCount(), 2);
    // The input glyph: arrow in from the left into the box; the output
    // glyph: arrow out to the right edge.
    EXPECT_EQ(list.GetPixel(0, 0, 0), CLR_NONE);
    EXPECT_EQ(list.GetPixel(0, 5, 2), kOutline);
    EXPECT_EQ(list.GetPixel(0, 1, 7), kInputArrow);
    EXPECT_EQ(list.GetPixel(1, 15, 7), kOutputArrow);
    EXPECT_EQ(list.GetPixel(1, 1, 7), kOutline);
    EXPECT_EQ(list.GetPixel(2, 5, 2), CLR_NONE);
    EXPECT_EQ(list.GetPixel(0, 16, 0), CLR_NONE);
    RecordingDC dc;
    EXPECT_FALSE(list.Draw(dc, 2, {0, 0}));
    EXPECT_TRUE(list.Draw(dc, 1, {3, 4}));
    EXPECT_EQ(dc.Calls(), std::vector<std::string>{"pixels 3 4 19 20"});

    EXPECT_TRUE(list.DeleteImageList());
    EXPECT_EQ(list.GetImageCount(), 0);
    ASSERT_TRUE(list.Create(IDB_PROBES, 16, CLR_NONE));
    EXPECT_EQ(list.GetPixel(0, 0, 0), kWhite);  // no transparent colour
}

TEST(ImageList, TransparentPixelsAreLeftAsTheyAre)
{
    RecordingDC dc;
    dc.DrawPixels({10, 20, 13, 21}, {RGB(1, 2, 3), CLR_NONE, RGB(1, 2, 3)});
    dc.DrawContext::DrawPixels({10, 20, 14, 21}, {RGB(1, 2, 3), RGB(1, 2, 3), CLR_NONE, kWhite});
    EXPECT_EQ(dc.Calls(), (std::vector<std::string>{"pixels 10 20 13 21", "fill 10 20 12 21 #010203",
                                                    "fill 13 20 14 21 #ffffff"}));
    dc.Clear();
    dc.DrawContext::DrawPixels({0, 0, 2, 2}, {kWhite});  // too few pixels for the rectangle
    EXPECT_TRUE(dc.Calls().empty());
}

enum Id { kList = 10, kOther, kBox };

class ListPanel : public CDialog {
public:
    explicit ListPanel(std::uint32_t style) : CDialog(401)
    {
        SetCaption("Lists");
        SetSize(200, 120);
        Declare(ControlKind::ListView, kList, "", {4, 4, 140, 100}, LVS_REPORT | LVS_SINGLESEL | style);
        Declare(ControlKind::Edit, kOther, "", {150, 4, 190, 16});
        Declare(ControlKind::ListBox, kBox, "", {150, 20, 190, 100});
    }
};

class ListPicture : public ::testing::TestWithParam<std::uint32_t> {
protected:
    void SetUp() override
    {
        panel = std::make_unique<ListPanel>(GetParam());
        ASSERT_TRUE(panel->Create());
        ASSERT_TRUE(images.Create(IDB_PROBES, 16, kWhite));
        list().InsertColumn(0, "Probes", LVCFMT_LEFT, 150);
        for (int image : {0, 1, 0}) list().InsertItem(list().GetItemCount(), "probe" + std::to_string(image), image);
        list().SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    }
    void TearDown() override { panel->DestroyWindow(); }
    CListCtrl& list() { return *panel->Control<CListCtrl>(kList); }
    // A point of a row in the picture: x from the view's left edge, y from
    // the row's top.
    COLORREF At(const WindowPicture& picture, int row, int x, int y)
    {
        const Rect r = list().GetWindowRect();
        return picture.Pixel(r.left + x, r.top + kTitleHeight + CListCtrl::kHeaderHeight + row * CListCtrl::kRowHeight + y);
    }

    std::unique_ptr<ListPanel> panel;
    CImageList images;
};

TEST_P(ListPicture, RowsShowTheirImagesAndTheSelectionWhereKeptVisible)
{
    const bool keptVisible = (GetParam() & LVS_SHOWSELALWAYS) != 0;
    // Without an image list rows show no images.
    EXPECT_NE(At(PictureOfWindow(*panel), 1, 1 + 15, 7), kOutputArrow);

    EXPECT_EQ(list().SetImageList(&images, LVSIL_SMALL), nullptr);
    panel->GetDlgItem(kOther)->SetFocus();
    const WindowPicture picture = PictureOfWindow(*panel);
    EXPECT_EQ(At(picture, 0, 1 + 1, 7), kInputArrow);
    EXPECT_EQ(At(picture, 1, 1 + 15, 7), kOutputArrow);
    EXPECT_EQ(At(picture, 2, 1 + 1, 7), kInputArrow);
    EXPECT_EQ(At(picture, 0, 1 + 0, 0), kWhite);  // transparent corner
    // Right in the label cell, past the text.
    const int blank = 140;
    EXPECT_EQ(At(picture, 0, blank, 8), kWhite);
    EXPECT_EQ(At(picture, 1, blank, 8), keptVisible ? palette::kInactiveHighlight : kWhite);
    EXPECT_EQ(At(picture, 2, blank, 8), kWhite);

    // With the focus the selection shows in either style.
    list().SetFocus();
    EXPECT_EQ(At(PictureOfWindow(*panel), 1, blank, 8), palette::kHighlight);
}

TEST_P(ListPicture, ListBoxesShowTheirSelectedItem)
{
    auto* box = panel->Control<CListBox>(kBox);
    for (const char* item : {"a", "b", "c"}) box->AddString(item);
    box->SetCurSel(2);
    const WindowPicture picture = PictureOfWindow(*panel);
    const Rect r = box->GetWindowRect();
    // Near the right edge of the first and the third 15-pixel row.
    const int x = r.right - 4, y = r.top + kTitleHeight + 1 + 7;
    EXPECT_EQ(picture.Pixel(x, y), kWhite);
    EXPECT_EQ(picture.Pixel(x, y + 2 * 15), palette::kHighlight);
}

INSTANTIATE_TEST_SUITE_P(Styles, ListPicture, ::testing::Values(0u, std::uint32_t{LVS_SHOWSELALWAYS}),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return std::string(info.param ? "SelectionAlwaysShown" : "SelectionWithFocusOnly");
                         });

TEST(ListImages, ListsAreAttachedDetachedAndForgottenWhenGone)
{
    ListPanel panel(LVS_SHOWSELALWAYS);
    ASSERT_TRUE(panel.Create());
    CListCtrl& list = *panel.Control<CListCtrl>(kList);
    list.InsertColumn(0, "Probes", LVCFMT_LEFT, 150);
    list.InsertItem(0, "u", 1);
    CImageList first;
    ASSERT_TRUE(first.Create(IDB_PROBES, 16, kWhite));
    EXPECT_EQ(list.SetImageList(&first, LVSIL_SMALL), nullptr);
    EXPECT_EQ(list.SetImageList(&first, 7), nullptr);  // no such kind: nothing changes
    EXPECT_EQ(list.GetImageList(7), nullptr);
    EXPECT_EQ(list.GetImageList(LVSIL_SMALL), &first);
    EXPECT_EQ(list.GetImageList(LVSIL_NORMAL), nullptr);
    EXPECT_EQ(list.SetImageList(nullptr, LVSIL_SMALL), &first);
    EXPECT_EQ(list.GetImageList(LVSIL_SMALL), nullptr);
    {
        CImageList gone;
        ASSERT_TRUE(gone.Create(IDB_PROBES, 16, kWhite));
        list.SetImageList(&gone, LVSIL_SMALL);
    }
    EXPECT_EQ(list.GetImageList(LVSIL_SMALL), nullptr);
    RecordingDC dc;
    PaintWindow(panel, dc);  // draws the row without the list that went
    const auto& calls = dc.Calls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("pixels", 0) == 0; }), 0);
    EXPECT_NE(std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.find(" u") != std::string::npos && c.rfind("text", 0) == 0; }),
              calls.end());
    panel.DestroyWindow();
}

}  // namespace
