// Every control kind through the driver: what a person's action changes and
// which notifications reach the dialog, in which order.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/driver.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/menu.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/tabctrl.h"
#include "platform/ui/treectrl.h"

namespace {

using namespace ui;

// Several expected logs spell these ids as numbers (10 for kEdit, 16 for kCombo, 19 for kSlider),
// so new ids belong at the end. The three radio ids must stay consecutive, as
// GetCheckedRadioButton takes them as a range.
enum Id {
    kEdit = 10, kCheck, kRadio1, kRadio2, kRadio3, kOther, kCombo, kList, kSpin, kSlider, kScroll, kProgress,
    kTab, kTree, kListView, kOwnerDraw, kDropList, kMulti, kGroupRadio, kSwatches,
};

// A modeless dialog that logs every notification it gets.
class Panel : public CDialog {
public:
    // Declares the controls and registers the handlers before the window exists; the fixture
    // creates it afterwards.
    Panel() : CDialog(400)
    {
        SetCaption("Panel");
        SetSize(400, 300);
        Declare(ControlKind::Edit, kEdit, "", {0, 0, 60, 12});
        Declare(ControlKind::CheckBox, kCheck, "Check", {0, 14, 60, 24});
        // WS_GROUP opens a radio group that lasts until the next control with that style. The
        // order of declaration therefore matters: kOther ends this group and puts kGroupRadio in
        // another.
        Declare(ControlKind::RadioButton, kRadio1, "One", {0, 26, 60, 36}, WS_GROUP);
        Declare(ControlKind::RadioButton, kRadio2, "Two", {0, 38, 60, 48});
        Declare(ControlKind::RadioButton, kRadio3, "Three", {0, 50, 60, 60});
        Declare(ControlKind::GroupBox, kOther, "Other", {0, 62, 60, 90}, WS_GROUP);
        Declare(ControlKind::RadioButton, kGroupRadio, "Alone", {2, 70, 58, 80});
        Declare(ControlKind::ComboBox, kCombo, "", {70, 0, 150, 60}, CBS_DROPDOWN | CBS_SORT);
        Declare(ControlKind::ComboBox, kDropList, "", {70, 14, 150, 60}, CBS_DROPDOWNLIST);
        Declare(ControlKind::ListBox, kList, "", {70, 30, 150, 60});
        Declare(ControlKind::ListBox, kMulti, "", {70, 62, 150, 90}, LBS_MULTIPLESEL);
        // The style makes the spin button write its position into its buddy, which the spin tests
        // set to kEdit.
        Declare(ControlKind::Spin, kSpin, "", {62, 0, 68, 12}, UDS_SETBUDDYINT);
        Declare(ControlKind::Slider, kSlider, "", {0, 100, 100, 112});
        Declare(ControlKind::ScrollBar, kScroll, "", {0, 114, 100, 122}, SBS_VERT);
        Declare(ControlKind::Progress, kProgress, "", {0, 124, 100, 132});
        Declare(ControlKind::Tab, kTab, "", {160, 0, 300, 20});
        Declare(ControlKind::Tree, kTree, "", {160, 24, 300, 120}, TVS_LINESATROOT);
        Declare(ControlKind::ListView, kListView, "", {160, 124, 300, 200}, LVS_REPORT | LVS_SINGLESEL);
        Declare(ControlKind::OwnerDrawButton, kOwnerDraw, "Swatch", {0, 140, 40, 154});
        Declare(ControlKind::ComboBox, kSwatches, "", {50, 140, 100, 200}, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED);
        // Every code is registered for all five controls, fitting or not. List boxes share the
        // combo box's value 1 for a changed selection, so CBN_SELCHANGE logs theirs as well.
        for (int id : {kEdit, kCombo, kDropList, kList, kMulti})
            for (int code : {EN_CHANGE, EN_MAXTEXT, CBN_SELCHANGE, CBN_DROPDOWN, CBN_CLOSEUP, CBN_EDITCHANGE, LBN_DBLCLK})
                OnCommand(id, code, [this, id, code] { Log("command", id, code); });
        // kGroupRadio is left out, so clicking it leaves no trace in the log.
        for (int id : {kCheck, kRadio1, kRadio2, kRadio3})
            OnCommand(id, BN_CLICKED, [this, id] { Log("clicked", id, 0); });
        for (int code : {NM_CLICK, NM_DBLCLK, NM_RCLICK, LVN_ITEMCHANGED, LVN_COLUMNCLICK, TVN_SELCHANGED,
                         TVN_ITEMEXPANDING, TVN_ITEMEXPANDED, TCN_SELCHANGE})
            for (int id : {kTree, kListView, kTab})
                OnNotify(id, code, [this, id, code](NMHDR& h) -> LRESULT {
                    Log("notify", id, code);
                    // NMHDR is the first member of the larger structures, so the header can be
                    // cast to the one its code stands for. The cast is right for that code only.
                    if (code == LVN_ITEMCHANGED) {
                        auto& lv = reinterpret_cast<NMLISTVIEW&>(h);
                        log.back() += " row " + std::to_string(lv.iItem);
                    }
                    if (code == NM_RCLICK) {
                        auto& act = reinterpret_cast<NMITEMACTIVATE&>(h);
                        log.back() += " at " + std::to_string(act.ptAction.x) + "," + std::to_string(act.ptAction.y);
                    }
                    // 0 lets the action go on, which matters for TVN_ITEMEXPANDING, where another
                    // answer would stop it.
                    return 0;
                });
        // The two questions before a change are answered but not logged, so the expected logs hold
        // only changes that took place.
        OnNotify(kTree, TVN_SELCHANGING, [this](NMHDR&) -> LRESULT { return vetoTree ? 1 : 0; });
        OnNotify(kTab, TCN_SELCHANGING, [this](NMHDR&) -> LRESULT { return vetoTab ? 1 : 0; });
        // Logs the position before the step and the proposed change, also when the step is then
        // refused.
        OnNotify(kSpin, UDN_DELTAPOS, [this](NMHDR& h) -> LRESULT {
            auto& ud = reinterpret_cast<NMUPDOWN&>(h);
            Log("delta", ud.iPos, ud.iDelta);
            return vetoSpin ? 1 : 0;
        });
        // Code and position share one number: SB_THUMBTRACK (5) at 42 is logged as 5042. This
        // stays readable only for positions from 0 to 999.
        OnScroll([this](int code, int pos, CWnd* control) { Log("scroll", control->GetDlgCtrlID(), code * 1000 + pos); });
        OnDrawItem(kOwnerDraw, [](DRAWITEMSTRUCT& item) {
            item.dc->FillRect(item.rcItem, RGB(255, 0, 0));
            item.dc->TextOut(item.rcItem.left, item.rcItem.top, "owner", RGB(0, 0, 0));
        });
        // Colour swatches: the item data is the colour.
        OnDrawItem(kSwatches, [](DRAWITEMSTRUCT& item) {
            // The colour comes from the item data alone, so a drawing with the right colour proves
            // that the data reached the handler.
            item.dc->FillRect(item.rcItem, static_cast<COLORREF>(item.itemData));
            item.dc->TextOut(item.rcItem.left, item.rcItem.top, "item " + std::to_string(item.itemID), RGB(0, 0, 0));
        });
    }
    void Log(const char* what, int a, int b) { log.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b)); }
    std::vector<std::string> log;
    bool vetoTree = false;
    bool vetoTab = false;
    bool vetoSpin = false;
};

