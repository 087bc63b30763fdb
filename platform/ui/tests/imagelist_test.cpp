// Image lists cut from bitmap resources, refused when they make no sense,
// filled bitmap by bitmap, attached to list views and trees and forgotten
// when they go; the picture of a list view (its rows' images and the
// selection, kept visible or not) and of a tree (each item's image, the
// selected image on the selected item, the boxes before them).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/tests/testpictures.h"
#include "platform/ui/bitmaps.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/palette.h"
#include "platform/ui/treectrl.h"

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
    // Where a row's small picture starts from the view's left edge: where
    // the column's title does.
    static constexpr int kPicture = 4;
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
    EXPECT_NE(At(PictureOfWindow(*panel), 1, kPicture + 15, 7), kOutputArrow);

    EXPECT_EQ(list().SetImageList(&images, LVSIL_SMALL), nullptr);
    panel->GetDlgItem(kOther)->SetFocus();
    const WindowPicture picture = PictureOfWindow(*panel);
    EXPECT_EQ(At(picture, 0, kPicture + 1, 7), kInputArrow);
    EXPECT_EQ(At(picture, 1, kPicture + 15, 7), kOutputArrow);
    EXPECT_EQ(At(picture, 2, kPicture + 1, 7), kInputArrow);
    EXPECT_EQ(At(picture, 0, kPicture + 0, 0), kWhite);  // transparent corner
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
    ASSERT_TRUE(list.SetColumnWidth(0, LVSCW_AUTOSIZE));
    EXPECT_EQ(list.GetColumnWidth(0), MeasureDialogText("u") + 12);
    EXPECT_EQ(list.SetImageList(&first, LVSIL_SMALL), nullptr);
    // Fitted to its texts, the first column makes room for the images
    // (each 4 pixels in, where the title starts, the label a pixel after it).
    ASSERT_TRUE(list.SetColumnWidth(0, LVSCW_AUTOSIZE));
    EXPECT_EQ(list.GetColumnWidth(0), MeasureDialogText("u") + 12 + 4 + 16 + 1);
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

// A bitmap's pixel as an image list keeps it: white is transparent.
COLORREF Masked(int bitmap, int x, int y)
{
    const COLORREF pixel = FindBitmapResource(bitmap)->Pixel(x, y);
    return pixel == kWhite ? CLR_NONE : pixel;
}

struct AddCase {
    const char* name;
    int bitmap;
    int first;  // -1: refused
    int count;  // images in the list afterwards
};

class ImageListAdd : public ::testing::TestWithParam<AddCase> {};

TEST_P(ImageListAdd, AppendsTheBitmapsImagesAfterThoseThereOrRefuses)
{
    const AddCase& c = GetParam();
    CImageList list;
    ASSERT_TRUE(list.Create(16, 16, ILC_MASK | ILC_COLOR24, 8, 4));
    EXPECT_TRUE(list.IsCreated());
    EXPECT_EQ(list.GetImageCount(), 0);
    ASSERT_EQ(list.Add(IDB_SUBMODEL, kWhite), 0);
    EXPECT_EQ(list.Add(c.bitmap, kWhite), c.first);
    EXPECT_EQ(list.GetImageCount(), c.count);
    for (int image = 1; image < c.count; ++image)
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(list.GetPixel(image, x, y), Masked(c.bitmap, (image - 1) * 16 + x, y))
                    << "image " << image << " at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Bitmaps, ImageListAdd,
    ::testing::Values(AddCase{"OneImage", IDB_CUBE, 1, 2}, AddCase{"TwoImages", IDB_PROBES, 1, 3},
                      AddCase{"TenImages", IDB_VARIABLE_KINDS, 1, 11}, AddCase{"UnknownBitmap", 9999, -1, 1}),
    [](const ::testing::TestParamInfo<AddCase>& info) { return std::string(info.param.name); });

