// The layer's controls on a desktop (the test's own Xvfb display): a person
// types, clicks, chooses, spins and slides with real pointer and keyboard
// events (xdotool), and the dialog gets the notifications the layer sends
// for a person's actions; what the dialog changes itself (a timer) shows on
// the desktop without any notification.

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/propertysheet.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/driver.h"
#include "platform/ui/gtk/tests/desktop.h"
#include "platform/ui/gtk/tests/overlaps.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/treectrl.h"
#include "platform/simulationlock.h"

namespace {

using namespace ui;

// Works real dialogs on a GTK desktop and checks both what the dialogs hear and what the screen
// shows. In the modal tests the main thread sits in DoModal and turns the loop, while a second
// thread plays the person: it sends input, then looks at the dialog only through jobs handed to
// that loop, so dialog state needs no lock. What it saw goes into locals of the test, and the main
// thread checks them after joining it. Panel feeds the first group of tests by writing each
// command, notification and scroll it receives into a log. The second group covers a wizard, a
// dialog nested in a click, owner drawing and a modeless dialog, whose loop the test turns itself.
constexpr char kCaption[] = "Desktop Controls";

// The values run on from 100, so kClock is 111 and its widget is looked up as "kvx-111". Inserting
// an entry shifts the ids after it, which is harmless as long as tests use the names.
enum : int {
    kEdit = 100,
    kCheck,
    kRadioA,
    kRadioB,
    kCombo,
    kList,
    kSpin,
    kSlider,
    kProgress,
    kTree,
    kListView,
    kClock,
    kDisabled,
    kReadOnly,
};

// The dialog most tests work on. The constructor only declares the controls; OnInitDialog fills
// them, and WindowProc records what they send.
class Panel : public CDialog {
public:
    Panel()
    {
        SetCaption(kCaption);
        SetSize(300, 190);
        // Rectangles are left, top, right, bottom. The label stands directly before the edit
        // because its mnemonic leads to the control declared next: alt+n must land in kEdit.
        Declare(ControlKind::Static, -1, "&Name:", {6, 8, 40, 18});
        Declare(ControlKind::Edit, kEdit, "", {44, 6, 140, 18}, WS_TABSTOP);
        Declare(ControlKind::CheckBox, kCheck, "&Check", {6, 24, 70, 34}, WS_TABSTOP);
        // WS_GROUP opens the radio group here, and kRadioB joins it by not having the style. That
        // is what lets a click on B clear A.
        Declare(ControlKind::RadioButton, kRadioA, "Radio &A", {76, 24, 130, 34}, WS_TABSTOP | WS_GROUP);
        Declare(ControlKind::RadioButton, kRadioB, "Radio &B", {136, 24, 190, 34});
        // The bottom of 100 reaches over the list box that starts at 58. As in Win32, a
        // drop-down's height counts its opened list, so the declared places overlap although the
        // closed widgets do not.
        Declare(ControlKind::ComboBox, kCombo, "", {6, 40, 90, 100}, CBS_DROPDOWNLIST | WS_TABSTOP);
        Declare(ControlKind::ListBox, kList, "", {6, 58, 90, 110}, WS_TABSTOP);
        Declare(ControlKind::Edit, kReadOnly, "fixed", {100, 40, 160, 52}, ES_READONLY);
        Declare(ControlKind::Spin, kSpin, "", {164, 40, 174, 54});
        Declare(ControlKind::Slider, kSlider, "", {100, 58, 190, 74}, WS_TABSTOP);
        Declare(ControlKind::Progress, kProgress, "", {100, 78, 190, 86});
        Declare(ControlKind::Static, kClock, "tick 0", {100, 92, 190, 102});
        Declare(ControlKind::Tree, kTree, "", {196, 6, 294, 70}, TVS_HASBUTTONS | TVS_HASLINES | WS_TABSTOP);
        Declare(ControlKind::ListView, kListView, "", {196, 76, 294, 140}, LVS_REPORT | LVS_SINGLESEL | WS_TABSTOP);
        Declare(ControlKind::PushButton, kDisabled, "&Disabled", {6, 120, 60, 134}).enabled = false;
        Declare(ControlKind::DefPushButton, IDOK, "OK", {130, 166, 180, 180}, WS_TABSTOP);
        Declare(ControlKind::PushButton, IDCANCEL, "Cancel", {186, 166, 236, 180}, WS_TABSTOP);
        OnScroll([this](int code, int pos, CWnd* control) {
            // The owner moves the thumb, as the system's slider pages do.
            auto* slider = dynamic_cast<CSliderCtrl*>(control);
            if (!slider) return;
            // pos is used for the two thumb codes only; a line step counts from the slider's
            // present position, so 0 becomes 1 on SB_LINEDOWN. Other codes, SB_ENDSCROLL among
            // them, leave the position alone.
            if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) slider->SetPos(pos);
            if (code == SB_LINEDOWN) slider->SetPos(slider->GetPos() + 1);
            if (code == SB_LINEUP) slider->SetPos(slider->GetPos() - 1);
        });
    }