class Controls : public ::testing::Test {
protected:
    // If the window cannot be created, the fatal assertion keeps the test body from running.
    void SetUp() override { ASSERT_TRUE(panel.Create()); }
    void TearDown() override { panel.DestroyWindow(); }
    template <typename T>
    T& Get(int id)
    {
        // Dereferenced without a check, so the id must name a declared control of kind T.
        return *panel.Control<T>(id);
    }
    Panel panel;
    // Members are built in the order they are declared, so panel must stand before the driver that
    // is bound to it.
    DialogDriver d{panel};
};

TEST_F(Controls, EditTypingIsCutToTheLimitAndRefusedWhenReadOnly)
{
    // Typing six characters against a limit of 3 keeps "abc" and reports the overflow before the
    // change. The later typing into the read-only field fails and adds nothing to the log.
    Get<CEdit>(kEdit).SetLimitText(3);
    EXPECT_TRUE(d.SetText(kEdit, "abcdef"));
    EXPECT_EQ(d.Text(kEdit), "abc");
    int start = 0, end = 0;
    Get<CEdit>(kEdit).GetSel(start, end);
    EXPECT_EQ(end, 3);
    Get<CEdit>(kEdit).SetReadOnly(true);
    EXPECT_FALSE(d.SetText(kEdit, "x"));
    EXPECT_EQ(panel.log, (std::vector<std::string>{"command 10 1281", "command 10 768"}));  // EN_MAXTEXT, EN_CHANGE
}

