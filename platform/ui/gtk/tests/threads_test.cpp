// Dialogs of other threads on the desktop (the test's own Xvfb display): a
// worker's message box, modal dialog and file chooser appear, a person
// answers them with real input (xdotool) and the worker gets the answers;
// the dialog's handlers run on the worker; two threads' dialogs are
// answered in any order; a run holding the simulation lock leaves the
// desktop working; a desktop that waits for the worker does not hang; a
// library being loaded waits for nobody. A worker's modeless dialog shows
// while the worker runs its own loop, and goes when the worker destroys it
// or ends.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/messagebox.h"
#include "platform/simulationlock.h"
#include "platform/threads.h"
#include "platform/trace.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gtk/tests/desktop.h"
#include "platform/ui/propertysheet.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/tabctrl.h"
#include "platform/ui/treectrl.h"

namespace {

using namespace ui;
using namespace std::chrono_literals;

// Only the first value is given, so kTicks is 602 and kStep 603. The numbers matter beyond the
// dialogs: ShownLabel and ShownPixel find a control's widget by its id behind a prefix, "kvx-602"
// for the ticks.
enum : int { kField = 601, kTicks, kStep };
// A message number in the range from WM_USER up. Form::WindowProc answers it with the id of the
// thread it runs on, so a sender on the desktop can tell which thread served the call.
constexpr unsigned kWhoAnswers = platform::WM_USER + 7;

// A small form with a checked number field, a timer that shows its ticks,
// and a record of the threads its handlers ran on.
class Form : public CDialog {
public:
    // The caption doubles as the key by which the tests find the window, so forms shown at the
    // same time need different ones. Rectangles are left, top, right, bottom: the OK button spans
    // 60 to 110 and Cancel 116 to 166 within the width of 180.
    explicit Form(const std::string& caption)
    {
        SetCaption(caption);
        SetSize(180, 70);
        Declare(ControlKind::Static, -1, "&Count:", {6, 8, 40, 18});
        Declare(ControlKind::Edit, kField, "", {44, 6, 120, 18}, WS_TABSTOP);
        Declare(ControlKind::Static, kTicks, "", {6, 26, 120, 36});
        Declare(ControlKind::DefPushButton, IDOK, "OK", {60, 50, 110, 64}, WS_TABSTOP);
        Declare(ControlKind::PushButton, IDCANCEL, "Cancel", {116, 50, 166, 64}, WS_TABSTOP);
        // Typing and focus changes are recorded as well as the timer and the buttons, so that
        // events begun by real input on the desktop also show which thread handled them.
        OnCommand(kField, EN_CHANGE, [this] { Note(); });
        OnCommand(kField, EN_SETFOCUS, [this] { Note(); });
    }

    // Returns a copy made under the lock, because the handlers may still be inserting on the
    // dialog's thread while a test looks.
    std::set<platform::ThreadId> Threads()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }

    // A plain int, written by the data exchange on the dialog's thread. The tests read it after
    // joining that thread or through Worker::Ask; reading it directly while the dialog is up would
    // be a data race.
    int count = 0;
    std::atomic<int> ticks{0};
    // Both hooks run on the dialog's thread, so they must be set before DoModal or Create is
    // handed to that thread.
    std::function<void()> onOk;
    std::function<void(Form&)> onInit;

protected:
    // The base runs first, then onInit may fill the controls (the colours test adds the combo
    // box's strings there), and the timer starts last.
    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        if (onInit) onInit(*this);
        SetTimer(1, 50);
        return true;
    }
    void OnTimer(std::uintptr_t) override
    {
        Note();
        // Counts before it writes, so the first text shown is "tick 1". The tests parse the number
        // from the sixth character on, after the five of "tick ", so this format has to stay as it
        // is.
        SetDlgItemText(kTicks, "tick " + std::to_string(++ticks));
    }
    void DoDataExchange(CDataExchange* dx) override
    {
        // The transfer must come before the check, which looks at count and not at the field. With
        // 42 typed, count becomes 42 and passes 0 to 100; with 500 the check puts up its message
        // and the dialog stays open.
        DDX_Text(dx, kField, count);
        DDV_MinMaxInt(dx, count, 0, 100);
    }
    void OnOK() override
    {
        Note();
        // Runs before the base ends the dialog, so a hook that blocks keeps the dialog on the
        // screen. The simulation lock test relies on this to see the dialog still up while its OK
        // waits.
        if (onOk) onOk();
        CDialog::OnOK();
    }
    void OnCancel() override
    {
        // Gives the cancel path a trace too: when the host cancels a dialog whose thread is being
        // joined, this entry shows that the cancel ran on the dialog's own thread.
        Note();
        CDialog::OnCancel();
    }
    LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) override
    {
        // Answered before the base sees it. GetCurrentThreadId is taken inside the window
        // procedure, so the result names the thread that ran it and not the one that sent the
        // message.
        if (message == kWhoAnswers) return static_cast<LRESULT>(platform::GetCurrentThreadId());
        return CDialog::WindowProc(message, wParam, lParam);
    }

private:
    // The set holds an id once however often a handler runs, so comparing it with a set of just
    // the worker's id proves both that handlers ran and that none of them ran on another thread.
    void Note()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        threads_.insert(platform::GetCurrentThreadId());
    }
    std::mutex mutex_;
    std::set<platform::ThreadId> threads_;
};

// Turns the desktop's loop (this thread's) until done, at most seconds.
bool TurnUntil(const std::function<bool()>& done, int seconds = 30)
{
    // The monotonic clock counts microseconds and does not jump when the wall clock is set. The
    // seconds are widened to 64 bits before the multiplication; 30 becomes 30,000,000.
    const gint64 end = g_get_monotonic_time() + gint64{seconds} * G_USEC_PER_SEC;
    // The condition is tested before the deadline, so one that already holds returns true without
    // a turn of the loop, and one met just as time runs out still counts.
    while (!done()) {
        if (g_get_monotonic_time() > end) return false;
        // FALSE makes the turn return at once when nothing is ready. A blocking turn could sleep
        // on after a worker has set its flag, since storing an atomic does not wake the loop. The
        // 2 ms pause below keeps the polling from using a whole processor.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(2000);
    }
    return true;
}

// Waits by turning the loop, with the clock itself as the condition, so whatever the desktop still
// has queued gets its chance to appear; 200 gives an end 200,000 microseconds ahead. The limit of
// 30 seconds in TurnUntil applies here too.
void TurnFor(int ms)
{
    const gint64 end = g_get_monotonic_time() + gint64{ms} * 1000;
    TurnUntil([end] { return g_get_monotonic_time() > end; });
}

// The text of a label the desktop shows in the window with that title.
std::string ShownLabel(const std::string& title, int id)
{
    // The widgets are looked up on the desktop's thread, since GTK may not be used from several
    // threads at once. An empty string stands for no such window, no such widget or a widget that
    // is not a label, so callers check the length before they parse.
    return desktop::OnDesktop<std::string>([title, id] {
        GtkWindow* w = desktop::detail::FindWindow(title);
        GtkWidget* label = nullptr;
        if (w) desktop::detail::Collect(GTK_WIDGET(w), "kvx-" + std::to_string(id), &label);
        return label && GTK_IS_LABEL(label) ? std::string(gtk_label_get_text(GTK_LABEL(label))) : std::string();
    });
}

// Moves a window out of the way of the ones under it.
void MoveAside(unsigned long window)
{
    // The id 0, which stands for no window found, is skipped. Without the move, a click meant for
    // the window below would land on the one on top.
    if (window) desktop::Xdo({"windowmove", std::to_string(window), "620", "500"});
    desktop::Settle();
}

