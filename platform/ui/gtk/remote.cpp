#include "platform/ui/gtk/remote.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <any>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "platform/trace.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/gtk/host.h"
#include "platform/ui/gtk/mirror.h"
#include "platform/ui/gtk/tsanhandoff.h"
#include "platform/ui/uidefs.h"
#include "platform/windows.h"

namespace kvxgtk {

namespace {

// A waiting thread looks at its queue at least this often (milliseconds).
constexpr int kTurnMs = 10;
// Its dialogs on the desktop follow the layer at least this often.
constexpr long long kSyncEveryMs = 100;
// A sync the desktop has not started by then is withdrawn and asked for
// again later, so the waiting thread goes back to its queue.
constexpr auto kPickUp = std::chrono::milliseconds(50);
// A desktop whose loop has not turned for this long is looked at; one that
// stays so, its thread not running, for kBlockedMs is seen blocked.
constexpr long long kLateMs = 100;
constexpr long long kBlockedMs = 2000;
// A thread message carrying a call from the desktop (std::function<void()>);
// for a modeless dialog, the same as a message to its link's window.
constexpr unsigned kCallMessage = 0xBFEF;
// The desktop asks a modeless dialog's thread to let it look.
constexpr unsigned kLookMessage = 0xBFEE;

constexpr char kBlocked[] =
    "the desktop's thread was seen blocked (its GLib main loop did not turn for 2 s while the thread did not run: "
    "is it waiting for this thread?)";

long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ---- The desktop's side ----

std::atomic<long long> lastTurn{0};
std::atomic<long> desktopTask{0};  // the kernel's id of the desktop's thread
// The dynamic loader's code: a frame in it means the loader runs us.
std::vector<std::pair<std::uintptr_t, std::uintptr_t>> loaderText;

// Whether the desktop's thread runs (or waits for a processor) now.
bool DesktopRuns()
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/stat", desktopTask.load());
    FILE* f = std::fopen(path, "re");
    if (!f) return false;  // it has ended
    char text[512];
    const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = 0;
    // The state follows the command name in parentheses.
    const char* close = std::strrchr(text, ')');
    return close && close[1] == ' ' && close[2] == 'R';
}

// Whether the desktop is blocked, as a waiting thread sees it over time.
class BlockWatch {
public:
    bool Blocked()
    {
        const long long now = NowMs();
        if (now - lastTurn.load() < kLateMs || DesktopRuns()) {
            since_ = 0;
            return false;
        }
        if (!since_) since_ = now;
        return now - since_ >= kBlockedMs;
    }

private:
    long long since_ = 0;
};

// The windows of each other thread on the desktop: one window group per
// thread, so that its modal windows block only its own windows.
struct ThreadWindows {
    GtkWindowGroup* group = nullptr;
    std::vector<GtkWindow*> windows;  // oldest first
};
std::map<platform::ThreadId, ThreadWindows> threadWindows;

// Jobs the desktop runs, to close what they show when abandoned.
std::vector<std::weak_ptr<DesktopJob>> runningJobs;

void Forget(platform::ThreadId thread, GtkWindow* window)
{
    auto it = threadWindows.find(thread);
    if (it == threadWindows.end()) return;
    auto& list = it->second.windows;
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
    if (list.empty()) {
        g_object_unref(it->second.group);
        threadWindows.erase(it);
    }
}

GtkWindow* NewestOf(platform::ThreadId thread)
{
    auto it = threadWindows.find(thread);
    return it == threadWindows.end() || it->second.windows.empty() ? TopWindow() : it->second.windows.back();
}

void AdoptWindow(platform::ThreadId thread, GtkWindow* window)
{
    ThreadWindows& t = threadWindows[thread];
    if (!t.group) t.group = gtk_window_group_new();
    if (GtkWindow* parent = NewestOf(thread); parent && parent != window) {
        gtk_window_set_transient_for(window, parent);
        gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
    }
    gtk_window_group_add_window(t.group, window);
    t.windows.push_back(window);
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget* w, gpointer thread) {
                         Forget(static_cast<platform::ThreadId>(GPOINTER_TO_SIZE(thread)), GTK_WINDOW(w));
                     }),
                     GSIZE_TO_POINTER(static_cast<gsize>(thread)));
}

