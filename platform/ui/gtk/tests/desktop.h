#pragma once
// Tests on a desktop of their own: an Xvfb display started by the test
// program, the desktop host chosen on the test's main thread, and a person
// who works the dialogs with xdotool (real pointer and keyboard events)
// from a thread of its own while the main thread runs the dialog.

#include <gdk/gdkx.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/testpictures.h"
#include "platform/tests/childprocess.h"
#include "platform/ui/desktophost.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/driver.h"
#include "platform/ui/gtk/tsanhandoff.h"

namespace desktop {

namespace detail {

struct Display {
    pid_t pid = -1;
    std::string error;
    bool chosen = false;
    std::thread::id thread;  // the desktop's
};

inline bool OnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string dir = rest.substr(0, colon);
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) break;
        rest = rest.substr(colon + 1);
    }
    return false;
}

inline void StopDisplay(Display& d)
{
    if (d.pid > 0) {
        ::kill(d.pid, SIGTERM);
        int status = 0;
        ::waitpid(d.pid, &status, 0);
        d.pid = -1;
    }
}

// Starts Xvfb on a display number it picks itself (-displayfd) and points
// DISPLAY at it.
inline Display StartDisplay()
{
    Display d;
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!OnPath(tool)) {
            d.error = std::string(tool) + " is not installed (Debian packages xvfb and xdotool; scripts/install-deps "
                                          "installs them)";
            return d;
        }
    int ends[2];
    if (::pipe(ends) != 0) {
        d.error = "no pipe for Xvfb";
        return d;
    }
    const std::string fd = std::to_string(ends[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                          "-dpi", "96", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned =
        ::posix_spawnp(&d.pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        d.pid = -1;
        d.error = "Xvfb did not start";
        return d;
    }
    std::string number;
    pollfd p{ends[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::poll(&p, 1, 100) <= 0) continue;
        char c;
        if (::read(ends[0], &c, 1) != 1) break;
        if (c == '\n') break;
        number += c;
    }
    ::close(ends[0]);
    if (number.empty()) {
        StopDisplay(d);
        d.error = "Xvfb gave no display number";
        return d;
    }
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ::setenv("GDK_BACKEND", "x11", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    // No accessibility bus on the test's display, and GTK's settings (the
    // file chooser's) kept in memory, away from the user's.
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    return d;
}

inline Display& TheDisplay()
{
    static Display* display = [] {
        auto* d = new Display(StartDisplay());
        d->thread = std::this_thread::get_id();
        if (d->error.empty()) {
            if (UseDesktopUiHost()) {
                d->chosen = true;
                // The person's pictures show the dialog as it settled: a
                // control enabled or disabled just before shows its new
                // look at once, not half way through the theme's fade.
                g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
            } else
                d->error = DesktopUiHostError();
        }
        std::atexit([] { StopDisplay(TheDisplay()); });
        return d;
    }();
    return *display;
}

}  // namespace detail

inline bool Xdo(std::vector<std::string> args);

namespace detail {

// A person who got lost leaves a modal dialog waiting for ever. No desktop
// test may hold up the suite: after kRescue seconds Escape is pressed on
// whatever has the keyboard, and a test still running after kGiveUp
// seconds ends the program with a message naming it.
// The watchdog's state lives for the whole process (its thread runs until
// exit); gtest owns and deletes only the listener that disarms it.
class Watchdog {
public:
    static void Arm()
    {
        static Watchdog* dog = [] {
            auto* w = new Watchdog;
            ::testing::UnitTest::GetInstance()->listeners().Append(new Disarm(w));
            std::thread([w] { w->Watch(); }).detach();
            return w;
        }();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        {
            std::lock_guard<std::mutex> hold(dog->lock_);
            dog->name_ = info ? std::string(info->test_suite_name()) + "." + info->name() : "a desktop test";
        }
        dog->since_ = Now();
        dog->armed_ = true;
    }

private:
    struct Disarm : ::testing::EmptyTestEventListener {
        explicit Disarm(Watchdog* w) : dog(w) {}
        void OnTestEnd(const ::testing::TestInfo&) override { dog->armed_ = false; }
        Watchdog* dog;
    };
    static constexpr long long kRescue = 60, kGiveUp = 120;
    static long long Now()
    {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void Watch()
    {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            if (!armed_) continue;
            const long long ran = Now() - since_;
            std::string name;
            {
                std::lock_guard<std::mutex> hold(lock_);
                name = name_;
            }
            if (ran >= kGiveUp) {
                std::fprintf(stderr, "%s did not finish within %lld s: a dialog was left waiting for a person\n",
                             name.c_str(), kGiveUp);
                std::fflush(stderr);
                std::_Exit(1);
            }
            if (ran >= kRescue && !rescued_.exchange(true)) {
                std::fprintf(stderr, "%s: no answer after %lld s, pressing Escape\n", name.c_str(), kRescue);
                for (int i = 0; i < 3; ++i) Xdo({"key", "Escape"});
            }
            if (ran < kRescue) rescued_ = false;
        }
    }
    std::mutex lock_;
    std::string name_;
    std::atomic<long long> since_{0};
    std::atomic<bool> armed_{false}, rescued_{false};
};

}  // namespace detail

// Starts the display and chooses the desktop host (once per process, on
// the calling thread: the test's main thread); empty, or why not. Arms the
// watchdog of the test that called it.
inline std::string Start()
{
    detail::Display& d = detail::TheDisplay();
    if (d.error.empty()) detail::Watchdog::Arm();
    return d.error;
}

// The fixture of a desktop test: the test fails at once when there is no
// desktop.
class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string why = Start();
        if (!why.empty()) GTEST_FAIL() << "no desktop: " << why;
    }
};

