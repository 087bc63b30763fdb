// Picture controls: the bitmaps and icons the system's dialogs name are
// drawn by the layer in the size of their controls; a picture the layer
// does not have is noted (and fails the test programs that build it); a
// wizard's etched line shows as a groove.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/bitmaps.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/palette.h"

namespace {

using namespace ui;

class PictureDialog : public CDialog {
public:
    PictureDialog() : CDialog(500)
    {
        SetCaption("Pictures");
        SetSize(200, 100);
        Declare(ControlKind::Picture, 1001, "", {5, 5, 40, 40}).image = IDB_MULTIPLE_RUN;
        Declare(ControlKind::Picture, 1002, "", {45, 5, 80, 40}).image = 9999;
        Declare(ControlKind::Picture, 1003, "", {85, 5, 120, 40}, SS_ICON).image = 9998;
        Declare(ControlKind::Picture, 1004, "", {125, 5, 160, 40}, SS_ICON).image = IDI_PACK;
        Declare(ControlKind::Static, 1005, "", {5, 60, 195, 62}, SS_ETCHEDHORZ);
    }
};

TEST(PictureControls, APictureTheLayerDoesNotDrawIsNotedOnce)
{
    TakeMissingPictures();
    PictureDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(TakeMissingPictures(), (std::vector<std::string>{"bitmap 9999", "icon 9998"}));
    auto* picture = dynamic_cast<CStatic*>(dialog.GetDlgItem(1001));
    ASSERT_NE(picture, nullptr);
    picture->SetBitmap(9997);
    picture->SetBitmap(9997);
    picture->SetBitmap(0);  // none: no fault
    picture->SetBitmap(IDB_MULTIPLE_RUN_WIZARD);
    EXPECT_EQ(TakeMissingPictures(), std::vector<std::string>{"bitmap 9997"});
    EXPECT_TRUE(TakeMissingPictures().empty());
    dialog.DestroyWindow();
}

TEST(PictureControls, AnIconPictureShowsTheIconAndTheLineAGroove)
{
    PictureDialog dialog;
    ASSERT_TRUE(dialog.Create());
    TakeMissingPictures();
    const WindowPicture icon = PictureOfControl(*dialog.GetDlgItem(1004));
    const BitmapResource* drawn = FindIconResource(IDI_PACK, 32);
    ASSERT_NE(drawn, nullptr);
    const int left = (icon.width - 32) / 2, top = (icon.height - 32) / 2;
    int same = 0, shown = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (drawn->Pixel(x, y) != CLR_NONE) {
                ++shown;
                same += icon.Pixel(left + x, top + y) == drawn->Pixel(x, y);
            }
    EXPECT_GT(shown, 100);
    EXPECT_EQ(same, shown);
    const WindowPicture line = PictureOfControl(*dialog.GetDlgItem(1005));
    ASSERT_GE(line.height, 2);
    EXPECT_EQ(line.Pixel(line.width / 2, 0), palette::kFrame);
    EXPECT_EQ(line.Pixel(line.width / 2, 1), palette::kWindow);
    dialog.DestroyWindow();
}

// Each picture the system's dialogs name, with the size of its control in
// pixels: the picture fills it (or fits it, for the small ones).
struct Named {
    const char* name;
    int id;
    bool icon;
    Rect control;  // dialog units
    bool fills;
};

class SystemPictures : public ::testing::TestWithParam<Named> {};

TEST_P(SystemPictures, AreDrawnInTheSizeOfTheirControls)
{
    const Named& n = GetParam();
    const BitmapResource* picture = n.icon ? FindIconResource(n.id, 32) : FindBitmapResource(n.id);
    ASSERT_NE(picture, nullptr) << n.name;
    const Rect pixels = CDialog::MapDialogRect(n.control);
    EXPECT_LE(picture->width, pixels.Width());
    EXPECT_LE(picture->height, pixels.Height());
    if (n.fills) {
        EXPECT_GE(picture->width, pixels.Width() - 1);
        EXPECT_GE(picture->height, pixels.Height() - 1);
    }
    // Not blank: more than one colour, and most of it drawn.
    int drawn = 0;
    bool varied = false;
    for (COLORREF c : picture->pixels) {
        drawn += c != CLR_NONE;
        varied = varied || (c != CLR_NONE && c != picture->pixels.front());
    }
    EXPECT_TRUE(varied);
    EXPECT_GT(drawn, static_cast<int>(picture->pixels.size()) / 4);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, SystemPictures,
    ::testing::Values(Named{"MultipleRunWizard", IDB_MULTIPLE_RUN_WIZARD, false, {7, 7, 77, 150}, true},
                      Named{"MultipleRunButton", IDB_MULTIPLE_RUN, false, {110, 106, 130, 126}, false},
                      Named{"UnitsEditorStart", IDB_UNITS_START, false, {132, 7, 153, 27}, false},
                      Named{"SampleFromGrid", IDB_SAMPLE_FROM_GRID, false, {155, 96, 296, 160}, true},
                      Named{"SampleFromPrevious", IDB_SAMPLE_FROM_PREVIOUS, false, {155, 96, 296, 160}, true},
                      Named{"PackIcon", IDI_PACK, true, {296, 8, 320, 30}, false}),
    [](const ::testing::TestParamInfo<Named>& info) { return std::string(info.param.name); });

}  // namespace