// ---- The waiting thread's side ----

// Runs the desktop's call a kCallMessage carries; false when it carries none.
bool RunCall(platform::Message& m)
{
    auto* call = std::any_cast<std::function<void()>>(&m.payload);
    if (!call || !*call) return false;
    (*call)();
    return true;
}

bool WithDesktop(std::function<void()> work);

// Runs work once on the desktop's loop (the default GLib context), from
// any thread; GLib's own order is told to the thread sanitizer.
void PostToDesktop(std::function<void()> work, gint priority = G_PRIORITY_DEFAULT)
{
    auto* held = new std::function<void()>(std::move(work));
    KVX_HANDOFF_RELEASE(held);
    g_idle_add_full(
        priority,
        +[](gpointer data) -> gboolean {
            KVX_HANDOFF_ACQUIRE(data);
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        held,
        +[](gpointer data) {
            KVX_HANDOFF_ACQUIRE(data);
            delete static_cast<std::function<void()>*>(data);
        });
}

// A dialog of another thread shown on the desktop: a modal one while its
// thread waits for it, or a modeless one while its thread runs its own
// message loop. A modeless dialog's thread is reached through a hidden
// window of its own (the link's), since that loop dispatches window
// messages and drops thread messages it does not know.
class Link final : public Remote, public std::enable_shared_from_this<Link> {
public:
    Link(ui::CDialog& dialog, bool modal)
        : dialog_(dialog), modal_(modal), thread_(platform::GetCurrentThreadId()), handle_(dialog.GetSafeHwnd())
    {
    }

    platform::HWND Handle() const { return handle_; }

    // On the waiting thread, before the desktop looks: its focus and the
    // pictures of the controls drawn by the layer.
    void Prepare()
    {
        ui::CWnd* focused = ui::CWnd::GetFocus();
        focus_ = focused ? focused->GetSafeHwnd() : 0;
        std::map<platform::HWND, ui::WindowPicture> fresh;
        for (platform::HWND control : drawn_)
            if (ui::CWnd* c = ui::CWnd::FromHandle(control)) fresh[control] = ui::PictureOfControl(*c);
        std::lock_guard<std::mutex> lock(pictureMutex_);
        pictures_.swap(fresh);
    }

    // On the desktop, while the waiting thread stands still.
    void Show()
    {
        if (closed_ || dropped_) return;
        mirror_ = new Mirror(dialog_, modal_, this);
        // A modeless one keeps the group of its own the mirror gives it.
        if (modal_) {
            AdoptWindow(thread_, mirror_->Window());
            gtk_widget_show(GTK_WIDGET(mirror_->Window()));
        }
        mirror_->Sync();
        drawn_ = mirror_->Drawn();
        hidden_ = !gtk_widget_get_visible(GTK_WIDGET(mirror_->Window()));
    }
    void Sync()
    {
        // The widgets are ahead of the layer while the person's actions
        // wait for the thread: they are not put back meanwhile.
        if (closed_ || !mirror_ || pending_ > 0) return;
        mirror_->Sync();
        drawn_ = mirror_->Drawn();
        hidden_ = !gtk_widget_get_visible(GTK_WIDGET(mirror_->Window()));
    }
    // On the desktop, once the thread let the dialog go (or ended): the
    // mirror goes and none is made any more.
    void Hide()
    {
        dropped_ = true;
        delete mirror_;
        mirror_ = nullptr;
    }

    // On the waiting thread: nothing handed over from now on runs.
    void Close() { closed_ = true; }
    bool Closed() const { return closed_; }

    // ---- Modeless dialogs ----

    // On the dialog's thread: makes the link's window; false when it
    // cannot be made.
    bool Open()
    {
        platform::WindowDesc desc;
        desc.className = "KvxDesktopLink";
        desc.proc = [self = shared_from_this()](platform::Message& m) -> platform::LRESULT {
            self->Receive(m);
            return 0;
        };
        helper_ = platform::CreateWindow(desc);
        return helper_ != 0;
    }
    // On the dialog's thread, as its window goes.
    void Shut()
    {
        Close();
        // Calls and looks still queued for it are dropped.
        if (const platform::HWND helper = helper_.exchange(0)) platform::DestroyWindow(helper);
    }
    // On the desktop, each turn: asks the thread to let it look, at most
    // every kSyncEveryMs and one request at a time, so that a thread that
    // does not serve its queue is never flooded and never waited for.
    void Ask(long long now)
    {
        if (requested_ || now < nextLook_) return;
        nextLook_ = now + kSyncEveryMs;
        requested_ = true;
        if (!platform::PostMessage(helper_, kLookMessage, 0, 0)) requested_ = false;
    }

    void Act(std::function<void()> action) override
    {
        // Pending until the call starts, or is dropped by another loop. Not
        // while it runs: a loop the action turns (a modal dialog opened from
        // the dialog) keeps the dialog in step meanwhile, so the mirror's
        // handlers read what they keep of the mirror before they act.
        struct Token {
            explicit Token(std::shared_ptr<Link> l) : link(std::move(l)) { ++link->pending_; }
            ~Token() { Release(); }
            void Release()
            {
                if (!released.exchange(true)) --link->pending_;
            }
            std::shared_ptr<Link> link;
            std::atomic<bool> released{false};
        };
        auto token = std::make_shared<Token>(shared_from_this());
        std::function<void()> call([token, action] {
            const std::shared_ptr<Link> link = token->link;
            token->Release();
            if (!link->closed_) action();
        });
        if (modal_)
            platform::PostThreadMessage(thread_, kCallMessage, 0, 0, std::move(call));
        else
            platform::PostMessage(helper_, kCallMessage, 0, 0, std::move(call));
    }
    bool Picture(platform::HWND control, ui::WindowPicture& picture) override
    {
        std::lock_guard<std::mutex> lock(pictureMutex_);
        auto it = pictures_.find(control);
        if (it == pictures_.end()) return false;
        picture = it->second;
        return true;
    }
    platform::HWND Focus() override { return focus_; }

private:
    // On a modeless dialog's thread: what its link's window was sent.
    void Receive(platform::Message& m)
    {
        if (m.message == kCallMessage) {
            RunCall(m);
        } else if (m.message == kLookMessage) {
            requested_ = false;
        } else {
            return;
        }
        Look();
    }
    // The desktop shows the dialog, or brings it to the layer's state,
    // while this thread stands still; nothing when the desktop does not
    // take it up at once (it asks again) or a library is being loaded.
    void Look()
    {
        if (closed_ || !WhyNoDialogNow().empty()) return;
        // A dialog hidden (as OK and Cancel leave a modeless editor) and
        // shown hidden needs no look until its thread shows it again.
        if (shown_ && hidden_ && !dialog_.IsWindowVisible()) return;
        Prepare();
        auto self = shared_from_this();
        if (shown_) {
            WithDesktop([self] { self->Sync(); });
            return;
        }
        shown_ = WithDesktop([self] { self->Show(); });
        // The pictures of the drawn controls, known now.
        if (shown_ && !drawn_.empty()) {
            Prepare();
            WithDesktop([self] { self->Sync(); });
        }
    }

    ui::CDialog& dialog_;
    const bool modal_;
    const platform::ThreadId thread_;
    const platform::HWND handle_;
    Mirror* mirror_ = nullptr;  // the desktop's
    bool dropped_ = false;      // the desktop's
    long long nextLook_ = 0;    // the desktop's
    bool shown_ = false;        // the modeless dialog's thread's
    std::atomic<platform::HWND> helper_{0};
    std::atomic<bool> requested_{false};
    std::atomic<bool> closed_{false};
    std::atomic<int> pending_{0};  // actions handed to the thread, not run yet
    std::atomic<platform::HWND> focus_{0};
    // Written by the desktop while the thread stands still, read by the
    // thread after.
    std::vector<platform::HWND> drawn_;
    bool hidden_ = false;  // the mirror is hidden
    std::mutex pictureMutex_;
    std::map<platform::HWND, ui::WindowPicture> pictures_;
};

// The modeless dialogs of other threads on the desktop (the desktop's).
std::vector<std::shared_ptr<Link>> modelessLinks;

// Their links by dialog window, for their threads (a link lives while its
// window does, or the desktop holds it).
struct ModelessIndex {
    std::mutex mutex;
    std::map<platform::HWND, std::weak_ptr<Link>> links;
};

ModelessIndex& Index()
{
    // Never destroyed: dialogs may close while the process ends.
    static auto* index = new ModelessIndex;
    return *index;
}

// What a thread keeps while it waits for the desktop (nested waits share it).
struct Waiting {
    int depth = 0;
    // Thread messages that are not the desktop's calls: kept for the
    // thread's own loop.
    std::vector<platform::Message> kept;
    std::vector<std::shared_ptr<Link>> links;  // its dialogs shown, oldest first
    bool quit = false;                         // WM_QUIT is waiting
    long long nextSync = 0;
};

// A pointer, not an object: a thread_local object with a destructor takes
// the loader's lock on first use.
thread_local Waiting* waiting = nullptr;

class WaitScope {
public:
    WaitScope()
    {
        if (!waiting) waiting = new Waiting;
        ++waiting->depth;
    }
    ~WaitScope()
    {
        if (--waiting->depth > 0) return;
        Waiting* w = std::exchange(waiting, nullptr);
        const platform::ThreadId self = platform::GetCurrentThreadId();
        for (platform::Message& m : w->kept)
            platform::PostThreadMessage(self, m.message, m.wParam, m.lParam, std::move(m.payload));
        delete w;
    }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;
};

// One turn of a waiting thread: waits at most ms for its queue (messages
// sent to it are handled meanwhile), then runs what is queued now: window
// messages and the desktop's calls. True when something ran.
bool Serve(int ms)
{
    Waiting& w = *waiting;
    platform::Message m;
    if (w.quit) {
        // WM_QUIT stays for the thread's own loop; sent messages still come.
        g_usleep(static_cast<gulong>(ms) * 1000);
        platform::PeekMessage(m, false);
        return false;
    }
    platform::WaitMessageTimeout(ms);
    bool ran = false;
    for (int i = 0; i < 64 && platform::PeekMessage(m, false); ++i) {
        if (m.window == 0 && m.message == platform::WM_QUIT) {
            w.quit = true;
            break;
        }
        if (!platform::PeekMessage(m, true)) break;
        if (m.window) {
            platform::DispatchMessage(m);
            ran = true;
        } else if (m.message == kCallMessage) {
            if (RunCall(m)) ran = true;
        } else {
            w.kept.push_back(std::move(m));
        }
    }
    return ran;
}

// A turn of the desktop given to a waiting thread, which stands still
// meanwhile (it only answers messages sent to it, such as the desktop's own
// while it reads).
struct Session {
    enum class State { Pending, Running, Done, Withdrawn };
    std::mutex mutex;
    std::condition_variable changed;
    State state = State::Pending;
    std::function<void()> work;
};

void RunSession(const std::shared_ptr<Session>& session)
{
    {
        std::lock_guard<std::mutex> lock(session->mutex);
        if (session->state != Session::State::Pending) return;
        session->state = Session::State::Running;
    }
    session->work();
    std::lock_guard<std::mutex> lock(session->mutex);
    session->state = Session::State::Done;
    session->changed.notify_all();
}

// The desktop runs work while this thread stands still; false when the
// desktop did not take it up at once (withdrawn).
bool WithDesktop(std::function<void()> work)
{
    auto session = std::make_shared<Session>();
    session->work = std::move(work);
    // Before input events: the person sees what an action did.
    PostToDesktop([session] { RunSession(session); }, G_PRIORITY_DEFAULT - 1);
    std::unique_lock<std::mutex> lock(session->mutex);
    if (!session->changed.wait_for(lock, kPickUp, [&] { return session->state != Session::State::Pending; })) {
        session->state = Session::State::Withdrawn;
        return false;
    }
    // Messages the desktop sends while it reads (an owner's drawing of an
    // item) are handled meanwhile.
    while (!session->changed.wait_for(lock, std::chrono::milliseconds(1),
                                      [&] { return session->state == Session::State::Done; })) {
        lock.unlock();
        platform::Message sent;
        platform::PeekMessage(sent, false);
        lock.lock();
    }
    return true;
}

// Keeps the thread's dialogs on the desktop in step: after something ran
// and every kSyncEveryMs.
void Follow(bool ran)
{
    Waiting& w = *waiting;
    if (w.links.empty()) return;
    const long long now = NowMs();
    if (!ran && now < w.nextSync) return;
    for (auto& link : w.links) link->Prepare();
    auto links = w.links;
    if (WithDesktop([links] {
            for (auto& link : links) link->Sync();
        }))
        w.nextSync = now + kSyncEveryMs;
}

bool InLibraryLoad()
{
    if (loaderText.empty()) return false;
    void* frames[256];
    const int count = ::backtrace(frames, 256);
    for (int i = 0; i < count; ++i) {
        const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
        for (const auto& [begin, end] : loaderText)
            if (address >= begin && address < end) return true;
    }
    return false;
}

}  // namespace