#ifdef KVX_PICTURE_DIR
// The folder the tests' pictures go to, made when missing.
inline std::string PictureFolder()
{
    return testpictures::Folder();
}
#endif

// Runs fn on the desktop's thread (from the default GLib context, which the
// dialogs' loops run) and returns its result; def when it did not run in
// time.
template <typename T>
T OnDesktop(std::function<T()> fn, T def = T())
{
    // On the desktop's thread itself nobody else would run it.
    if (std::this_thread::get_id() == detail::TheDisplay().thread) return fn();
    struct Job {
        std::function<T()> fn;
        std::promise<T> done;
    };
    auto job = std::make_shared<Job>();
    job->fn = std::move(fn);
    std::future<T> result = job->done.get_future();
    auto* held = new std::shared_ptr<Job>(job);
    KVX_HANDOFF_RELEASE(held);
    // Always through the loop (an invoke could run it on this thread).
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        +[](gpointer data) -> gboolean {
            KVX_HANDOFF_ACQUIRE(data);
            auto& j = *static_cast<std::shared_ptr<Job>*>(data);
            j->done.set_value(j->fn());
            return G_SOURCE_REMOVE;
        },
        held,
        +[](gpointer data) {
            KVX_HANDOFF_ACQUIRE(data);
            delete static_cast<std::shared_ptr<Job>*>(data);
        });
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return def;
    return result.get();
}

namespace detail {

inline GtkWindow* FindWindow(const std::string& title)
{
    GtkWindow* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next) {
        GtkWindow* w = GTK_WINDOW(l->data);
        const char* t = gtk_window_get_title(w);
        if (t && title == t && gtk_widget_get_mapped(GTK_WIDGET(w))) found = w;
    }
    g_list_free(all);
    return found;
}

inline void Collect(GtkWidget* widget, const std::string& name, GtkWidget** found)
{
    if (*found) return;
    if (name == gtk_widget_get_name(widget) && gtk_widget_is_visible(widget) && gtk_widget_get_mapped(widget)) {
        *found = widget;
        return;
    }
    if (GTK_IS_CONTAINER(widget)) {
        struct Search {
            std::string name;
            GtkWidget** found;
        } search{name, found};
        gtk_container_forall(
            GTK_CONTAINER(widget),
            +[](GtkWidget* child, gpointer data) {
                auto* s = static_cast<Search*>(data);
                Collect(child, s->name, s->found);
            },
            &search);
    }
}

}  // namespace detail

