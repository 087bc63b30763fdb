// Dialog pictures as a person checks them: texts wrapped, aligned and kept
// inside their controls, controls with a state drawn in that state (bar
// fill, slider thumb, arrows, radio dots), disabled controls greyed and the
// selected tab always shown.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/tests/testpictures.h"
#include "platform/ui/bitmaps.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/palette.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/tabctrl.h"

namespace {

using namespace ui;

enum : int {
    kWrapped = 100,
    kRight,
    kCentre,
    kLines,
    kButton,
    kRadioOn,
    kRadioOff,
    kCheck,
    kProgress,
    kSlider,
    kSpin,
    kCombo,
    kDisabled,
    kTabs,
    kCaptionOnly,
};

constexpr char kLong[] = "A description long enough to need several lines in its narrow control";

class Panel : public CDialog {
public:
    Panel()
    {
        SetCaption("Controls");
        SetSize(260, 200);
        Declare(ControlKind::Static, kWrapped, kLong, {4, 4, 64, 60});
        Declare(ControlKind::Static, kRight, "right", {80, 4, 150, 14}, SS_RIGHT);
        Declare(ControlKind::Static, kCentre, "centre", {80, 16, 150, 26}, SS_CENTER);
        Declare(ControlKind::Static, kLines, "first\r\nsecond", {80, 28, 150, 48});
        Declare(ControlKind::PushButton, kButton, "&Go", {160, 4, 210, 18});
        Declare(ControlKind::RadioButton, kRadioOn, "On", {160, 22, 210, 32}, WS_GROUP);
        Declare(ControlKind::RadioButton, kRadioOff, "Off", {160, 34, 210, 44});
        Declare(ControlKind::CheckBox, kCheck, "Check", {160, 46, 210, 56});
        Declare(ControlKind::Progress, kProgress, "", {4, 70, 124, 80});
        Declare(ControlKind::Slider, kSlider, "", {130, 64, 250, 84});
        Declare(ControlKind::Spin, kSpin, "", {4, 90, 14, 104});
        Declare(ControlKind::ComboBox, kCombo, "", {20, 90, 100, 150}, CBS_DROPDOWNLIST);
        Declare(ControlKind::Static, kDisabled, "greyed", {110, 90, 160, 100}).enabled = false;
        Declare(ControlKind::Tab, kTabs, "", {4, 110, 180, 150});
        Declare(ControlKind::CheckBox, kCaptionOnly, "A check box whose caption is far too long", {190, 110, 250, 120});
    }
};

class Painter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(panel.Create());
        panel.Control<CButton>(kRadioOn)->SetCheck(BST_CHECKED);
        auto* progress = panel.Control<CProgressCtrl>(kProgress);
        progress->SetRange(0, 200);
        progress->SetPos(120);
        auto* slider = panel.Control<CSliderCtrl>(kSlider);
        slider->SetRange(0, 10);
        slider->SetPos(5);
        auto* combo = panel.Control<CComboBox>(kCombo);
        combo->AddString("item");
        combo->SetCurSel(0);
        auto* tabs = panel.Control<CTabCtrl>(kTabs);
        for (const char* t : {"First", "Second", "Third", "Fourth", "Fifth", "The sixth"})
            tabs->InsertItem(tabs->GetItemCount(), t);
        tabs->SetCurSel(5);
    }
    void TearDown() override { panel.DestroyWindow(); }

    // The control's rectangle in the picture (below the title bar).
    Rect Where(int id) const
    {
        const Rect r = panel.GetDlgItem(id)->GetWindowRect();
        return {r.left, r.top + kTitleHeight, r.right, r.bottom + kTitleHeight};
    }
    static int Count(const WindowPicture& p, const Rect& r, COLORREF colour)
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += p.Pixel(x, y) == colour;
        return n;
    }
    // Pixels that are neither the dialog's face nor white: ink.
    static bool Ink(COLORREF c) { return c != palette::kFace && c != palette::kWindow && c != CLR_NONE; }

    Panel panel;
};

TEST_F(Painter, WritesAPictureOfEveryKindOfControl)
{
    EXPECT_TRUE(SaveWindowPng(panel, (std::filesystem::path(testpictures::Folder()) / "ui_controls.png").string()));
}

TEST_F(Painter, AProgressBarFillsItsPartOfItsInside)
{
    const WindowPicture picture = PictureOfWindow(panel);
    const Rect bar = Where(kProgress);
    const int inside = bar.Width() - 2, middle = (bar.top + bar.bottom) / 2;
    int filled = 0;
    for (int x = bar.left + 1; x < bar.right - 1; ++x) filled += picture.Pixel(x, middle) == RGB(6, 176, 37);
    EXPECT_NEAR(filled, 0.6 * inside, 1.0);
    // The fill starts at the left edge.
    EXPECT_EQ(picture.Pixel(bar.left + 1, middle), RGB(6, 176, 37));
    EXPECT_NE(picture.Pixel(bar.right - 2, middle), RGB(6, 176, 37));
}