// ---- The desktop's thread ----

void StartRemote()
{
    desktopTask = static_cast<long>(::syscall(SYS_gettid));
    lastTurn = NowMs();
    const std::uintptr_t base = ::getauxval(AT_BASE);
    if (base) {
        struct Search {
            std::uintptr_t base;
            std::vector<std::pair<std::uintptr_t, std::uintptr_t>>* out;
        } search{base, &loaderText};
        ::dl_iterate_phdr(
            +[](dl_phdr_info* info, std::size_t, void* data) -> int {
                auto* s = static_cast<Search*>(data);
                if (info->dlpi_addr != s->base) return 0;
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
                    if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X))
                        s->out->push_back({info->dlpi_addr + ph.p_vaddr, info->dlpi_addr + ph.p_vaddr + ph.p_memsz});
                }
                return 1;
            },
            &search);
    }
    // The unwinder is loaded now, not first under a loader's lock.
    void* frame[1];
    ::backtrace(frame, 1);
}

void DesktopTurned()
{
    const long long now = NowMs();
    lastTurn = now;
    for (auto it = modelessLinks.begin(); it != modelessLinks.end();) {
        Link& link = **it;
        // Closed by its thread, or its thread ended with it open.
        if (link.Closed() || !platform::IsWindow(link.Handle())) {
            link.Hide();
            it = modelessLinks.erase(it);
            continue;
        }
        link.Ask(now);
        ++it;
    }
    for (auto it = runningJobs.begin(); it != runningJobs.end();) {
        std::shared_ptr<DesktopJob> job = it->lock();
        if (!job) {
            it = runningJobs.erase(it);
            continue;
        }
        DesktopJob::State state;
        {
            std::lock_guard<std::mutex> lock(job->mutex_);
            state = job->state_;
        }
        if (state == DesktopJob::State::Running) {
            ++it;
            continue;
        }
        if (state == DesktopJob::State::Abandoned && job->close_) std::exchange(job->close_, nullptr)();
        it = runningJobs.erase(it);
    }
}