struct Spot {
    unsigned long window = 0;  // the X window of the dialog
    int x = 0;
    int y = 0;  // in the window
    bool found = false;
};

// Where the point (x, y) of a shown widget is in its window, for the
// pointer; not found when the widget is not in a window. On the desktop.
inline Spot SpotOf(GtkWidget* widget, int x, int y)
{
    Spot spot;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (!gtk_widget_translate_coordinates(widget, top, x, y, &spot.x, &spot.y)) return Spot{};
    spot.window = gdk_x11_window_get_xid(gtk_widget_get_window(top));
    spot.found = true;
    return spot;
}

// The middle of the widget showing control id in the shown window with
// that title; not found while the widget is not on the screen or not yet
// given its place (a page just turned to).
inline Spot Where(const std::string& title, int id)
{
    return OnDesktop<Spot>([title, id] {
        Spot spot;
        GtkWindow* w = detail::FindWindow(title);
        if (!w) return spot;
        GtkWidget* widget = nullptr;
        detail::Collect(GTK_WIDGET(w), "kvx-" + std::to_string(id), &widget);
        if (!widget || !gtk_widget_get_mapped(widget)) return spot;
        GtkAllocation a;
        gtk_widget_get_allocation(widget, &a);
        if (a.width <= 1 || a.height <= 1) return spot;
        return SpotOf(widget, a.width / 2, a.height / 2);
    });
}

// The X window of the shown window with that title, 0 when none.
inline unsigned long WindowId(const std::string& title)
{
    return OnDesktop<unsigned long>([title]() -> unsigned long {
        GtkWindow* w = detail::FindWindow(title);
        return w ? gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(w))) : 0;
    });
}