TEST_F(Painter, AWrappedTextStaysInsideItsControlOnSeveralLines)
{
    const WindowPicture picture = PictureOfWindow(panel);
    const Rect r = Where(kWrapped);
    // Rows with ink inside the control, and none just right of it.
    int inkRows = 0, firstInk = -1, lastInk = -1;
    for (int y = r.top; y < r.bottom; ++y) {
        bool any = false;
        for (int x = r.left; x < r.right; ++x) any = any || Ink(picture.Pixel(x, y));
        if (any) {
            ++inkRows;
            if (firstInk < 0) firstInk = y;
            lastInk = y;
        }
        for (int x = r.right; x < r.right + 10; ++x) EXPECT_FALSE(Ink(picture.Pixel(x, y))) << x << "," << y;
    }
    EXPECT_GT(lastInk - firstInk, 3 * kTextLineHeight) << "the text should take four lines or more";
    for (int y = r.bottom; y < r.bottom + 6; ++y)
        for (int x = r.left; x < r.right; ++x) EXPECT_FALSE(Ink(picture.Pixel(x, y))) << x << "," << y;
}

TEST_F(Painter, TextsAreAlignedAsTheirStylesSayAndLineBreaksBreakLines)
{
    RecordingDC dc;
    PaintWindow(panel, dc);
    const auto& calls = dc.Calls();
    auto textAt = [&](const std::string& text) -> std::pair<int, int> {
        for (const std::string& c : calls) {
            int x = 0, y = 0;
            char colour[16];
            char shown[128];
            if (std::sscanf(c.c_str(), "text %d %d %15s %127[^\n]", &x, &y, colour, shown) == 4 && text == shown) return {x, y};
        }
        ADD_FAILURE() << "no text " << text;
        return {0, 0};
    };
    // Recording contexts measure six pixels a character.
    const Rect right = Where(kRight), centre = Where(kCentre), lines = Where(kLines), button = Where(kButton);
    EXPECT_EQ(textAt("right").first + 5 * 6, right.right);
    EXPECT_EQ(textAt("centre").first, centre.left + (centre.Width() - 6 * 6) / 2);
    EXPECT_EQ(textAt("first").second + kTextLineHeight, textAt("second").second);
    EXPECT_EQ(textAt("first").first, lines.left);
    for (const std::string& c : calls) EXPECT_EQ(c.find_first_of("\r\n"), std::string::npos) << c;
    // A push button's caption in its middle, without its mnemonic mark.
    const auto go = textAt("Go");
    EXPECT_NEAR(go.first + 6, (button.left + button.right) / 2.0, 1.0);
    EXPECT_NEAR(go.second + kTextLineHeight / 2.0, (button.top + button.bottom) / 2.0, 1.0);
    // A disabled control's text is grey.
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "text " + std::to_string(Where(kDisabled).left) + " " + std::to_string(Where(kDisabled).top) + " #6d6d6d greyed"),
              calls.end());
}

TEST_F(Painter, RadioButtonsAreCirclesWithADotWhenChosen)
{
    const WindowPicture picture = PictureOfWindow(panel);
    for (const int id : {kRadioOn, kRadioOff}) {
        const Rect r = Where(id);
        const int top = r.top + (r.Height() - 13) / 2;
        const int cx = r.left + 6, cy = top + 6;
        EXPECT_EQ(picture.Pixel(cx, cy), id == kRadioOn ? palette::kText : palette::kWindow);
        // A circle, not a box: the corners of its square stay the face.
        EXPECT_EQ(picture.Pixel(r.left, top), palette::kFace);
        EXPECT_TRUE(Ink(picture.Pixel(r.left, cy)));
    }
    // A check box is a box; unchecked it is white inside.
    const Rect check = Where(kCheck);
    const int top = check.top + (check.Height() - 13) / 2;
    EXPECT_TRUE(Ink(picture.Pixel(check.left, top)));
    EXPECT_EQ(picture.Pixel(check.left + 6, top + 6), palette::kWindow);
}