TEST_F(Controls, CheckBoxesToggleAndRadioButtonsKeepOneOfTheirGroup)
{
    EXPECT_TRUE(d.Click(kCheck));
    EXPECT_EQ(d.Checked(kCheck), BST_CHECKED);
    EXPECT_TRUE(d.Check(kCheck, true));  // already checked: no click
    EXPECT_TRUE(d.Check(kCheck, false));
    EXPECT_EQ(d.Checked(kCheck), BST_UNCHECKED);
    // Checked first, so that the clicks in the other group would clear it if the groups were not
    // kept apart.
    d.Check(kGroupRadio, true);
    d.Click(kRadio2);
    d.Click(kRadio3);
    EXPECT_EQ(panel.GetCheckedRadioButton(kRadio1, kRadio3), kRadio3);
    EXPECT_EQ(d.Checked(kGroupRadio), BST_CHECKED);  // another group
    // Two entries for the check box: the click and the unchecking. The call that found it already
    // checked added none.
    EXPECT_EQ(panel.log, (std::vector<std::string>{"clicked 11 0", "clicked 11 0", "clicked 13 0", "clicked 14 0"}));
}

TEST_F(Controls, ComboBoxesSortFindAndNotifyAPersonsChoice)
{
    CComboBox& combo = Get<CComboBox>(kCombo);
    combo.AddString("beta");
    combo.AddString("Alpha");
    combo.AddString("gamma");
    // Sorting ignores case and gives Alpha, beta, gamma, so index 2 is gamma although it was not
    // placed by hand.
    combo.SetItemData(2, 77);
    EXPECT_EQ(combo.GetLBText(0), "Alpha");
    EXPECT_EQ(combo.FindStringExact(-1, "GAMMA"), 2);
    EXPECT_TRUE(d.ChooseText(kCombo, "gamma"));
    EXPECT_EQ(d.Selection(kCombo), 2);
    EXPECT_EQ(d.Text(kCombo), "gamma");
    EXPECT_EQ(combo.GetItemData(2), 77u);
    EXPECT_TRUE(d.SetText(kCombo, "free text"));  // a drop-down takes typing
    // Free typing matches no item and drops the selection.
    EXPECT_EQ(d.Selection(kCombo), -1);
    EXPECT_FALSE(d.SetText(kDropList, "x"));  // a drop-list does not
    EXPECT_FALSE(d.Choose(kCombo, 9));
    // Choosing from the list logs opening (7), the selection (1) and closing (8), then typing logs
    // 5. The two refused actions and the strings added by code leave nothing.
    EXPECT_EQ(panel.log, (std::vector<std::string>{"command 16 7", "command 16 1", "command 16 8", "command 16 5"}));
}

// Adding to a sorted list answers the new item's place, also when the
// items move to make room.
TEST_F(Controls, SortedAddingAnswersTheNewItemsPlace)
{
    CComboBox& combo = Get<CComboBox>(kCombo);
    // The texts run z9, z8, y9, y8 down to g8, each sorting before all earlier ones, so the answer
    // is 0 every time while the list keeps growing.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(combo.AddString(std::string(1, char('z' - i / 2)) + std::to_string(9 - i % 2)), 0) << i;
    EXPECT_EQ(combo.AddString("zz"), 40);
    // Twelve texts, g8 to l9, sort before "m", so it lands in the middle and the items after it
    // must move.
    const int m = combo.AddString("m");
    EXPECT_EQ(m, combo.FindStringExact(-1, "m"));
}

TEST_F(Controls, ListBoxesSelectOneOrToggleMany)
{
    CListBox& list = Get<CListBox>(kList);
    for (const char* t : {"a", "b", "c"}) list.AddString(t);
    EXPECT_TRUE(d.Choose(kList, 1));
    EXPECT_TRUE(d.DoubleClickItem(kList, 2));
    EXPECT_EQ(list.GetCurSel(), 2);
    CListBox& multi = Get<CListBox>(kMulti);
    for (const char* t : {"a", "b", "c"}) multi.AddString(t);
    // A choice in a multiple-selection list toggles: item 0 is switched on and off again, which
    // leaves only item 2.
    d.Choose(kMulti, 0);
    d.Choose(kMulti, 2);
    d.Choose(kMulti, 0);
    EXPECT_EQ(multi.GetSelItems(), std::vector<int>{2});
    EXPECT_EQ(panel.log.back(), "command " + std::to_string(kMulti) + " 1");
    // Entry 0 belongs to the single click on item 1. The double click on item 2 first changes the
    // selection (1) and then reports itself (2).
    EXPECT_EQ(panel.log[1], "command " + std::to_string(kList) + " 1");
    EXPECT_EQ(panel.log[2], "command " + std::to_string(kList) + " 2");
}