inline unsigned long WaitForWindow(const std::string& title, int seconds = 10)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (unsigned long id = WindowId(title)) {
            // Drawn before anyone looks.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            return id;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

inline bool WaitUntilGone(const std::string& title, int seconds = 10)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!WindowId(title)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The person's thread. Joining it keeps the desktop's loop turning, since
// the person may still ask the desktop what it shows after the dialog ended.
class Person {
public:
    explicit Person(std::function<void()> act)
        : thread_([this, act = std::move(act)] {
              act();
              done_ = true;
          })
    {
    }
    ~Person()
    {
        if (thread_.joinable()) Join();
    }
    Person(const Person&) = delete;
    Person& operator=(const Person&) = delete;

    void Join()
    {
        while (!done_) {
            g_main_context_iteration(nullptr, FALSE);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// One xdotool command; true when it succeeded.
inline bool Xdo(std::vector<std::string> args)
{
    args.insert(args.begin(), "xdotool");
    const testchild::Result r = testchild::Run(args, 20);
    return r.finished && r.exitCode == 0;
}

// Lets the desktop take in what the person did.
inline void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

// A click at the spot; its window gets the keyboard.
inline bool ClickAt(const Spot& s)
{
    if (!s.found) return false;
    const std::string window = std::to_string(s.window);
    const bool ok = Xdo({"mousemove", "--window", window, std::to_string(s.x), std::to_string(s.y)}) &&
                    Xdo({"windowfocus", window}) && Xdo({"click", "1"});
    Settle();
    return ok;
}

// Polls the condition (it may ask the desktop) until it holds; false when
// it has not within the seconds. What a person did reaches the dialog
// through the desktop's loop: checks wait for it rather than for a time.
inline bool WaitUntil(const std::function<bool()>& condition, int seconds = 10)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

namespace detail {

// The widget showing control id in the shown window with that title, or
// the first widget of that type inside it (a list's tree view inside its
// scrolled window); null when none.
inline GtkWidget* Shown(const std::string& title, int id, GType type = G_TYPE_NONE)
{
    GtkWindow* w = FindWindow(title);
    GtkWidget* widget = nullptr;
    if (w) Collect(GTK_WIDGET(w), "kvx-" + std::to_string(id), &widget);
    while (widget && type != G_TYPE_NONE && !G_TYPE_CHECK_INSTANCE_TYPE(widget, type))
        widget = GTK_IS_BIN(widget) ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
    return widget;
}

}  // namespace detail

// The text the control's widget shows (an entry's, a label's, a button's
// or a frame's); empty when it is not shown.
inline std::string ShownText(const std::string& title, int id)
{
    return OnDesktop<std::string>([title, id]() -> std::string {
        GtkWidget* w = detail::Shown(title, id);
        const char* text = nullptr;
        if (GTK_IS_ENTRY(w)) text = gtk_entry_get_text(GTK_ENTRY(w));
        else if (GTK_IS_LABEL(w)) text = gtk_label_get_text(GTK_LABEL(w));
        else if (GTK_IS_BUTTON(w)) text = gtk_button_get_label(GTK_BUTTON(w));
        else if (GTK_IS_FRAME(w)) text = gtk_frame_get_label(GTK_FRAME(w));
        // A text with a sunken edge: the label in its frame.
        if (!text && GTK_IS_FRAME(w) && GTK_IS_LABEL(gtk_bin_get_child(GTK_BIN(w))))
            text = gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(w))));
        return text ? text : "";
    });
}

// The rows the list of the control shows, each as the texts of its
// columns.
inline std::vector<std::vector<std::string>> ShownRows(const std::string& title, int id)
{
    using Rows = std::vector<std::vector<std::string>>;
    return OnDesktop<Rows>([title, id] {
        Rows rows;
        GtkWidget* view = detail::Shown(title, id, GTK_TYPE_TREE_VIEW);
        GtkTreeModel* model = view ? gtk_tree_view_get_model(GTK_TREE_VIEW(view)) : nullptr;
        if (!model) return rows;
        const int columns = gtk_tree_model_get_n_columns(model);
        GtkTreeIter iter;
        for (bool ok = gtk_tree_model_get_iter_first(model, &iter); ok; ok = gtk_tree_model_iter_next(model, &iter)) {
            std::vector<std::string> row;
            for (int c = 0; c < columns; ++c) {
                if (gtk_tree_model_get_column_type(model, c) != G_TYPE_STRING) continue;
                gchar* text = nullptr;
                gtk_tree_model_get(model, &iter, c, &text, -1);
                row.push_back(text ? text : "");
                g_free(text);
            }
            rows.push_back(row);
        }
        return rows;
    });
}

// The text of the shown message box with that caption, empty when none.
inline std::string MessageBoxText(const std::string& caption)
{
    return OnDesktop<std::string>([caption] {
        std::string text;
        GList* all = gtk_window_list_toplevels();
        for (GList* l = all; l; l = l->next) {
            GtkWindow* w = GTK_WINDOW(l->data);
            const char* t = gtk_window_get_title(w);
            if (GTK_IS_MESSAGE_DIALOG(w) && t && caption == t && gtk_widget_get_mapped(GTK_WIDGET(w))) {
                gchar* shown = nullptr;
                g_object_get(w, "text", &shown, nullptr);
                text = shown ? shown : "";
                g_free(shown);
            }
        }
        g_list_free(all);
        return text;
    });
}

// A click in the middle of the control's widget, once it is shown; the
// window gets the keyboard.
inline bool Click(const std::string& title, int id)
{
    Spot s;
    WaitUntil([&] { return (s = Where(title, id)).found; });
    return ClickAt(s);
}

inline bool Type(const std::string& text)
{
    const bool ok = Xdo({"type", "--delay", "20", text});
    Settle();
    return ok;
}

// Keys as xdotool names them ("Return", "ctrl+a", "Down").
inline bool Key(const std::string& keys, unsigned long window = 0)
{
    bool ok = true;
    if (window) ok = Xdo({"windowfocus", std::to_string(window)});
    ok = ok && Xdo({"key", keys});
    Settle();
    return ok;
}

// A click on a row of the list of the control, once the list shows it.
inline bool ClickRow(const std::string& title, int id, int row)
{
    Spot s;
    const bool shown = WaitUntil([&] {
        s = OnDesktop<Spot>([title, id, row] {
            Spot spot;
            GtkWidget* view = detail::Shown(title, id, GTK_TYPE_TREE_VIEW);
            GtkTreeModel* model = view ? gtk_tree_view_get_model(GTK_TREE_VIEW(view)) : nullptr;
            GtkTreeViewColumn* column = view ? gtk_tree_view_get_column(GTK_TREE_VIEW(view), 0) : nullptr;
            if (!model || !column || row < 0 || row >= gtk_tree_model_iter_n_children(model, nullptr)) return spot;
            GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
            GdkRectangle cell;
            gtk_tree_view_get_cell_area(GTK_TREE_VIEW(view), path, column, &cell);
            gtk_tree_path_free(path);
            int vx = 0, vy = 0;
            gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(view), cell.x + cell.width / 2,
                                                              cell.y + cell.height / 2, &vx, &vy);
            return SpotOf(view, vx, vy);
        });
        return s.found;
    });
    return shown && ClickAt(s);
}