// The trace lines written while it lives.
class TraceLines {
public:
    TraceLines()
    {
        // The sink is set in the body, when the lock and the vector are already constructed,
        // because a line may arrive from another thread at once. The lambda keeps this, so the
        // object must stay where it is while it is installed.
        previous_ = platform::SetTraceSink([this](const char* line) {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        });
    }
    // Puts the former sink back before the members are destroyed. Objects of this class must
    // therefore end in the reverse order of their creation, or an outdated sink would be restored.
    ~TraceLines() { platform::SetTraceSink(previous_); }
    int Count(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        // Adds 0 or 1 for a line, so it counts the lines that contain the part and not how often
        // the part occurs.
        for (const std::string& line : lines_) n += line.find(part) != std::string::npos;
        return n;
    }

private:
    platform::TraceSink previous_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

class DesktopThreads : public desktop::Fixture {};

TEST_F(DesktopThreads, AWorkersBoxAndDialogAppearAndTheWorkerGetsTheAnswersOnItsOwnThread)
{
    // Lives on the test's stack and not in the worker, so that count and the recorded threads can
    // still be read after the worker has ended.
    Form form("Worker Form");
    int box = 0, result = 0;
    std::atomic<platform::ThreadId> worker{0};
    std::atomic<bool> finished{false};
    // The two requests block one after the other, so the form does not appear until the box has
    // its answer. The flag is set last, when both results are stored.
    std::thread thread([&] {
        worker = platform::GetCurrentThreadId();
        box = platform::MessageBox("Start the sweep?", "Worker Question", platform::MB_YESNO | platform::MB_ICONQUESTION);
        result = form.DoModal();
        finished = true;
    });
    LRESULT answeredBy = 0;
    std::string ticksShown;
    desktop::Person person([&] {
        if (const unsigned long b = desktop::WaitForWindow("Worker Question")) desktop::Key("alt+y", b);
        if (!desktop::WaitForWindow("Worker Form")) return;
        // The desktop's own code sends to the worker's dialog while the
        // worker waits for the person: served there.
        answeredBy = desktop::OnDesktop<LRESULT>([&form] { return form.SendMessage(kWhoAnswers); });
        // The worker's timer, shown without anyone acting (waited for: a
        // busy machine turns the worker's loop late).
        desktop::WaitUntil([&] {
            ticksShown = ShownLabel("Worker Form", kTicks);
            // The prefix and the length are tested before std::stoi, which throws when it finds no
            // number, as in an empty label. More than 1 means the timer fired repeatedly and not
            // just once at the start.
            return ticksShown.rfind("tick ", 0) == 0 && ticksShown.size() > 5 && std::stoi(ticksShown.substr(5)) > 1;
        }, 20);
        desktop::Click("Worker Form", kField);
        // Selects what the field holds, so that the typed digits replace it. Otherwise they would
        // be added to the text already there and give another number.
        desktop::Key("ctrl+a");
        desktop::Type("42");
        desktop::Screenshot("Worker Form", desktop::PictureFolder() + "/desktop_worker_form.png");
        desktop::Click("Worker Form", IDOK);
        desktop::WaitUntilGone("Worker Form");
    });
    person.Join();
    // The worker may still need the desktop's loop after the person's last action, to get its
    // dialog's end through. The loop is turned until the flag is set, and just then does the
    // blocking join follow.
    EXPECT_TRUE(TurnUntil([&] { return finished.load(); }));
    thread.join();
    EXPECT_EQ(box, platform::IDYES);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(form.count, 42);
    EXPECT_EQ(form.Threads(), std::set<platform::ThreadId>{worker.load()});
    // Equal only if the message sent from the desktop's thread was handled on the worker; a call
    // run directly by the sender would give the desktop's own thread id.
    EXPECT_EQ(answeredBy, static_cast<LRESULT>(worker.load()));
    ASSERT_EQ(ticksShown.rfind("tick ", 0), 0u) << ticksShown;
    EXPECT_GT(std::stoi(ticksShown.substr(5)), 1);
    // The window went with the dialog.
    TurnFor(200);
    EXPECT_EQ(desktop::detail::FindWindow("Worker Form"), nullptr);
}

// The pixel at (x, y) of the widget showing control id, as 0xRRGGBB; -1
// when not shown.
int ShownPixel(const std::string& title, int id, int x, int y)
{
    return desktop::OnDesktop<int>([title, id, x, y] {
        GtkWindow* w = desktop::detail::FindWindow(title);
        GtkWidget* widget = nullptr;
        if (w) desktop::detail::Collect(GTK_WIDGET(w), "kvx-" + std::to_string(id), &widget);
        if (!widget) return -1;
        int wx = 0, wy = 0;
        // The pixel is read from the window as a whole, so the position inside the widget is first
        // turned into one inside the window.
        gtk_widget_translate_coordinates(widget, GTK_WIDGET(w), x, y, &wx, &wy);
        // Copies a single pixel, with nothing scaled. The result is null when the window cannot be
        // read at the moment, which is reported as -1 like a control that is not shown, and
        // callers try again.
        GdkPixbuf* p = gdk_pixbuf_get_from_window(gtk_widget_get_window(GTK_WIDGET(w)), wx, wy, 1, 1);
        if (!p) return -1;
        const guchar* px = gdk_pixbuf_get_pixels(p);
        // The first three bytes are red, green and blue. A fill with RGB(0, 0, 200) reads back as
        // 0x0000C8, since 200 is C8 in hexadecimal.
        const int rgb = (px[0] << 16) | (px[1] << 8) | px[2];
        g_object_unref(p);
        return rgb;
    }, -1);
}

TEST_F(DesktopThreads, AWorkersOwnerDrawnControlsAreDrawnByTheWorker)
{
    enum : int { kSwatch = 701, kColours };
    Form form("Worker Colours");
    std::mutex mutex;
    std::set<platform::ThreadId> drawnOn;
    form.Declare(ControlKind::OwnerDrawButton, kSwatch, "", {130, 6, 170, 20});
    form.Declare(ControlKind::ComboBox, kColours, "", {6, 38, 60, 90}, CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | WS_TABSTOP);
    // Both draw handlers record their thread here, under a lock because the set belongs to the
    // test's thread and is filled from wherever the drawing runs.
    auto note = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        drawnOn.insert(platform::GetCurrentThreadId());
    };
    form.OnDrawItem(kSwatch, [&](DRAWITEMSTRUCT& item) {
        note();
        // Fills the whole rectangle with one colour, so the point read three pixels in from the
        // corner has it whatever the exact size of the button.
        item.dc->FillRect(item.rcItem, RGB(0, 0, 200));
    });
    form.OnDrawItem(kColours, [&](DRAWITEMSTRUCT& item) {
        note();
        item.dc->FillRect(item.rcItem, RGB(200, 0, 0));
    });
    // The strings go in from OnInitDialog because the combo box can be filled once the dialog has
    // its controls. The selection gives the closed box an item to have drawn.
    form.onInit = [](Form& f) {
        auto* combo = f.Control<CComboBox>(kColours);
        for (const char* name : {"red", "green", "blue"}) combo->AddString(name);
        combo->SetCurSel(0);
    };
    int result = 0;
    std::atomic<platform::ThreadId> worker{0};
    std::atomic<bool> finished{false};
    std::thread thread([&] {
        worker = platform::GetCurrentThreadId();
        result = form.DoModal();
        finished = true;
    });
    // Starts at a value no colour can have. The wait stores what it last read, so if the right
    // blue does not come, the comparison at the end shows the actual pixel or the -1.
    int swatch = -1;
    desktop::Person person([&] {
        if (!desktop::WaitForWindow("Worker Colours")) return;
        // Once drawn, however late.
        desktop::WaitUntil([&] { return (swatch = ShownPixel("Worker Colours", kSwatch, 3, 3)) == 0x0000C8; }, 20);
        desktop::Screenshot("Worker Colours", desktop::PictureFolder() + "/desktop_worker_colours.png");
        desktop::Key("Escape", desktop::WindowId("Worker Colours"));
        desktop::WaitUntilGone("Worker Colours");
    });
    person.Join();
    EXPECT_TRUE(TurnUntil([&] { return finished.load(); }));
    thread.join();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(swatch, 0x0000C8);
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(drawnOn, std::set<platform::ThreadId>{worker.load()});
}

TEST_F(DesktopThreads, AWorkersRefusedValueShowsTheMessageAboveItsDialog)
{
    Form form("Worker Checked");
    int result = 0;
    std::atomic<bool> finished{false};
    std::thread thread([&] {
        result = form.DoModal();
        finished = true;
    });
    bool refused = false;
    desktop::Person person([&] {
        if (!desktop::WaitForWindow("Worker Checked")) return;
        desktop::Click("Worker Checked", kField);
        desktop::Key("ctrl+a");
        desktop::Type("500");
        desktop::Click("Worker Checked", IDOK);
        // The range check's message, asked for by the worker's OK.
        if (const unsigned long box = desktop::WaitForWindow("Korvex")) {
            // Set just when the message has really come up. The final count of 7 alone would not
            // prove a refusal, as a dialog that took the second value would give it too.
            refused = true;
            desktop::Key("Return", box);
            desktop::WaitUntilGone("Korvex");
        }
        desktop::Key("ctrl+a", desktop::WindowId("Worker Checked"));
        desktop::Type("7");
        // The same dialog is used for the second try, so this also shows that it stayed open and
        // usable after the refusal: 7 lies within 0 to 100 and ends it.
        desktop::Click("Worker Checked", IDOK);
        desktop::WaitUntilGone("Worker Checked");
    });
    person.Join();
    EXPECT_TRUE(TurnUntil([&] { return finished.load(); }));
    thread.join();
    EXPECT_TRUE(refused);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(form.count, 7);
}