// One step of the spin button: the range and start position, the step asked for, and the position
// expected afterwards. A lower bound above the upper one makes the range run backwards.
struct SpinCase {
    const char* name;
    int lower, upper, start, delta;
    bool wrap, veto;
    int expected;
};

// The case's name, so that the test names ctest shows stay the same.
void PrintTo(const SpinCase& c, std::ostream* out) { *out << c.name; }

class SpinSteps : public Controls, public ::testing::WithParamInterface<SpinCase> {};

TEST_P(SpinSteps, MoveWithinTheRangeUnlessTheParentRefuses)
{
    const SpinCase& c = GetParam();
    CSpinButtonCtrl& spin = Get<CSpinButtonCtrl>(kSpin);
    spin.SetBuddy(panel.GetDlgItem(kEdit));
    if (c.wrap) spin.ModifyStyle(0, UDS_WRAP);
    spin.SetRange(c.lower, c.upper);
    spin.SetPos(c.start);
    panel.vetoSpin = c.veto;
    // True even when the parent refuses or the position is already at the end, so the result says
    // nothing about movement; the position has to be checked separately.
    EXPECT_TRUE(d.Spin(kSpin, c.delta));
    EXPECT_EQ(spin.GetPos(), c.expected);
    // Being the first entry, it also shows that setting the range and position in code notified
    // nobody. In a backwards range the parent sees the step with its sign turned.
    EXPECT_EQ(panel.log.front(), "delta " + std::to_string(c.start) + " " + std::to_string(c.lower > c.upper ? -c.delta : c.delta));
    if (!c.veto) {
        EXPECT_EQ(d.Text(kEdit), std::to_string(c.expected));  // the buddy shows the position
    }
}

// At the bottom the parent is still told of the full step of -1, though the position stays 9. With
// wrapping, 5 + 1 passes the top and lands on 0. In the range 100 to 0, a step up from 50 gives
// 49.
const SpinCase kSpinCases[] = {
    {"Up", 9, 11, 10, 1, false, false, 11},
    {"DownAtTheBottom", 9, 11, 9, -1, false, false, 9},
    {"WrapsPastTheTop", 0, 5, 5, 1, true, false, 0},
    {"BackwardsRange", 100, 0, 50, 1, false, false, 49},
    {"RefusedByTheParent", 9, 11, 10, 1, false, true, 10},
};
// The generator turns each case's name into the test's name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Controls, SpinSteps, ::testing::ValuesIn(kSpinCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Controls, SlidersAndScrollBarsReportCodesAndLeaveThePositionToTheirOwner)
{
    CSliderCtrl& slider = Get<CSliderCtrl>(kSlider);
    slider.SetRange(0, 100);
    // 150 is beyond the range and held at 100. The scroll actions below leave it there, since the
    // handler only logs and moving the slider is its owner's task.
    slider.SetPos(150);
    EXPECT_EQ(slider.GetPos(), 100);  // held at the end
    EXPECT_TRUE(d.Scroll(kSlider, SB_LINEDOWN));
    EXPECT_TRUE(d.Scroll(kSlider, SB_THUMBTRACK, 42));
    EXPECT_TRUE(d.Scroll(kScroll, SB_PAGEUP));
    EXPECT_EQ(slider.GetPos(), 100);
    // Line down is code 1 and page up code 2, both with position 0; the tracked thumb is code 5
    // and brings its own position.
    EXPECT_EQ(panel.log, (std::vector<std::string>{"scroll 19 1000", "scroll 19 5042", "scroll 20 2000"}));
    EXPECT_EQ(d.Selection(kSlider), 100);
}

// The slider of the panel is 100 dialog units (150 pixels) long: its
// channel 135 pixels, room for 67 ticks two pixels apart.
struct TickCase {
    const char* name;
    // Added to the style the panel declared, not put in its place.
    std::uint32_t style;
    int minimum, maximum, frequency;
    std::vector<int> ticks;
    bool before, after;
};

