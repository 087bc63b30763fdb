#pragma once
// A dialog of the layer shown as a GTK window: one widget per control,
// placed where the layer puts it (scaled to the desktop), kept in step with
// the layer's state by Sync (which sends the layer nothing), while what a
// person does in a widget goes to the control as the layer's own person
// actions (typing, clicks, choosing, spinning, scrolling), so the dialog
// gets the notifications the layer sends for them.

#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/dialogimage.h"

namespace kvxgtk {

// The other side of a dialog that belongs to another thread (remote.h):
// the mirror reads the layer only in Sync, which runs while that thread
// stands still for it; a person's actions are handed to that thread; drawn
// controls show the pictures that thread made; the focus is that thread's.
class Remote {
public:
    virtual void Act(std::function<void()> action) = 0;
    // False when there is no picture of the control yet.
    virtual bool Picture(platform::HWND control, ui::WindowPicture& picture) = 0;
    virtual platform::HWND Focus() = 0;

protected:
    ~Remote() = default;
};

class Mirror {
public:
    // Makes the window (not shown yet) for a dialog whose window exists;
    // remote for a dialog of another thread. A modeless one's window is in
    // a window group of its own.
    Mirror(ui::CDialog& dialog, bool modal, Remote* remote = nullptr);
    ~Mirror();
    Mirror(const Mirror&) = delete;
    Mirror& operator=(const Mirror&) = delete;

    GtkWindow* Window() const { return window_; }
    platform::HWND Handle() const { return top_; }
    // The dialog while its window exists, else null.
    ui::CDialog* Dialog() const;
    // A modal dialog has ended (or its window has gone).
    bool Ended() const;
    // Called once the dialog has ended.
    void OnEnded(std::function<void()> callback) { ended_ = std::move(callback); }

    // Brings every widget to the layer's state; nothing goes to the layer.
    void Sync();
    // After a person's action went to the layer: the widgets follow soon,
    // and the end is noticed.
    void Acted();
    // True while a person's action is being handled (a message box of it
    // may be up): the periodic sync waits for it.
    bool Acting() const { return acting_ > 0; }
    bool Syncing() const { return syncing_; }
    Remote* RemoteSide() const { return remote_; }
    // The controls the layer draws itself (owner-drawn, pictures, spins).
    std::vector<platform::HWND> Drawn() const;
    // What a drawn control shows.
    ui::WindowPicture PictureOf(platform::HWND control) const;

    struct Entry;
    // A key the person pressed or let go (WM_KEYDOWN, WM_KEYUP with a
    // virtual-key code) goes to the dialog's window; true when the dialog
    // used it (never known in time for a dialog of another thread).
    bool SendKey(unsigned message, int key);
    // Runs a person's action on the layer, unless the widgets are being
    // brought to the layer's state (their signals then come from Sync).
    void Act(const std::function<void()>& action);

private:
    void SyncChildren(platform::HWND parent, GtkWidget* fixed, std::map<platform::HWND, bool>& seen);
    Entry* Create(platform::HWND window, platform::HWND parent, GtkWidget* fixed);
    void SyncEntry(Entry& entry);
    void SyncFocus();
    void CheckEnded();

    platform::HWND top_;
    bool modal_;
    Remote* remote_;
    bool sheet_;  // a property sheet: Ctrl+Tab turns its pages
    GtkWindow* window_ = nullptr;
    GtkWidget* fixed_ = nullptr;
    GtkWidget* menuBar_ = nullptr;
    std::map<platform::HWND, std::unique_ptr<Entry>> entries_;
    std::function<void()> ended_;
    bool endedCalled_ = false;
    bool syncing_ = false;
    int acting_ = 0;
    guint idle_ = 0;
    platform::HWND focus_ = 0;
    platform::Rect size_;
    std::string caption_;
};

}  // namespace kvxgtk