    // Written by WindowProc on the desktop's thread. The person's thread must fetch copies through
    // Log(), never touch it directly.
    std::vector<std::string> log;
    int ticks = 0;

protected:
    bool OnInitDialog() override
    {
        // The base class goes first: the Control lookups below are used without a null check, so
        // the controls have to exist by then.
        CDialog::OnInitDialog();
        auto* combo = Control<CComboBox>(kCombo);
        for (const char* t : {"alpha", "beta", "gamma"}) combo->AddString(t);
        combo->SetCurSel(0);
        auto* list = Control<CListBox>(kList);
        for (const char* t : {"one", "two", "three", "four"}) list->AddString(t);
        Control<CSliderCtrl>(kSlider)->SetRange(0, 10);
        Control<CSpinButtonCtrl>(kSpin)->SetRange(0, 10);
        auto* tree = Control<CTreeCtrl>(kTree);
        const HTREEITEM model = tree->InsertItem("Model");
        tree->InsertItem("Parameters", model);
        tree->InsertItem("Variables", model);
        tree->Expand(model, TVE_EXPAND);
        auto* view = Control<CListCtrl>(kListView);
        view->InsertColumn(0, "Name", LVCFMT_LEFT, 70);
        view->InsertColumn(1, "Value", LVCFMT_LEFT, 60);
        // Gives the rows x0/0, x1/10 and x2/20.
        for (int i = 0; i < 3; ++i) {
            view->InsertItem(i, "x" + std::to_string(i));
            view->SetItemText(i, 1, std::to_string(i * 10));
        }
        // A starts checked so that the later click on B has something to clear.
        Control<CButton>(kRadioA)->SetCheck(BST_CHECKED);
        SetTimer(1, 50);
        // What initialisation sent (the tree's expansion) is not the person's.
        log.clear();
        // The first focus comes after the log was emptied: the edit's EN_SETFOCUS is expected as
        // the log's first entry by the test that compares the whole log.
        return true;
    }

    // The timer id is ignored, as the panel sets just one timer.
    void OnTimer(std::uintptr_t) override
    {
        // What the dialog does by itself: no notification may follow.
        ++ticks;
        SetDlgItemText(kClock, "tick " + std::to_string(ticks));
        // The remainder keeps the position within 0 to 99: tick 250 shows as 50.
        Control<CProgressCtrl>(kProgress)->SetPos(ticks % 100);
    }