class SliderTicks : public Controls, public ::testing::WithParamInterface<TickCase> {};

TEST_P(SliderTicks, StandWhereTheStyleAndFrequencyPutThem)
{
    const TickCase& c = GetParam();
    CSliderCtrl& slider = Get<CSliderCtrl>(kSlider);
    slider.ModifyStyle(0, c.style);
    slider.SetRange(c.minimum, c.maximum);
    slider.SetTicFreq(c.frequency);
    // The tick limit follows from this length, so the two crowded cases hold only while it is 135.
    EXPECT_EQ(slider.ChannelLength(), 135);
    EXPECT_EQ(slider.TickPositions(), c.ticks);
    EXPECT_EQ(slider.TicksBefore(), c.before);
    EXPECT_EQ(slider.TicksAfter(), c.after);
}

// Without TBS_AUTOTICKS the frequency is ignored and only the ends get ticks. The closest case
// needs 67 gaps of two pixels, 134 of the 135 available; 68 would need 136, and then no ticks are
// given at all. Over the whole int range the steps are INT_MIN, -1 and INT_MAX - 1; one more would
// overflow, so the end is added instead.
const TickCase kTickCases[] = {
    {"EndsOnly", 0, 0, 10, 3, {0, 10}, false, true},
    {"EveryFrequencyAndTheEnd", TBS_AUTOTICKS, 0, 10, 3, {0, 3, 6, 9, 10}, false, true},
    {"FrequencyDividesTheRange", TBS_AUTOTICKS, -4, 4, 2, {-4, -2, 0, 2, 4}, false, true},
    {"NoFrequencyMeansOne", TBS_AUTOTICKS, 0, 3, 0, {0, 1, 2, 3}, false, true},
    {"Above", TBS_TOP, 0, 5, 1, {0, 5}, true, false},
    {"BothSides", TBS_BOTH | TBS_AUTOTICKS, 0, 4, 2, {0, 2, 4}, true, true},
    {"NoTicks", TBS_NOTICKS | TBS_AUTOTICKS, 0, 10, 1, {}, false, true},
    {"EmptyRange", 0, 5, 5, 1, {}, false, true},
    {"AsCloseAsTheChannelAllows", TBS_AUTOTICKS, 0, 67, 1, [] {
         // Both ends count, so 67 steps make 68 positions.
         std::vector<int> all;
         for (int i = 0; i <= 67; ++i) all.push_back(i);
         return all;
     }(), false, true},
    {"TooCloseForTheChannel", TBS_AUTOTICKS, 0, 68, 1, {}, false, true},
    {"WholeIntRange", TBS_AUTOTICKS, INT_MIN, INT_MAX, INT_MAX, {INT_MIN, -1, INT_MAX - 1, INT_MAX}, false, true},
};
INSTANTIATE_TEST_SUITE_P(Controls, SliderTicks, ::testing::ValuesIn(kTickCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Controls, ProgressBarsStepAndWrap)
{
    CProgressCtrl& bar = Get<CProgressCtrl>(kProgress);
    bar.SetRange(0, 25);
    bar.SetPos(20);
    // The default step of 10 takes 20 to 30, which is 5 past the top and wraps to 5. StepIt and
    // SetPos both return the position before the call, hence 20 here and 5 from SetPos(99), which
    // stops at 25.
    EXPECT_EQ(bar.StepIt(), 20);
    EXPECT_EQ(bar.GetPos(), 5);
    EXPECT_EQ(bar.SetPos(99), 5);
    EXPECT_EQ(d.Selection(kProgress), 25);
}

TEST_F(Controls, TabsChangeUnlessTheParentRefuses)
{
    CTabCtrl& tab = Get<CTabCtrl>(kTab);
    tab.InsertItem(0, "First");
    tab.InsertItem(1, "Second");
    // Selecting in code sends no notification, so the single logged entry, TCN_SELCHANGE (-551),
    // comes from the one choice the parent allowed.
    tab.SetCurSel(0);
    EXPECT_TRUE(d.Choose(kTab, 1));
    panel.vetoTab = true;
    EXPECT_FALSE(d.Choose(kTab, 0));
    EXPECT_EQ(d.Selection(kTab), 1);
    EXPECT_EQ(panel.log, (std::vector<std::string>{"notify " + std::to_string(kTab) + " -551"}));
}

TEST_F(Controls, TreesInsertSortExpandSelectAndHitTest)
{
    CTreeCtrl& tree = Get<CTreeCtrl>(kTree);
    const HTREEITEM model = tree.InsertItem("Model", 1, 2);
    const HTREEITEM b = tree.InsertItem("b", model);
    // Placed before "b" by its text, ignoring case. With "c" then put first, the children stand as
    // c, A, b until SortChildren makes them A, b, c.
    const HTREEITEM a = tree.InsertItem("A", model, TVI_SORT);
    const HTREEITEM c = tree.InsertItem("c", model, TVI_FIRST);
    EXPECT_EQ(tree.GetChildItem(model), c);
    tree.SortChildren(model);
    EXPECT_EQ(tree.GetChildItem(model), a);
    EXPECT_EQ(tree.GetNextSiblingItem(a), b);
    EXPECT_EQ(tree.GetParentItem(b), model);
    int image = 0, selectedImage = 0;
    tree.GetItemImage(model, image, selectedImage);
    EXPECT_EQ(selectedImage, 2);

    // Children of a collapsed item do not count as visible.
    EXPECT_EQ(tree.VisibleItems().size(), 1u);
    EXPECT_TRUE(d.ExpandTreeItem(kTree, model));
    EXPECT_EQ(tree.VisibleItems().size(), 4u);
    EXPECT_EQ(d.FindTreeItem(kTree, "Model/b"), b);
    // A path that leads nowhere gives 0, the value for no item.
    EXPECT_EQ(d.FindTreeItem(kTree, "Model/x"), 0u);
    EXPECT_TRUE(d.SelectTreeItem(kTree, b));
    panel.vetoTree = true;
    // The refused change must leave the earlier selection in place.
    EXPECT_FALSE(d.SelectTreeItem(kTree, c));
    EXPECT_EQ(tree.GetSelectedItem(), b);

    // Rows of 16 pixels; labels after the indent and, with images, the icon.
    unsigned flags = 0;
    EXPECT_EQ(tree.HitTest({40, 3}, &flags), model);
    EXPECT_EQ(flags, static_cast<unsigned>(TVHT_ONITEMLABEL));
    EXPECT_EQ(tree.HitTest({25, 3}, &flags), model);
    EXPECT_EQ(flags, static_cast<unsigned>(TVHT_ONITEMICON));
    // 16 * 2 + 5 falls in the third row. The rows are Model, A, b, c, so this is b, while 16 * 9
    // lies below the last of them.
    EXPECT_EQ(tree.HitTest({45, 16 * 2 + 5}, &flags), b);
    EXPECT_EQ(tree.HitTest({45, 16 * 9}, &flags), 0u);
    EXPECT_EQ(flags, static_cast<unsigned>(TVHT_NOWHERE));

    // Cleared so that the comparison below sees the right click alone.
    panel.log.clear();
    EXPECT_TRUE(d.RightClickTreeItem(kTree, a));
    EXPECT_EQ(tree.HitTest(GetCursorPos()), a);  // the handler finds the item under the pointer
    // The middle of the second row's label, the rows beginning a pixel inside the frame.
    EXPECT_EQ(panel.log, (std::vector<std::string>{"notify " + std::to_string(kTree) + " -5 at 43,25"}));
    // Deleting the parent takes its children along, the selected one among them, so the selection
    // must be empty as well.
    tree.DeleteItem(model);
    EXPECT_EQ(tree.GetCount(), 0);
    EXPECT_EQ(tree.GetSelectedItem(), 0u);
}

TEST_F(Controls, ListViewsKeepColumnsRowsStatesAndHitSubItems)
{
    CListCtrl& list = Get<CListCtrl>(kListView);
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 60);
    list.InsertColumn(1, "Value", LVCFMT_RIGHT, 40);
    for (const char* name : {"x", "y", "z"}) {
        const int row = list.InsertItem(list.GetItemCount(), name);
        list.SetItemText(row, 1, std::string("value of ") + name);
        // The first letter as a number, which the sort below compares. SortItems hands its
        // function the item data, not the row or its text.
        list.SetItemData(row, static_cast<std::uintptr_t>(name[0]));
    }
    EXPECT_TRUE(list.SetColumnWidth(1, LVSCW_AUTOSIZE));
    // The widest text in the dialog font and a margin.
    EXPECT_EQ(list.GetColumnWidth(1), MeasureDialogText("value of x") + 12);
    EXPECT_EQ(list.FindItem("Y"), 1);
    // The search begins after the given row and does not wrap round, so row 1 itself is not found
    // again.
    EXPECT_EQ(list.FindItem("y", 1), -1);

    LVHITTESTINFO hit;
    // x = 70 is past the first column's 60 pixels and so in column 1; y is 3 pixels into the third
    // row.
    hit.pt = {70, CListCtrl::kHeaderHeight + CListCtrl::kRowHeight * 2 + 3};
    EXPECT_EQ(list.SubItemHitTest(hit), 2);
    EXPECT_EQ(hit.iSubItem, 1);

    EXPECT_TRUE(d.ClickListItem(kListView, 0));
    // In a single-selection list this click replaces the selection of row 0, and the count stays
    // 1.
    EXPECT_TRUE(d.ClickListItem(kListView, 2, 1));
    EXPECT_EQ(list.GetSelectedCount(), 1);
    EXPECT_EQ(d.Selection(kListView), 2);
    EXPECT_TRUE(d.CheckListItem(kListView, 1, true));
    EXPECT_TRUE(list.GetCheck(1));
    EXPECT_TRUE(d.ClickHeader(kListView, 1));
    // The header click only notifies; sorting is a step of its own. Subtracting a from b puts z
    // first, and its second column must move with it.
    list.SortItems([](std::uintptr_t a, std::uintptr_t b) { return static_cast<int>(b) - static_cast<int>(a); });
    EXPECT_EQ(list.GetItemText(0, 0), "z");
    EXPECT_EQ(list.GetItemText(0, 1), "value of z");
    // The last notifications: the check box of row 1, then the header.
    ASSERT_GE(panel.log.size(), 2u);
    // -101 is LVN_ITEMCHANGED and -108 LVN_COLUMNCLICK. Only the end of the log is compared, as
    // the row clicks before it add entries of their own.
    EXPECT_EQ(panel.log[panel.log.size() - 2], "notify " + std::to_string(kListView) + " -101 row 1");
    EXPECT_EQ(panel.log.back(), "notify " + std::to_string(kListView) + " -108");
}