TEST_F(DesktopThreads, AWorkersFileChooserGivesThePathTyped)
{
    // The process id separates test processes running at the same time, and the counter separates
    // repeats within one process. A name already taken would bring up the overwrite question,
    // which the person here does not answer.
    static int count = 0;
    const std::string folder = ::testing::TempDir();
    const std::string name = "worker_chosen_" + std::to_string(::getpid()) + "_" + std::to_string(++count);
    // False asks for the saving kind of chooser. The person types the name without an ending; the
    // default extension makes it end in .csv, as the comparison below expects.
    CFileDialog files(false, "csv", "", OFN_OVERWRITEPROMPT, "Runs (*.csv)|*.csv||");
    files.Request().title = "Save Worker Results";
    files.Request().initialFolder = folder;
    int result = 0;
    std::atomic<bool> finished{false};
    std::thread thread([&] {
        result = files.DoModal();
        finished = true;
    });
    desktop::Person person([&name] {
        const unsigned long dialog = desktop::WaitForWindow("Save Worker Results");
        if (!dialog) return;
        desktop::Key("ctrl+a", dialog);
        desktop::Type(name);
        desktop::Key("Return", dialog);
        // If Return does not close the chooser within 5 seconds, Escape does. The worker's call
        // then returns and the test fails on its result, where it would otherwise wait for an
        // answer that does not come.
        if (!desktop::WaitUntilGone("Save Worker Results", 5)) desktop::Key("Escape", desktop::WindowId("Save Worker Results"));
    });
    person.Join();
    EXPECT_TRUE(TurnUntil([&] { return finished.load(); }));
    thread.join();
    EXPECT_EQ(result, IDOK);
    // Compared as paths, part by part, so that a slash at the end of the temporary folder or a
    // doubled one makes no difference.
    EXPECT_EQ(std::filesystem::path(files.GetPathName()), std::filesystem::path(folder) / (name + ".csv"));
}

TEST_F(DesktopThreads, TwoThreadsDialogsAreAnsweredInAnyOrder)
{
    Form form("Worker One");
    int result = 0, box = 0;
    std::atomic<int> finished{0};
    std::thread one([&] {
        result = form.DoModal();
        ++finished;
    });
    // The second thread starts once the form is on the screen, which makes the box surely the
    // newer window. The order matters, as the test is about answering the older one first.
    ASSERT_TRUE(TurnUntil([] { return desktop::detail::FindWindow("Worker One") != nullptr; }));
    std::thread two([&] {
        box = platform::MessageBox("Keep the results?", "Worker Two", platform::MB_OKCANCEL);
        ++finished;
    });
    bool boxUpAfterForm = false;
    desktop::Person person([&] {
        const unsigned long b = desktop::WaitForWindow("Worker Two");
        if (!b) return;
        MoveAside(b);
        // The newer box of the other thread does not hold the older dialog.
        desktop::Click("Worker One", IDOK);
        desktop::WaitUntilGone("Worker One");
        // Looked up after the form has gone, so it tells whether the box outlived the other
        // thread's dialog or was taken down with it.
        boxUpAfterForm = desktop::WindowId("Worker Two") != 0;
        desktop::Key("Escape", desktop::WindowId("Worker Two"));
        desktop::WaitUntilGone("Worker Two");
    });
    person.Join();
    EXPECT_TRUE(TurnUntil([&] { return finished.load() == 2; }));
    one.join();
    two.join();
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(boxUpAfterForm);
    EXPECT_EQ(box, platform::IDCANCEL);
}

TEST_F(DesktopThreads, ARunHoldingTheSimulationLockLeavesTheDesktopWorking)
{
    platform::SimulationMutex& simulation = platform::NamedSimulationMutex(platform::kGlobalSimulationMutexName);
    // The run stops with a question while it holds the lock.
    std::promise<void> taken;
    int runBox = 0;
    std::thread run([&] {
        // The lock lives until the thread function returns, so it is held during the whole wait
        // for the box's answer and is released once the box has been answered.
        platform::SingleLock lock(simulation, true);
        taken.set_value();
        runBox = platform::MessageBox("The step became too small.", "Run Paused", platform::MB_OK);
    });
    // Makes sure that the run holds the lock before a second thread can ask for it; otherwise the
    // settings' OK might get it first and nothing would be tested. The promise is fulfilled before
    // the box is asked for, so this blocking wait does not need the desktop's loop.
    taken.get_future().wait();
    // A dialog of another thread whose OK needs the lock.
    Form form("Run Settings");
    bool okHeldLock = false;
    // Runs on the settings thread from Form::OnOK, ahead of the base, and blocks there until the
    // run lets go of the lock. The dialog therefore stays up for that time.
    form.onOk = [&] {
        platform::SingleLock lock(simulation, true);
        okHeldLock = lock.IsLocked();
    };
    int result = 0;
    std::atomic<int> finished{0};
    std::thread settings([&] {
        result = form.DoModal();
        ++finished;
    });
    bool turnedMeanwhile = false, settingsUp = false;
    desktop::Person person([&] {
        const unsigned long paused = desktop::WaitForWindow("Run Paused");
        if (!paused || !desktop::WaitForWindow("Run Settings")) return;
        MoveAside(paused);
        // OK waits for the lock on the dialog's thread, not on the desktop.
        desktop::Click("Run Settings", IDOK);
        // Gives the click time to reach the handler and the handler time to block. The value read
        // next can become true only if the desktop's loop ran the call while the lock was being
        // waited for.
        std::this_thread::sleep_for(300ms);
        turnedMeanwhile = desktop::OnDesktop<bool>([] { return true; }, false);
        settingsUp = desktop::WindowId("Run Settings") != 0;
        // This answer starts the whole chain: the box returns, the run ends and releases its lock,
        // the settings' OK gets it, and the settings dialog closes.
        desktop::Key("Return", desktop::WindowId("Run Paused"));
        desktop::WaitUntilGone("Run Settings");
    });
    person.Join();
    // Only the settings thread counts up. Its OK cannot complete before the run has released the
    // lock, so by then the run's box has been answered as well.
    EXPECT_TRUE(TurnUntil([&] { return finished.load() == 1; }));
    run.join();
    settings.join();
    EXPECT_TRUE(turnedMeanwhile);
    EXPECT_TRUE(settingsUp);
    EXPECT_EQ(runBox, platform::IDOK);
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(okHeldLock);
}

TEST_F(DesktopThreads, WhatAThreadTheDesktopJoinsAsksForGoesToThePreviousHostWithTheReasonTraced)
{
    TraceLines trace;
    Form form("Never Shown");
    int box = 0, result = 0;
    std::thread thread([&] {
        // The second of Yes and No is made the default button, so an answer given by default is No
        // and cannot be confused with the usual first button.
        box = platform::MessageBox("Unseen", "Never Asked", platform::MB_YESNO | platform::MB_DEFBUTTON2);
        result = form.DoModal();
    });
    // The desktop waits for the thread and turns no loop meanwhile.
    thread.join();
    // The host there was before: the default answers with the default
    // button and runs no dialog.
    EXPECT_EQ(box, platform::IDNO);
    EXPECT_EQ(result, IDCANCEL);
    // One line for the box and one for the dialog: both requests must be turned away, with the
    // reason traced for each.
    EXPECT_EQ(trace.Count("seen blocked"), 2);
    // Nothing comes up late.
    TurnFor(300);
    EXPECT_EQ(desktop::detail::FindWindow("Never Asked"), nullptr);
    EXPECT_EQ(desktop::detail::FindWindow("Never Shown"), nullptr);
}

TEST_F(DesktopThreads, AShownDialogIsCancelledWhenTheDesktopThenWaitsForItsThread)
{
    TraceLines trace;
    Form form("Left Waiting");
    int result = 0;
    std::atomic<platform::ThreadId> worker{0};
    std::thread thread([&] {
        worker = platform::GetCurrentThreadId();
        result = form.DoModal();
    });
    // Here the dialog is really on the screen before the desktop stops turning its loop, unlike a
    // request made while the desktop is already waiting.
    ASSERT_TRUE(TurnUntil([] { return desktop::detail::FindWindow("Left Waiting") != nullptr; }));
    // Blocks the thread that turns the desktop's loop, so nobody could answer the dialog any more.
    // The join can return because the host cancels the dialog and DoModal gives IDCANCEL to the
    // worker.
    thread.join();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(trace.Count("\"Left Waiting\" was cancelled"), 1);
    // Cancelled as by Escape, on the dialog's thread.
    EXPECT_EQ(form.Threads(), std::set<platform::ThreadId>{worker.load()});
    // The desktop takes the window down once its loop turns again.
    EXPECT_TRUE(TurnUntil([] { return desktop::detail::FindWindow("Left Waiting") == nullptr; }));
}

