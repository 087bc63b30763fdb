#pragma once
// Message boxes, the common dialogs, popup menus and the folder browser as
// GTK's own dialogs, on the desktop's thread; other threads get the hosts
// that were installed before.

#include <gtk/gtk.h>

#include <string>

#include "platform/uihost.h"
#include "platform/ui/commondialogs.h"

namespace kvxgtk {

// A GTK message dialog with the box's text, caption, buttons and default
// button; the answer (IDOK ...). Escape or the close box answer Cancel
// where the box has one, OK for a box with OK alone.
int ShowMessageBox(const std::string& text, const std::string& caption, unsigned style);
// The same box, made but not shown, kept above parent (may be null).
GtkWidget* NewMessageBox(const std::string& text, const std::string& caption, unsigned style, GtkWindow* parent);
// The answer a response of such a box gives; 0 when the response does not
// end it (Escape in a box without Cancel).
int MessageBoxAnswer(GtkWidget* box, int response);

class DesktopChoosers final : public ui::ChooserHost, public platform::UiHost {
public:
    DesktopChoosers(ui::ChooserHost* previous, platform::UiHost* previousUi)
        : previous_(previous), previousUi_(previousUi)
    {
    }
    bool ChooseFile(ui::FileDialogRequest& request) override;
    bool ChooseColor(ui::ColorRequest& request) override;
    bool ChooseFont(ui::FontRequest& request) override;
    bool ChoosePrinter(ui::PrintRequest& request) override;
    int TrackMenu(const ui::CMenu& menu, ui::Point at) override;
    bool BrowseForFolder(const platform::FolderBrowserRequest& request, std::string& chosen) override;
    // Shown over the dialogs' windows (host.cpp); the host there was before
    // hears of it too.
    void ShowWaitCursor(bool busy) override;

private:
    ui::ChooserHost& Previous() { return previous_ ? *previous_ : fallback_; }
    platform::UiHost& PreviousUi() { return previousUi_ ? *previousUi_ : fallbackUi_; }
    ui::ChooserHost* previous_;
    platform::UiHost* previousUi_;
    ui::ChooserHost fallback_;
    platform::UiHost fallbackUi_;
};

}  // namespace kvxgtk