TEST_F(Controls, SortedListViewsPlaceRowsByText)
{
    CListCtrl& list = Get<CListCtrl>(kListView);
    list.ModifyStyle(0, LVS_SORTASCENDING);
    list.InsertColumn(0, "Name");
    // Each row asks for place 0, but the sorting style overrules it and gives Apple, fig, pear.
    for (const char* name : {"pear", "Apple", "fig"}) list.InsertItem(0, name);
    EXPECT_EQ(list.GetItemText(0, 0), "Apple");
    EXPECT_EQ(list.GetItemText(2, 0), "pear");
}

TEST_F(Controls, OwnerDrawnButtonsAreDrawnByTheirParent)
{
    RecordingDC dc;
    PaintWindow(panel, dc);
    const auto& calls = dc.Calls();
    // Below the title bar.
    const Rect r = panel.GetDlgItem(kOwnerDraw)->GetWindowRect();
    // The control's rectangle does not include the title bar, while the recorded drawing does, so
    // its height is added to both edges.
    const int top = r.top + kTitleHeight, bottom = r.bottom + kTitleHeight;
    EXPECT_NE(std::find(calls.begin(), calls.end(),
                        "fill " + std::to_string(r.left) + " " + std::to_string(top) + " " + std::to_string(r.right) +
                            " " + std::to_string(bottom) + " #ff0000"),
              calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "text 4 2 #ffffff Panel"), calls.end());
}