// ---- Any thread ----

std::string WhyNoDialogNow()
{
    return InLibraryLoad() ? "a library is being loaded (no dialog may wait for a person under the loader's lock)"
                           : std::string();
}

void TraceRefusal(const std::string& why, const std::string& what)
{
    platform::TraceFormat("desktop host: %s: %s", why.c_str(), what.c_str());
}

// ---- Other threads ----

bool RunRemoteModal(ui::CDialog& dialog)
{
    WaitScope scope;
    Waiting& w = *waiting;
    const std::string caption = dialog.GetWindowText();
    auto over = [&dialog] { return dialog.HasEnded() || !dialog.HasWindow(); };
    auto link = std::make_shared<Link>(dialog, true);
    BlockWatch watch;
    for (;;) {
        link->Prepare();
        if (WithDesktop([link] { link->Show(); })) break;
        if (watch.Blocked()) {
            TraceRefusal(kBlocked, "the dialog \"" + caption + "\" goes to the host there was before");
            return false;
        }
        Follow(Serve(kTurnMs));
        if (over()) return true;
    }
    w.links.push_back(link);
    w.nextSync = 0;  // at once: the pictures of drawn controls
    while (!over()) {
        if (w.quit || watch.Blocked()) {
            // A quit request ends modal loops; a blocked desktop cannot show one.
            if (!w.quit) TraceRefusal(kBlocked, "the dialog \"" + caption + "\" was cancelled");
            dialog.PressCancel();
            if (!over()) dialog.EndDialog(ui::IDCANCEL);
            break;
        }
        Follow(Serve(kTurnMs));
    }
    link->Close();
    w.links.erase(std::remove(w.links.begin(), w.links.end(), link), w.links.end());
    PostToDesktop([link] { link->Hide(); });
    return true;
}

