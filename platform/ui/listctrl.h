#pragma once
// The list view in report mode: columns, rows with sub-item texts, images
// from image lists, item data and states (selected, focused, check box),
// find, hit tests on a fixed layout (header 20 pixels, rows 17 or as tall
// as the pictures), sorting,
// and the clicks of a person.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/export.h"
#include "platform/ui/wnd.h"

namespace ui {

inline constexpr char kListViewClass[] = "SysListView32";

enum : unsigned {
    LVIS_FOCUSED = 0x1,
    LVIS_SELECTED = 0x2,
    LVIS_STATEIMAGEMASK = 0xF000,
};
enum : unsigned { LVNI_ALL = 0x0, LVNI_FOCUSED = 0x1, LVNI_SELECTED = 0x2 };
enum : unsigned { LVIF_STATE = 0x8 };
enum : int { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };
enum : int { LVSIL_NORMAL = 0, LVSIL_SMALL = 1, LVSIL_STATE = 2 };
enum : int { LVSCW_AUTOSIZE = -1, LVSCW_AUTOSIZE_USEHEADER = -2 };
enum : unsigned {
    LVHT_NOWHERE = 0x1,
    LVHT_ONITEMICON = 0x2,
    LVHT_ONITEMLABEL = 0x4,
    LVHT_ONITEMSTATEICON = 0x8,
    LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON,
    LVHT_BELOW = 0x10,
};

// LVN_ITEMCHANGING / LVN_ITEMCHANGED / LVN_COLUMNCLICK.
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    unsigned uNewState = 0;
    unsigned uOldState = 0;
    unsigned uChanged = 0;
    Point ptAction;
    std::uintptr_t lParam = 0;
};

struct LVHITTESTINFO {
    Point pt;
    unsigned flags = 0;
    int iItem = -1;
    int iSubItem = 0;
};

class CImageList;

class KVX_UI_API CListCtrl : public CWnd {
public:
    static constexpr int kHeaderHeight = 20;
    static constexpr int kRowHeight = 17;
    // Rows grow to hold the pictures of a taller LVSIL_SMALL list, with a
    // margin around each (GetImageMargin) so that they touch neither the
    // frame nor each other.
    int GetRowHeight() const;
    int GetImageMargin() const;
    // The room of a row's check box, when the rows have them.
    static constexpr int kStateWidth = 16;
    // How far the first column's labels stand from its left edge: past the
    // check box and the small image, when the rows have them.
    int GetLabelIndent() const;

    void SetExtendedStyle(std::uint32_t style) { extended_ = style; }
    std::uint32_t GetExtendedStyle() const { return extended_; }

    int InsertColumn(int index, const std::string& text, int format = LVCFMT_LEFT, int width = -1);
    bool DeleteColumn(int index);
    int GetColumnCount() const { return static_cast<int>(columns_.size()); }
    std::string GetColumnText(int index) const;
    // LVCFMT_LEFT, LVCFMT_RIGHT or LVCFMT_CENTER; the first column is
    // always left-aligned, as in every report view.
    int GetColumnFormat(int index) const;
    // LVSCW_AUTOSIZE fits the texts (and in the first column the rows'
    // images), LVSCW_AUTOSIZE_USEHEADER also the header: the widest text
    // in the dialog font and 12 pixels of margin. A column inserted
    // without a width fits its title so.
    bool SetColumnWidth(int index, int width);
    int GetColumnWidth(int index) const;
    // Widens every column narrower than its title or one of its texts need
    // (measured as LVSCW_AUTOSIZE_USEHEADER measures them); wider columns
    // keep their widths.
    void WidenColumnsToTexts();

    // With LVS_SORTASCENDING / LVS_SORTDESCENDING the row goes to its
    // place by text. The index, or -1.
    int InsertItem(int index, const std::string& text, int image = -1);
    bool DeleteItem(int index);
    void DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(rows_.size()); }
    bool SetItemText(int row, int subItem, const std::string& text);
    std::string GetItemText(int row, int subItem) const;
    bool SetItemData(int row, std::uintptr_t data);
    std::uintptr_t GetItemData(int row) const;
    int GetItemImage(int row) const;
    // Refers to an image list (null: none) for a kind of images (report
    // rows show LVSIL_SMALL); the owner keeps the list. The list referred
    // to before, or null, also for an unknown kind (nothing changes then).
    CImageList* SetImageList(CImageList* list, int kind);
    // Null once the list is gone.
    CImageList* GetImageList(int kind) const;
    // Sends LVN_ITEMCHANGED when the state changes; row -1: every row.
    bool SetItemState(int row, unsigned state, unsigned mask);
    unsigned GetItemState(int row, unsigned mask) const;
    bool SetCheck(int row, bool checked = true);
    bool GetCheck(int row) const;
    int GetNextItem(int start, unsigned flags) const;
    int GetSelectedCount() const;
    bool EnsureVisible(int row);
    int GetTopIndex() const { return top_; }
    // The next row after start (-1: from the first) whose text is exactly
    // the text (any case), or with partial one that begins with it; -1.
    int FindItem(const std::string& text, int start = -1, bool partial = false) const;
    bool GetItemRect(int row, Rect& rect) const;
    bool GetSubItemRect(int row, int subItem, Rect& rect) const;
    int HitTest(Point point, unsigned* flags = nullptr) const;
    int SubItemHitTest(LVHITTESTINFO& info) const;
    // Sorts by the compare function of the rows' item data (negative:
    // first before second).
    bool SortItems(const std::function<int(std::uintptr_t, std::uintptr_t)>& compare);

    // What a person does, with the pointer left on the sub-item.
    bool Click(int row, int subItem = 0);
    bool DoubleClick(int row, int subItem = 0);
    bool RightClick(int row, int subItem = 0);
    bool ClickCheckBox(int row);
    bool ClickHeader(int column);

private:
    struct Column {
        std::string text;
        int format = LVCFMT_LEFT;
        int width = 0;
    };
    struct Row {
        std::vector<std::string> texts;
        int image = -1;
        std::uintptr_t data = 0;
        unsigned state = 0;
    };
    int HeaderHeight() const;
    bool Activate(int row, int subItem, int code);
    void ChangeState(int row, unsigned state, unsigned mask);

    struct ImageListRef {
        CImageList* list = nullptr;
        std::weak_ptr<const void> alive;
    };
    ImageListRef imageLists_[LVSIL_STATE + 1];
    std::vector<Column> columns_;
    std::vector<Row> rows_;
    std::uint32_t extended_ = 0;
    int top_ = 0;
};

}  // namespace ui