    // Logs a message before the base class handles it, so the entry is there even when handling it
    // ends the dialog, as the click on OK does.
    LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) override
    {
        // The low word is the control's id and the high word the notification code: 100 in the low
        // word and 0 in the high one gives "command 100 0".
        if (message == WM_COMMAND)
            log.push_back("command " + std::to_string(wParam & 0xFFFF) + " " + std::to_string((wParam >> 16) & 0xFFFF));
        if (message == WM_NOTIFY && lParam) {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            log.push_back("notify " + std::to_string(header->idFrom) + " " + std::to_string(header->code));
        }
        if (message == WM_HSCROLL || message == WM_VSCROLL)
            log.push_back("scroll " + std::to_string(wParam & 0xFFFF) + " " + std::to_string((wParam >> 16) & 0xFFFF));
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

// Builds the text WindowProc logs for a command. The mask matches the 16 bits the code has in
// wParam; without it a larger or negative code would never be found.
std::string Code(int id, int code) { return "command " + std::to_string(id) + " " + std::to_string(code & 0xFFFF); }
// Takes the code whole, since a notification's code comes from its header and not from a 16-bit
// word. Masked as in Code, -2 would turn into 65534 and match nothing.
std::string Notify(int id, int code) { return "notify " + std::to_string(id) + " " + std::to_string(code); }

// Tells presence only; where the entry stands in the log plays no part.
bool Has(const std::vector<std::string>& log, const std::string& entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// Compares whole entries, so an entry that merely begins with the same text is not counted.
int Count(const std::vector<std::string>& log, const std::string& entry)
{
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

class DesktopControls : public desktop::Fixture {
protected:
    // Runs the panel modally on this thread while the person works it on
    // another; a lost person presses Escape, so nothing hangs.
    int Run(const std::function<void()>& person)
    {
        // The lambda holds person by reference, which is sound because Run does not return before
        // the worker is joined. The worker starts first, since DoModal blocks this thread; its
        // wait for the window is answered once the dialog's loop turns.
        desktop::Person worker([&] {
            if (desktop::WaitForWindow(kCaption)) person();
            desktop::EscapeWhileShown(kCaption);
        });
        const int result = panel.DoModal();
        // Join goes on turning the loop, because the person may still have a question waiting
        // there after the dialog has closed.
        worker.Join();
        return result;
    }

    // The dialog's log and state, read on the desktop's thread.
    std::vector<std::string> Log()
    {
        // Copies the log inside the loop, between two messages. Called from the main thread after
        // the dialog ended, it reads directly. With no answer in time the result is an empty log.
        return desktop::OnDesktop<std::vector<std::string>>([this] { return panel.log; });
    }
    // T has to be named by the caller, as it cannot be deduced from a lambda. A read that gets no
    // answer in time yields T(): 0 for an int, an empty text for a string.
    template <typename T>
    T Read(std::function<T()> fn)
    {
        return desktop::OnDesktop<T>(std::move(fn));
    }
    // The log once it holds what the person's last action brings: the
    // action reaches the dialog through the desktop's loop, which a busy
    // machine turns late. The log as it is after the generous limit
    // otherwise (the checks then say what is missing).
    std::vector<std::string> LogOnceIt(const std::function<bool(const std::vector<std::string>&)>& holds)
    {
        std::vector<std::string> log;
        // The assignment inside the condition keeps the very copy that was judged, so the returned
        // log is the one that passed, or the last one seen at the limit.
        desktop::WaitUntil([&] { return holds(log = Log()); }, 20);
        return log;
    }
    // The log once it holds that entry and no more come for a while (every
    // notification of the action is in).
    std::vector<std::string> LogOnceSettledWith(const std::string& entry)
    {
        std::vector<std::string> log = LogOnceIt([&](const auto& l) { return Has(l, entry); });
        // Compares copies taken one Settle apart and stops at the first equal pair. With 150 ms a
        // round, 40 rounds bound the wait to about six seconds plus the reads.
        for (int i = 0; i < 40; ++i) {
            desktop::Settle();
            std::vector<std::string> again = Log();
            if (again == log) break;
            log = std::move(again);
        }
        return log;
    }

    // gtest builds a new fixture for each test, so log and ticks start empty every time. This
    // happens before SetUp chooses the desktop, one more reason for the constructor only to
    // declare.
    Panel panel;
};

TEST_F(DesktopControls, APersonsActionsNotifyTheDialogAsTheLayerDoes)
{
    std::vector<std::string> afterTyping, afterCheck, afterRadio, afterCombo, afterList, afterSpin, afterSlider,
        afterTree, afterView, afterDisabled;
    int radioA = -1, radioB = -1, comboSel = -1, listSel = -1, sliderPos = -1;
    std::string typed;
    const int result = Run([&] {
        desktop::Screenshot(kCaption, desktop::PictureFolder() + "/desktop_controls.png");
        // The headless picture is drawn from the panel's own state, so it too has to be made on
        // the desktop's thread.
        desktop::OnDesktop<bool>([this] {
            return SaveWindowPng(panel, desktop::PictureFolder() + "/desktop_controls_headless.png");
        });
        // Each step waits until the dialog has heard what it must, however
        // late a busy desktop passes it on.
        desktop::Click(kCaption, kEdit);
        desktop::Type("abc");
        desktop::WaitUntil([&] { return Read<std::string>([this] { return panel.GetDlgItemText(kEdit); }) == "abc"; },
                           20);
        // Three letters make at least three changes. The text and the log are waited for
        // separately, as either may be complete first.
        afterTyping = LogOnceIt([](const auto& l) { return Count(l, Code(kEdit, EN_CHANGE)) >= 3; });
        typed = Read<std::string>([this] { return panel.GetDlgItemText(kEdit); });

        desktop::Click(kCaption, kCheck);
        afterCheck = LogOnceIt([](const auto& l) {
            return Has(l, Code(kEdit, EN_KILLFOCUS)) && Has(l, Code(kCheck, BN_CLICKED));
        });
        desktop::Click(kCaption, kRadioB);
        afterRadio = LogOnceIt([](const auto& l) { return Has(l, Code(kRadioB, BN_CLICKED)); });
        radioA = Read<int>([this] { return panel.IsDlgButtonChecked(kRadioA); });
        radioB = Read<int>([this] { return panel.IsDlgButtonChecked(kRadioB); });

        desktop::Click(kCaption, kCombo);
        // The first key moves from alpha, index 0, to beta, index 1; Return takes it. No window id
        // is passed, so no focus change comes between opening the list and choosing.
        desktop::Key("Down");
        desktop::Key("Return");
        afterCombo = LogOnceIt([](const auto& l) { return Has(l, Code(kCombo, CBN_SELCHANGE)); });
        comboSel = Read<int>([this] { return panel.Control<CComboBox>(kCombo)->GetCurSel(); });

        desktop::Click(kCaption, kList);
        afterList = LogOnceIt([](const auto& l) { return Has(l, Code(kList, LBN_SELCHANGE)); });
        listSel = Read<int>([this] { return panel.Control<CListBox>(kList)->GetCurSel(); });

        const desktop::Spot spin = desktop::Where(kCaption, kSpin);
        // Three pixels above the middle puts the pointer on the upper half of the spin control.
        // Moving and clicking go out as one command, without the focus change that Click makes.
        desktop::Xdo({"mousemove", "--window", std::to_string(spin.window), std::to_string(spin.x),
                      std::to_string(spin.y - 3), "click", "1"});
        afterSpin = LogOnceIt([](const auto& l) { return Has(l, Notify(kSpin, UDN_DELTAPOS)); });

        desktop::Click(kCaption, kSlider);
        desktop::Key("Right");
        afterSlider = LogOnceIt([](const auto& l) { return Has(l, "scroll " + std::to_string(SB_ENDSCROLL) + " 0"); });
        // The end-scroll entry says that a scroll ended, not where the thumb stands, so the
        // position is waited for as well.
        desktop::WaitUntil([&] { return Read<int>([this] { return panel.Control<CSliderCtrl>(kSlider)->GetPos(); }) > 0; },
                           20);
        sliderPos = Read<int>([this] { return panel.Control<CSliderCtrl>(kSlider)->GetPos(); });

        desktop::Click(kCaption, kTree);
        afterTree = LogOnceIt([](const auto& l) { return Has(l, Notify(kTree, TVN_SELCHANGED)); });
        desktop::Click(kCaption, kListView);
        // This log is later compared as a whole with the one after the disabled button. A
        // notification of the list view arriving late would look as if that button had sent it, so
        // the log must be quiet first.
        afterView = LogOnceSettledWith(Notify(kListView, NM_CLICK));
        desktop::Click(kCaption, kDisabled);
        // There is no entry to wait for when nothing should happen, so a fixed pause has to do.
        desktop::Settle();
        afterDisabled = Log();
        desktop::Screenshot(kCaption, desktop::PictureFolder() + "/desktop_controls_used.png");
        desktop::OnDesktop<bool>([this] {
            return SaveWindowPng(panel, desktop::PictureFolder() + "/desktop_controls_used_headless.png");
        });
        desktop::Key("Escape", desktop::WindowId(kCaption));
    });
    EXPECT_EQ(result, IDCANCEL);

    EXPECT_EQ(typed, "abc");
    EXPECT_TRUE(Has(afterTyping, Code(kEdit, EN_SETFOCUS)));
    EXPECT_GE(Count(afterTyping, Code(kEdit, EN_CHANGE)), 3);
    // Leaving the edit for the check box: the edit hears of it first.
    EXPECT_TRUE(Has(afterCheck, Code(kEdit, EN_KILLFOCUS)));
    EXPECT_TRUE(Has(afterCheck, Code(kCheck, BN_CLICKED)));
    EXPECT_TRUE(Has(afterRadio, Code(kRadioB, BN_CLICKED)));
    EXPECT_EQ(radioA, BST_UNCHECKED);
    EXPECT_EQ(radioB, BST_CHECKED);
    EXPECT_TRUE(Has(afterCombo, Code(kCombo, CBN_SELCHANGE)));
    EXPECT_EQ(comboSel, 1);
    EXPECT_TRUE(Has(afterList, Code(kList, LBN_SELCHANGE)));
    // The click hits the middle of the list, and which row lies there depends on row height; any
    // selection will do.
    EXPECT_GE(listSel, 0);
    EXPECT_TRUE(Has(afterSpin, Notify(kSpin, UDN_DELTAPOS)));
    EXPECT_TRUE(Has(afterSlider, "scroll " + std::to_string(SB_ENDSCROLL) + " 0"));
    EXPECT_GT(sliderPos, 0);
    EXPECT_TRUE(Has(afterTree, Notify(kTree, TVN_SELCHANGED)));
    EXPECT_TRUE(Has(afterView, Notify(kListView, NM_CLICK)));
    // A disabled button takes no click.
    EXPECT_EQ(afterDisabled, afterView);
    // The timer's changes went out without a word.
    for (const std::string& entry : Log()) {
        // An rfind from position 0 asks whether the entry begins with the text. Only command
        // entries for the two controls that the timer changes are ruled out.
        EXPECT_NE(entry.rfind("command " + std::to_string(kClock), 0), 0u) << entry;
        EXPECT_NE(entry.rfind("command " + std::to_string(kProgress), 0), 0u) << entry;
    }
    // Shows that the timer did run; otherwise the loop above would prove nothing.
    EXPECT_GT(panel.ticks, 0);
}

// GTK's own smallest sizes (a progress bar's, a scale's with its thumb)
// stay inside the places the layer gave: nothing runs under a neighbour,
// with the thumb at either end of its slider.
TEST_F(DesktopControls, EveryWidgetStaysWithinItsPlace)
{
    std::vector<std::vector<std::string>> overlaps;
    const int result = Run([&] {
        overlaps.push_back(desktop::Overlaps(kCaption));
        // These are the two ends of the range set in OnInitDialog.
        for (int pos : {10, 0}) {
            // The returned true has no meaning; Read is used to run SetPos on the desktop's
            // thread.
            Read<bool>([this, pos] {
                panel.Control<CSliderCtrl>(kSlider)->SetPos(pos);
                return true;
            });
            // Shown once the desktop follows the layer.
            desktop::WaitUntil([&] {
                return desktop::OnDesktop<bool>([pos] {
                    GtkWidget* w = desktop::detail::Shown(kCaption, kSlider);
                    return w && GTK_IS_RANGE(w) && gtk_range_get_value(GTK_RANGE(w)) == pos;
                });
            });
            overlaps.push_back(desktop::Overlaps(kCaption));
        }
        desktop::Screenshot(kCaption, desktop::PictureFolder() + "/desktop_controls_in_place.png");
        desktop::Key("Escape", desktop::WindowId(kCaption));
    });
    EXPECT_EQ(result, IDCANCEL);
    // One result as the dialog opened and one for each end of the slider. Fewer means the person
    // never got to the window, and the loop below would then pass without checking enough.
    ASSERT_EQ(overlaps.size(), 3u);
    for (const auto& found : overlaps) EXPECT_EQ(found, std::vector<std::string>{});
}

TEST_F(DesktopControls, TheDesktopKeepsWorkingWhileARunHoldsTheSimulationLock)
{
    // A model run holds the lock for the whole time the dialog is up.
    std::promise<void> taken;
    std::promise<void> done;
    std::thread run([&taken, finished = done.get_future()] {
        // The lock is taken and released on this thread, and held until done is set. The 30
        // seconds below bound the wait, so the thread ends even if the signal fails to come.
        platform::SingleLock lock(platform::NamedSimulationMutex(platform::kGlobalSimulationMutexName), true);
        taken.set_value();
        finished.wait_for(std::chrono::seconds(30));
    });
    // The dialog must not open before the lock is really held, or the test could pass without any
    // contention.
    taken.get_future().wait();
    std::string typed;
    const int result = Run([&] {
        // Away from the field, then its label's mnemonic takes the person back.
        desktop::Click(kCaption, kCheck);
        desktop::Key("alt+n", desktop::WindowId(kCaption));
        // Selects whatever the field holds, so that the typing replaces it.
        desktop::Key("ctrl+a");
        desktop::Type("free");
        typed = Read<std::string>([this] { return panel.GetDlgItemText(kEdit); });
        desktop::Click(kCaption, IDOK);
    });
    // Has to come before the join, which would otherwise sit out the rest of the 30 seconds.
    done.set_value();
    run.join();
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(typed, "free");
    EXPECT_GT(panel.ticks, 0);
}

TEST_F(DesktopControls, WhatTheDialogChangesItselfShowsWithoutNotifications)
{
    std::string shown;
    const int result = Run([&] {
        // The timer ticks every 50 ms; the desktop follows within its sync:
        // seen past the second tick, however slowly a busy machine ticks.
        const auto label = [] {
            // Reads the label's text from the GTK widget itself, not from the dialog, so it proves
            // what is on the screen. Gives an empty text while the label is not mapped.
            return desktop::OnDesktop<std::string>([] {
                GtkWidget* label = nullptr;
                GList* all = gtk_window_list_toplevels();
                for (GList* l = all; l; l = l->next)
                    if (const char* t = gtk_window_get_title(GTK_WINDOW(l->data)); t && std::string(t) == kCaption)
                        desktop::detail::Collect(GTK_WIDGET(l->data), "kvx-" + std::to_string(kClock), &label);
                g_list_free(all);
                return label ? std::string(gtk_label_get_text(GTK_LABEL(label))) : std::string();
            });
        };
        desktop::WaitUntil(
            [&] {
                shown = label();
                // The prefix test comes first, so the number is read only when five characters
                // precede it: "tick 12" gives 12, an empty text just fails.
                return shown.rfind("tick ", 0) == 0u && std::atoi(shown.c_str() + 5) > 1;
            },
            60);
        desktop::Key("Return", desktop::WindowId(kCaption));  // the default button: OK
    });
    EXPECT_EQ(result, IDOK);
    // Stops the test here, because stoi below throws on a text without a number.
    ASSERT_EQ(shown.rfind("tick ", 0), 0u) << shown;
    EXPECT_GT(std::stoi(shown.substr(5)), 1);
    // Only the focus the dialog gave its first field, and the OK of Enter.
    EXPECT_EQ(panel.log, (std::vector<std::string>{Code(kEdit, EN_SETFOCUS), Code(IDOK, BN_CLICKED)}));
}

}  // namespace

namespace {

using namespace ui;

constexpr char kWizard[] = "Desktop Wizard";
constexpr char kSecond[] = "Second Dialog";

// The wizard's first page. OnSetActive offers Next alone; it reaches the buttons through GetSheet,
// so the page must belong to a sheet before it is shown.
class NamePage : public CPropertyPage {
public:
    NamePage() : CPropertyPage(301, "Name")
    {
        Declare(ControlKind::Static, -1, "&Run name:", {6, 8, 60, 18});
        Declare(ControlKind::Edit, 3011, "", {64, 6, 180, 18}, WS_TABSTOP);
    }
    bool OnSetActive() override
    {
        CPropertyPage::OnSetActive();
        GetSheet()->SetWizardButtons(PSWIZB_NEXT);
        return true;
    }
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 3011, name); }
    std::string name;
};

// The last page, with Back and Finish in place of Next. Finishing depends on the number passing
// the range check.
class CountPage : public CPropertyPage {
public:
    CountPage() : CPropertyPage(302, "Count")
    {
        Declare(ControlKind::Static, -1, "&Runs:", {6, 8, 60, 18});
        Declare(ControlKind::Edit, 3021, "", {64, 6, 120, 18}, WS_TABSTOP);
    }
    bool OnSetActive() override
    {
        CPropertyPage::OnSetActive();
        GetSheet()->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
        return true;
    }
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, 3021, runs);
        // Judges the member, not the field, so DDX_Text has to fill it first. With 1 to 100
        // allowed, 500 is refused and 12 goes through.
        DDV_MinMaxInt(dx, runs, 1, 100);
    }
    int runs = 3;
};