TEST_F(Painter, ASliderShowsItsChannelThumbAndTicksAndArrowsAreDrawn)
{
    const WindowPicture picture = PictureOfWindow(panel);
    const Rect slider = Where(kSlider);
    // The thumb at the middle position, in the middle of the control.
    const int middle = (slider.left + slider.right) / 2;
    EXPECT_GT(Count(picture, {middle - 2, slider.top, middle + 3, slider.bottom}, palette::kHighlight), 20);
    EXPECT_EQ(Count(picture, {slider.left, slider.top, slider.left + 12, slider.bottom}, palette::kHighlight), 0);
    // Ticks at both ends below the thumb.
    EXPECT_GT(Count(picture, {slider.left, slider.top + 23, slider.left + 12, slider.bottom}, palette::kText), 0);
    EXPECT_GT(Count(picture, {slider.right - 12, slider.top + 23, slider.right, slider.bottom}, palette::kText), 0);
    // A spin button's two arrows, one in each half, and the combo's arrow.
    const Rect spin = Where(kSpin);
    const int half = (spin.top + spin.bottom) / 2;
    EXPECT_GT(Count(picture, {spin.left + 1, spin.top + 1, spin.right - 1, half - 1}, palette::kText), 2);
    EXPECT_GT(Count(picture, {spin.left + 1, half + 1, spin.right - 1, spin.bottom - 1}, palette::kText), 2);
    const Rect combo = Where(kCombo);
    EXPECT_GT(Count(picture, {combo.right - 16, combo.top + 1, combo.right - 1, combo.top + 20}, palette::kText), 2);
}

TEST_F(Painter, SliderTicksStandOnTheSidesTheStyleAsks)
{
    struct Side {
        std::uint32_t style;
        bool above, below;
    };
    for (const Side& side : {Side{0, false, true}, Side{TBS_TOP, true, false}, Side{TBS_BOTH, true, true}}) {
        auto* control = panel.Control<CSliderCtrl>(kSlider);
        control->ModifyStyle(TBS_TOP | TBS_BOTH, side.style);
        const WindowPicture picture = PictureOfWindow(panel);
        const Rect slider = Where(kSlider);
        // The ends' ticks in the first and last 12 pixels, clear of the thumb
        // in the middle; the thumb's frame is not text-coloured.
        for (const int left : {slider.left, slider.right - 12}) {
            const int above = Count(picture, {left, slider.top, left + 12, slider.top + 7}, palette::kText);
            const int below = Count(picture, {left, slider.bottom - 9, left + 12, slider.bottom}, palette::kText);
            EXPECT_EQ(above > 0, side.above) << side.style << " at " << left;
            EXPECT_EQ(below > 0, side.below) << side.style << " at " << left;
        }
        // The thumb stays between the ticks.
        const int middle = (slider.left + slider.right) / 2;
        EXPECT_EQ(Count(picture, {middle - 2, slider.top, middle + 3, slider.top + 7}, palette::kHighlight) > 0, !side.above)
            << side.style;
    }
}

TEST_F(Painter, TheSelectedTabIsShownAndMarkedWhenTheRowScrolls)
{
    auto& tabs = *panel.Control<CTabCtrl>(kTabs);
    ASSERT_TRUE(tabs.HasScrollArrows());
    const Rect strip = Where(kTabs);
    const Rect selected = tabs.GetItemRect(5);
    EXPECT_GE(selected.left, 0);
    EXPECT_LE(selected.right, strip.Width() - CTabCtrl::kScrollArrowsWidth);
    const WindowPicture picture = PictureOfWindow(panel);
    EXPECT_EQ(picture.Pixel(strip.left + selected.left + 4, strip.top + 1), palette::kHighlight);
    // The first tab scrolled out of view; back at the first, it is shown.
    EXPECT_LT(tabs.GetItemRect(0).left, 0);
    tabs.SetCurSel(0);
    EXPECT_EQ(tabs.GetItemRect(0).left, 0);
    EXPECT_EQ(tabs.FirstShown(), 0);
    // Each tab is as wide as its text and padding, side by side with a
    // small gap; the shown ones end before the arrows.
    const int shown = tabs.ShownCount();
    ASSERT_GE(shown, 2);
    ASSERT_LT(shown, tabs.GetItemCount());
    for (int i = 0; i < tabs.GetItemCount(); ++i) {
        const Rect r = tabs.GetItemRect(i);
        EXPECT_EQ(r.Width(), MeasureDialogText(tabs.GetItemText(i)) + 2 * CTabCtrl::kTabPadding) << i;
        if (i > 0) EXPECT_EQ(r.left, tabs.GetItemRect(i - 1).right + CTabCtrl::kTabGap) << i;
    }
    EXPECT_LE(tabs.GetItemRect(shown - 1).right, strip.Width() - CTabCtrl::kScrollArrowsWidth);
    EXPECT_GT(tabs.GetItemRect(shown).right, strip.Width() - CTabCtrl::kScrollArrowsWidth);
}