TEST(ImageList, SizedListsTakeTheirSizeAndTheirMaskFromCreate)
{
    CImageList list;
    EXPECT_EQ(list.Add(IDB_CUBE, kWhite), -1);  // not made
    EXPECT_FALSE(list.Create(0, 16, ILC_MASK, 1, 1));
    EXPECT_FALSE(list.Create(16, -1, ILC_MASK, 1, 1));
    EXPECT_FALSE(list.Create(16, 16, ILC_MASK, -1, 1));
    ASSERT_TRUE(list.Create(16, 24, ILC_COLOR, 2, 2));
    EXPECT_FALSE(list.Create(16, 16, ILC_MASK, 2, 2));
    // Without ILC_MASK the mask colour is drawn; rows the bitmap lacks are
    // transparent.
    ASSERT_EQ(list.Add(IDB_CUBE, kWhite), 0);
    EXPECT_EQ(list.GetPixel(0, 0, 0), kWhite);
    EXPECT_EQ(list.GetPixel(0, 0, 15), kWhite);
    EXPECT_EQ(list.GetPixel(0, 0, 16), CLR_NONE);
    EXPECT_EQ(list.GetImageHeight(), 24);
    // A bitmap taller than the images keeps its top rows; one narrower
    // than an image is refused.
    EXPECT_TRUE(list.DeleteImageList());
    ASSERT_TRUE(list.Create(8, 8, ILC_MASK, 0, 0));
    EXPECT_EQ(list.Add(IDB_MULTIPLE_RUN, kWhite), 0);  // 20 x 20: two 8-pixel images
    EXPECT_EQ(list.GetImageCount(), 2);
    EXPECT_EQ(list.GetPixel(1, 0, 7), FindBitmapResource(IDB_MULTIPLE_RUN)->Pixel(8, 7));
    CImageList wide;
    ASSERT_TRUE(wide.Create(32, 16, ILC_MASK, 0, 0));
    EXPECT_EQ(wide.Add(IDB_CUBE, kWhite), -1);
    EXPECT_EQ(wide.GetImageCount(), 0);
    // A list cut from one bitmap is not added to.
    CImageList cut;
    ASSERT_TRUE(cut.Create(IDB_PROBES, 16, kWhite));
    EXPECT_EQ(cut.Add(IDB_CUBE, kWhite), -1);
    EXPECT_EQ(cut.GetImageCount(), 2);
}

TEST(ImageList, EveryBitmapIsAPictureOnWhite)
{
    // The bitmaps the dialogs put into their image lists: 16 pixels high,
    // a whole number of 16-pixel images, white (transparent) corners and
    // something drawn in every image.
    for (int id : {IDB_SUBMODEL, IDB_SUBMODEL_OPEN, IDB_TREE_VARIABLE, IDB_TREE_VARIABLE_OPEN, IDB_TREE_PARAMETER,
                   IDB_TREE_PARAMETER_OPEN, IDB_FAVORITES, IDB_FAVORITES_OPEN, IDB_INPUT_PROBES, IDB_INPUT_PROBES_OPEN,
                   IDB_OUTPUT_PROBES, IDB_OUTPUT_PROBES_OPEN, IDB_VARIABLE_KINDS, IDB_PARAMETER_KINDS, IDB_CURVE,
                   IDB_FRAME, IDB_FRAME_SELECTED, IDB_LIGHT, IDB_LIGHT_SELECTED, IDB_CAMERA, IDB_CAMERA_SELECTED,
                   IDB_GEOMETRY_FILE, IDB_GEOMETRY_FILE_SELECTED, IDB_CUBE, IDB_CUBE_SELECTED, IDB_CYLINDER,
                   IDB_CYLINDER_SELECTED, IDB_CONE, IDB_CONE_SELECTED, IDB_SQUARE, IDB_SQUARE_SELECTED, IDB_CIRCLE,
                   IDB_CIRCLE_SELECTED, IDB_SPHERE, IDB_SPHERE_SELECTED, IDB_LINE, IDB_LINE_SELECTED, IDB_SPIRAL,
                   IDB_SPIRAL_SELECTED, IDB_TORUS, IDB_TORUS_SELECTED, IDB_VECTOR_ARROW, IDB_VECTOR_ARROW_SELECTED,
                   IDB_UNITS_TREE}) {
        const BitmapResource* bitmap = FindBitmapResource(id);
        ASSERT_NE(bitmap, nullptr) << id;
        EXPECT_EQ(bitmap->height, 16) << id;
        EXPECT_EQ(bitmap->width % 16, 0) << id;
        for (int left = 0; left < bitmap->width; left += 16) {
            int drawn = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = left; x < left + 16; ++x) drawn += bitmap->Pixel(x, y) != kWhite;
            EXPECT_GT(drawn, 20) << id << " image " << left / 16;
            EXPECT_EQ(bitmap->Pixel(left, 0), kWhite) << id;
        }
    }
    // A selected picture differs from its normal one.
    for (int id : {IDB_SUBMODEL, IDB_FRAME, IDB_LIGHT, IDB_CAMERA, IDB_CUBE, IDB_SPIRAL, IDB_LINE, IDB_VECTOR_ARROW})
        EXPECT_NE(FindBitmapResource(id)->pixels, FindBitmapResource(id == IDB_SUBMODEL ? IDB_SUBMODEL_OPEN
                                                                     : id == IDB_LIGHT  ? IDB_LIGHT_SELECTED
                                                                                        : id + 1)
                                                      ->pixels)
            << id;
}