// Presses Escape on the window with that title while it is shown, three
// times at most: a test that went wrong must not leave a dialog waiting.
inline void EscapeWhileShown(const std::string& title)
{
    for (int i = 0; i < 3 && WindowId(title); ++i) Key("Escape", WindowId(title));
}

// What the desktop shows of the window with that title, as a PNG file.
inline bool Screenshot(const std::string& title, const std::string& path)
{
    return OnDesktop<bool>([title, path] {
        GtkWindow* w = detail::FindWindow(title);
        if (!w) return false;
        GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
        GdkPixbuf* picture = gdk_pixbuf_get_from_window(g, 0, 0, gdk_window_get_width(g), gdk_window_get_height(g));
        if (!picture) return false;
        const bool saved = gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr);
        g_object_unref(picture);
        return saved;
    });
}

namespace detail {

// The texts a list, list view or tree (a tree view in the scrolled window
// of a control) cuts where the person cannot scroll to them: a header or
// a row's cells that need more than their column has, or that run past
// the list's right edge while no horizontal scroll bar is in sight (GTK's
// overlay bars show only once the pointer moves over the list); and the
// last column's header that begins in sight but runs past the edge.
inline void CutListTexts(GtkTreeView* view, const std::string& name, std::vector<std::string>& cut)
{
    GtkScrolledWindow* scrolled = GTK_SCROLLED_WINDOW(gtk_widget_get_parent(GTK_WIDGET(view)));
    GtkWidget* bar = gtk_scrolled_window_get_hscrollbar(scrolled);
    const bool scrolls = !gtk_scrolled_window_get_overlay_scrolling(scrolled) && bar && gtk_widget_get_visible(bar) &&
                         gtk_widget_get_child_visible(bar);
    GtkAdjustment* across = gtk_scrollable_get_hadjustment(GTK_SCROLLABLE(view));
    const int edge = static_cast<int>(gtk_adjustment_get_value(across) + gtk_adjustment_get_page_size(across));
    const auto note = [&](const char* text, int needs, int x, int width) {
        const int has = scrolls ? width : std::min(width, edge - x);
        if (text && *text && needs > has)
            cut.push_back(name + " \"" + text + "\" needs " + std::to_string(needs) + ", has " + std::to_string(has));
    };
    GtkTreeModel* model = gtk_tree_view_get_model(view);
    GList* columns = gtk_tree_view_get_columns(view);
    for (GList* l = columns; l; l = l->next) {
        GtkTreeViewColumn* column = GTK_TREE_VIEW_COLUMN(l->data);
        if (!gtk_tree_view_column_get_visible(column)) continue;
        const int x = gtk_tree_view_column_get_x_offset(column), width = gtk_tree_view_column_get_width(column);
        GtkWidget* button = gtk_tree_view_column_get_button(column);
        if (gtk_tree_view_get_headers_visible(view) && button) {
            int needs = 0;
            gtk_widget_get_preferred_width(button, nullptr, &needs);
            note(gtk_tree_view_column_get_title(column), needs, x, width);
            // The last column's title, begun in sight, is whole there: one
            // cut at the list's edge ("Message T") reads as cut, scroll bar
            // or not.
            const char* title = gtk_tree_view_column_get_title(column);
            if (scrolls && !l->next && title && *title && x + 6 < edge && needs <= width && needs > edge - x)
                cut.push_back(name + " \"" + title + "\" needs " + std::to_string(needs) + ", has " +
                              std::to_string(edge - x) + " in sight");
        }
        if (!model) continue;
        // The rows in sight of a person who scrolls: those of expanded parents.
        std::function<void(GtkTreeIter*)> rows = [&](GtkTreeIter* parent) {
            GtkTreeIter iter;
            for (bool ok = gtk_tree_model_iter_children(model, &iter, parent); ok; ok = gtk_tree_model_iter_next(model, &iter)) {
                GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
                const bool children = gtk_tree_model_iter_has_child(model, &iter);
                const bool expanded = children && gtk_tree_view_row_expanded(view, path);
                GdkRectangle area;
                gtk_tree_view_get_cell_area(view, path, column, &area);
                gtk_tree_view_column_cell_set_cell_data(column, model, &iter, children, expanded);
                // What the row's cells need side by side (the column's own
                // size is the widest row's), and the text its text cell shows.
                int needs = 0;
                std::string text;
                GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
                for (GList* k = cells; k; k = k->next) {
                    GtkCellRenderer* cell = GTK_CELL_RENDERER(k->data);
                    if (!gtk_cell_renderer_get_visible(cell)) continue;
                    int natural = 0;
                    gtk_cell_renderer_get_preferred_width(cell, GTK_WIDGET(view), nullptr, &natural);
                    needs += natural;
                    if (!GTK_IS_CELL_RENDERER_TEXT(cell)) continue;
                    gchar* shown = nullptr;
                    g_object_get(cell, "text", &shown, nullptr);
                    if (shown) text = shown;
                    g_free(shown);
                }
                g_list_free(cells);
                if (!text.empty()) note(text.c_str(), needs, area.x, area.width);
                gtk_tree_path_free(path);
                if (expanded) rows(&iter);
            }
        };
        rows(nullptr);
    }
    g_list_free(columns);
}

}  // namespace detail

