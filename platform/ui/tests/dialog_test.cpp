// Dialogs: modal runs through the driver, nesting, the default button,
// focus notifications, modeless dialogs found by caption and class, timers
// on the layer's clock, and modal dialogs on two threads under the
// simulation lock.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/simulationlock.h"
#include "platform/tests/testpictures.h"
#include "platform/threads.h"
#include "platform/timers.h"
#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/driver.h"
#include "platform/ui/propertysheet.h"
#include "platform/ui/scriptedui.h"

namespace {

using namespace ui;

// The dialog most tests here open. It exchanges one edit with name, logs focus and text
// notifications in events, and has buttons that open a nested dialog or end with a code other than
// OK and Cancel.
class AskDialog : public CDialog {
public:
    explicit AskDialog(const std::string& caption, CWnd* parent = nullptr) : CDialog(300, parent)
    {
        SetCaption(caption);
        Declare(ControlKind::Edit, 100, "", {0, 0, 60, 12}, WS_TABSTOP);
        Declare(ControlKind::Edit, 101, "", {0, 14, 60, 26}, WS_TABSTOP);
        Declare(ControlKind::PushButton, 102, "&Again", {70, 0, 110, 14}, WS_TABSTOP);
        Declare(ControlKind::PushButton, 103, "&Yes", {70, 16, 110, 30});
        Declare(ControlKind::DefPushButton, IDOK, "OK", {70, 32, 110, 46});
        Declare(ControlKind::PushButton, IDCANCEL, "Cancel", {70, 48, 110, 62});
        OnCommand(100, EN_KILLFOCUS, [this] { events.push_back("leave 100"); });
        OnCommand(101, EN_SETFOCUS, [this] { events.push_back("enter 101"); });
        OnCommand(100, EN_CHANGE, [this] { events.push_back("change 100"); });
        // The inner dialog lives on the stack of this handler. DoModal returns after it has ended,
        // so nestedResult is set by the time the click on 102 returns to the script.
        OnCommand(102, BN_CLICKED, [this] {
            AskDialog inner("Inner", this);
            nestedResult = inner.DoModal();
        });
        OnCommand(103, BN_CLICKED, [this] { EndDialog(IDYES); });
    }
    std::string name = "first";
    std::vector<std::string> events;
    int nestedResult = 0;
    bool initialised = false;

protected:
    bool OnInitDialog() override
    {
        // Set before the base class runs, so it tells that initialisation was entered even if the
        // dialog is cancelled straight afterwards.
        initialised = true;
        return CDialog::OnInitDialog();
    }
    // Edit 101 has no variable; it is there to take the focus away from 100.
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 100, name); }
};

// With no script to play the person, DoModal does not wait: it creates and initialises the dialog,
// then gives IDCANCEL. No data is written back, so name keeps its first value, and the window is
// gone on return.
TEST(ModalDialog, WithoutADriverIsCancelledAndWritesNothing)
{
    AskDialog dialog("Ask");
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(dialog.initialised);
    EXPECT_EQ(dialog.name, "first");
    EXPECT_FALSE(dialog.HasWindow());
}