enum TreeId { kTree = 20, kFocus };

class TreePanel : public CDialog {
public:
    TreePanel() : CDialog(402)
    {
        SetCaption("Tree");
        SetSize(200, 140);
        Declare(ControlKind::Tree, kTree, "", {4, 4, 140, 130},
                TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS);
        Declare(ControlKind::Edit, kFocus, "", {150, 4, 190, 16});
    }
};

class TreePicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(panel.Create());
        ASSERT_TRUE(images.Create(16, 16, ILC_MASK, 4, 4));
        for (int bitmap : {IDB_SUBMODEL, IDB_SUBMODEL_OPEN, IDB_CUBE, IDB_CUBE_SELECTED})
            ASSERT_GE(images.Add(bitmap, kWhite), 0);
        model = tree().InsertItem("Model", 0, 1);
        body = tree().InsertItem("Body", 0, 1, model);
        wheel = tree().InsertItem("Wheel", 2, 3, body);
        hub = tree().InsertItem("Hub", 2, 3, body);
        plain = tree().InsertItem("Plain", model);  // no image
        tree().Expand(model, TVE_EXPAND);
        tree().Expand(body, TVE_EXPAND);
        tree().SelectItem(wheel);
        panel.GetDlgItem(kFocus)->SetFocus();
    }
    void TearDown() override { panel.DestroyWindow(); }
    CTreeCtrl& tree() { return *panel.Control<CTreeCtrl>(kTree); }
    // A point of the tree's client area in the picture.
    COLORREF At(const WindowPicture& picture, int x, int y)
    {
        const Rect r = tree().GetWindowRect();
        return picture.Pixel(r.left + x, r.top + kTitleHeight + y);
    }
    // Mismatches between the picture at the item's image place and the
    // image list's own pixels of the image (white where transparent).
    int Mismatches(const WindowPicture& picture, HTREEITEM item, int image)
    {
        Rect place;
        if (!tree().GetItemImageRect(item, place)) return -1;
        int wrong = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                if (place.top + y < 1) continue;  // under the tree's border
                const COLORREF expected = images.GetPixel(image, x, y);
                wrong += At(picture, place.left + x, place.top + y) != (expected == CLR_NONE ? kWhite : expected);
            }
        return wrong;
    }

    TreePanel panel;
    CImageList images;
    HTREEITEM model = 0, body = 0, wheel = 0, hub = 0, plain = 0;
};