// The texts the desktop cuts in the shown window with that title: a
// label of a control whose lines need more room than its widget has (or
// that GTK shortens), a button whose label needs more room than the
// button has, a field whose text is wider than the field shows, a list's
// header or cell that the list cuts where it cannot be scrolled to it
// (detail::CutListTexts).
// Each as "kvx-<id> "<text>" needs <w>x<h>, has <w>x<h>" (lists: widths).
inline std::vector<std::string> CutTexts(const std::string& title)
{
    return OnDesktop<std::vector<std::string>>([title] {
        std::vector<std::string> cut;
        const auto note = [&cut](GtkWidget* widget, const char* text, int needsWidth, int needsHeight, int width,
                                 int height) {
            cut.push_back(std::string(gtk_widget_get_name(widget)) + " \"" + text + "\" needs " +
                          std::to_string(needsWidth) + "x" + std::to_string(needsHeight) + ", has " +
                          std::to_string(width) + "x" + std::to_string(height));
        };
        std::function<void(GtkWidget*)> visit = [&](GtkWidget* widget) {
            if (!gtk_widget_get_mapped(widget)) return;
            const bool control = std::string(gtk_widget_get_name(widget)).rfind("kvx-", 0) == 0;
            if (control && GTK_IS_LABEL(widget) && *gtk_label_get_text(GTK_LABEL(widget))) {
                PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(widget));
                int w = 0, h = 0;
                pango_layout_get_pixel_size(layout, &w, &h);
                // The control's own size: GTK may give a label more, over its neighbours.
                int width = 0, height = 0;
                gtk_widget_get_size_request(widget, &width, &height);
                if (width <= 0) width = gtk_widget_get_allocated_width(widget);
                if (height <= 0) height = gtk_widget_get_allocated_height(widget);
                if (w > width || h > height || pango_layout_is_ellipsized(layout))
                    note(widget, gtk_label_get_text(GTK_LABEL(widget)), w, h, width, height);
            } else if (control && GTK_IS_BUTTON(widget) && gtk_button_get_label(GTK_BUTTON(widget)) &&
                       *gtk_button_get_label(GTK_BUTTON(widget))) {
                // A button (push, check, radio) is never smaller than its
                // label needs: it grows over its neighbours.
                int width = 0, height = 0, w = 0, h = 0;
                gtk_widget_get_size_request(widget, &width, &height);
                gtk_widget_get_preferred_width(widget, &w, nullptr);
                gtk_widget_get_preferred_height(widget, &h, nullptr);
                if ((width > 0 && w > width) || (height > 0 && h > height))
                    note(widget, gtk_button_get_label(GTK_BUTTON(widget)), w, h, width, height);
            } else if (control && GTK_IS_ENTRY(widget)) {
                int w = 0, h = 0;
                pango_layout_get_pixel_size(gtk_entry_get_layout(GTK_ENTRY(widget)), &w, &h);
                GdkRectangle area;
                gtk_entry_get_text_area(GTK_ENTRY(widget), &area);
                if (w > area.width || h > area.height)
                    note(widget, gtk_entry_get_text(GTK_ENTRY(widget)), w, h, area.width, area.height);
            }
            if (GTK_IS_TREE_VIEW(widget) && GTK_IS_SCROLLED_WINDOW(gtk_widget_get_parent(widget))) {
                const std::string list = gtk_widget_get_name(gtk_widget_get_parent(widget));
                if (list.rfind("kvx-", 0) == 0) detail::CutListTexts(GTK_TREE_VIEW(widget), list, cut);
            }
            if (GTK_IS_CONTAINER(widget))
                gtk_container_forall(
                    GTK_CONTAINER(widget), +[](GtkWidget* child, gpointer data) {
                        (*static_cast<std::function<void(GtkWidget*)>*>(data))(child);
                    },
                    &visit);
        };
        if (GtkWindow* w = detail::FindWindow(title)) visit(GTK_WIDGET(w));
        return cut;
    });
}

