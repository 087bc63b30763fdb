// Property sheets: pages made when first shown, leaving refused by a page,
// OK/Apply/Cancel through the pages that exist, pages added and removed at
// run time, extra buttons and wizard mode.

#include <gtest/gtest.h>

#include <map>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/propertysheet.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/tabctrl.h"

namespace {

using namespace ui;

std::vector<std::string> journal;

class NumberPage : public CPropertyPage {
public:
    NumberPage(int id, const char* title, double start) : CPropertyPage(id, title), value(start)
    {
        Declare(ControlKind::Edit, 1000, "", {0, 0, 60, 12}, WS_TABSTOP);
    }
    double value;
    bool refuseLeaving = false;
    LRESULT next = 0;

protected:
    bool OnInitDialog() override
    {
        journal.push_back("init " + Title());
        return CPropertyPage::OnInitDialog();
    }
    bool OnSetActive() override
    {
        journal.push_back("active " + Title());
        if (GetSheet() && GetSheet()->IsWizard()) {
            const bool last = GetSheet()->GetActiveIndex() == GetSheet()->GetPageCount() - 1;
            GetSheet()->SetWizardButtons(PSWIZB_BACK | (last ? PSWIZB_FINISH : PSWIZB_NEXT));
        }
        return CPropertyPage::OnSetActive();
    }
    bool OnKillActive() override { return !refuseLeaving && CPropertyPage::OnKillActive(); }
    bool OnApply() override
    {
        journal.push_back("apply " + Title());
        return true;
    }
    void OnReset() override { journal.push_back("reset " + Title()); }
    LRESULT OnWizardNext() override { return next; }
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, 1000, value);
        DDV_MinMaxDouble(dx, value, 0.0, 10.0);
    }
};

class Sheets : public ::testing::Test {
protected:
    void SetUp() override { journal.clear(); }
    ScriptedUi person;
    NumberPage one{201, "One", 1.0};
    NumberPage two{202, "Two", 2.0};
    NumberPage three{203, "Three", 3.0};
};