// A dialog whose button opens another modal dialog: the second one runs in
// a loop nested in the click.
class Opener : public CDialog {
public:
    Opener()
    {
        // Shares its caption with Panel, by which the helpers find a window. That works because no
        // test has both open.
        SetCaption(kCaption);
        SetSize(160, 60);
        Declare(ControlKind::PushButton, 401, "&More...", {6, 6, 70, 20}, WS_TABSTOP);
        Declare(ControlKind::OwnerDrawButton, 402, "", {80, 6, 150, 20});
        Declare(ControlKind::DefPushButton, IDOK, "OK", {6, 36, 56, 50}, WS_TABSTOP);
        // The second dialog lives on this handler's stack: DoModal runs its loop here, and the
        // opener's click is not finished until that returns. secondResult is therefore set only
        // after the second window closed.
        OnCommand(401, BN_CLICKED, [this] {
            CDialog second;
            second.SetCaption(kSecond);
            second.SetSize(120, 50);
            second.Declare(ControlKind::DefPushButton, IDOK, "OK", {6, 26, 56, 40}, WS_TABSTOP);
            secondResult = second.DoModal();
        });
        OnCommand(402, BN_CLICKED, [this] { ++drawnClicks; });
        OnDrawItem(402, [](DRAWITEMSTRUCT& item) {
            item.dc->FillRect(item.rcItem, RGB(200, 0, 0));
            // The text starts four pixels in from the left and top, which leaves a plain red
            // margin for the test to sample.
            item.dc->TextOut(item.rcItem.left + 4, item.rcItem.top + 4, "drawn", RGB(255, 255, 255));
        });
    }
    int secondResult = 0;
    int drawnClicks = 0;
};

