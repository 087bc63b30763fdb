#pragma once
// Menus: a table of ids and texts, with sub-menus, that the chooser host
// (the person) answers when the menu is tracked as a popup; a dialog's menu
// bar (CDialog::SetMenu) is a menu of sub-menus.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/export.h"
#include "platform/ui/uidefs.h"

namespace ui {

class CWnd;

enum : unsigned {
    MF_STRING = 0x0,
    MF_GRAYED = 0x1,
    MF_DISABLED = 0x2,
    MF_CHECKED = 0x8,
    MF_POPUP = 0x10,
    MF_SEPARATOR = 0x800,
    MF_BYCOMMAND = 0x0,
    MF_BYPOSITION = 0x400,
};
enum : unsigned { TPM_LEFTALIGN = 0x0, TPM_RIGHTBUTTON = 0x2, TPM_RETURNCMD = 0x100 };

class KVX_UI_API CMenu {
public:
    struct Item {
        unsigned flags = MF_STRING;
        int id = 0;
        std::string text;
        std::shared_ptr<CMenu> popup;  // the sub-menu of an MF_POPUP item
    };

    CMenu() = default;
    // Copies hold copies of the sub-menus.
    CMenu(const CMenu& other);
    CMenu& operator=(const CMenu& other);
    CMenu(CMenu&&) = default;
    CMenu& operator=(CMenu&&) = default;

    bool CreatePopupMenu() { items_.clear(); return true; }
    bool AppendMenu(unsigned flags, int id = 0, const std::string& text = {});
    // A sub-menu (MF_POPUP), a copy of popup.
    bool AppendMenu(unsigned flags, const CMenu& popup, const std::string& text);
    // The sub-menu at that position, or null.
    CMenu* GetSubMenu(int position) const;
    // By command id (in sub-menus too) or, with MF_BYPOSITION, by position;
    // false when none.
    bool ModifyMenu(int item, unsigned flags, int id, const std::string& text);
    bool DeleteMenu(int item, unsigned flags);
    // The previous state (MF_GRAYED / MF_CHECKED), -1 when there is none.
    int EnableMenuItem(int item, unsigned flags);
    int CheckMenuItem(int item, unsigned flags);
    int GetMenuItemCount() const { return static_cast<int>(items_.size()); }
    int GetMenuItemID(int position) const;
    std::string GetMenuString(int item, unsigned flags) const;
    unsigned GetMenuState(int item, unsigned flags) const;
    const std::vector<Item>& Items() const { return items_; }

    // Asks the chooser host which item the person picks (0: none). A
    // disabled item or a separator counts as none. With TPM_RETURNCMD the
    // id is returned; otherwise it goes to the owner as WM_COMMAND and the
    // result is non-zero when an item was picked.
    int TrackPopupMenu(unsigned flags, int x, int y, CWnd* owner);

private:
    Item* Find(int item, unsigned flags);
    const Item* Find(int item, unsigned flags) const;
    std::vector<Item> items_;
};

}  // namespace ui
