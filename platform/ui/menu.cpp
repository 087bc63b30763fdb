/*
 * Keeps a menu as a list of entries in which a popup entry owns a nested menu, so the whole forms
 * a tree. Edits and queries mostly go through Find, which takes a position in this menu alone or a
 * command id anywhere in the tree. Tracking hands the tree to the current chooser host and turns
 * the answer into a returned id or a WM_COMMAND message.
 */
#include "platform/ui/menu.h"

#include "platform/ui/commondialogs.h"
#include "platform/ui/wnd.h"

namespace ui {

CMenu::CMenu(const CMenu& other) : items_(other.items_)
{
    // The member copy still shares the submenus; replacing each with its own copy, recursively,
    // keeps edits to one menu out of the other.
    for (Item& entry : items_)
        if (entry.popup) entry.popup = std::make_shared<CMenu>(*entry.popup);
}

CMenu& CMenu::operator=(const CMenu& other)
{
    if (this != &other) *this = CMenu(other);
    return *this;
}

bool CMenu::AppendMenu(unsigned flags, int id, const std::string& text)
{
    items_.push_back({flags & ~MF_POPUP, id, text, nullptr});
    return true;
}

bool CMenu::AppendMenu(unsigned flags, const CMenu& popup, const std::string& text)
{
    // The submenu is copied, so later changes to the caller's popup don't show here; reach the
    // stored one through GetSubMenu.
    items_.push_back({(flags | MF_POPUP) & ~MF_SEPARATOR, 0, text, std::make_shared<CMenu>(popup)});
    return true;
}

CMenu* CMenu::GetSubMenu(int position) const
{
    return position >= 0 && position < GetMenuItemCount() ? items_[position].popup.get() : nullptr;
}

CMenu::Item* CMenu::Find(int item, unsigned flags)
{
    if (flags & MF_BYPOSITION) return item >= 0 && item < GetMenuItemCount() ? &items_[item] : nullptr;
    for (Item& entry : items_) {
        // A popup entry itself never matches an id, only what lies inside it; the first match in
        // depth-first order wins.
        if (entry.popup) {
            if (Item* inner = entry.popup->Find(item, flags)) return inner;
        } else if (!(entry.flags & MF_SEPARATOR) && entry.id == item) {
            return &entry;
        }
    }
    return nullptr;
}

const CMenu::Item* CMenu::Find(int item, unsigned flags) const { return const_cast<CMenu*>(this)->Find(item, flags); }

bool CMenu::ModifyMenu(int item, unsigned flags, int id, const std::string& text)
{
    Item* entry = Find(item, flags);
    if (!entry) return false;
    *entry = {flags & ~(MF_BYPOSITION | MF_POPUP), id, text, nullptr};
    return true;
}

bool CMenu::DeleteMenu(int item, unsigned flags)
{
    if (!(flags & MF_BYPOSITION)) {
        // Submenus go first, so of duplicate ids a nested one is deleted before one in this menu.
        for (Item& entry : items_)
            if (entry.popup && entry.popup->DeleteMenu(item, flags)) return true;
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Item& entry = items_[i];
        const bool match = (flags & MF_BYPOSITION) ? static_cast<int>(i) == item
                                                    : !entry.popup && !(entry.flags & MF_SEPARATOR) && entry.id == item;
        if (match) {
            items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

int CMenu::EnableMenuItem(int item, unsigned flags)
{
    Item* entry = Find(item, flags);
    if (!entry) return -1;
    const int previous = static_cast<int>(entry->flags & (MF_GRAYED | MF_DISABLED));
    // Both bits are replaced together: flags with neither enable the entry.
    entry->flags = (entry->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

int CMenu::CheckMenuItem(int item, unsigned flags)
{
    Item* entry = Find(item, flags);
    if (!entry) return -1;
    const int previous = static_cast<int>(entry->flags & MF_CHECKED);
    entry->flags = (entry->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

int CMenu::GetMenuItemID(int position) const
{
    if (position < 0 || position >= GetMenuItemCount()) return -1;
    if (items_[position].popup) return -1;
    return (items_[position].flags & MF_SEPARATOR) ? 0 : items_[position].id;
}

std::string CMenu::GetMenuString(int item, unsigned flags) const
{
    const Item* entry = Find(item, flags);
    return entry ? entry->text : std::string();
}

unsigned CMenu::GetMenuState(int item, unsigned flags) const
{
    const Item* entry = Find(item, flags);
    // The failure value has all bits set, so compare against it before testing single flags.
    return entry ? entry->flags : static_cast<unsigned>(-1);
}

int CMenu::TrackPopupMenu(unsigned flags, int x, int y, CWnd* owner)
{
    // 0 means nothing chosen, and a grayed, disabled or unknown id is turned into 0 as well.
    int chosen = CurrentChooserHost().TrackMenu(*this, Point{x, y});
    const Item* entry = chosen ? Find(chosen, MF_BYCOMMAND) : nullptr;
    if (!entry || (entry->flags & (MF_GRAYED | MF_DISABLED))) chosen = 0;
    if (flags & TPM_RETURNCMD) return chosen;
    // Only the low 16 bits are sent: 0x12345 arrives as 0x2345.
    if (chosen && owner) owner->SendMessage(WM_COMMAND, static_cast<WPARAM>(chosen) & 0xFFFF, 0);
    return chosen != 0 ? 1 : 0;
}

}  // namespace ui