class DesktopDialogs : public desktop::Fixture {};

TEST_F(DesktopDialogs, AWizardIsWalkedWithNextBackAndFinish)
{
    CPropertySheet sheet(kWizard);
    NamePage name;
    CountPage count;
    // The order of adding is the order of walking. The pages are handed over by address and stay
    // alive as locals through DoModal.
    sheet.AddPage(&name);
    sheet.AddPage(&count);
    sheet.SetWizardMode();
    bool backShown = false, finishShown = false, refused = false;
    desktop::Person person([&] {
        if (!desktop::WaitForWindow(kWizard)) return;
        desktop::Click(kWizard, 3011);
        desktop::Type("sweep");
        desktop::Click(kWizard, ID_WIZNEXT);
        // Both halves are needed: Finish has come and Next has gone, so a page caught in the
        // middle of turning does not count.
        finishShown = desktop::WaitUntil(
            [] { return desktop::Where(kWizard, ID_WIZFINISH).found && !desktop::Where(kWizard, ID_WIZNEXT).found; });
        desktop::Screenshot(kWizard, desktop::PictureFolder() + "/desktop_wizard_count.png");
        desktop::Click(kWizard, ID_WIZBACK);
        backShown = desktop::WaitUntil([] { return desktop::Where(kWizard, 3011).found; });
        desktop::Click(kWizard, ID_WIZNEXT);
        desktop::Click(kWizard, 3021);
        desktop::Key("ctrl+a");
        desktop::Type("500");
        desktop::Click(kWizard, ID_WIZFINISH);
        // The range check's message, on the desktop.
        if (const unsigned long box = desktop::WaitForWindow("Korvex")) {
            refused = true;
            desktop::Screenshot("Korvex", desktop::PictureFolder() + "/desktop_wizard_refused.png");
            desktop::Key("Return", box);
            // Typing before the box is gone could send the keys to the box rather than to the
            // wizard.
            desktop::WaitUntilGone("Korvex");
        }
        // The window id gives the wizard the keyboard again. The field is not clicked, so the test
        // counts on the refusal leaving the focus in it; "12" then replaces the selected "500".
        desktop::Key("ctrl+a", desktop::WindowId(kWizard));
        desktop::Type("12");
        desktop::Click(kWizard, ID_WIZFINISH);
        desktop::EscapeWhileShown(kWizard);
    });
    const int result = sheet.DoModal();
    person.Join();
    EXPECT_TRUE(finishShown);
    EXPECT_TRUE(backShown);
    EXPECT_TRUE(refused);
    EXPECT_EQ(result, ID_WIZFINISH);
    // The name was typed before walking on, back and on again, so it also shows that turning pages
    // keeps the data.
    EXPECT_EQ(name.name, "sweep");
    EXPECT_EQ(count.runs, 12);
}

