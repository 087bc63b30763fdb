#pragma once
// The driver: the person at the dialogs. A modal dialog, once initialised,
// is handed to the installed modal driver on the dialog's own thread; the
// driver acts on it through DialogDriver (type, click, choose, read) and
// ends it, or returns and leaves it to be cancelled. Without a driver every
// modal dialog is cancelled at once, so nothing ever waits for a person.
//
// The same API serves modeless dialogs found by caption or class, and is
// the seam a real front end could replace.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/export.h"

namespace ui {

class CPropertySheet;

using ModalDriver = std::function<void(CDialog& dialog)>;

// Installs the driver for every modal dialog of the process (empty: none);
// returns the previous one. It may be called on any thread that runs a
// modal dialog, and must be safe for that.
KVX_UI_API ModalDriver SetModalDriver(ModalDriver driver);
// Whether a driver is installed: without one every modal dialog is
// cancelled as soon as it is shown.
KVX_UI_API bool HasModalDriver();
// Hands the dialog to the installed driver (used by DoModal).
KVX_UI_API void RunModalDriver(CDialog& dialog);

// Dialogs whose window exists now (modal and modeless), newest first.
KVX_UI_API std::vector<CDialog*> OpenDialogs();
// Those of one thread (the thread that made their windows), newest first:
// the only ones that thread may touch.
KVX_UI_API std::vector<CDialog*> OpenDialogsOf(std::uint64_t thread);
// The newest open dialog with that caption or window class; null when none.
KVX_UI_API CDialog* FindDialog(const std::string& caption);
KVX_UI_API CDialog* FindDialogByClass(const std::string& windowClass);

// A host that shows modeless dialogs (the desktop host): told on the
// dialog's own thread once a modeless dialog's window is made and
// initialised, and when that window goes. Both must return at once, since
// they may be called while a library is being loaded.
class KVX_UI_API ModelessHost {
public:
    virtual void Opened(CDialog& dialog) = 0;
    virtual void Closed(CDialog& dialog) = 0;

protected:
    ~ModelessHost() = default;
};

// Installs the host (null: none); returns the previous one.
KVX_UI_API ModelessHost* SetModelessHost(ModelessHost* host);

namespace detail {
void RegisterOpenDialog(CDialog* dialog);
// False when the dialog was not registered.
bool UnregisterOpenDialog(CDialog* dialog);
// Tell the modeless host, if any.
void ModelessOpened(CDialog* dialog);
void ModelessClosed(CDialog* dialog);
}  // namespace detail

// Acts on one dialog as a person would. For a property sheet, controls are
// looked up on the sheet and then on its active page. Actions return false
// when the control is missing, of another kind, disabled or hidden.
class KVX_UI_API DialogDriver {
public:
    explicit DialogDriver(CDialog& dialog) : dialog_(dialog) {}

    CDialog& Dialog() const { return dialog_; }
    std::string Caption() const { return dialog_.GetWindowText(); }
    CWnd* Control(int id) const;

    // Gives the control the focus (the one that had it is told it lost it).
    bool Focus(int id);
    // Focuses an edit (or drop-down combo) and types the text over it.
    bool SetText(int id, const std::string& text);
    // Types the text and leaves the field (focus to the dialog), so that
    // kill-focus handlers run.
    bool Enter(int id, const std::string& text);
    bool Click(int id);
    // Clicks a check box or radio button when its state differs.
    bool Check(int id, bool checked = true);
    // Combo box, list box or tab control: the item at index.
    bool Choose(int id, int index);
    // Combo or list box: the item with that text (exact, any case).
    bool ChooseText(int id, const std::string& text);
    bool DoubleClickItem(int listBoxId, int index);
    // Spin button: +1 up, -1 down.
    bool Spin(int id, int delta);
    // Slider or scroll bar: a scroll code and, for the thumb codes, the
    // thumb position.
    bool Scroll(int id, int code, int thumbPos = 0);
    // A command of the dialog's menu bar.
    bool ChooseMenu(int commandId) { return dialog_.ChooseMenuCommand(commandId); }
    bool PressEnter() { return dialog_.PressDefaultButton(); }
    void PressEscape() { dialog_.PressCancel(); }

    // Property sheets: a click on the tab of page index.
    bool SelectPage(int index);
    // Ctrl+Tab (+1) or Ctrl+Shift+Tab (-1): the next or previous page.
    bool TurnPage(int direction);
    int ActivePage() const;
    std::vector<std::string> PageTitles() const;

    // Tree controls: the item at the path of texts separated by '/' from
    // the root ("Model/Parameters/k"); 0 when none.
    std::uintptr_t FindTreeItem(int id, const std::string& path) const;
    bool SelectTreeItem(int id, std::uintptr_t item);
    bool ExpandTreeItem(int id, std::uintptr_t item, bool expand = true);
    bool RightClickTreeItem(int id, std::uintptr_t item);
    bool DoubleClickTreeItem(int id, std::uintptr_t item);
    // Edits an item's label in place: types the text and presses Enter, or
    // (text null) presses Escape. False when the edit cannot start.
    bool EditTreeLabel(int id, std::uintptr_t item, const std::string* text);

    // List views: clicks on a row (and sub-item), its check box, a header.
    bool ClickListItem(int id, int row, int subItem = 0);
    bool DoubleClickListItem(int id, int row, int subItem = 0);
    bool RightClickListItem(int id, int row, int subItem = 0);
    bool CheckListItem(int id, int row, bool checked);
    bool ClickHeader(int id, int column);

    // Reading.
    bool Exists(int id) const { return Control(id) != nullptr; }
    std::string Text(int id) const;
    bool Enabled(int id) const;
    bool Visible(int id) const;
    int Checked(int id) const;
    // The selected index of a combo, list box, tab, slider or spin position.
    int Selection(int id) const;
    int Count(int id) const;
    std::string ItemText(int id, int index) const;

private:
    CPropertySheet* Sheet() const;
    CDialog& dialog_;
};

}  // namespace ui
