#include "platform/ui/menu.h"

#include "platform/ui/commondialogs.h"
#include "platform/ui/wnd.h"

namespace ui {

bool CMenu::AppendMenu(unsigned flags, int id, const std::string& text)
{
    items_.push_back({flags, id, text});
    return true;
}

CMenu::Item* CMenu::Find(int item, unsigned flags)
{
    if (flags & MF_BYPOSITION) return item >= 0 && item < GetMenuItemCount() ? &items_[item] : nullptr;
    for (Item& entry : items_)
        if (!(entry.flags & MF_SEPARATOR) && entry.id == item) return &entry;
    return nullptr;
}

const CMenu::Item* CMenu::Find(int item, unsigned flags) const { return const_cast<CMenu*>(this)->Find(item, flags); }

bool CMenu::ModifyMenu(int item, unsigned flags, int id, const std::string& text)
{
    Item* entry = Find(item, flags);
    if (!entry) return false;
    *entry = {flags & ~MF_BYPOSITION, id, text};
    return true;
}

bool CMenu::DeleteMenu(int item, unsigned flags)
{
    Item* entry = Find(item, flags);
    if (!entry) return false;
    items_.erase(items_.begin() + (entry - items_.data()));
    return true;
}

int CMenu::EnableMenuItem(int item, unsigned flags)
{
    Item* entry = Find(item, flags);
    if (!entry) return -1;
    const int previous = static_cast<int>(entry->flags & (MF_GRAYED | MF_DISABLED));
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
    return entry ? entry->flags : static_cast<unsigned>(-1);
}

int CMenu::TrackPopupMenu(unsigned flags, int x, int y, CWnd* owner)
{
    int chosen = CurrentChooserHost().TrackMenu(*this, Point{x, y});
    const Item* entry = chosen ? Find(chosen, MF_BYCOMMAND) : nullptr;
    if (!entry || (entry->flags & (MF_GRAYED | MF_DISABLED))) chosen = 0;
    if (flags & TPM_RETURNCMD) return chosen;
    if (chosen && owner) owner->SendMessage(WM_COMMAND, static_cast<WPARAM>(chosen) & 0xFFFF, 0);
    return chosen != 0 ? 1 : 0;
}

}  // namespace ui