TEST_F(DesktopThreads, AChooserShownForAThreadTheDesktopThenJoinsIsCancelledAndClosed)
{
    TraceLines trace;
    CFileDialog files(true, "csv", "", 0, "Runs (*.csv)|*.csv||");
    files.Request().title = "Open Left Waiting";
    files.Request().initialFolder = ::testing::TempDir();
    int result = 0;
    std::thread thread([&] { result = files.DoModal(); });
    // Once the chooser is up, the desktop's thread waits for the worker
    // from within the chooser's loop.
    struct Watch {
        // The timer callback and the test both run on the desktop's thread, so these members need
        // no lock. Whether the thread is still joinable also tells the callback which of its two
        // phases it is in.
        std::thread* worker;
        int turnsAfter = 0;  // of the loop, once the worker ended
        bool leftOpen = false;
    } watch{&thread};
    // Up to the join, the callback polls every 50 ms for the chooser; afterwards it polls for the
    // chooser's end. It has to be a timer because the loop it must block is the one running the
    // chooser.
    g_timeout_add(
        50,
        +[](gpointer data) -> gboolean {
            auto* w = static_cast<Watch*>(data);
            GtkWindow* chooser = desktop::detail::FindWindow("Open Left Waiting");
            if (w->worker->joinable()) {
                // Blocks the desktop from inside a callback of its own loop. After the join the
                // thread is no longer joinable, so the next run goes on to the second phase.
                if (chooser) w->worker->join();
                return G_SOURCE_CONTINUE;
            }
            if (!chooser) return G_SOURCE_REMOVE;
            // Not closed by the host: closed here, so the test ends.
            if (++w->turnsAfter < 100) return G_SOURCE_CONTINUE;
            // Reached at the hundredth turn after the join, about 5 seconds at 50 ms each.
            // Recording it lets the test fail on the flag although the chooser is then closed from
            // here.
            w->leftOpen = true;
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
            return G_SOURCE_REMOVE;
        },
        &watch);
    EXPECT_TRUE(TurnUntil([&] { return !thread.joinable(); }));
    // The host there was before cancels; the chooser goes as the loop turns.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(trace.Count("the file chooser goes to the host there was before"), 1);
    // The limit of 10 seconds is longer than the roughly 5 after which the callback closes the
    // chooser itself, so the flag checked next tells the two endings apart.
    EXPECT_TRUE(TurnUntil([] { return desktop::detail::FindWindow("Open Left Waiting") == nullptr; }, 10));
    EXPECT_FALSE(watch.leftOpen);
    // The timer holds a pointer to watch on this stack. Two of its 50 ms periods let it find the
    // chooser gone and remove itself before watch goes out of scope.
    TurnFor(100);
}

TEST_F(DesktopThreads, ALibraryBeingLoadedWaitsForNobody)
{
    // A fresh copy each time, so that its start-up runs at every load.
    static int copies = 0;
    // The loader recognises a file that is already loaded and does not run its start-up again, so
    // the name differs by process and by repeat, and further below by the thread that loads it.
    const std::string path =
        ::testing::TempDir() + "loading_" + std::to_string(::getpid()) + "_" + std::to_string(++copies) + ".so";
    TraceLines trace;
    for (bool onWorker : {true, false}) {
        SCOPED_TRACE(onWorker ? "loaded by a worker" : "loaded by the desktop's thread");
        const std::string copy = path + (onWorker ? ".w" : ".d");
        std::filesystem::copy_file(KVX_LOADING_MODULE, copy, std::filesystem::copy_options::overwrite_existing);
        void* library = nullptr;
        if (onWorker) {
            // The library is loaded on the worker while the desktop's thread sits in the join, so
            // a start-up that waited for the desktop would wait for a thread that turns no loop.
            std::thread loader([&] { library = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL); });
            loader.join();
        } else {
            library = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
        }
        ASSERT_NE(library, nullptr) << ::dlerror();
        // The two functions give back what the library's start-up was answered. They are looked up
        // by plain name and cast, so the signature here has to match the module's.
        auto box = reinterpret_cast<int (*)()>(::dlsym(library, "LoadingBoxAnswer"));
        auto dialog = reinterpret_cast<int (*)()>(::dlsym(library, "LoadingDialogResult"));
        ASSERT_TRUE(box && dialog);
        EXPECT_EQ(box(), platform::IDNO);
        EXPECT_EQ(dialog(), IDCANCEL);
        ::dlclose(library);
        std::filesystem::remove(copy);
    }
    // Two loads with two requests each, a box and a dialog, make four traced lines. The trace
    // spans both rounds of the loop, so it is counted after them.
    EXPECT_EQ(trace.Count("a library is being loaded"), 4);
    TurnFor(200);
    EXPECT_EQ(desktop::detail::FindWindow("Korvex Loading"), nullptr);
    EXPECT_EQ(desktop::detail::FindWindow("Korvex Loading Dialog"), nullptr);
}

TEST_F(DesktopThreads, AModelessDialogAnswersThePersonWhileABoxOfTheDesktopIsUp)
{
    CDialog palette;
    palette.SetCaption("Desktop Palette");
    palette.SetSize(120, 40);
    palette.Declare(ControlKind::PushButton, kStep, "&Step", {6, 6, 56, 20}, WS_TABSTOP);
    int steps = 0;
    palette.OnCommand(kStep, BN_CLICKED, [&steps] { ++steps; });
    ASSERT_TRUE(palette.Create());
    // The value -1 cannot come from counting clicks, so a script that returned early is not
    // mistaken for a palette that was shown but did not react.
    int stepsWhileBoxUp = -1;
    desktop::Person person([&] {
        const unsigned long box = desktop::WaitForWindow("Korvex Busy");
        if (!box || !desktop::WaitForWindow("Desktop Palette")) return;
        MoveAside(box);
        desktop::Click("Desktop Palette", kStep);
        // Read on the desktop's thread, where the click handler also runs, so the plain int needs
        // no lock. The box is still up here, as its Return comes on the next line.
        stepsWhileBoxUp = desktop::OnDesktop<int>([&steps] { return steps; }, -1);
        desktop::Key("Return", desktop::WindowId("Korvex Busy"));
    });
    // The box's loop is nested in the test's: the palette shows and answers there.
    const int answer = platform::MessageBox("Working...", "Korvex Busy", platform::MB_OK);
    person.Join();
    EXPECT_EQ(answer, platform::IDOK);
    EXPECT_EQ(stepsWhileBoxUp, 1);
    palette.DestroyWindow();
    TurnFor(200);
}

TEST_F(DesktopThreads, AThreadMessageThatCameWhileTheDialogWasUpReachesTheThreadsLoopAfterIt)
{
    constexpr unsigned kWork = platform::WM_USER + 20;
    constexpr unsigned kOpen = platform::WM_USER + 21;
    platform::UiThread thread;
    Form form("Thread Dialog");
    std::atomic<bool> dialogOver{false};
    std::atomic<int> workDone{0};
    std::atomic<bool> workAfterDialog{false};
    // The dialog runs inside a message handler, so the thread's own loop is held up in this call
    // until the person closes the dialog.
    thread.OnMessage(kOpen, [&](platform::Message&) {
        form.DoModal();
        dialogOver = true;
    });
    thread.OnMessage(kWork, [&](platform::Message&) {
        // Takes the flag's value at the moment the work runs: true only if DoModal had already
        // returned, and false if the work had been run from within the dialog's wait.
        workAfterDialog = dialogOver.load();
        ++workDone;
    });
    ASSERT_TRUE(thread.Start());
    thread.Post(kOpen);
    desktop::Person person([&] {
        if (!desktop::WaitForWindow("Thread Dialog")) return;
        // Work for the thread while its dialog is up waits for its loop.
        thread.Post(kWork);
        // Leaves the dialog up for a while after the post, so that work delivered too early has
        // time to run and be noticed. Closing at once could hide that.
        std::this_thread::sleep_for(200ms);
        desktop::Key("Escape", desktop::WindowId("Thread Dialog"));
        desktop::WaitUntilGone("Thread Dialog");
    });
    person.Join();
    // Waits for the message posted during the dialog to arrive after it. The thread is told to
    // quit only then, so the check does not depend on what happens to messages still queued at the
    // end.
    EXPECT_TRUE(TurnUntil([&] { return workDone.load() == 1; }));
    thread.PostQuit();
    thread.Join();
    EXPECT_TRUE(dialogOver);
    EXPECT_TRUE(workAfterDialog);
}