TEST_F(TreePicture, ItemsShowTheirImagesAndTheSelectedItemItsSelectedImage)
{
    EXPECT_EQ(tree().GetImageList(TVSIL_NORMAL), nullptr);
    // Without an image list the places stay blank.
    const WindowPicture blank = PictureOfWindow(panel);
    Rect place;
    ASSERT_TRUE(tree().GetItemImageRect(wheel, place));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(At(blank, place.left + x, place.top + y), kWhite);

    EXPECT_EQ(tree().SetImageList(&images, TVSIL_NORMAL), nullptr);
    EXPECT_EQ(tree().SetImageList(&images, TVSIL_STATE), nullptr);  // state images are not kept
    EXPECT_EQ(tree().GetImageList(TVSIL_STATE), nullptr);
    const WindowPicture picture = PictureOfWindow(panel);
    SaveWindowPng(panel, (std::filesystem::path(testpictures::Folder()) / "ui_tree_images.png").string());
    EXPECT_EQ(Mismatches(picture, model, 0), 0);
    EXPECT_EQ(Mismatches(picture, body, 0), 0);
    EXPECT_EQ(Mismatches(picture, wheel, 3), 0);  // selected
    EXPECT_EQ(Mismatches(picture, hub, 2), 0);
    EXPECT_EQ(Mismatches(picture, plain, 0), -1);
    EXPECT_GT(Mismatches(picture, wheel, 2), 0);  // the two cube pictures differ

    // The image sits between the box and the label, one level's indent in.
    Rect label, bodyPlace, hubPlace;
    ASSERT_TRUE(tree().GetItemRect(body, label, true));
    ASSERT_TRUE(tree().GetItemImageRect(body, bodyPlace));
    ASSERT_TRUE(tree().GetItemImageRect(hub, hubPlace));
    EXPECT_EQ(bodyPlace.right + 2, label.left);
    EXPECT_EQ(hubPlace.left - bodyPlace.left, CTreeCtrl::kIndent);
    // The box of an item with children ends before its image: its frame
    // on the left, its "-" (expanded) across.
    const int boxLeft = bodyPlace.left - 14, boxTop = label.top + 4;
    EXPECT_EQ(At(picture, boxLeft, boxTop + 4), palette::kFrame);
    EXPECT_EQ(At(picture, boxLeft + 4, boxTop + 4), palette::kText);
    EXPECT_LT(boxLeft + 9, bodyPlace.left);
    // A click on the image is a click on the item's icon.
    unsigned flags = 0;
    EXPECT_EQ(tree().HitTest({hubPlace.left + 3, hubPlace.top + 3}, &flags), hub);
    EXPECT_EQ(flags, static_cast<unsigned>(TVHT_ONITEMICON));

    // Every picture stands inside the tree's frame, with or without boxes
    // at the root: the first row's stood on the top of the frame, a root
    // item's without a box on its left side. A list's first picture
    // starts 4 pixels in; so does a root item's without a box.
    for (std::uint32_t linesAtRoot : {static_cast<std::uint32_t>(TVS_LINESATROOT), std::uint32_t{0}}) {
        tree().ModifyStyle(TVS_LINESATROOT, linesAtRoot);
        for (HTREEITEM item : {model, body, wheel, hub}) {
            Rect place;
            ASSERT_TRUE(tree().GetItemImageRect(item, place));
            EXPECT_GE(place.top, 1) << tree().GetItemText(item);
            EXPECT_GE(place.left, 4) << tree().GetItemText(item);
        }
    }
    tree().ModifyStyle(0, TVS_LINESATROOT);

    // Selecting another item swaps the two pictures.
    tree().SelectItem(hub);
    const WindowPicture after = PictureOfWindow(panel);
    EXPECT_EQ(Mismatches(after, wheel, 2), 0);
    EXPECT_EQ(Mismatches(after, hub, 3), 0);
}

// A context whose font is narrower than the layer's metric of 6 pixels a
// character: 4 pixels a character.
class NarrowFontDC : public RecordingDC {
public:
    int TextWidth(const std::string& text) override { return 4 * Characters(text); }
    static int Characters(const std::string& text)
    {
        return static_cast<int>(
            std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    }
};

TEST_F(TreePicture, LabelsAreCutByTheWidthTheContextDrawsThemIn)
{
    // One label that fits as drawn, though not at 6 pixels a character, and
    // one of two-byte characters that does not fit at all.
    const std::string fits = "a label wider than six pixels a letter";
    std::string degrees;
    for (int i = 0; i < 60; ++i) degrees += "\xC2\xB0";
    tree().SetItemText(plain, fits);
    const HTREEITEM cut = tree().InsertItem(degrees, model);
    Rect plainLabel, cutLabel;
    ASSERT_TRUE(tree().GetItemRect(plain, plainLabel, true));
    ASSERT_TRUE(tree().GetItemRect(cut, cutLabel, true));
    const int width = tree().GetWindowRect().Width();
    // The room of a label: from its cell to the border, less the margins.
    const auto room = [width](const Rect& label) { return width - 1 - (label.left - 2) - 2 * 4; };
    ASSERT_GT(6 * static_cast<int>(fits.size()), room(plainLabel));
    ASSERT_LE(4 * static_cast<int>(fits.size()), room(plainLabel));
    NarrowFontDC dc;
    PaintWindow(panel, dc);
    std::vector<std::string> texts;
    for (const std::string& call : dc.Calls())
        if (call.rfind("text ", 0) == 0) texts.push_back(call.substr(call.find(' ', call.find('#')) + 1));
    EXPECT_NE(std::find(texts.begin(), texts.end(), fits), texts.end());
    const auto shown = std::find_if(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("\xC2\xB0", 0) == 0; });
    ASSERT_NE(shown, texts.end());
    // Whole characters and the ellipsis that marks the cut, as many as the
    // room holds.
    const std::string ellipsis = "\xE2\x80\xA6";
    ASSERT_GT(shown->size(), ellipsis.size());
    EXPECT_EQ(shown->substr(shown->size() - ellipsis.size()), ellipsis);
    const std::string kept = shown->substr(0, shown->size() - ellipsis.size());
    EXPECT_EQ(kept.size() % 2, 0u);
    EXPECT_EQ(degrees.rfind(kept, 0), 0u);
    EXPECT_EQ(NarrowFontDC::Characters(*shown), room(cutLabel) / 4);
}