#ifdef KVX_PICTURE_DIR
// The desktop's picture of the dialog with that title and the headless
// picture of the same dialog, side by side in the picture folder as
// desktop_<name>.png and desktop_<name>_headless.png.
inline void Pictures(const std::string& title, const std::string& name)
{
    // A page just turned may still be laid out (its controls mapped before
    // the desktop gives them their sizes): the picture waits for that.
    WaitUntil([&title] { return CutTexts(title).empty(); }, 3);
    EXPECT_TRUE(Screenshot(title, PictureFolder() + "/desktop_" + name + ".png")) << title;
    EXPECT_TRUE(OnDesktop<bool>([title, name] {
        ui::CDialog* dialog = ui::FindDialog(title);
        return dialog && ui::SaveWindowPng(*dialog, PictureFolder() + "/desktop_" + name + "_headless.png");
    })) << title;
    // What the person reads there is whole, on the desktop and in the
    // headless picture.
    EXPECT_EQ(CutTexts(title), std::vector<std::string>{}) << title;
    EXPECT_EQ(OnDesktop<std::vector<std::string>>([title] {
                  ui::CDialog* dialog = ui::FindDialog(title);
                  return dialog ? ui::CutListTexts(*dialog) : std::vector<std::string>{};
              }),
              std::vector<std::string>{})
        << title << " (headless)";
}
#endif

}  // namespace desktop