void RemoteModelessOpened(ui::CDialog& dialog)
{
    auto link = std::make_shared<Link>(dialog, false);
    if (!link->Open()) return;
    {
        ModelessIndex& index = Index();
        std::lock_guard<std::mutex> lock(index.mutex);
        for (auto it = index.links.begin(); it != index.links.end();)
            it = it->second.expired() ? index.links.erase(it) : std::next(it);
        index.links[link->Handle()] = link;
    }
    PostToDesktop([link] { modelessLinks.push_back(link); });
}

void RemoteModelessClosed(ui::CDialog& dialog)
{
    std::shared_ptr<Link> link;
    {
        ModelessIndex& index = Index();
        std::lock_guard<std::mutex> lock(index.mutex);
        auto it = index.links.find(dialog.GetSafeHwnd());
        if (it == index.links.end()) return;
        link = it->second.lock();
        index.links.erase(it);
    }
    if (link) link->Shut();
}

void DesktopJob::Finish()
{
    close_ = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (state_ != State::Running) return;
        state_ = State::Done;
    }
    // Wakes the waiting thread at once.
    platform::PostThreadMessage(thread_, kCallMessage, 0, 0, std::function<void()>());
}

bool DesktopJob::Abandoned() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_ == State::Abandoned;
}

GtkWindow* DesktopJob::Parent() const { return NewestOf(thread_); }

void DesktopJob::Adopt(GtkWindow* window) const { AdoptWindow(thread_, window); }

bool RunOnDesktop(const std::string& what, std::function<void(const std::shared_ptr<DesktopJob>&)> start)
{
    WaitScope scope;
    auto job = std::make_shared<DesktopJob>(platform::GetCurrentThreadId());
    PostToDesktop([job, start = std::move(start)] {
        {
            std::lock_guard<std::mutex> lock(job->mutex_);
            if (job->state_ != DesktopJob::State::Pending) return;
            job->state_ = DesktopJob::State::Running;
        }
        runningJobs.push_back(job);
        start(job);
    });
    BlockWatch watch;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(job->mutex_);
            if (job->state_ == DesktopJob::State::Done) return true;
        }
        if (watch.Blocked()) {
            {
                std::lock_guard<std::mutex> lock(job->mutex_);
                if (job->state_ == DesktopJob::State::Done) return true;
                job->state_ = DesktopJob::State::Abandoned;
            }
            TraceRefusal(kBlocked, "the " + what + " goes to the host there was before");
            return false;
        }
        Follow(Serve(kTurnMs));
    }
}

}  // namespace kvxgtk
