// The colour swatch and the line-style list, drawn through a recording
// context; the colour choice with the profile's custom colours.
#include <gtest/gtest.h>

#include "platform/profile.h"
#include "platform/ui/scriptedui.h"
#include "simulator/plots/plotcontrols.h"
#include "simulatortest.h"

namespace {

// The item spans columns 10 to 110 and rows 20 to 35, which the expected coordinates below are
// worked out from. It only points at dc, so dc must outlive it.
ui::DRAWITEMSTRUCT Item(ui::DrawContext& dc, int id, int action, int state)
{
    ui::DRAWITEMSTRUCT item;
    item.CtlType = ui::ODT_COMBOBOX;
    item.itemID = id;
    item.itemAction = action;
    item.itemState = state;
    item.dc = &dc;
    item.rcItem = {10, 20, 110, 35};
    return item;
}

TEST(ColorButton, FillsTheItemAndKeepsItsColourWhenTheChoiceIsCancelled)
{
    // Comes first because the test writes colour keys to the profile.
    simtest::UsePrivateProfile();
    CColorButton swatch;
    swatch.SetColor(ui::RGB(1, 2, 3));
    ui::RecordingDC dc;
    ui::DRAWITEMSTRUCT item;
    item.dc = &dc;
    item.rcItem = {0, 0, 24, 12};
    item.itemState = ui::ODS_FOCUS | ui::ODS_SELECTED;  // no focus or pressed look
    swatch.DrawItem(item);
    // Comparing the whole call list also proves that nothing was drawn besides the fill.
    EXPECT_EQ(dc.Calls(), std::vector<std::string>{"fill 0 0 24 12 #010203"});

    platform::WriteProfileInt("tools\\graph editor\\colors", "color3", 77);
    ui::ScriptedUi person;
    // No colour stands for a cancel, yet the answer still carries sixteen changed custom colours.
    // Neither the swatch nor the profile may take anything from it, so color3 stays 77.
    person.AnswerNextColor(std::nullopt, std::vector<ui::COLORREF>(16, 5));
    EXPECT_EQ(swatch.PickColor(), 0);
    EXPECT_EQ(swatch.GetColor(), ui::RGB(1, 2, 3));
    EXPECT_EQ(platform::GetProfileInt("tools\\graph editor\\colors", "color3", -1), 77);
    ASSERT_EQ(person.ColorRequests().size(), 1u);
    EXPECT_EQ(person.ColorRequests()[0].initial, ui::RGB(1, 2, 3));
    // The number in the key is the slot in the custom colours, so color3 arrives in slot 3.
    EXPECT_EQ(person.ColorRequests()[0].custom[3], 77u);
    EXPECT_EQ(person.ColorRequests()[0].custom[4], 0xFFFFFFu);  // unset keys are white
    EXPECT_NE(person.ColorRequests()[0].flags & ui::CC_FULLOPEN, 0u);

    person.AnswerNextColor(ui::RGB(9, 8, 7), std::vector<ui::COLORREF>(16, 5));
    EXPECT_EQ(swatch.PickColor(), 1);
    EXPECT_EQ(swatch.GetColor(), ui::RGB(9, 8, 7));
    // Accepting a colour saves the custom colours as well, and 5 replaces the 77.
    EXPECT_EQ(platform::GetProfileInt("tools\\graph editor\\colors", "color3", -1), 5);
}

TEST(LineStyleComboBox, DrawsEachStyleAcrossTheMiddleOfTheItem)
{
    const CLineStyleComboBox combo;
    struct Case {
        int id;
        std::vector<std::string> calls;
    };
    // Middle row: 20 + (35 - 20) / 2 = 27. Dashes as the layer's cosmetic pens.
    const Case cases[] = {
        {0, {"line 10 27 110 27 #000000"}},
        {1, {"line 10 27 28 27 #000000", "line 34 27 52 27 #000000", "line 58 27 76 27 #000000",
             "line 82 27 100 27 #000000", "line 106 27 110 27 #000000"}},
        {3, {"line 10 27 19 27 #000000", "line 25 27 28 27 #000000", "line 34 27 43 27 #000000",
             "line 49 27 52 27 #000000", "line 58 27 67 27 #000000", "line 73 27 76 27 #000000",
             "line 82 27 91 27 #000000", "line 97 27 100 27 #000000", "line 106 27 110 27 #000000"}},
        {5, {"text 48 21 #000000 None"}},
        {-1, {}},
    };
    // Style 1 draws 18 pixels and skips 6; style 3 alternates 9 and 3 with gaps of 6. The last
    // dash is cut at the right edge, as in 106 to 110. An id of -1 draws nothing.
    for (const Case& c : cases) {
        ui::RecordingDC dc;
        auto item = Item(dc, c.id, ui::ODA_DRAWENTIRE, 0);
        combo.DrawItem(item);
        EXPECT_EQ(dc.Calls(), c.calls) << c.id;
    }
    ui::RecordingDC dotted;
    auto item = Item(dotted, 2, ui::ODA_DRAWENTIRE, 0);
    combo.DrawItem(item);
    // Dashes begin at offsets 0, 6, 12 and so on up to 96, which makes 17.
    EXPECT_EQ(dotted.Calls().size(), 17u);  // 3 on, 3 off over 100 pixels
    // Selection: a black frame when selected, a white one erases it.
    ui::RecordingDC dc;
    // A selection change draws only the frame and leaves the line alone, so the calls expected
    // below hold no line. All three items share one context to show their order.
    auto selected = Item(dc, 0, ui::ODA_SELECT, ui::ODS_SELECTED);
    combo.DrawItem(selected);
    auto cleared = Item(dc, 0, ui::ODA_SELECT, 0);
    combo.DrawItem(cleared);
    auto none = Item(dc, 5, ui::ODA_DRAWENTIRE, ui::ODS_SELECTED);
    combo.DrawItem(none);  // "None" has no frame
    EXPECT_EQ(dc.Calls(), (std::vector<std::string>{"frame 10 20 110 35 #000000", "frame 10 20 110 35 #ffffff",
                                                    "text 48 21 #000000 None"}));
}

}  // namespace
