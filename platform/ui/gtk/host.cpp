// The desktop host: GTK 3 behind the layer's seams (modal driver, message
// host, chooser host, the platform's UI host), on the thread that chose it.

#include "platform/ui/gtk/host.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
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
#include "platform/ui/gtk/remote.h"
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
    GdkCursor* waitCursor = nullptr;
    bool cursorBusy = false;  // what the windows show
};

Host* host = nullptr;
// What the layer asks for, from any thread.
std::atomic<bool> busyWanted{false};

// The dialogs' look: the dialog font (8 points, Arial's metrics) and
// controls as compact as the layer lays them out. A scale keeps its thumb
// inside its place (the theme's thumb reaches up to 11 pixels past either
// end of its trough) and a progress bar asks no width of its own. A
// scroll bar's thumb may shrink to the layer's smallest (8 pixels): the
// theme's 40 kept a list or tree at least 63 pixels high (77 under a
// header), past a place of a few rows and across the frame around it.
// A notebook's row of tabs is as tall as the layer's (18 pixels) with the
// text where the layer puts it, the chosen tab marked along its top as
// the layer marks it: the theme's mark at the foot covered the text's
// descenders and pushed it against the top of the row. Only the chosen tab
// has the page's face: the theme's lighter face under the pointer made a
// second tab look chosen. The focus box keeps off the text, and a scroll
// bar's short thumb stays a bar rather than the theme's round dot. A
// message box's buttons are framed all round as a dialog's are, not the
// theme's flat strips along the window's foot. A list's column titles
// start where its rows' texts do (4 pixels in from the column's edge: half
// the view's separator and the cell's padding), as the layer's picture
// has them; they stood 2 pixels left of the rows' texts. On the right they
// keep 1 pixel, so that a title that fits the layer's column fits here.
constexpr char kCss[] = R"(
.kvx-dialog { font-family: "Liberation Sans", Arial, sans-serif; font-size: 8pt; }
window.kvx-dialog { background-color: #f0f0f0; }
.kvx-dialog button { padding: 0px 4px; min-height: 0px; min-width: 0px; }
.kvx-dialog button.kvx-default { border-color: #3465a4; box-shadow: inset 0 0 0 1px #3465a4; }
messagedialog.kvx-dialog .dialog-action-area button { padding: 0px 4px; border-style: solid; border-radius: 5px; -gtk-outline-radius: 5px; }
.kvx-dialog entry { padding: 0px 3px; min-height: 0px; }
.kvx-dialog entry.kvx-readonly { background-color: #ececec; background-image: none; }
.kvx-dialog textview.kvx-readonly text { background-color: #ececec; }
.kvx-dialog combobox button { padding: 0px 2px; }
.kvx-dialog combobox entry { padding: 0px 3px; }
.kvx-dialog combobox box { min-height: 0px; }
.kvx-dialog checkbutton, .kvx-dialog radiobutton { padding: 0px; min-height: 0px; }
.kvx-dialog check, .kvx-dialog radio { min-width: 11px; min-height: 11px; margin: 0px 4px 0px 0px; }
.kvx-dialog notebook > header { padding: 0px; }
.kvx-dialog notebook > header > tabs { margin: 0px; }
.kvx-dialog notebook > header > tabs > tab { padding: 2px 8px 1px 8px; border-width: 0px; min-height: 0px; min-width: 0px; outline-offset: -2px; }
.kvx-dialog notebook > header.top > tabs > tab:hover { box-shadow: none; background-color: transparent; }
.kvx-dialog notebook > header.top > tabs > tab:checked { box-shadow: inset 0 2px #3584e4; background-color: #f0f0f0; }
.kvx-dialog notebook > header > tabs > arrow { min-height: 0px; min-width: 12px; padding: 0px 2px; margin: 0px; }
.kvx-dialog notebook > stack { background-color: #f0f0f0; }
.kvx-dialog frame > border { border-radius: 0px; }
.kvx-dialog frame > label { margin: 0px 2px 0px 6px; }
.kvx-dialog scale { min-height: 0px; min-width: 0px; }
.kvx-dialog scale.horizontal { padding: 2px 11px; }
.kvx-dialog scale.vertical { padding: 11px 2px; }
.kvx-dialog scale marks indicator { color: #000000; }
.kvx-dialog scale.horizontal marks indicator { min-height: 4px; min-width: 1px; }
.kvx-dialog scale.vertical marks indicator { min-width: 4px; min-height: 1px; }
.kvx-dialog progressbar { -GtkProgressBar-min-horizontal-bar-width: 0; -GtkProgressBar-min-vertical-bar-height: 0; }
.kvx-dialog progressbar trough, .kvx-dialog progressbar progress { min-height: 10px; min-width: 0px; }
.kvx-dialog progressbar.vertical trough, .kvx-dialog progressbar.vertical progress { min-height: 0px; min-width: 10px; }
.kvx-dialog scrollbar slider { border-radius: 2px; }
.kvx-dialog scrollbar.vertical slider { min-height: 8px; }
.kvx-dialog scrollbar.horizontal slider { min-width: 8px; }
.kvx-dialog treeview { padding: 0px; }
.kvx-dialog treeview header button { padding: 0px 1px 0px 4px; }
.kvx-dialog treeview.kvx-tree { -GtkTreeView-vertical-separator: 0; -GtkTreeView-expander-size: 14; }
)";

void ServeQueue()
{
    platform::PumpMessages();
}

// On the desktop's thread: every dialog window shows the cursor asked for;
// while busy, also those shown since.
void FollowBusyCursor()
{
    const bool busy = busyWanted.load();
    if (!busy && !host->cursorBusy) return;
    if (busy && !host->waitCursor) {
        GdkDisplay* display = gdk_display_get_default();
        host->waitCursor = gdk_cursor_new_from_name(display, "wait");
        if (!host->waitCursor) host->waitCursor = gdk_cursor_new_for_display(display, GDK_WATCH);
    }
    for (Mirror* m : host->shown)
        if (GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(m->Window())))
            gdk_window_set_cursor(window, busy ? host->waitCursor : nullptr);
    host->cursorBusy = busy;
    // The command that asked runs on without turning the loop.
    gdk_display_flush(gdk_display_get_default());
}

gboolean Tick(gpointer)
{
    if (!host) return G_SOURCE_REMOVE;
    DesktopTurned();
    ServeQueue();
    FollowBusyCursor();
    // Modeless dialogs of this thread come and go (those of other threads
    // are theirs to touch).
    std::vector<platform::HWND> open;
    for (ui::CDialog* dialog : ui::OpenDialogsOf(host->thread)) {
        if (dialog->IsModal()) continue;
        const platform::HWND window = dialog->GetSafeHwnd();
        open.push_back(window);
        if (!host->modeless.count(window)) host->modeless[window] = std::make_unique<Mirror>(*dialog, false);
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
        // Dialogs of other threads are followed when their thread asks.
        if (m->RemoteSide()) continue;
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
    auto previous = [&dialog] {
        if (host && host->previousDriver) host->previousDriver(dialog);
    };
    if (const std::string why = WhyNoDialogNow(); !why.empty()) {
        TraceRefusal(why, "the dialog \"" + dialog.GetWindowText() + "\" goes to the host there was before");
        previous();
        return;
    }
    if (!OnDesktopThread()) {
        if (!RunRemoteModal(dialog)) previous();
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

// A box asked for by another thread (a model thread's error) is shown by
// the desktop's loop, among that thread's windows, while the thread waits
// for the answer; boxes of several threads are answered in any order.
class DesktopMessages final : public platform::MessageHost {
public:
    int Show(const char* text, const char* caption, unsigned style) override
    {
        const std::string body = text ? text : "";
        const std::string title = caption ? caption : "";
        if (const std::string why = WhyNoDialogNow(); !why.empty()) {
            TraceRefusal(why, "the message box \"" + title + "\" goes to the host there was before");
            return Previous(text, caption, style);
        }
        if (OnDesktopThread()) return ShowMessageBox(body, title, style);
        auto answer = std::make_shared<int>(0);
        const bool answered = RunOnDesktop("message box \"" + title + "\"", [=](const std::shared_ptr<DesktopJob>& job) {
            GtkWidget* box = NewMessageBox(body, title, style, job->Parent());
            job->Adopt(GTK_WINDOW(box));
            // The close box answers through the response; the box stays until then.
            g_signal_connect(box, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) { return TRUE; }), nullptr);
            struct Held {
                std::shared_ptr<DesktopJob> job;
                std::shared_ptr<int> answer;
            };
            g_signal_connect_data(box, "response", G_CALLBACK(+[](GtkDialog* b, gint response, gpointer data) {
                                      auto* held = static_cast<Held*>(data);
                                      const int a = MessageBoxAnswer(GTK_WIDGET(b), response);
                                      if (!a) return;
                                      *held->answer = a;
                                      held->job->Finish();
                                      gtk_widget_destroy(GTK_WIDGET(b));
                                  }),
                                  new Held{job, answer}, +[](gpointer data, GClosure*) { delete static_cast<Held*>(data); },
                                  GConnectFlags(0));
            job->OnAbandoned([box] { gtk_widget_destroy(box); });
            gtk_widget_show(box);
        });
        return answered ? *answer : Previous(text, caption, style);
    }

private:
    static int Previous(const char* text, const char* caption, unsigned style)
    {
        if (host && host->previousMessages) return host->previousMessages->Show(text, caption, style);
        // As the platform's default host answers.
        std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
        return platform::DefaultButton(style);
    }
};

// Modeless dialogs of other threads are shown for as long as their
// windows live; the desktop's own are found each tick.
class DesktopModeless final : public ui::ModelessHost {
public:
    void Opened(ui::CDialog& dialog) override
    {
        if (host && !OnDesktopThread()) RemoteModelessOpened(dialog);
    }
    void Closed(ui::CDialog& dialog) override { RemoteModelessClosed(dialog); }
};

DesktopMessages* messages = nullptr;
DesktopChoosers* choosers = nullptr;
DesktopModeless* modeless = nullptr;

}  // namespace

void Shown(Mirror* mirror, bool shown)
{
    if (!host) return;
    auto& list = host->shown;
    list.erase(std::remove(list.begin(), list.end(), mirror), list.end());
    if (shown) list.push_back(mirror);
}

bool OnDesktopThread() { return host && platform::GetCurrentThreadId() == host->thread; }

void ShowBusyCursor(bool busy)
{
    busyWanted = busy;
    if (OnDesktopThread()) FollowBusyCursor();
}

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
    StartRemote();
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
    modeless = new DesktopModeless;
    ui::SetModelessHost(modeless);
    g_timeout_add(kTickMs, &Tick, nullptr);
    return 1;
}
