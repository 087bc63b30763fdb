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

#include "platform/ui/dialog.h"

namespace kvxgtk {

class Mirror {
public:
    // Makes the window (not shown yet) for a dialog whose window exists.
    Mirror(ui::CDialog& dialog, bool modal);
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

    struct Entry;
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
    GtkWindow* window_ = nullptr;
    GtkWidget* fixed_ = nullptr;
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