TEST_F(DesktopDialogs, ADialogOpenedFromAClickRunsInsideItAndOwnerDrawingShows)
{
    Opener opener;
    int drawnRed = 0;
    desktop::Person person([&] {
        if (!desktop::WaitForWindow(kCaption)) return;
        desktop::Screenshot(kCaption, desktop::PictureFolder() + "/desktop_opener.png");
        // The owner's red box, drawn by the layer into the widget.
        drawnRed = desktop::OnDesktop<int>([] {
            GList* all = gtk_window_list_toplevels();
            int red = 0;
            for (GList* l = all; l; l = l->next) {
                const char* t = gtk_window_get_title(GTK_WINDOW(l->data));
                if (!t || std::string(t) != kCaption) continue;
                GtkWidget* button = nullptr;
                desktop::detail::Collect(GTK_WIDGET(l->data), "kvx-402", &button);
                if (!button) continue;
                GtkAllocation a;
                gtk_widget_get_allocation(button, &a);
                int x = 0, y = 0;
                // Two pixels from the left and three from the bottom lies in the red margin, clear
                // of the text: a button 30 high is sampled at y 27. The point is turned into
                // window coordinates, since the picture is taken from the window.
                gtk_widget_translate_coordinates(button, GTK_WIDGET(l->data), 2, a.height - 3, &x, &y);
                // One pixel is enough. The picture belongs to the caller, hence the unref, and may
                // be null.
                GdkPixbuf* p = gdk_pixbuf_get_from_window(gtk_widget_get_window(GTK_WIDGET(l->data)), x, y, 1, 1);
                if (p) {
                    const guchar* px = gdk_pixbuf_get_pixels(p);
                    red = px[0] == 200 && px[1] == 0 && px[2] == 0;
                    g_object_unref(p);
                }
            }
            g_list_free(all);
            return red;
        });
        desktop::Click(kCaption, 402);
        desktop::Click(kCaption, 401);
        if (const unsigned long second = desktop::WaitForWindow(kSecond)) {
            desktop::Key("Return", second);
            // The second dialog is modal, so the opener can take the click on its OK only after
            // that window has gone.
            desktop::WaitUntilGone(kSecond);
        }
        desktop::Click(kCaption, IDOK);
        desktop::EscapeWhileShown(kCaption);
    });
    const int result = opener.DoModal();
    person.Join();
    EXPECT_EQ(drawnRed, 1);
    EXPECT_EQ(opener.drawnClicks, 1);
    EXPECT_EQ(opener.secondResult, IDOK);
    EXPECT_EQ(result, IDOK);
}