TEST_F(TreePicture, ATreeForgetsAListThatWent)
{
    {
        CImageList gone;
        ASSERT_TRUE(gone.Create(IDB_PROBES, 16, kWhite));
        tree().SetImageList(&gone, TVSIL_NORMAL);
        EXPECT_EQ(tree().GetImageList(TVSIL_NORMAL), &gone);
    }
    EXPECT_EQ(tree().GetImageList(TVSIL_NORMAL), nullptr);
    RecordingDC dc;
    PaintWindow(panel, dc);
    const auto& calls = dc.Calls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("pixels", 0) == 0; }), 0);
    // A list emptied by its owner draws nothing either.
    tree().SetImageList(&images, TVSIL_NORMAL);
    images.DeleteImageList();
    dc.Clear();
    PaintWindow(panel, dc);
    EXPECT_EQ(std::count_if(dc.Calls().begin(), dc.Calls().end(),
                            [](const std::string& c) { return c.rfind("pixels", 0) == 0; }),
              0);
}

}  // namespace

namespace {

// A 4 x 4 picture: its top-left pixel transparent, the others numbered.
std::vector<COLORREF> NumberedPicture()
{
    std::vector<COLORREF> pixels;
    for (int i = 0; i < 16; ++i) pixels.push_back(i == 0 ? CLR_NONE : RGB(i, 0, 0));
    return pixels;
}

struct PixelAddCase {
    const char* name;
    int listSize;
    unsigned flags;
    // Expected pixel (x, y) of the list's image, row after row.
    std::vector<COLORREF> expected;
};

class ImageListPixels : public ::testing::TestWithParam<PixelAddCase> {};

TEST_P(ImageListPixels, PicturesAreStretchedAndMaskedByTheList)
{
    const PixelAddCase& c = GetParam();
    CImageList list;
    ASSERT_TRUE(list.Create(c.listSize, c.listSize, c.flags, 1, 0));
    EXPECT_EQ(list.Add(NumberedPicture(), 4, 4), 0);
    ASSERT_EQ(list.GetImageCount(), 1);
    for (int y = 0; y < c.listSize; ++y)
        for (int x = 0; x < c.listSize; ++x)
            EXPECT_EQ(list.GetPixel(0, x, y), c.expected[static_cast<std::size_t>(y) * c.listSize + x]) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ImageListPixels,
    ::testing::Values(
        // Halved: each 2 x 2 block gives the pixel nearest its centre.
        PixelAddCase{"HalvedMasked", 2, ILC_MASK, {RGB(5, 0, 0), RGB(7, 0, 0), RGB(13, 0, 0), RGB(15, 0, 0)}},
        // Doubled: each pixel twice each way; without a mask the
        // transparent one takes the window colour.
        PixelAddCase{"DoubledUnmasked", 8, ILC_COLOR,
                     [] {
                         std::vector<COLORREF> e;
                         for (int y = 0; y < 8; ++y)
                             for (int x = 0; x < 8; ++x) {
                                 const int i = (y / 2) * 4 + x / 2;
                                 e.push_back(i == 0 ? palette::kWindow : RGB(i, 0, 0));
                             }
                         return e;
                     }()}),
    [](const ::testing::TestParamInfo<PixelAddCase>& info) { return std::string(info.param.name); });

TEST(ImageListPixelsRefused, WrongSizesAndListsCutFromBitmaps)
{
    CImageList sized;
    ASSERT_TRUE(sized.Create(4, 4, ILC_MASK, 0, 0));
    EXPECT_EQ(sized.Add(NumberedPicture(), 4, 3), -1);
    EXPECT_EQ(sized.Add(NumberedPicture(), 0, 0), -1);
    EXPECT_EQ(sized.Add({}, 4, 4), -1);
    EXPECT_EQ(sized.GetImageCount(), 0);
    CImageList cut;
    ASSERT_TRUE(cut.Create(IDB_PROBES, 16, kWhite));
    EXPECT_EQ(cut.Add(NumberedPicture(), 4, 4), -1);
}

TEST(ListImages, RowsGrowToTallPictures)
{
    ListPanel panel(0);
    ASSERT_TRUE(panel.Create());
    CListCtrl& list = *panel.Control<CListCtrl>(kList);
    list.InsertColumn(0, "Icons", LVCFMT_LEFT, 150);
    for (int i = 0; i < 3; ++i) list.InsertItem(i, "icon", 0);
    EXPECT_EQ(list.GetRowHeight(), CListCtrl::kRowHeight);
    CImageList icons;
    ASSERT_TRUE(icons.Create(32, 32, ILC_COLOR, 1, 0));
    const BitmapResource* document = FindIconResource(IDI_DOCUMENT, 32);
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(icons.Add(document->pixels, 32, 32), 0);
    list.SetImageList(&icons, LVSIL_SMALL);
    // Two pixels above and below each picture.
    EXPECT_EQ(list.GetRowHeight(), 36);
    // Hit tests follow the taller rows.
    EXPECT_EQ(list.HitTest({60, CListCtrl::kHeaderHeight + 36 + 33}), 1);
    EXPECT_EQ(list.HitTest({60, CListCtrl::kHeaderHeight + 2 * 36 + 1}), 2);
    Rect rect;
    ASSERT_TRUE(list.GetItemRect(2, rect));
    EXPECT_EQ(rect.top, CListCtrl::kHeaderHeight + 72);
    EXPECT_EQ(rect.Height(), 36);
}

// The runs of one colour along a line of a picture: where each begins and
// how long it is.
std::vector<std::pair<int, int>> Runs(const WindowPicture& picture, COLORREF colour, Point from, Point step, int count)
{
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < count; ++i) {
        if (picture.Pixel(from.x + i * step.x, from.y + i * step.y) != colour) continue;
        if (!runs.empty() && runs.back().first + runs.back().second == i)
            ++runs.back().second;
        else
            runs.push_back({i, 1});
    }
    return runs;
}