// A worker's dialog with stacked tabs and an editable tree, which its timer
// keeps changing while churn is set (a tab and a leaf come and go, the
// owner starts and ends label edits) while the desktop shows it.
class Busy : public CDialog {
public:
    enum : int { kTabs = 801, kTree };
    Busy()
    {
        SetCaption("Worker Busy");
        SetSize(220, 170);
        Declare(ControlKind::Tab, kTabs, "", {6, 6, 150, 70}, TCS_MULTILINE | WS_TABSTOP);
        Declare(ControlKind::Tree, kTree, "", {6, 76, 150, 150}, TVS_HASBUTTONS | TVS_EDITLABELS | WS_TABSTOP);
        Declare(ControlKind::PushButton, IDCANCEL, "Cancel", {160, 150, 210, 164}, WS_TABSTOP);
        // Logs the index selected after the change, so a click on the third tab gives "change 2".
        // The call is made on the thread that runs the handler, which Note records along with it.
        OnNotify(kTabs, TCN_SELCHANGE, [this](NMHDR&) -> LRESULT {
            Note("change " + std::to_string(Control<CTabCtrl>(kTabs)->GetCurSel()));
            return 0;
        });
        OnNotify(kTree, TVN_BEGINLABELEDIT, [this](NMHDR& header) -> LRESULT {
            // Edits begun by the timer notify from within its own call, when inTimer_ is set, and
            // stay out of the log. What remains is the person's edits, in an order the test can
            // compare. Returning 0 lets the edit begin.
            if (!inTimer_) Note("begin " + reinterpret_cast<NMTVDISPINFO&>(header).text);
            return 0;
        });
        OnNotify(kTree, TVN_ENDLABELEDIT, [this](NMHDR& header) -> LRESULT {
            const auto& info = reinterpret_cast<NMTVDISPINFO&>(header);
            if (!inTimer_) Note(info.hasText ? "end " + info.text : std::string("end cancelled"));
            // Returning 1 accepts the new text as the label. A cancelled edit and an empty text
            // are turned down, so the label stays. After "Signals" is accepted, the next edit
            // begins with that name.
            return info.hasText && !info.text.empty() ? 1 : 0;
        });
    }
    std::vector<std::string> Log()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }
    std::set<platform::ThreadId> Threads()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }
    // The tab control's rectangle and its tabs' as the dialog opened.
    std::vector<Rect> TabRects()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return tabRects_;
    }
    // Counted by the dialog's timer and read by the person's script, while churn goes the other
    // way; both are atomic because two threads share them without the lock.
    std::atomic<int> ticks{0};
    std::atomic<bool> churn{false};

protected:
    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        auto* tab = Control<CTabCtrl>(kTabs);
        // Six tabs with long names do not fit one row of a control 144 units wide, so
        // TCS_MULTILINE stacks them. The arrangement of rows is what the click on a tab is tested
        // against.
        for (const char* t : {"Simulation", "Integration Method", "Output", "Tolerances", "Events", "Discrete States"})
            tab->InsertItem(tab->GetItemCount(), t);
        tab->SetCurSel(0);
        {
            // The rectangles are read here on the dialog's own thread and kept for the person's
            // script. The control's comes first, so tab i is found at i + 1. Until this has run
            // the list is empty, which StripTab reports as not found.
            std::lock_guard<std::mutex> lock(mutex_);
            tabRects_.push_back(tab->GetWindowRect());
            for (int i = 0; i < tab->GetItemCount(); ++i) tabRects_.push_back(tab->GetItemRect(i));
        }
        auto* tree = Control<CTreeCtrl>(kTree);
        // "Parameters" lies under "Model", which starts closed, so the visible rows are "Model" at
        // 0 and "Variables" at 1. That is why the test clicks row 1 to edit "Variables".
        const HTREEITEM model = tree->InsertItem("Model");
        tree->InsertItem("Parameters", model);
        tree->InsertItem("Variables");
        SetTimer(1, 20);
        return true;
    }
    void OnTimer(std::uintptr_t) override
    {
        // Once told to stop, it stops with the leaf and the edit gone.
        if (!churn && ticks % 2 == 0) return;
        inTimer_ = true;
        auto* tab = Control<CTabCtrl>(kTabs);
        auto* tree = Control<CTreeCtrl>(kTree);
        // Odd counts add a tab and a leaf and start an edit; even counts undo it. The check above
        // stops on even counts only: if churn is cleared at 21, one more tick makes 22, which
        // takes the extras away, and then the timer does nothing more.
        const int n = ++ticks;
        if (n % 2) {
            tab->InsertItem(tab->GetItemCount(), "Extra " + std::to_string(n));
            leaf_ = tree->InsertItem("Leaf " + std::to_string(n), tree->GetRootItem());
            // The leaf was put under the first item, so its branch must be open for the leaf to be
            // visible and its label editable.
            tree->Expand(tree->GetRootItem(), TVE_EXPAND);
            tree->EditLabel(leaf_);
        } else {
            // The edit ends before the leaf it belongs to is deleted, so that no entry is left
            // open on an item that no longer exists.
            tree->EndEditLabel(nullptr);
            // The extra tab was added at the end, so the last index is the one to remove and the
            // six original tabs keep their places.
            tab->DeleteItem(tab->GetItemCount() - 1);
            tree->DeleteItem(leaf_);
        }
        inTimer_ = false;
    }

private:
    void Note(const std::string& what)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back(what);
        threads_.insert(platform::GetCurrentThreadId());
    }
    // This flag and the leaf below are used only in handlers of the dialog's own thread, so they
    // need no lock, unlike the members after the mutex.
    bool inTimer_ = false;
    HTREEITEM leaf_ = 0;
    std::mutex mutex_;
    std::vector<std::string> log_;
    std::set<platform::ThreadId> threads_;
    std::vector<Rect> tabRects_;
};

// The middle of tab index of the layer's tab rows shown for control id
// (rects: the control's rectangle, then its tabs'); not found when the
// control is not shown as the layer's rows.
desktop::Spot StripTab(const std::string& title, int id, const std::vector<Rect>& rects, int index)
{
    return desktop::OnDesktop<desktop::Spot>([title, id, rects, index] {
        desktop::Spot spot;
        GtkWidget* strip = desktop::detail::Shown(title, id);
        // Tab index sits at index + 1, so with the seven rectangles of six tabs, index 5 is the
        // last accepted. An empty list fails here too, before its first element is used below; the
        // caller's wait then tries again.
        if (!strip || !GTK_IS_DRAWING_AREA(strip) || index + 1 >= static_cast<int>(rects.size())) return spot;
        // Converts the control's units into pixels on the screen. If the rows are 288 pixels wide
        // for a rectangle of 144, the scale is 2, and a tab from 40 to 61 has its middle at 101
        // pixels.
        const double scale = static_cast<double>(gtk_widget_get_allocated_width(strip)) / rects[0].Width();
        const Rect r = rects[index + 1];
        return desktop::SpotOf(strip, static_cast<int>((r.left + r.right) / 2.0 * scale),
                               static_cast<int>((r.top + r.bottom) / 2.0 * scale));
    });
}

// An entry inside a tree of the window has the keyboard (a label's edit).
bool EditingLabel(const std::string& title)
{
    return desktop::OnDesktop<bool>([title] {
        GtkWindow* w = desktop::detail::FindWindow(title);
        GtkWidget* focus = w ? gtk_window_get_focus(w) : nullptr;
        // The tree ancestor tells a label's entry apart from an edit field elsewhere in the
        // dialog, and the mapped test leaves out an entry that has the focus but is not on the
        // screen.
        return focus && GTK_IS_ENTRY(focus) && gtk_widget_get_ancestor(focus, GTK_TYPE_TREE_VIEW) &&
               gtk_widget_get_mapped(focus);
    });
}