TEST_F(Controls, OwnerDrawnComboItemsAreDrawnWithTheirData)
{
    CComboBox& swatches = Get<CComboBox>(kSwatches);
    swatches.AddString("red");
    swatches.AddString("blue");
    // Only the second item gets blue, and it is the one chosen, so a blue fill can come only from
    // that item's data.
    swatches.SetItemData(1, RGB(0, 0, 255));
    EXPECT_TRUE(d.Choose(kSwatches, 1));
    RecordingDC dc;
    PaintWindow(panel, dc);
    const auto& calls = dc.Calls();
    // Finds the first fill in blue; the prefix check keeps other calls that mention the colour
    // out. The item's text is then searched from there on, since it must be drawn over the fill.
    const auto drawn = std::find_if(calls.begin(), calls.end(), [](const std::string& c) {
        return c.rfind("fill ", 0) == 0 && c.find("#0000ff") != std::string::npos;
    });
    ASSERT_NE(drawn, calls.end());
    EXPECT_NE(std::find_if(drawn, calls.end(), [](const std::string& c) { return c.find(" item 1") != std::string::npos; }),
              calls.end());
}

TEST_F(Controls, PopupMenusAreAnsweredByThePerson)
{
    ScriptedUi person;
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 501, "&Open");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING | MF_GRAYED, 502, "&Delete");
    // The id stays 501 and only the text changes, so the recorded menu must show the new text.
    menu.ModifyMenu(501, MF_BYCOMMAND | MF_STRING, 501, "&Open Plot");
    person.AnswerNextMenu(501);
    person.AnswerNextMenu(502);
    int commands = 0;
    panel.OnCommand(501, BN_CLICKED, [&] { ++commands; });
    // TPM_RETURNCMD gives back the chosen id and sends no command, which the count of 0 below
    // confirms.
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &panel), 501);
    EXPECT_EQ(menu.TrackPopupMenu(0, 10, 10, &panel), 0);  // a grayed item cannot be chosen
    // Both queued answers are used up by now, so the person dismisses the menu.
    EXPECT_EQ(menu.TrackPopupMenu(0, 10, 10, &panel), 0);  // dismissed
    EXPECT_EQ(commands, 0);
    person.AnswerNextMenu(501);
    // Without TPM_RETURNCMD the result is 1 for a choice made, and the command goes to the panel.
    EXPECT_EQ(menu.TrackPopupMenu(0, 10, 10, &panel), 1);
    EXPECT_EQ(commands, 1);
    // The separator takes a place in the list with an empty text.
    EXPECT_EQ(person.Menus()[0], (std::vector<std::string>{"&Open Plot", "", "&Delete"}));
}