// Push buttons of style BS_ICON show the layer's picture of their icon in
// place of their text: 32 pixels where that fits inside the frame, else 16;
// their text where the layer has no picture of the icon, and always without
// the style.
TEST(IconButtons, ShowTheirIconInPlaceOfTheirTextWhereTheLayerHasIt)
{
    constexpr int kUnknownIcon = 4242;
    struct Case {
        const char* what;
        Rect rect;  // dialog units
        std::uint32_t style;
        int icon;
        int size;  // of the icon shown; 0: the text shows
    } const cases[] = {
        {"small", {4, 4, 30, 24}, BS_ICON, IDI_FIND, 16},
        {"large", {40, 4, 70, 34}, BS_ICON, IDI_FIND, 32},
        {"unknown icon", {80, 4, 130, 24}, BS_ICON, kUnknownIcon, 0},
        {"no style", {140, 4, 190, 24}, 0, IDI_FIND, 0},
    };
    CDialog dialog;
    dialog.SetCaption("Icons");
    dialog.SetSize(200, 60);
    int id = 100;
    for (const Case& c : cases) dialog.Declare(ControlKind::PushButton, id++, "Find :\nFind", c.rect, c.style);
    ASSERT_TRUE(dialog.Create());
    id = 100;
    for (const Case& c : cases) {
        CWnd* button = dialog.GetDlgItem(id++);
        button->SetIcon(c.icon);
        RecordingDC dc;
        PaintControl(*button, dc);
        const Rect r = button->GetWindowRect();
        std::vector<std::string> pixels, texts;
        for (const std::string& call : dc.Calls()) {
            if (call.rfind("pixels ", 0) == 0) pixels.push_back(call);
            if (call.rfind("text ", 0) == 0) texts.push_back(call);
        }
        if (c.size) {
            const int left = (r.Width() - c.size) / 2, top = (r.Height() - c.size) / 2;
            EXPECT_EQ(pixels, (std::vector<std::string>{"pixels " + std::to_string(left) + " " + std::to_string(top) + " " +
                                                        std::to_string(left + c.size) + " " + std::to_string(top + c.size)}))
                << c.what;
            EXPECT_EQ(texts, std::vector<std::string>{}) << c.what;
            EXPECT_EQ(PushButtonIcon(*button), FindIconResource(c.icon, c.size)) << c.what;
        } else {
            EXPECT_EQ(pixels, std::vector<std::string>{}) << c.what;
            EXPECT_FALSE(texts.empty()) << c.what;
            EXPECT_EQ(PushButtonIcon(*button), nullptr) << c.what;
        }
    }
    // Disabled, the icon is greyed: no colour left in it.
    CWnd* small = dialog.GetDlgItem(100);
    const WindowPicture enabled = PictureOfControl(*small);
    small->EnableWindow(false);
    const WindowPicture disabled = PictureOfControl(*small);
    const auto coloured = [](const WindowPicture& p) {
        int n = 0;
        for (COLORREF c : p.pixels) n += (c & 0xFF) != ((c >> 8) & 0xFF) || (c & 0xFF) != ((c >> 16) & 0xFF);
        return n;
    };
    EXPECT_GT(coloured(enabled), 20);
    EXPECT_EQ(coloured(disabled), 0);
    dialog.DestroyWindow();
}

TEST(IconButtons, TheFindIconIsAMagnifierOnAClearGround)
{
    for (int size : {16, 32}) {
        const BitmapResource* icon = FindIconResource(IDI_FIND, size);
        ASSERT_NE(icon, nullptr) << size;
        EXPECT_EQ(icon->width, size);
        EXPECT_EQ(icon->height, size);
        // Clear in the corners the glass and the handle leave free, drawn in
        // the glass's middle and at the handle's end.
        EXPECT_EQ(icon->Pixel(size - 1, 0), CLR_NONE) << size;
        EXPECT_EQ(icon->Pixel(0, size - 1), CLR_NONE) << size;
        EXPECT_NE(icon->Pixel(size * 6 / 16, size * 6 / 16), CLR_NONE) << size;
        EXPECT_NE(icon->Pixel(size - 1, size - 1), CLR_NONE) << size;
    }
}

TEST(TextLayout, WordsWrapAtTheWidthAndLongWordsBreak)
{
    RecordingDC dc;  // six pixels a character
    EXPECT_EQ(LayOutText(dc, "one two three", 48, true), (std::vector<std::string>{"one two", "three"}));
    EXPECT_EQ(LayOutText(dc, "one two three", 48, false), (std::vector<std::string>{"one two three"}));
    EXPECT_EQ(LayOutText(dc, "abcdefghij", 24, true), (std::vector<std::string>{"abcd", "efgh", "ij"}));
    EXPECT_EQ(LayOutText(dc, "a\r\n\r\nb", 48, true), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(LayOutText(dc, "", 48, true), (std::vector<std::string>{""}));
    EXPECT_EQ(LayOutText(dc, "word", 0, true).size(), 4u);  // a line of no width still ends
}

}  // namespace