TEST_F(DesktopThreads, AWorkersStackedTabsAndTreeLabelsAreWorkedOnTheDesktopAndHandledOnItsThread)
{
    Busy dialog;
    int result = 0;
    std::atomic<platform::ThreadId> worker{0};
    std::atomic<bool> finished{false};
    std::thread thread([&] {
        worker = platform::GetCurrentThreadId();
        result = dialog.DoModal();
        finished = true;
    });
    // Polls copies of the log until the entry appears, because the worker handles an input some
    // time after the desktop has received it. Waiting after each action also keeps the entries in
    // the order compared at the end.
    auto logged = [&dialog](const std::string& what) {
        return desktop::WaitUntil([&] {
            const std::vector<std::string> log = dialog.Log();
            return std::find(log.begin(), log.end(), what) != log.end();
        });
    };
    bool tabShown = false, clicked = false, keyed = false, slowEdit = false, f2Edit = false, survived = false;
    desktop::Person person([&] {
        if (!desktop::WaitForWindow("Worker Busy")) return;
        // The layer's rows: a click on a tab, then the arrow key.
        desktop::Spot tab;
        // The worker may not have stored its rectangles yet although the window is up, so the
        // place is looked for until found. Index 2 is the tab "Output".
        tabShown = desktop::WaitUntil([&] { return (tab = StripTab("Worker Busy", Busy::kTabs, dialog.TabRects(), 2)).found; });
        desktop::ClickAt(tab);
        clicked = logged("change 2");
        desktop::Key("Right");
        keyed = logged("change 3");
        // A slow second click on the selected label edits it.
        desktop::ClickRow("Worker Busy", Busy::kTree, 1);
        // Long enough for the two clicks not to count as a double click, which would not start an
        // edit of the label.
        std::this_thread::sleep_for(700ms);
        desktop::ClickRow("Worker Busy", Busy::kTree, 1);
        slowEdit = desktop::WaitUntil([] { return EditingLabel("Worker Busy"); }, 30);
        desktop::Key("ctrl+a");
        desktop::Type("Signals");
        desktop::Screenshot("Worker Busy", desktop::PictureFolder() + "/desktop_worker_busy.png");
        desktop::Key("Return");
        logged("end Signals");
        desktop::WaitUntil([] { return !EditingLabel("Worker Busy"); }, 30);
        // F2 on it, and Escape leaves the label alone.
        desktop::Key("F2");
        f2Edit = desktop::WaitUntil([] { return EditingLabel("Worker Busy"); }, 30);
        desktop::Type("Inputs");
        desktop::Key("Escape");
        logged("end cancelled");
        // The worker's timer makes tabs and leaves come and go and edits a
        // leaf's label meanwhile; the desktop follows it.
        const int before = dialog.ticks;
        // The count stands still until now, since the timer returns at once while churn is off and
        // the count even. Passing before + 20 therefore takes at least 21 ticks made with the
        // extra tab and leaf coming and going.
        dialog.churn = true;
        survived = desktop::WaitUntil([&] { return dialog.ticks > before + 20; });
        dialog.churn = false;
        // A label's edit that is still open may take an Escape for itself, so one key press need
        // not be enough to close the dialog.
        desktop::EscapeWhileShown("Worker Busy");
        desktop::WaitUntilGone("Worker Busy");
    });
    person.Join();
    EXPECT_TRUE(TurnUntil([&] { return finished.load(); }));
    thread.join();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_TRUE(tabShown);
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(keyed);
    EXPECT_TRUE(slowEdit);
    EXPECT_TRUE(f2Edit);
    EXPECT_TRUE(survived);
    const std::vector<std::string> log = dialog.Log();
    // The whole log is compared, so an entry too many fails as well. The dozens of timer changes
    // leave nothing in it because inTimer_ was set during them, and "Inputs" does not appear
    // because Escape dropped it.
    EXPECT_EQ(log, (std::vector<std::string>{"change 2", "change 3", "begin Variables", "end Signals", "begin Signals",
                                             "end cancelled"}));
    EXPECT_EQ(dialog.Threads(), std::set<platform::ThreadId>{worker.load()});
}