TEST_F(Sheets, OkAppliesOnlyThePagesThatWereShown)
{
    CPropertySheet sheet("Settings");
    sheet.AddPage(&one);
    sheet.AddPage(&two);
    sheet.AddPage(&three);
    person.OnModal("Settings", [](DialogDriver& d) {
        EXPECT_EQ(d.PageTitles(), (std::vector<std::string>{"One", "Two", "Three"}));
        EXPECT_EQ(d.ActivePage(), 0);
        EXPECT_TRUE(d.SelectPage(2));
        d.SetText(1000, "7.5");
        d.Click(IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(three.value, 7.5);
    EXPECT_EQ(journal, (std::vector<std::string>{"init One", "active One", "init Three", "active Three", "apply One",
                                                 "apply Three"}));
}

TEST_F(Sheets, ABadValueKeepsThePage)
{
    CPropertySheet sheet("Settings");
    sheet.AddPage(&one);
    sheet.AddPage(&two);
    person.OnModal("Settings", [](DialogDriver& d) {
        d.SetText(1000, "11");
        EXPECT_FALSE(d.SelectPage(1));
        EXPECT_EQ(d.ActivePage(), 0);
        d.Click(IDOK);
        EXPECT_FALSE(d.Dialog().HasEnded());
        d.Click(IDCANCEL);
    });
    // As with the framework, the refused number may be in the member: the
    // owner reads the members only after OK.
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(person.MessageTexts(), (std::vector<std::string>(2, "Please enter a number between 0 and 10.")));
    EXPECT_EQ(journal.back(), "reset One");
}

TEST_F(Sheets, CtrlTabTurnsToTheNextPageRoundTheEndsUnlessThePageStays)
{
    CPropertySheet sheet("Settings");
    sheet.AddPage(&one);
    sheet.AddPage(&two);
    sheet.AddPage(&three);
    std::vector<int> turned;
    person.OnModal("Settings", [&](DialogDriver& d) {
        for (int direction : {1, -1, -1, 1, 1}) {
            EXPECT_TRUE(d.TurnPage(direction)) << direction;
            turned.push_back(d.ActivePage());
        }
        // A page that refuses to be left keeps the sheet where it is.
        two.refuseLeaving = true;
        EXPECT_FALSE(d.TurnPage(1));
        EXPECT_FALSE(d.TurnPage(-1));
        turned.push_back(d.ActivePage());
        two.refuseLeaving = false;
        // So does a value the page refuses, with the framework's message.
        d.SetText(1000, "11");
        EXPECT_FALSE(d.TurnPage(1));
        turned.push_back(d.ActivePage());
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(turned, (std::vector<int>{1, 0, 2, 0, 1, 1, 1}));
    EXPECT_EQ(person.MessageTexts(), (std::vector<std::string>{"Please enter a number between 0 and 10."}));
    EXPECT_EQ(journal, (std::vector<std::string>{"init One", "active One", "init Two", "active Two", "active One",
                                                 "init Three", "active Three", "active One", "active Two", "reset One",
                                                 "reset Two", "reset Three"}));
}

TEST_F(Sheets, CtrlTabTurnsNoPageOfAWizardOrOfASheetWithOnePage)
{
    for (bool wizard : {true, false}) {
        CPropertySheet sheet("Settings");
        sheet.AddPage(&one);
        if (wizard) {
            sheet.AddPage(&two);
            sheet.SetWizardMode();
        }
        person.OnModal("Settings", [](DialogDriver& d) {
            EXPECT_FALSE(d.TurnPage(1));
            EXPECT_FALSE(d.TurnPage(-1));
            EXPECT_EQ(d.ActivePage(), 0);
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(sheet.DoModal(), IDCANCEL) << wizard;
    }
    // A plain dialog has no pages to turn.
    CDialog plain;
    plain.SetCaption("Plain");
    person.OnModal("Plain", [](DialogDriver& d) { EXPECT_FALSE(d.TurnPage(1)); });
    plain.DoModal();
}

TEST_F(Sheets, TabsThatDoNotFitOneRowStackAndThePagesSitBelowThem)
{
    // Nine tabs of 90 pixels need three rows in a sheet 400 pixels wide;
    // a tab wider than the sheet still takes a row of its own.
    EXPECT_EQ(CTabCtrl::RowsFor(std::vector<int>(9, 90), 400, true), 3);
    EXPECT_EQ(CTabCtrl::RowsFor(std::vector<int>(9, 90), 400, false), 1);
    EXPECT_EQ(CTabCtrl::RowsFor(std::vector<int>(4, 90), 400, true), 1);
    EXPECT_EQ(CTabCtrl::RowsFor(std::vector<int>(3, 90), 10, true), 3);
    EXPECT_EQ(CTabCtrl::RowsFor({300, 50, 50, 300}, 400, true), 2);
    // Each tab is its text with the padding on either side.
    const std::vector<int> slots = CTabCtrl::SlotWidthsFor({"Page", "A much longer page title", "&Mnemonic"});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(slots[i], MeasureDialogText(std::vector<std::string>{"Page", "A much longer page title", "Mnemonic"}[i]) +
                                2 * CTabCtrl::kTabPadding + CTabCtrl::kTabGap);
    EXPECT_LT(slots[0], slots[1]);
    std::vector<std::unique_ptr<NumberPage>> pages;
    for (int stacked : {1, 0}) {
        CPropertySheet sheet("Settings");
        sheet.EnableStackedTabs(stacked != 0);
        for (int i = 0; i < 9; ++i) {
            pages.push_back(std::make_unique<NumberPage>(300 + i, "Settings of page", 0.0));
            sheet.AddPage(pages.back().get());
        }
        person.OnModal("Settings", [stacked](DialogDriver& d) {
            auto& sheet = dynamic_cast<CPropertySheet&>(d.Dialog());
            const CTabCtrl& tab = *sheet.GetTabControl();
            const int rows = tab.RowCount();
            EXPECT_EQ(rows, stacked ? CTabCtrl::RowsFor(CTabCtrl::SlotWidthsFor(std::vector<std::string>(9, "Settings of page")),
                                                        tab.GetWindowRect().Width(), true)
                                    : 1);
            if (stacked) EXPECT_GT(rows, 1);
            // The selected tab's row next to the page, the page below it.
            EXPECT_EQ(tab.GetItemRect(tab.GetCurSel()).bottom, rows * CTabCtrl::kTabHeight);
            if (stacked) {
                // Each stacked row spans the width: its first tab starts at
                // the left edge and its last ends at the right edge.
                const int width = tab.GetWindowRect().Width();
                std::map<int, std::pair<int, int>> spans;  // row top -> leftmost left, rightmost right
                for (int i = 0; i < tab.GetItemCount(); ++i) {
                    const Rect r = tab.GetItemRect(i);
                    auto [it, added] = spans.emplace(r.top, std::make_pair(r.left, r.right));
                    if (!added) it->second = {std::min(it->second.first, r.left), std::max(it->second.second, r.right)};
                }
                EXPECT_EQ(static_cast<int>(spans.size()), rows);
                for (const auto& [top, span] : spans) {
                    EXPECT_EQ(span.first, 0) << top;
                    EXPECT_EQ(span.second, width) << top;
                }
                // Choosing a tab of the top row turns its row down next to
                // the page; the row that was there moves up.
                const int last = tab.GetItemCount() - 1;
                int topTab = 0;
                while (topTab < last && tab.GetItemRect(topTab).top != 0) ++topTab;
                ASSERT_EQ(tab.GetItemRect(topTab).top, 0);
                d.SelectPage(topTab);
                EXPECT_EQ(tab.GetItemRect(topTab).bottom, rows * CTabCtrl::kTabHeight);
                EXPECT_EQ(tab.GetItemRect(0).bottom, (rows - 1) * CTabCtrl::kTabHeight);
                EXPECT_EQ(sheet.GetActivePage()->GetWindowRect().top,
                          tab.GetWindowRect().top + 4 + rows * CTabCtrl::kTabHeight);
            }
            EXPECT_EQ(sheet.GetActivePage()->GetWindowRect().top,
                      tab.GetWindowRect().top + 4 + rows * CTabCtrl::kTabHeight);
            d.Click(IDCANCEL);
        });
        sheet.DoModal();
    }
}

TEST_F(Sheets, PagesComeAndGoWhileTheSheetIsOpen)
{
    CPropertySheet sheet("Settings", nullptr, 1);
    sheet.EnableStackedTabs(false);
    sheet.AddPage(&one);
    sheet.AddPage(&two);
    person.OnModal("Settings", [&](DialogDriver& d) {
        EXPECT_EQ(d.ActivePage(), 1);
        EXPECT_FALSE(sheet.GetTabControl()->IsMultiLine());
        sheet.AddPage(&three);
        EXPECT_EQ(d.Count(AFX_IDC_TAB_CONTROL), 3);
        EXPECT_TRUE(sheet.SetActivePage(&three));
        d.SetText(1000, "4");
        sheet.RemovePage(&three);  // the active page: its neighbour takes over
        EXPECT_EQ(d.ActivePage(), 1);
        EXPECT_FALSE(three.HasWindow());
        EXPECT_EQ(d.ItemText(AFX_IDC_TAB_CONTROL, 1), "Two");
        d.Click(IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(three.value, 4.0);  // read when it was left, kept after its removal
    EXPECT_EQ(journal.back(), "apply Two");
}

TEST_F(Sheets, ApplyIsEnabledByAModifiedPageAndKeepsTheSheetOpen)
{
    CPropertySheet sheet("Settings");
    sheet.AddPage(&one);
    sheet.AddExtraButton(77, "&Reset");
    int extra = 0;
    sheet.OnCommand(77, BN_CLICKED, [&] { ++extra; });
    person.OnModal("Settings", [&](DialogDriver& d) {
        EXPECT_FALSE(d.Enabled(ID_APPLY_NOW));
        one.SetModified();
        EXPECT_TRUE(d.Enabled(ID_APPLY_NOW));
        d.SetText(1000, "5");
        EXPECT_TRUE(d.Click(ID_APPLY_NOW));
        EXPECT_FALSE(d.Enabled(ID_APPLY_NOW));
        EXPECT_FALSE(d.Dialog().HasEnded());
        EXPECT_TRUE(d.Click(77));
        EXPECT_TRUE(sheet.PressButton(PSBTN_CANCEL));
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    EXPECT_EQ(one.value, 5.0);  // applied before the cancel
    EXPECT_EQ(extra, 1);
}

TEST_F(Sheets, WizardsStepWithBackNextAndFinish)
{
    CPropertySheet sheet("Wizard");
    sheet.SetWizardMode();
    sheet.AddPage(&one);
    sheet.AddPage(&two);
    sheet.AddPage(&three);
    one.next = 203;  // skip "Two"
    person.OnModal("Wizard", [](DialogDriver& d) {
        EXPECT_FALSE(d.Visible(AFX_IDC_TAB_CONTROL));
        EXPECT_FALSE(d.Visible(ID_WIZFINISH));
        EXPECT_TRUE(d.Click(ID_WIZNEXT));
        EXPECT_EQ(d.ActivePage(), 2);
        EXPECT_TRUE(d.Visible(ID_WIZFINISH));
        EXPECT_FALSE(d.Visible(ID_WIZNEXT));
        EXPECT_TRUE(d.Click(ID_WIZBACK));
        EXPECT_EQ(d.ActivePage(), 1);
        EXPECT_TRUE(d.Click(ID_WIZNEXT));
        d.SetText(1000, "9");
        EXPECT_TRUE(d.Click(ID_WIZFINISH));
    });
    EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
    EXPECT_EQ(three.value, 9.0);
}

// The button row of a sheet and of a wizard: right-aligned with the
// standard margin, in reading order, the extra button (Help) at its end; a
// wizard's Back and Next touch, Finish takes Next's place, Cancel stands
// apart; an etched line parts a wizard's page from the buttons; the page
// starts at the top of the sheet and the line keeps the margin below it.
// Rounding dialog units to pixels moves an edge by a pixel at most.
TEST_F(Sheets, ButtonsStandRightAlignedAlongTheBottom)
{
    const int marginX = CDialog::MapDialogRect({0, 0, 7, 0}).right;
    const int marginY = CDialog::MapDialogRect({0, 0, 0, 7}).bottom;
    const int gap = CDialog::MapDialogRect({0, 0, 4, 0}).right;
    struct Case {
        bool wizard;
        std::vector<int> row;  // left to right
        std::vector<int> gaps;
    };
    const Case cases[] = {
        {false, {IDOK, IDCANCEL, ID_APPLY_NOW, 77}, {gap, gap, gap}},
        {true, {ID_WIZBACK, ID_WIZNEXT, IDCANCEL, 77}, {0, marginX, gap}},
    };
    for (const Case& c : cases) {
        CPropertySheet sheet("Layout");
        if (c.wizard) sheet.SetWizardMode();
        sheet.AddPage(&one);
        sheet.AddPage(&two);
        sheet.AddExtraButton(77, "Help");
        person.OnModal("Layout", [&](DialogDriver& d) {
            const Rect client = d.Dialog().GetWindowRect();
            std::vector<Rect> row;
            for (int id : c.row) row.push_back(d.Dialog().GetDlgItem(id)->GetWindowRect());
            EXPECT_NEAR(row.back().right, client.Width() - marginX, 1) << c.wizard;
            EXPECT_NEAR(row.back().bottom, client.Height() - marginY, 1) << c.wizard;
            for (std::size_t i = 0; i + 1 < row.size(); ++i) {
                EXPECT_NEAR(row[i + 1].left - row[i].right, c.gaps[i], 1) << c.wizard << " " << i;
                EXPECT_EQ(row[i].top, row.back().top);
                EXPECT_NEAR(row[i].Width(), row.back().Width(), 1);
            }
            const Rect page = sheet.GetActivePage()->GetWindowRect();
            const Rect edit = sheet.GetActivePage()->GetDlgItem(1000)->GetWindowRect();
            if (c.wizard) {
                EXPECT_EQ(d.Dialog().GetDlgItem(ID_WIZFINISH)->GetWindowRect(), row[1]);
                CWnd* line = d.Dialog().GetDlgItem(ID_WIZSEPARATOR);
                ASSERT_NE(line, nullptr);
                EXPECT_EQ(line->GetStyle() & SS_TYPEMASK, static_cast<std::uint32_t>(SS_ETCHEDHORZ));
                const Rect l = line->GetWindowRect();
                EXPECT_NEAR(l.left, marginX, 1);
                EXPECT_NEAR(l.right, client.Width() - marginX, 1);
                EXPECT_GE(row[0].top - l.bottom, marginY - 2);
                // No band above the page; the page ends at the line.
                EXPECT_EQ(page.top, 0);
                EXPECT_EQ(page.bottom, l.top);
                EXPECT_LE(page.top + edit.bottom, l.top);
            } else {
                EXPECT_EQ(d.Dialog().GetDlgItem(ID_WIZSEPARATOR), nullptr);
                const Rect tab = sheet.GetTabControl()->GetWindowRect();
                EXPECT_NEAR(tab.left, marginX, 1);
                EXPECT_NEAR(tab.top, marginY, 1);
                EXPECT_NEAR(tab.right, client.Width() - marginX, 1);
                EXPECT_NEAR(row[0].top - tab.bottom, marginY, 1);
            }
            d.Click(IDCANCEL);
        });
        sheet.DoModal();
    }
}

TEST_F(Sheets, AModelessSheetIsDrivenAfterCreate)
{
    CPropertySheet sheet("Modeless");
    sheet.AddPage(&one);
    ASSERT_TRUE(sheet.Create());
    DialogDriver d(*FindDialog("Modeless"));
    d.SetText(1000, "3");
    EXPECT_TRUE(d.Click(IDOK));
    EXPECT_TRUE(sheet.HasEnded());
    EXPECT_EQ(sheet.Result(), IDOK);
    EXPECT_EQ(one.value, 3.0);
    sheet.DestroyWindow();
    EXPECT_EQ(FindDialog("Modeless"), nullptr);
}

}  // namespace
