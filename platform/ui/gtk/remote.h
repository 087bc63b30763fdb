#pragma once
// Dialogs, message boxes and choosers of threads other than the desktop's
// (a model thread, a run's thread, the library's UI thread).
//
// A modal one's thread waits for the answer in a loop of its own: it serves
// the messages other threads send it, its posted window messages and
// timers, and the person's actions on its dialog, which run there, on the
// dialog's thread, as the layer expects. The desktop's thread never waits
// for it: it reads a dialog of that thread only while the thread stands
// still for it (a sync the thread asks for and withdraws when the desktop
// does not take it up at once), and draws owner-drawn controls from
// pictures the thread made. A modeless one's thread goes on with its own
// message loop, and stands still for the desktop when the desktop asks
// through that loop.
//
// When the desktop's thread is seen blocked (its loop has not turned for
// two seconds while the thread did not run, as when it joins the opening
// thread), a dialog not shown yet goes to the host there was before and one
// shown is cancelled as by Escape, the reason traced. While a library is
// being loaded no dialog is shown on any thread (the loader's lock is held:
// nothing may wait for a person or another thread under it).

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/threads.h"
#include "platform/ui/dialog.h"

namespace kvxgtk {

// ---- The desktop's thread ----

// Called once by the host, on the desktop's thread.
void StartRemote();
// Each turn of the desktop's loop (the host's tick).
void DesktopTurned();

// ---- Any thread ----

// Why no dialog may be shown now on the calling thread (a library is being
// loaded); empty when one may.
std::string WhyNoDialogNow();
// Traces why a dialog, box or chooser (what) goes elsewhere.
void TraceRefusal(const std::string& why, const std::string& what);

// ---- Other threads ----

// Shows a modal dialog of the calling thread on the desktop and serves it
// until it ends. False (the reason traced) when the desktop did not take it
// up: the caller leaves it to the driver there was before.
bool RunRemoteModal(ui::CDialog& dialog);

// A modeless dialog of the calling thread, its window just made: shown on
// the desktop while the thread runs its own message loop (which must
// dispatch window messages, as GetMessage and DispatchMessage, PumpMessages
// or a UiThread do). The desktop asks the thread, through a hidden window
// of the thread's, to stand still for it now and then; the person's actions
// go to the thread the same way. Returns at once.
void RemoteModelessOpened(ui::CDialog& dialog);
// On the dialog's thread as its window goes: the desktop takes its window
// down. (A thread that ends with it open leaves that to the desktop, which
// sees the window gone.)
void RemoteModelessClosed(ui::CDialog& dialog);

// Work the desktop does for a waiting thread: a box or a chooser.
class DesktopJob {
public:
    explicit DesktopJob(platform::ThreadId thread) : thread_(thread) {}
    // On the desktop: the waiting thread may go on.
    void Finish();
    // On the desktop: the waiting thread gave up on it.
    bool Abandoned() const;
    // On the desktop: what to do with what is shown when the waiting thread
    // gave up (empty: nothing more).
    void OnAbandoned(std::function<void()> close) { close_ = std::move(close); }
    // On the desktop: the window the job's window is kept above; adds a
    // window to those of the waiting thread (its modal windows block only
    // that thread's windows).
    GtkWindow* Parent() const;
    void Adopt(GtkWindow* window) const;

private:
    friend bool RunOnDesktop(const std::string&, std::function<void(const std::shared_ptr<DesktopJob>&)>);
    friend void DesktopTurned();
    enum class State { Pending, Running, Done, Abandoned };
    const platform::ThreadId thread_;
    mutable std::mutex mutex_;
    State state_ = State::Pending;
    std::function<void()> close_;  // the desktop's only
};

// Starts the job on the desktop's thread and waits, serving this thread's
// queue, until it is finished. False (the reason traced) when the desktop
// was seen blocked first: the job is then abandoned.
bool RunOnDesktop(const std::string& what, std::function<void(const std::shared_ptr<DesktopJob>&)> start);

}  // namespace kvxgtk
