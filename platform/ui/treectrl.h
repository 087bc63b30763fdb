#pragma once
// The tree control: items with texts, two images and data under handles
// that are never reused; expanding, selecting with changing/changed
// notifications, sorting children, hit tests on a fixed row layout and the
// clicks of a person.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/export.h"
#include "platform/ui/wnd.h"

namespace ui {

class CImageList;

inline constexpr char kTreeClass[] = "SysTreeView32";

using HTREEITEM = std::uintptr_t;  // 0: none
inline constexpr HTREEITEM TVI_ROOT = static_cast<HTREEITEM>(-0x10000);
inline constexpr HTREEITEM TVI_FIRST = static_cast<HTREEITEM>(-0x0FFFF);
inline constexpr HTREEITEM TVI_LAST = static_cast<HTREEITEM>(-0x0FFFE);
inline constexpr HTREEITEM TVI_SORT = static_cast<HTREEITEM>(-0x0FFFD);

enum : int { TVSIL_NORMAL = 0, TVSIL_STATE = 2 };
enum : unsigned { TVE_COLLAPSE = 1, TVE_EXPAND = 2, TVE_TOGGLE = 3 };
enum : unsigned { TVIS_SELECTED = 0x2, TVIS_EXPANDED = 0x20 };
enum : unsigned { TVC_UNKNOWN = 0, TVC_BYMOUSE = 1, TVC_BYKEYBOARD = 2 };
enum : unsigned {
    TVHT_NOWHERE = 0x1,
    TVHT_ONITEMICON = 0x2,
    TVHT_ONITEMLABEL = 0x4,
    TVHT_ONITEMINDENT = 0x8,
    TVHT_ONITEMBUTTON = 0x10,
    TVHT_ONITEMRIGHT = 0x20,
    TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL,
};

// TVN_SELCHANGING / TVN_SELCHANGED / TVN_ITEMEXPANDING / TVN_ITEMEXPANDED.
struct NMTREEVIEW {
    NMHDR hdr;
    unsigned action = 0;
    HTREEITEM itemOld = 0;
    HTREEITEM itemNew = 0;
    std::uintptr_t oldData = 0;
    std::uintptr_t newData = 0;
};

// TVN_BEGINLABELEDIT / TVN_ENDLABELEDIT: the item, and at the end the text
// typed (hasText false when the edit was cancelled).
struct NMTVDISPINFO {
    NMHDR hdr;
    HTREEITEM item = 0;
    std::string text;
    bool hasText = false;
};

class KVX_UI_API CTreeCtrl : public CWnd {
public:
    static constexpr int kRowHeight = 16;
    static constexpr int kIndent = 19;
    // The rows begin inside the frame, and an item at the root without a
    // box before it starts as far in as a list's first picture, so that
    // no picture stands on the frame.
    static constexpr int kTopInset = 1;
    static constexpr int kLeftInset = 4;

    // after: an item of the same parent, TVI_FIRST, TVI_LAST or TVI_SORT;
    // 0 when the parent or after is not an item.
    HTREEITEM InsertItem(const std::string& text, int image = -1, int selectedImage = -1,
                         HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(const std::string& text, HTREEITEM parent, HTREEITEM after = TVI_LAST)
    {
        return InsertItem(text, -1, -1, parent, after);
    }
    bool DeleteItem(HTREEITEM item);
    void DeleteAllItems();
    int GetCount() const { return static_cast<int>(items_.size()); }
    bool IsItem(HTREEITEM item) const { return items_.count(item) != 0; }

    std::string GetItemText(HTREEITEM item) const;
    bool SetItemText(HTREEITEM item, const std::string& text);
    std::uintptr_t GetItemData(HTREEITEM item) const;
    bool SetItemData(HTREEITEM item, std::uintptr_t data);
    bool GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    bool SetItemImage(HTREEITEM item, int image, int selectedImage);
    unsigned GetItemState(HTREEITEM item, unsigned mask) const;
    // Refers to an image list (null: none) for the items' pictures
    // (TVSIL_NORMAL); the owner keeps the list. The list referred to
    // before, or null, also for another kind (nothing changes then).
    CImageList* SetImageList(CImageList* list, int kind);
    // Null once the list is gone.
    CImageList* GetImageList(int kind) const;

    HTREEITEM GetRootItem() const { return roots_.empty() ? 0 : roots_.front(); }
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    bool ItemHasChildren(HTREEITEM item) const { return GetChildItem(item) != 0; }

    // Sends TVN_ITEMEXPANDING (a non-zero answer refuses) and
    // TVN_ITEMEXPANDED when the state changes.
    bool Expand(HTREEITEM item, unsigned code);
    // Sends TVN_SELCHANGING (a non-zero answer keeps the old selection) and
    // TVN_SELCHANGED; 0 clears the selection. Collapsed ancestors open.
    bool SelectItem(HTREEITEM item, unsigned action = TVC_UNKNOWN);
    HTREEITEM GetSelectedItem() const { return selected_; }
    // Alphabetical, without regard to ASCII case; TVI_ROOT sorts the roots.
    bool SortChildren(HTREEITEM item);

    // The items shown (ancestors expanded) from the top, one per row.
    std::vector<HTREEITEM> VisibleItems() const;
    bool GetItemRect(HTREEITEM item, Rect& rect, bool textOnly) const;
    // Where the item's picture goes, between its button and its label:
    // false for an item without an image or not shown.
    bool GetItemImageRect(HTREEITEM item, Rect& rect) const;
    HTREEITEM HitTest(Point point, unsigned* flags = nullptr) const;
    void EnsureVisible(HTREEITEM item);

    // Label editing (TVS_EDITLABELS): EditLabel sends TVN_BEGINLABELEDIT (a
    // non-zero answer refuses) and starts the edit; EndEditLabel ends it
    // with the text typed (null: cancelled) through TVN_ENDLABELEDIT, whose
    // non-zero answer takes the text as the label.
    bool EditLabel(HTREEITEM item);
    HTREEITEM GetEditingItem() const { return editing_; }
    bool EndEditLabel(const std::string* text);

    // What a person does, with the pointer left on the item's label.
    bool Click(HTREEITEM item);
    bool DoubleClick(HTREEITEM item);
    bool RightClick(HTREEITEM item);

private:
    struct Item {
        std::string text;
        int image = -1;
        int selectedImage = -1;
        std::uintptr_t data = 0;
        HTREEITEM parent = 0;
        std::vector<HTREEITEM> children;
        bool expanded = false;
    };
    std::vector<HTREEITEM>* Siblings(HTREEITEM parent);
    const std::vector<HTREEITEM>* Siblings(HTREEITEM parent) const;
    int Level(HTREEITEM item) const;
    void Collect(const std::vector<HTREEITEM>& level, std::vector<HTREEITEM>& out) const;
    bool ClickWith(HTREEITEM item, int code);
    // The room an item's picture takes before its label: the list's image
    // width, or 16 without a list, and a gap of 2.
    int ImageSlot() const;

    CImageList* images_ = nullptr;
    std::weak_ptr<const void> imagesAlive_;
    std::map<HTREEITEM, Item> items_;
    std::vector<HTREEITEM> roots_;
    HTREEITEM selected_ = 0;
    HTREEITEM editing_ = 0;
    HTREEITEM next_ = 1;
    int topRow_ = 0;
};

}  // namespace ui