// Pictures taller than a row keep off the list's frame and off each other
// (32-pixel icons were drawn against the frame, one pixel apart).
TEST(ListImages, TallPicturesTouchNeitherTheFrameNorEachOther)
{
    ListPanel panel(LVS_NOCOLUMNHEADER);
    ASSERT_TRUE(panel.Create());
    CListCtrl& list = *panel.Control<CListCtrl>(kList);
    list.InsertColumn(0, "Icons", LVCFMT_LEFT, 150);
    for (int i = 0; i < 2; ++i) list.InsertItem(i, "icon", 0);
    const COLORREF red = RGB(255, 0, 0);
    CImageList icons;
    ASSERT_TRUE(icons.Create(32, 32, ILC_COLOR, 1, 0));
    ASSERT_EQ(icons.Add(std::vector<COLORREF>(32 * 32, red), 32, 32), 0);
    list.SetImageList(&icons, LVSIL_SMALL);
    const WindowPicture picture = PictureOfWindow(panel);
    // Inside the frame, from its top down through the pictures and from its
    // left across the first one.
    const Rect r = list.GetWindowRect();
    const int insideLeft = r.left + 1, insideTop = r.top + kTitleHeight + 1;
    const auto down = Runs(picture, red, {insideLeft + 16, insideTop}, {0, 1}, 2 * 36);
    ASSERT_EQ(down.size(), 2u);
    EXPECT_GE(down[0].first, 2);
    EXPECT_EQ(down[0].second, 32);
    EXPECT_GE(down[1].first - (down[0].first + down[0].second), 2);
    const auto across = Runs(picture, red, {insideLeft, insideTop + down[0].first + 16}, {1, 0}, 60);
    ASSERT_EQ(across.size(), 1u);
    EXPECT_GE(across[0].first, 2);
    EXPECT_EQ(across[0].second, 32);
}

}  // namespace
