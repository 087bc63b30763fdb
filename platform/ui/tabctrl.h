#pragma once
// The tab control: a row (or rows) of labelled tabs with one selected.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/export.h"
#include "platform/ui/wnd.h"

namespace ui {

inline constexpr char kTabClass[] = "SysTabControl32";

class KVX_UI_API CTabCtrl : public CWnd {
public:
    // index beyond the end appends; the index or -1.
    int InsertItem(int index, const std::string& text, int image = -1);
    bool DeleteItem(int index);
    void DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(items_.size()); }
    std::string GetItemText(int index) const;
    bool SetItemText(int index, const std::string& text);
    int GetCurSel() const { return sel_; }
    // The previous selection, or -1 for an index out of range.
    int SetCurSel(int index);
    bool IsMultiLine() const { return (GetStyle() & TCS_MULTILINE) != 0; }

    // The tabs' layout in pixels: each tab as wide as its text (in the
    // dialog font) with kTabPadding on either side, kTabGap between tabs; a
    // multi-line control wraps them into as many rows as its width needs.
    static constexpr int kTabPadding = 6;
    static constexpr int kTabGap = 2;
    static constexpr int kTabHeight = 18;
    // The widths a tab takes in its row, its gap included.
    static std::vector<int> SlotWidthsFor(const std::vector<std::string>& texts);
    static int RowsFor(const std::vector<int>& slots, int width, bool multiLine);
    int RowCount() const;
    // One row whose tabs do not fit shows scroll arrows at its right end
    // and as many tabs as fit before them, from FirstShown() on, always
    // including the selected one.
    static constexpr int kScrollArrowsWidth = 34;
    bool HasScrollArrows() const;
    int FirstShown() const;
    int ShownCount() const;
    // The tab's rectangle in the control's coordinates (for a tab scrolled
    // out of view, outside the row's shown part). Stacked rows fill the
    // control's width, and the selected tab's row is the one next to the
    // page.
    Rect GetItemRect(int index) const;

    // A click on a tab: TCN_SELCHANGING (a non-zero answer keeps the old
    // tab), then TCN_SELCHANGE. False when disabled, out of range or kept.
    bool Choose(int index);

private:
    std::vector<int> SlotWidths() const;
    // The first tab of every row of a multi-line control.
    static std::vector<int> RowStarts(const std::vector<int>& slots, int width);

    struct Item {
        std::string text;
        int image = -1;
    };
    std::vector<Item> items_;
    int sel_ = -1;
};

}  // namespace ui