// A thread with a message loop of its own (GetMessage and DispatchMessage),
// as a front end's worker has: it runs what it is handed between messages.
class Worker {
public:
    Worker()
    {
        std::promise<platform::ThreadId> started;
        std::future<platform::ThreadId> id = started.get_future();
        thread_ = std::thread([this, &started] {
            // The queue is made before the id is given out. A message posted to a thread without a
            // queue has nowhere to go, and the tests call Do right after construction.
            started.set_value(platform::EnsureMessageQueue());
            platform::Message m;
            while (platform::GetMessage(m)) {
                // Functions handed in arrive as messages for the thread itself, with no window and
                // the number kDo. The rest goes to DispatchMessage, which is how the worker's
                // modeless dialogs get their input and timers.
                if (m.window == 0 && m.message == kDo) {
                    // The pointer form of any_cast gives null for a payload of another type
                    // instead of throwing, so such a message is passed over.
                    if (auto* fn = std::any_cast<std::function<void()>>(&m.payload)) (*fn)();
                } else {
                    platform::DispatchMessage(m);
                }
            }
            // Set after the loop has ended, as the signal that a join will be short. Until then
            // the worker may need the desktop, so joining earlier could block both.
            ended_ = true;
        });
        id_ = id.get();
    }
    ~Worker()
    {
        // After End or a direct join the thread is no longer joinable and nothing is left to do.
        // Otherwise, as when a test stops early, the thread is ended here, because destroying a
        // joinable std::thread terminates the program.
        if (thread_.joinable()) {
            Quit();
            TurnUntil([this] { return ended_.load(); });
            thread_.join();
        }
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    platform::ThreadId Id() const { return id_; }
    // Returns at once; fn runs later, after the work posted before it. What fn captures by
    // reference must therefore live until the worker has run it.
    void Do(std::function<void()> fn) { platform::PostThreadMessage(id_, kDo, 0, 0, std::move(fn)); }
    // Runs fn on the worker and waits for its result (never from the
    // desktop's thread, whose loop must turn meanwhile).
    template <typename T>
    T Ask(std::function<T()> fn)
    {
        // Shared by the caller and the function posted: if the wait gives up after 10 seconds, the
        // worker can still fulfil the promise later. It also makes the lambda copyable, which
        // std::function requires and a bare promise would prevent.
        auto done = std::make_shared<std::promise<T>>();
        std::future<T> result = done->get_future();
        Do([fn, done] { done->set_value(fn()); });
        // A worker that does not answer in time gives T(), which is 0, false or an empty list, so
        // the test goes on to a failed check instead of hanging.
        return result.wait_for(10s) == std::future_status::ready ? result.get() : T();
    }
    // Its loop ends once its queue is empty.
    void Quit()
    {
        // The quit goes through the same queue as the work, so functions handed over earlier still
        // run. A dialog destroyed with Do just before End is therefore gone when the loop ends.
        Do([] { platform::PostQuitMessage(0); });
    }
    // Ends and is joined while the desktop's loop turns.
    void End()
    {
        Quit();
        EXPECT_TRUE(TurnUntil([this] { return ended_.load(); }));
        thread_.join();
    }
    // Lets a test join without turning the desktop's loop, which End deliberately avoids.
    std::thread& Thread() { return thread_; }

private:
    static constexpr unsigned kDo = platform::WM_USER + 30;
    std::thread thread_;
    platform::ThreadId id_ = 0;
    std::atomic<bool> ended_{false};
};

TEST_F(DesktopThreads, AWorkersModelessDialogIsShownTypedIntoAndClosedByThePersonWhileTheWorkerRunsItsLoop)
{
    Form form("Worker Palette");
    Worker worker;
    // Created from the worker's own loop, so the window belongs to the worker and its handlers run
    // there. Create returns at once, which leaves the loop free to serve the dialog.
    worker.Do([&form] { form.Create(); });
    std::string ticksShown;
    bool refused = false, hiddenByOk = false, shownAgain = false, hiddenByCloseBox = false;
    int countAfterOk = -1;
    desktop::Person person([&] {
        if (!desktop::WaitForWindow("Worker Palette")) return;
        // The worker's timer, shown while nobody acts.
        desktop::WaitUntil([&] {
            ticksShown = ShownLabel("Worker Palette", kTicks);
            return ticksShown.size() > 5 && std::stoi(ticksShown.substr(5)) > 2;
        });
        desktop::Click("Worker Palette", kField);
        desktop::Key("ctrl+a");
        desktop::Type("500");
        // The range check's message, asked for by the worker's OK from its
        // own loop.
        desktop::Key("Return");
        if (const unsigned long box = desktop::WaitForWindow("Korvex")) {
            refused = true;
            desktop::Key("Return", box);
            desktop::WaitUntilGone("Korvex");
        }
        desktop::Key("ctrl+a", desktop::WindowId("Worker Palette"));
        desktop::Type("42");
        desktop::Screenshot("Worker Palette", desktop::PictureFolder() + "/desktop_worker_palette.png");
        // OK hides a modeless dialog; its owner keeps it.
        desktop::Key("Return");
        // The count is asked for on the worker, which writes it, and kept, so the check at the end
        // shows the last value seen. 42 can only appear after OK has moved the field into the
        // form.
        desktop::WaitUntil([&] { return (countAfterOk = worker.Ask<int>([&form] { return form.count; })) == 42; });
        hiddenByOk = desktop::WaitUntilGone("Worker Palette");
        // Shown again by its thread, then closed with the close box.
        worker.Do([&form] { form.ShowWindow(true); });
        shownAgain = desktop::WaitForWindow("Worker Palette") != 0;
        // Asks GTK to close the window as its close box would, on the desktop's thread. The dialog
        // should then be hidden and not destroyed, which the check of its window later confirms.
        desktop::OnDesktop<bool>([] {
            if (GtkWindow* w = desktop::detail::FindWindow("Worker Palette")) gtk_window_close(w);
            return true;
        });
        hiddenByCloseBox = desktop::WaitUntilGone("Worker Palette");
        desktop::EscapeWhileShown("Worker Palette");
    });
    person.Join();
    const bool stillThere = worker.Ask<bool>([&form] { return form.HasWindow() && !form.IsWindowVisible(); });
    worker.Do([&form] { form.DestroyWindow(); });
    worker.End();
    EXPECT_TRUE(refused);
    EXPECT_EQ(countAfterOk, 42);
    EXPECT_TRUE(hiddenByOk);
    EXPECT_TRUE(shownAgain);
    EXPECT_TRUE(hiddenByCloseBox);
    EXPECT_TRUE(stillThere);
    EXPECT_EQ(form.Threads(), std::set<platform::ThreadId>{worker.Id()});
    EXPECT_TRUE(TurnUntil([] { return desktop::detail::FindWindow("Worker Palette") == nullptr; }));
}

TEST_F(DesktopThreads, AWorkersModelessDialogGoesWhenItsThreadDestroysItOrEndsWithItOpen)
{
    // Three ways for the window to go: destroyed by a thread that lives on, left open by a thread
    // whose own loop ends, and left open by a UiThread that is told to quit.
    enum class End { Destroyed, ThreadEnds, UiThreadEnds };
    for (End end : {End::Destroyed, End::ThreadEnds, End::UiThreadEnds}) {
        SCOPED_TRACE(static_cast<int>(end));
        // Outlives the thread: a thread that ends leaves the dialog behind.
        Form form("Worker Ending");
        std::unique_ptr<Worker> worker;
        platform::UiThread uiThread;
        if (end == End::UiThreadEnds) {
            constexpr unsigned kOpen = platform::WM_USER + 31;
            uiThread.OnMessage(kOpen, [&form](platform::Message&) { form.Create(); });
            ASSERT_TRUE(uiThread.Start());
            uiThread.Post(kOpen);
        } else {
            worker = std::make_unique<Worker>();
            worker->Do([&form] { form.Create(); });
        }
        // The dialog must have been on the screen first; otherwise its absence later would be met
        // by a window that simply had not appeared yet.
        ASSERT_TRUE(TurnUntil([] { return desktop::detail::FindWindow("Worker Ending") != nullptr; }));
        switch (end) {
        case End::Destroyed: worker->Do([&form] { form.DestroyWindow(); }); break;
        case End::ThreadEnds: worker->End(); break;
        case End::UiThreadEnds:
            uiThread.PostQuit();
            EXPECT_TRUE(TurnUntil([&] { return uiThread.HasEnded(); }));
            break;
        }
        EXPECT_TRUE(TurnUntil([] { return desktop::detail::FindWindow("Worker Ending") == nullptr; }));
        // After DestroyWindow the worker is still running and is ended here, after the window was
        // seen to go. In the ThreadEnds case End has already joined it.
        if (worker && end == End::Destroyed) worker->End();
        if (end == End::UiThreadEnds) uiThread.Join();
        // Read once its thread has ended: the window is that thread's.
        EXPECT_FALSE(form.HasWindow());
        // Nothing comes back.
        TurnFor(200);
        EXPECT_EQ(desktop::detail::FindWindow("Worker Ending"), nullptr);
    }
}

TEST_F(DesktopThreads, TwoThreadsModelessDialogsAreShownAndTypedIntoAtOnce)
{
    Form left("Worker Left"), right("Worker Right");
    Worker one, two;
    one.Do([&left] { left.Create(); });
    two.Do([&right] { right.Create(); });
    int leftCount = -1, rightCount = -1;
    desktop::Person person([&] {
        const unsigned long l = desktop::WaitForWindow("Worker Left");
        if (!l || !desktop::WaitForWindow("Worker Right")) return;
        // The two windows come up over one another, so the left one is moved away for the clicks
        // to reach the right one.
        MoveAside(l);
        // Both fields are filled before either OK, so both dialogs are open with a value typed at
        // the same time. A mix-up between the threads would show as exchanged or joined numbers.
        for (const char* title : {"Worker Right", "Worker Left"}) {
            desktop::Click(title, kField);
            desktop::Key("ctrl+a");
            desktop::Type(title == std::string("Worker Left") ? "11" : "22");
        }
        desktop::Click("Worker Left", IDOK);
        desktop::Click("Worker Right", IDOK);
        desktop::WaitUntilGone("Worker Left");
        desktop::WaitUntilGone("Worker Right");
        leftCount = one.Ask<int>([&left] { return left.count; });
        rightCount = two.Ask<int>([&right] { return right.count; });
    });
    person.Join();
    // Each dialog is destroyed on the thread that created it, before End stops that thread's loop.
    one.Do([&left] { left.DestroyWindow(); });
    two.Do([&right] { right.DestroyWindow(); });
    one.End();
    two.End();
    EXPECT_EQ(leftCount, 11);
    EXPECT_EQ(rightCount, 22);
    EXPECT_EQ(left.Threads(), std::set<platform::ThreadId>{one.Id()});
    EXPECT_EQ(right.Threads(), std::set<platform::ThreadId>{two.Id()});
}

TEST_F(DesktopThreads, TheDesktopJoiningAWorkerWhoseModelessDialogIsOpenDoesNotHang)
{
    Form form("Worker Joined");
    Worker worker;
    worker.Do([&form] { form.Create(); });
    ASSERT_TRUE(TurnUntil([] { return desktop::detail::FindWindow("Worker Joined") != nullptr; }));
    // The worker is busy while the desktop asks to look at its dialog; its
    // loop takes the request up while the desktop's thread waits for it to
    // end, and then ends with the dialog open.
    worker.Do([] {
        std::this_thread::sleep_for(300ms);
        platform::PostQuitMessage(0);
    });
    // Shorter than the worker's sleep of 300 ms, so the desktop turns its loop while the worker
    // cannot answer, and then stops turning it while the worker is still busy.
    TurnFor(150);
    worker.Thread().join();
    // Read after the join, when the worker can no longer change it: the thread ended with its
    // dialog open, and its window must have ended with it.
    EXPECT_FALSE(form.HasWindow());
    // The desktop takes the window down once its loop turns again.
    EXPECT_TRUE(TurnUntil([] { return desktop::detail::FindWindow("Worker Joined") == nullptr; }));
}


// A page with a field whose typing it records, with the thread it ran on.
class FieldPage : public CPropertyPage {
public:
    FieldPage(int id, const std::string& title) : CPropertyPage(id, title.c_str())
    {
        // The field's id is the page's plus 100. Page 906, the seventh, has field 1006, the number
        // the sheet's test clicks.
        Declare(ControlKind::Edit, id + 100, "", {6, 8, 100, 20}, WS_TABSTOP);
        OnCommand(id + 100, EN_CHANGE, [this, id] {
            std::lock_guard<std::mutex> lock(mutex);
            typed = GetDlgItemText(id + 100);
            threads.insert(platform::GetCurrentThreadId());
        });
    }
    // Public so that the test can lock it while it reads the text and the threads, which the
    // handler changes on the worker.
    std::mutex mutex;
    std::string typed;
    std::set<platform::ThreadId> threads;
};

TEST_F(DesktopThreads, AWorkersModelessSheetTurnsToTheStackedTabClickedAndItsPagesAnswerOnTheWorker)
{
    constexpr char kTitle[] = "Worker Plot Properties";
    CPropertySheet sheet(kTitle);
    std::vector<std::unique_ptr<FieldPage>> pages;
    // Nine long titles are more than one row can hold. The test needs stacked rows and checks
    // further below that there are at least two.
    for (int i = 0; i < 9; ++i) {
        pages.push_back(std::make_unique<FieldPage>(900 + i, "Axis Settings " + std::to_string(i + 1)));
        sheet.AddPage(pages.back().get());
    }
    Worker worker;
    worker.Do([&sheet] { sheet.Create(); });
    int active = -1, rows = 0;
    bool typed = false, hidden = false;
    desktop::Person person([&] {
        if (!desktop::WaitForWindow(kTitle)) return;
        // Where the worker's tab control has its tabs.
        const int tabId = worker.Ask<int>([&sheet] { return sheet.GetTabControl()->GetDlgCtrlID(); });
        rows = worker.Ask<int>([&sheet] { return sheet.GetTabControl()->RowCount(); });
        // Builds the list in the order StripTab expects, the control's rectangle first and then
        // the tabs', and does so on the worker, which owns the tab control. Tab 6 is thus the
        // eighth entry.
        const std::vector<Rect> rects = worker.Ask<std::vector<Rect>>([&sheet] {
            CTabCtrl* tab = sheet.GetTabControl();
            std::vector<Rect> r{tab->GetWindowRect()};
            for (int i = 0; i < tab->GetItemCount(); ++i) r.push_back(tab->GetItemRect(i));
            return r;
        });
        desktop::ClickAt(StripTab(kTitle, tabId, rects, 6));
        // Waits for the worker to have turned the page before the field is clicked, because field
        // 1006 is on the page that the tab click brings up.
        desktop::WaitUntil([&] { return (active = worker.Ask<int>([&sheet] { return sheet.GetActiveIndex(); })) == 6; });
        desktop::Click(kTitle, 1006);
        desktop::Type("x axis");
        typed = desktop::WaitUntil([&] {
            std::lock_guard<std::mutex> lock(pages[6]->mutex);
            return pages[6]->typed == "x axis";
        });
        desktop::Screenshot(kTitle, desktop::PictureFolder() + "/desktop_worker_sheet.png");
        desktop::Click(kTitle, IDOK);
        hidden = desktop::WaitUntilGone(kTitle);
        desktop::EscapeWhileShown(kTitle);
    });
    person.Join();
    worker.Do([&sheet] { sheet.DestroyWindow(); });
    worker.End();
    EXPECT_GE(rows, 2);
    EXPECT_EQ(active, 6);
    EXPECT_TRUE(typed);
    EXPECT_TRUE(hidden);
    // The handler's record is read under its own lock; it must name the worker alone, although the
    // typing came in through the desktop.
    std::lock_guard<std::mutex> lock(pages[6]->mutex);
    EXPECT_EQ(pages[6]->threads, std::set<platform::ThreadId>{worker.Id()});
}


TEST_F(DesktopThreads, AWorkersSpinsStepTheWayTheyPointOnTheWorker)
{
    enum : int { kUpDown = 951, kLeftRight };
    CDialog dialog;
    dialog.SetCaption("Worker Spins");
    dialog.SetSize(120, 50);
    dialog.Declare(ControlKind::Spin, kUpDown, "", {10, 10, 22, 34});
    dialog.Declare(ControlKind::Spin, kLeftRight, "", {40, 10, 70, 22}, UDS_HORZ);
    Worker worker;
    worker.Do([&dialog] {
        dialog.Create();
        for (int id : {kUpDown, kLeftRight}) {
            // With 0 to 10 as the range and 5 as the start, a step either way is possible, so a
            // wrong direction shows as 6 for 4 or the reverse and is not hidden by a limit.
            dialog.Control<CSpinButtonCtrl>(id)->SetRange(0, 10);
            dialog.Control<CSpinButtonCtrl>(id)->SetPos(5);
        }
    });
    auto pos = [&](int id) { return worker.Ask<int>([&dialog, id] { return dialog.Control<CSpinButtonCtrl>(id)->GetPos(); }); };
    int upDown = -1, leftRight = -1;
    desktop::Person person([&] {
        if (!desktop::WaitForWindow("Worker Spins")) return;
        // The lower half of the upright spin and the right half of the other.
        desktop::Spot down = desktop::Where("Worker Spins", kUpDown), right = desktop::Where("Worker Spins", kLeftRight);
        // Moves the click off the middle, where the two arrows meet, into the lower one; the next
        // line does the same to the right for the flat spin.
        down.y += 6;
        right.x += 8;
        desktop::ClickAt(down);
        desktop::ClickAt(right);
        // The second position is asked for only once the first has changed, so both values are
        // filled in when the wait succeeds.
        desktop::WaitUntil([&] { return (upDown = pos(kUpDown)) != 5 && (leftRight = pos(kLeftRight)) != 5; });
    });
    person.Join();
    worker.Do([&dialog] { dialog.DestroyWindow(); });
    worker.End();
    EXPECT_EQ(upDown, 4);
    EXPECT_EQ(leftRight, 6);
}


TEST_F(DesktopThreads, AWorkersModelessPaletteAnswersWhileAModalDialogOfTheWorkerIsUp)
{
    CDialog palette;
    palette.SetCaption("Worker Tools");
    palette.SetSize(120, 40);
    palette.Declare(ControlKind::PushButton, kStep, "&Step", {6, 6, 56, 20}, WS_TABSTOP);
    // Atomic because the click handler runs on the worker while the person's script and the test
    // read from other threads.
    std::atomic<int> steps{0};
    std::atomic<platform::ThreadId> steppedOn{0};
    palette.OnCommand(kStep, BN_CLICKED, [&] {
        steppedOn = platform::GetCurrentThreadId();
        ++steps;
    });
    Form form("Worker Modal");
    // Also serves as the sign that the dialog is over: it stays 0 while DoModal runs, and IDCANCEL
    // is not 0.
    std::atomic<int> result{0};
    Worker worker;
    worker.Do([&palette] { palette.Create(); });
    // Queued behind the palette's creation. From here on the worker sits in DoModal, so a function
    // handed over with Do would wait, while the palette's clicks have to be served from the
    // dialog's own wait.
    worker.Do([&] { result = form.DoModal(); });
    int stepsWhileModal = -1;
    desktop::Person person([&] {
        const unsigned long modal = desktop::WaitForWindow("Worker Modal");
        if (!modal || !desktop::WaitForWindow("Worker Tools")) return;
        MoveAside(modal);
        // The worker serves the palette from the modal dialog's wait.
        desktop::Click("Worker Tools", kStep);
        desktop::WaitUntil([&] { return steps.load() == 1; });
        // Stored while the modal dialog is still up, ahead of the Escape, so a click served only
        // after it had closed would not pass.
        stepsWhileModal = steps;
        desktop::Key("Escape", desktop::WindowId("Worker Modal"));
        desktop::WaitUntilGone("Worker Modal");
    });
    person.Join();
    EXPECT_TRUE(TurnUntil([&] { return result.load() != 0; }));
    worker.Do([&palette] { palette.DestroyWindow(); });
    worker.End();
    EXPECT_EQ(stepsWhileModal, 1);
    EXPECT_EQ(result.load(), IDCANCEL);
    EXPECT_EQ(steppedOn.load(), worker.Id());
}

// A palette whose button opens a modal dialog of its thread, and whose
// timer counts on meanwhile.
class Palette : public CDialog {
public:
    explicit Palette(const std::string& caption)
    {
        SetCaption(caption);
        SetSize(160, 40);
        Declare(ControlKind::PushButton, kStep, "&Settings", {6, 6, 70, 20}, WS_TABSTOP);
        Declare(ControlKind::Static, kTicks, "", {76, 8, 150, 20});
    }
    // Written by the worker's timer and read by the person's script to know where the count stood
    // when the modal dialog came up.
    std::atomic<int> ticks{0};

protected:
    bool OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetTimer(1, 50);
        return true;
    }
    void OnTimer(std::uintptr_t) override { SetDlgItemText(kTicks, "tick " + std::to_string(++ticks)); }
};

