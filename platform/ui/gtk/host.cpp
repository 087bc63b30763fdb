// The desktop host: GTK 3 behind the layer's seams (modal driver, message
// host, chooser host, the platform's UI host), on the thread that chose it.

#include "platform/ui/gtk/host.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <string>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/messagebox.h"
#include "platform/threads.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/driver.h"
#include "platform/ui/gtk/choosers.h"
#include "platform/ui/gtk/mirror.h"
#include "platform/windows.h"

namespace kvxgtk {

namespace {

// How often the desktop's loop serves the thread's message queue (posted
// messages, timers, messages other threads send) and follows the dialogs.
constexpr guint kTickMs = 10;
// Every so many ticks the dialogs are brought to the layer's state, for
// changes no person made (timers, model threads).
constexpr int kSyncEveryTicks = 10;

struct Host {
    platform::ThreadId thread = 0;
    double scale = 1.0;
    ui::ModalDriver previousDriver;
    platform::MessageHost* previousMessages = nullptr;
    std::vector<Mirror*> shown;  // oldest first
    std::map<platform::HWND, std::unique_ptr<Mirror>> modeless;
    int ticks = 0;
};

Host* host = nullptr;

// The dialogs' look: the dialog font (8 points, Arial's metrics) and
// controls as compact as the layer lays them out.
constexpr char kCss[] = R"(
.kvx-dialog { font-family: "Liberation Sans", Arial, sans-serif; font-size: 8pt; }
.kvx-dialog button { padding: 0px 4px; min-height: 0px; min-width: 0px; }
.kvx-dialog button.kvx-default { border-color: #3465a4; box-shadow: inset 0 0 0 1px #3465a4; }
.kvx-dialog entry { padding: 0px 3px; min-height: 0px; }
.kvx-dialog entry.kvx-readonly { background-color: #ececec; background-image: none; }
.kvx-dialog combobox button { padding: 0px 2px; }
.kvx-dialog combobox entry { padding: 0px 3px; }
.kvx-dialog combobox box { min-height: 0px; }
.kvx-dialog checkbutton, .kvx-dialog radiobutton { padding: 0px; min-height: 0px; }
.kvx-dialog check, .kvx-dialog radio { min-width: 11px; min-height: 11px; margin: 0px 4px 0px 0px; }
.kvx-dialog notebook > header { padding: 0px; }
.kvx-dialog notebook > header > tabs { margin: 0px; }
.kvx-dialog notebook > header > tabs > tab { padding: 1px 8px; min-height: 0px; min-width: 0px; }
.kvx-dialog notebook > stack { background-color: @theme_bg_color; }
.kvx-dialog frame > border { border-radius: 0px; }
.kvx-dialog frame > label { margin: 0px 2px; }
.kvx-dialog scale { padding: 2px 0px; min-height: 0px; }
.kvx-dialog progressbar trough, .kvx-dialog progressbar progress { min-height: 10px; }
.kvx-dialog treeview { padding: 0px; }
)";

void ServeQueue()
{
    platform::PumpMessages();
}

gboolean Tick(gpointer)
{
    if (!host) return G_SOURCE_REMOVE;
    ServeQueue();
    // Modeless dialogs of this thread come and go.
    std::vector<platform::HWND> open;
    for (ui::CDialog* dialog : ui::OpenDialogs()) {
        if (dialog->IsModal() || platform::GetWindowThreadId(dialog->GetSafeHwnd()) != host->thread) continue;
        const platform::HWND window = dialog->GetSafeHwnd();
        open.push_back(window);
        if (!host->modeless.count(window)) {
            host->modeless[window] = std::make_unique<Mirror>(*dialog, false);
        }
    }
    for (auto it = host->modeless.begin(); it != host->modeless.end();) {
        if (std::find(open.begin(), open.end(), it->first) == open.end()) {
            it = host->modeless.erase(it);
        } else {
            ++it;
        }
    }
    const bool syncAll = ++host->ticks % kSyncEveryTicks == 0;
    // A copy: a sync may end a dialog.
    const std::vector<Mirror*> shown = host->shown;
    for (Mirror* m : shown) {
        if (std::find(host->shown.begin(), host->shown.end(), m) == host->shown.end()) continue;
        if (m->Ended()) {
            m->Acted();
            continue;
        }
        if (syncAll && !m->Acting()) m->Sync();
    }
    return G_SOURCE_CONTINUE;
}

// Modal dialogs of the desktop's thread run a nested loop of the default
// GLib context until they end; others go to the driver there was before.
void RunModal(ui::CDialog& dialog)
{
    if (!OnDesktopThread()) {
        if (host && host->previousDriver) host->previousDriver(dialog);
        return;
    }
    Mirror mirror(dialog, true);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    mirror.OnEnded([loop] { g_main_loop_quit(loop); });
    gtk_widget_show(GTK_WIDGET(mirror.Window()));
    mirror.Sync();
    if (!mirror.Ended()) g_main_loop_run(loop);
    g_main_loop_unref(loop);
}

// A box asked for by another thread (a model thread's error): shown by the
// desktop's loop while the asking thread waits for the answer, as a person
// would give it. When the desktop does not take it up in time (its thread
// is busy, or runs no loop) the box goes to the host there was before, so
// the asking thread never waits on a desktop that cannot show it.
constexpr auto kPickUpTime = std::chrono::seconds(2);

struct BoxJob {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool done = false;
    bool abandoned = false;
    int answer = 0;
    std::string text;
    std::string caption;
    unsigned style = 0;
};

gboolean ShowAskedBox(gpointer data)
{
    auto job = *static_cast<std::shared_ptr<BoxJob>*>(data);
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        if (job->abandoned) return G_SOURCE_REMOVE;
        job->started = true;
        job->changed.notify_all();
    }
    const int answer = ShowMessageBox(job->text, job->caption, job->style);
    std::lock_guard<std::mutex> lock(job->mutex);
    job->answer = answer;
    job->done = true;
    job->changed.notify_all();
    return G_SOURCE_REMOVE;
}

class DesktopMessages final : public platform::MessageHost {
public:
    int Show(const char* text, const char* caption, unsigned style) override
    {
        if (OnDesktopThread()) return ShowMessageBox(text ? text : "", caption ? caption : "", style);
        auto job = std::make_shared<BoxJob>();
        job->text = text ? text : "";
        job->caption = caption ? caption : "";
        job->style = style;
        // Always through the loop: an invoke could run GTK on this thread.
        g_idle_add_full(G_PRIORITY_DEFAULT, &ShowAskedBox, new std::shared_ptr<BoxJob>(job),
                        +[](gpointer data) { delete static_cast<std::shared_ptr<BoxJob>*>(data); });
        std::unique_lock<std::mutex> lock(job->mutex);
        if (job->changed.wait_for(lock, kPickUpTime, [&] { return job->started; })) {
            job->changed.wait(lock, [&] { return job->done; });
            return job->answer;
        }
        job->abandoned = true;
        lock.unlock();
        if (host && host->previousMessages) return host->previousMessages->Show(text, caption, style);
        // As the platform's default host answers.
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
        return platform::DefaultButton(style);
    }
};

DesktopMessages* messages = nullptr;
DesktopChoosers* choosers = nullptr;

}  // namespace

void Shown(Mirror* mirror, bool shown)
{
    if (!host) return;
    auto& list = host->shown;
    list.erase(std::remove(list.begin(), list.end(), mirror), list.end());
    if (shown) list.push_back(mirror);
}

bool OnDesktopThread() { return host && platform::GetCurrentThreadId() == host->thread; }

double Scale() { return host ? host->scale : 1.0; }

int Scaled(int layerPixels) { return static_cast<int>(std::lround(layerPixels * Scale())); }

GtkWindow* WindowOf(platform::HWND dialog)
{
    if (!host) return nullptr;
    for (Mirror* m : host->shown)
        if (m->Handle() == dialog) return m->Window();
    return nullptr;
}

GtkWindow* TopWindow()
{
    if (!host) return nullptr;
    for (auto it = host->shown.rbegin(); it != host->shown.rend(); ++it)
        if (gtk_widget_get_visible(GTK_WIDGET((*it)->Window()))) return (*it)->Window();
    return nullptr;
}

std::string Mnemonic(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            } else if (i + 1 < text.size()) {
                out += '_';
            }
        } else if (c == '_') {
            out += "__";
        } else {
            out += c;
        }
    }
    return out;
}