TEST(ModalDialog, RunsInitialisationThenTheDriverUntilEndDialog)
{
    ScriptedUi person;
    AskDialog dialog("Ask");
    std::string shown;
    person.OnModal("Ask", [&](DialogDriver& d) {
        shown = d.Text(100);
        // The caption finds the dialog while it runs; after DoModal the same search has to give
        // null.
        EXPECT_EQ(FindDialog("Ask"), &d.Dialog());
        d.SetText(100, "second");
        d.PressEnter();  // the default button is OK
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(shown, "first");
    EXPECT_EQ(dialog.name, "second");
    EXPECT_EQ(FindDialog("Ask"), nullptr);
}

// The edit that takes the focus when the dialog opens has its text
// selected: a desktop then shows no caret on its first letter, and typing
// replaces the text.
TEST(ModalDialog, TheFirstEditTakesTheFocusWithItsTextSelected)
{
    ScriptedUi person;
    AskDialog dialog("Ask");
    // Start values that no selection has, so a script that did not run cannot pass for one that
    // did.
    int start = -1, end = -1;
    bool focused = false;
    person.OnModal("Ask", [&](DialogDriver& d) {
        auto* edit = dynamic_cast<CEdit*>(d.Control(100));
        // A failed ASSERT leaves the lambda, not the test; the checks after DoModal still run.
        ASSERT_NE(edit, nullptr);
        focused = CWnd::GetFocus() == edit;
        edit->GetSel(start, end);
        d.PressEscape();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(focused);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);  // "first"
}

TEST(ModalDialog, EndsWithCustomCodes)
{
    ScriptedUi person;
    AskDialog dialog("Ask");
    person.OnModal("Ask", [](DialogDriver& d) { d.Click(103); });
    EXPECT_EQ(dialog.DoModal(), IDYES);
}

// Scripts are matched to dialogs by caption. The click on 102 does not return until the Inner
// script has ended its dialog with IDYES, and the outer dialog must then still be open to take its
// own OK.
TEST(ModalDialog, NestsAModalDialogOpenedFromAClick)
{
    ScriptedUi person;
    AskDialog dialog("Outer");
    person.OnModal("Outer", [&](DialogDriver& d) {
        d.Click(102);
        EXPECT_FALSE(d.Dialog().HasEnded());
        d.Click(IDOK);
    });
    person.OnModal("Inner", [](DialogDriver& d) { d.Click(103); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.nestedResult, IDYES);
    EXPECT_EQ(person.ModalCaptions(), (std::vector<std::string>{"Outer", "Inner"}));
}

TEST(ModalDialog, TellsFocusChangesAndTyping)
{
    ScriptedUi person;
    AskDialog dialog("Ask");
    person.OnModal("Ask", [](DialogDriver& d) {
        d.SetText(100, "x");
        d.Focus(101);
        d.PressEscape();
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The exact list also shows what is silent: filling edit 100 on opening gives no change event,
    // and the move to 101 reports the leaving before the entering.
    EXPECT_EQ(dialog.events, (std::vector<std::string>{"change 100", "leave 100", "enter 101"}));
}

TEST(ModalDialog, DisabledAndHiddenControlsRefuseThePerson)
{
    ScriptedUi person;
    AskDialog dialog("Ask");
    person.OnModal("Ask", [](DialogDriver& d) {
        d.Dialog().EnableDlgItem(100, false);
        d.Dialog().ShowDlgItem(103, false);
        // A refusal is a false result, not a failure of the script, and an id without a control
        // (999) is refused in the same way.
        EXPECT_FALSE(d.SetText(100, "x"));
        EXPECT_FALSE(d.Click(103));
        EXPECT_FALSE(d.Enabled(100));
        EXPECT_FALSE(d.Visible(103));
        EXPECT_FALSE(d.Click(999));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST(ModelessDialog, IsFoundByCaptionAndClassUntilDestroyed)
{
    AskDialog dialog("Tool Window");
    dialog.SetWindowClass("KorvexToolWindow");
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(FindDialog("Tool Window"), &dialog);
    EXPECT_EQ(FindDialogByClass("KorvexToolWindow"), &dialog);
    // A driver can be put on a modeless dialog directly, without a ScriptedUi, because no modal
    // loop has to call it.
    DialogDriver d(*FindDialog("Tool Window"));
    // Button 103 calls EndDialog, which on a modeless dialog hides the window but does not destroy
    // it. The caption therefore still finds it until DestroyWindow.
    EXPECT_TRUE(d.Click(103));
    EXPECT_TRUE(dialog.HasEnded());
    EXPECT_FALSE(dialog.IsWindowVisible());  // ended: hidden, still there
    EXPECT_EQ(FindDialog("Tool Window"), &dialog);
    dialog.DestroyWindow();
    EXPECT_EQ(FindDialog("Tool Window"), nullptr);
}

// Records what the modeless host is told, with the thread it is told on.
class RecordingModelessHost final : public ModelessHost {
public:
    struct Told {
        std::string what;
        std::string caption;
        platform::ThreadId thread;
        bool initialised;
    };
    void Opened(CDialog& dialog) override { Note("opened", dialog); }
    void Closed(CDialog& dialog) override { Note("closed", dialog); }
    // Filled on the worker thread without a lock; the test reads it after join.
    std::vector<Told> told;

private:
    void Note(const std::string& what, CDialog& dialog)
    {
        // Null for a property sheet, which is not an AskDialog; its entry then has initialised
        // false. The caption is copied, as the dialogs are gone when the list is read.
        auto* ask = dynamic_cast<AskDialog*>(&dialog);
        told.push_back({what, dialog.GetWindowText(), platform::GetCurrentThreadId(), ask && ask->initialised});
    }
};

TEST(ModelessDialog, TheModelessHostIsToldOfTopLevelModelessDialogsOnTheirOwnThread)
{
    RecordingModelessHost host;
    // The host is a local, so the previous one is put back before the test ends.
    ModelessHost* previous = SetModelessHost(&host);
    platform::ThreadId worker = 0;
    // A thread of its own gives an id that differs from the test's, so a call made on the wrong
    // thread shows.
    std::thread([&] {
        worker = platform::GetCurrentThreadId();
        AskDialog tool("Tool");
        ASSERT_TRUE(tool.Create());
        // Hiding is not closing; a modal dialog and a sheet's pages are
        // not the host's.
        tool.EndDialog(IDOK);
        // No script is registered, so this returns at once; it must leave no entry in the list.
        AskDialog modal("Modal");
        modal.DoModal();
        CPropertySheet sheet("Sheet");
        CPropertyPage page(0, "Page");
        sheet.AddPage(&page);
        ASSERT_TRUE(sheet.Create());
        sheet.DestroyWindow();
        tool.DestroyWindow();
        // Destroyed again: told once.
        tool.DestroyWindow();
    }).join();
    SetModelessHost(previous);
    ASSERT_EQ(host.told.size(), 4u);
    // The sheet opens and closes while the tool exists, so its pair lies inside the tool's. Its
    // page adds nothing, nor does the EndDialog of the tool.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"opened", "Tool"}, {"opened", "Sheet"}, {"closed", "Sheet"}, {"closed", "Tool"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(host.told[i].what, expected[i].first);
        EXPECT_EQ(host.told[i].caption, expected[i].second);
        EXPECT_EQ(host.told[i].thread, worker);
    }
    // Told once the dialog is initialised.
    EXPECT_TRUE(host.told[0].initialised);
}

class TickingDialog : public CDialog {
public:
    TickingDialog() : CDialog(301) { SetCaption("Ticking"); }
    int ticks = 0;

protected:
    void OnTimer(std::uintptr_t id) override
    {
        // Counts timer 7 and stops it from within its own handler on the third tick.
        if (id == 7 && ++ticks == 3) KillTimer(7);
    }
};

TEST(ModelessDialog, TimersTickOnTheLayersClock)
{
    platform::ManualClock clock;
    // Set before SetTimer, so that the timer's due time is measured on the clock the test moves.
    platform::SetClock(&clock);
    TickingDialog dialog;
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(dialog.SetTimer(7, 100));
    // Each round moves the clock by one period and lets the pump deliver the tick. Five rounds
    // against three expected ticks show that KillTimer took effect.
    for (int i = 0; i < 5; ++i) {
        clock.Advance(100);
        platform::PumpMessages();
    }
    EXPECT_EQ(dialog.ticks, 3);
    dialog.DestroyWindow();
    // The clock is a local; the layer must not keep a pointer to it after the test.
    platform::SetClock(nullptr);
}

TEST(ModalDialog, APersonCanLookAtADialogAsAPicture)
{
    ScriptedUi person;
    AskDialog dialog("Ask");
    const std::filesystem::path file = std::filesystem::path(testpictures::Folder()) / "ui_dialog.png";
    bool saved = false;
    person.OnModal("Ask", [&](DialogDriver& d) {
        d.SetText(100, "shown");
        // The picture is taken while the dialog is open, as the window is gone once DoModal
        // returns.
        saved = SaveWindowPng(d.Dialog(), file.string());
    });
    dialog.DoModal();
    ASSERT_TRUE(saved);
    std::ifstream in(file, std::ios::binary);
    char signature[8] = {};
    in.read(signature, 8);
    // A PNG file starts with the byte 0x89 and then the letters PNG, hence the offset of one.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");
    // A window that was not created has nothing to draw, so saving it must report false.
    CWnd nothing;
    EXPECT_FALSE(SaveWindowPng(nothing, (file.parent_path() / "nothing.png").string()));
}

TEST(ModalDialog, ControlRectanglesAreInDialogUnits)
{
    // Four horizontal units make 6 pixels and eight vertical units make 13. So 64 gives 64 * 6 / 4
    // = 96, and 20 gives 20 * 13 / 8 = 32.5, rounded up to 33.
    EXPECT_EQ(CDialog::MapDialogRect({4, 8, 64, 20}), (Rect{6, 13, 96, 33}));
}

// A modal dialog on a model thread and one on the caller's thread, each
// opened while holding the simulation lock: they take turns, and neither
// waits for the other's person.
TEST(ModalDialog, OpensOnTwoThreadsUnderTheSimulationLock)
{
    ScriptedUi person;
    std::atomic<int> answered{0};
    // One script for each of the two openings, both under the same caption. The counter is atomic
    // because the openings come from two threads.
    person.OnModal("Thread", [&](DialogDriver& d) {
        ++answered;
        d.SetText(100, "typed");
        d.Click(IDOK);
    });
    person.OnModal("Thread", [&](DialogDriver& d) {
        ++answered;
        d.SetText(100, "typed");
        d.Click(IDOK);
    });
    platform::SimulationMutex& lock = platform::NamedSimulationMutex(platform::kGlobalSimulationMutexName);
    // Gives 1 for a good run, 0 for a wrong result or text, and -2 when the lock was not had
    // within ten seconds. The dialog is declared after the lock, so it is destroyed before the
    // lock is released.
    auto openUnderLock = [&lock]() {
        platform::SingleLock hold(lock);
        if (!hold.Lock(10000)) return -2;
        AskDialog dialog("Thread");
        const int result = dialog.DoModal();
        return result == IDOK && dialog.name == "typed" ? 1 : 0;
    };
    // Stays -1 if the model thread never handles the message.
    std::atomic<int> modelResult{-1};
    platform::UiThread model;
    model.OnMessage(platform::WM_USER + 1, [&](platform::Message&) { modelResult = openUnderLock(); });
    ASSERT_TRUE(model.Start());
    ASSERT_TRUE(model.Post(platform::WM_USER + 1));
    const int callerResult = openUnderLock();
    // The quit is posted behind the work message, so the model has had its dialog when Join
    // succeeds. The handler refers to locals of this test, so the thread has to be finished before
    // they go.
    ASSERT_TRUE(model.PostQuit());
    ASSERT_TRUE(model.Join(10000));
    EXPECT_EQ(callerResult, 1);
    EXPECT_EQ(modelResult.load(), 1);
    EXPECT_EQ(answered.load(), 2);
}

// A window that reads its own keys: it uses the right arrow.
class KeyedDialog : public CDialog {
public:
    KeyedDialog() : CDialog(301)
    {
        SetCaption("Keyed");
        SetSize(120, 60);
        Declare(ControlKind::Edit, 100, "", {0, 0, 60, 12}, WS_TABSTOP);
        CMenu edit;
        edit.CreatePopupMenu();
        edit.AppendMenu(MF_STRING, 701, "&Copy");
        edit.AppendMenu(MF_STRING | MF_GRAYED, 702, "&Paste");
        CMenu bar;
        bar.AppendMenu(MF_POPUP, edit, "&Edit");
        SetMenu(bar);
        // A menu command carries the notification code 0, which is also BN_CLICKED, so menu items
        // are handled like buttons. The greyed item has a handler too, so a command that slipped
        // through would show in keys.
        OnCommand(701, BN_CLICKED, [this] { keys.push_back("copy"); });
        OnCommand(702, BN_CLICKED, [this] { keys.push_back("paste"); });
    }
    std::vector<std::string> keys;

protected:
    LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) override
    {
        // Keys stop here and do not reach the base class. The low 16 bits of lParam are the repeat
        // count, so the right arrow held for three repeats is logged as "down 39 x3". The result 1
        // says that the key was used.
        if (message == WM_KEYDOWN || message == WM_KEYUP) {
            keys.push_back((message == WM_KEYDOWN ? "down " : "up ") + std::to_string(wParam) + " x" +
                           std::to_string(lParam & 0xFFFF));
            return message == WM_KEYDOWN && wParam == VK_RIGHT ? 1 : 0;
        }
        return CDialog::WindowProc(message, wParam, lParam);
    }
};

TEST(ModelessDialog, TheDialogMessageTestHandsKeysToTheirWindow)
{
    KeyedDialog dialog;
    ASSERT_TRUE(dialog.Create());
    platform::Message message;
    message.window = dialog.GetSafeHwnd();
    message.message = WM_KEYDOWN;
    message.wParam = VK_RIGHT;
    message.lParam = 3;
    dialog.ShowWindow(false);
    EXPECT_FALSE(IsDialogMessage(dialog.GetSafeHwnd(), message));  // hidden
    dialog.ShowWindow(true);
    EXPECT_TRUE(IsDialogMessage(dialog.GetSafeHwnd(), message));
    message.message = WM_KEYUP;
    // True although WindowProc gives 0 for a key release: the result says that the message was the
    // dialog's, not that the key was used.
    EXPECT_TRUE(IsDialogMessage(dialog.GetSafeHwnd(), message));
    // A control's key is the control's; another window's is not the dialog's.
    message.window = dialog.GetDlgItem(100)->GetSafeHwnd();
    // The message counts as handled by the dialog, yet its own WindowProc is not given the key, as
    // the list below shows.
    EXPECT_TRUE(IsDialogMessage(dialog.GetSafeHwnd(), message));
    KeyedDialog other;
    ASSERT_TRUE(other.Create());
    other.ShowWindow(true);
    message.window = other.GetSafeHwnd();
    EXPECT_FALSE(IsDialogMessage(dialog.GetSafeHwnd(), message));
    // Compared before the direct sends below, which add entries of their own.
    EXPECT_EQ(dialog.keys, (std::vector<std::string>{"down 39 x3", "up 39 x3"}));
    EXPECT_TRUE(other.keys.empty());
    EXPECT_EQ(dialog.SendMessage(WM_KEYDOWN, VK_RIGHT, 1), 1);
    EXPECT_EQ(dialog.SendMessage(WM_KEYDOWN, VK_LEFT, 1), 0);
    other.DestroyWindow();
    dialog.DestroyWindow();
}

TEST(ModelessDialog, APersonChoosesACommandOfTheMenuBar)
{
    KeyedDialog dialog;
    ASSERT_NE(dialog.GetMenu(), nullptr);
    // The menu exists from construction on, but its commands are refused until the dialog has a
    // window.
    EXPECT_FALSE(dialog.ChooseMenuCommand(701));  // no window yet
    ASSERT_TRUE(dialog.Create());
    DialogDriver d(dialog);
    EXPECT_TRUE(d.ChooseMenu(701));
    EXPECT_FALSE(d.ChooseMenu(702));  // greyed
    EXPECT_FALSE(d.ChooseMenu(703));  // not in the bar
    EXPECT_EQ(dialog.keys, (std::vector<std::string>{"copy"}));
    EXPECT_EQ(CDialog().GetMenu(), nullptr);
    dialog.DestroyWindow();
}

}  // namespace