TEST_F(DesktopDialogs, AModelessDialogShowsWhileTheLoopRunsAndGoesWithItsWindow)
{
    CDialog modeless;
    modeless.SetCaption("Desktop Modeless");
    modeless.SetSize(120, 40);
    modeless.Declare(ControlKind::Static, -1, "Running...", {6, 6, 100, 16});
    ASSERT_TRUE(modeless.Create());
    // Create returns at once and no modal loop runs, so the test turns the default context itself,
    // without blocking, with short sleeps. The clock counts microseconds: 300 ms becomes 300000.
    auto runLoopFor = [](int ms) {
        const gint64 end = g_get_monotonic_time() + ms * 1000;
        while (g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE), g_usleep(5000);
    };
    runLoopFor(300);
    // Called directly, as this is the desktop's own thread. FindWindow counts mapped windows only,
    // so a hidden dialog reads as null just like a destroyed one.
    EXPECT_NE(desktop::detail::FindWindow("Desktop Modeless"), nullptr);
    modeless.EndDialog(IDOK);  // hides a modeless dialog
    runLoopFor(300);
    EXPECT_EQ(desktop::detail::FindWindow("Desktop Modeless"), nullptr);
    // The same dialog comes back without another Create, which shows that EndDialog had kept its
    // window.
    modeless.ShowWindow(true);
    runLoopFor(300);
    EXPECT_NE(desktop::detail::FindWindow("Desktop Modeless"), nullptr);
    modeless.DestroyWindow();
    runLoopFor(300);
    EXPECT_EQ(desktop::detail::FindWindow("Desktop Modeless"), nullptr);
}

}  // namespace