std::string Plain(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&') {
                out += text[i];
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace kvxgtk

// The entry point UseDesktopUiHost (platform/ui/desktophost.h) calls on the
// thread that becomes the desktop's: false, with the reason, when GTK
// cannot start there.
extern "C" __attribute__((visibility("default"))) int KorvexUiGtkStart(char* error, unsigned long size)
{
    using namespace kvxgtk;
    auto fail = [&](const char* why) {
        if (error && size) std::snprintf(error, size, "%s", why);
        return 0;
    };
    if (host) return host->thread == platform::GetCurrentThreadId() ? 1 : fail("The desktop host runs on another thread.");
    if (!gtk_init_check(nullptr, nullptr)) return fail("The desktop host cannot open the display (is DISPLAY set?).");
    host = new Host;
    host->thread = platform::EnsureMessageQueue();
    const double dpi = gdk_screen_get_resolution(gdk_screen_get_default());
    host->scale = dpi > 0 ? dpi / 96.0 : 1.0;
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kCss, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    host->previousDriver = ui::SetModalDriver(&RunModal);
    messages = new DesktopMessages;
    host->previousMessages = platform::SetMessageHost(messages);
    choosers = new DesktopChoosers(ui::SetChooserHost(nullptr), platform::SetUiHost(nullptr));
    ui::SetChooserHost(choosers);
    platform::SetUiHost(choosers);
    g_timeout_add(kTickMs, &Tick, nullptr);
    return 1;
}