TEST_F(DesktopThreads, AWorkersPaletteFollowsItsThreadWhileAModalDialogOpenedFromItIsUp)
{
    Palette palette("Worker Gauges");
    Form form("Worker Gauge Settings");
    std::atomic<int> result{0};
    // The dialog is run inside the button's handler, so the palette's own click has not returned
    // while the dialog is up. Its timer must be served all the same.
    palette.OnCommand(kStep, BN_CLICKED, [&] { result = form.DoModal(); });
    Worker worker;
    worker.Do([&palette] { palette.Create(); });
    bool followed = false;
    desktop::Person person([&] {
        if (!desktop::WaitForWindow("Worker Gauges")) return;
        desktop::Click("Worker Gauges", kStep);
        const unsigned long modal = desktop::WaitForWindow("Worker Gauge Settings");
        if (!modal) return;
        MoveAside(modal);
        // The palette's timer runs on in the modal dialog's wait, and the
        // desktop shows it.
        const int now = palette.ticks.load();
        followed = desktop::WaitUntil([&] {
            const std::string shown = ShownLabel("Worker Gauges", kTicks);
            // More than three beyond the count taken with the dialog up, so ticks made before it
            // opened do not satisfy the check. The number is read from the label, which also
            // proves that the desktop showed it.
            return shown.size() > 5 && std::stoi(shown.substr(5)) > now + 3;
        });
        desktop::Key("Escape", desktop::WindowId("Worker Gauge Settings"));
        desktop::WaitUntilGone("Worker Gauge Settings");
    });
    person.Join();
    EXPECT_TRUE(TurnUntil([&] { return result.load() != 0; }));
    worker.Do([&palette] { palette.DestroyWindow(); });
    worker.End();
    EXPECT_TRUE(followed);
    EXPECT_EQ(result.load(), IDCANCEL);
}

}  // namespace