// A sub-menu is a copy inside its item; commands are found in it by id,
// and a copy of the menu holds copies of its sub-menus.
TEST_F(Controls, SubMenusAreFoundByCommandAndCopiedWithTheirMenu)
{
    CMenu insert;
    insert.CreatePopupMenu();
    insert.AppendMenu(MF_STRING, 601, "&Cube");
    insert.AppendMenu(MF_STRING, 602, "&Sphere");
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 501, "&Copy");
    menu.AppendMenu(MF_POPUP, insert, "&Insert");
    ASSERT_EQ(menu.GetMenuItemCount(), 2);
    // An item that opens a sub-menu has no command id, hence -1.
    EXPECT_EQ(menu.GetMenuItemID(1), -1);
    ASSERT_NE(menu.GetSubMenu(1), nullptr);
    EXPECT_EQ(menu.GetSubMenu(0), nullptr);
    // By command the search goes down into sub-menus, though 602 is not in the outer menu itself.
    EXPECT_EQ(menu.GetMenuString(602, MF_BYCOMMAND), "&Sphere");
    EXPECT_NE(menu.GetMenuState(1, MF_BYPOSITION) & MF_POPUP, 0u);
    // Copied before the changes, so that greying 602 and deleting 601 in one menu can be seen not
    // to reach the other.
    CMenu copy = menu;
    // The answer is the state before the call; 0 means it was enabled.
    EXPECT_EQ(menu.EnableMenuItem(602, MF_BYCOMMAND | MF_GRAYED), 0);
    EXPECT_EQ(copy.GetMenuState(602, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_TRUE(menu.DeleteMenu(601, MF_BYCOMMAND));
    EXPECT_EQ(menu.GetSubMenu(1)->GetMenuItemCount(), 1);
    EXPECT_EQ(copy.GetSubMenu(1)->GetMenuItemCount(), 2);
    // Tracked: a command of the sub-menu is chosen, a greyed one is not.
    ScriptedUi person;
    int sphere = 0;
    panel.OnCommand(602, BN_CLICKED, [&] { ++sphere; });
    person.AnswerNextMenu(602);
    EXPECT_EQ(menu.TrackPopupMenu(0, 10, 10, &panel), 0);
    // The refused 602 used up its answer, so it is queued again for the copy, where the item is
    // still enabled and its command reaches the panel once.
    person.AnswerNextMenu(602);
    EXPECT_EQ(copy.TrackPopupMenu(0, 10, 10, &panel), 1);
    EXPECT_EQ(sphere, 1);
}

}  // namespace
