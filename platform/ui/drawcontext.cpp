#include "platform/ui/drawcontext.h"

#include <algorithm>
#include <cstdio>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/listpaint.h"
#include "platform/ui/palette.h"
#include "platform/ui/tabctrl.h"
#include "platform/ui/treectrl.h"
#include "platform/ui/wnd.h"

namespace ui {

DrawContext::~DrawContext() = default;

namespace {

std::string Colour(COLORREF c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return text;
}

std::string Box(const Rect& r)
{
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

using namespace palette;
constexpr COLORREF kTitle = RGB(0, 0, 128);
constexpr COLORREF kTitleText = RGB(255, 255, 255);

constexpr int kClosedComboHeight = 21;
// One line of text in a control of several lines.
constexpr int kLineHeight = 15;
// The layer's text metric: 6 pixels a character.
constexpr int kCharWidth = 6;

// "&Open" shows as "Open" and "&&" as "&", as buttons and labels show them.
std::string WithoutMnemonics(const std::string& text)
{
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

Rect Offset(const Rect& r, Point by) { return {r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y}; }

void Paint(CWnd& window, DrawContext& dc, Point origin)
{
    if (!window.IsWindowVisible()) return;
    const Rect rect = Offset(window.GetWindowRect(), origin);
    // A control without area shows nothing, as on a screen.
    if (window.GetParent() && (rect.Width() <= 0 || rect.Height() <= 0)) return;
    const COLORREF text = window.IsWindowEnabled() ? kText : kGrayText;
    auto* button = dynamic_cast<CButton*>(&window);
    auto* combo = dynamic_cast<CComboBox*>(&window);
    CWnd* parent = window.GetParent();
    if (button && button->Kind() == BS_OWNERDRAW && parent) {
        DRAWITEMSTRUCT item;
        item.CtlType = ODT_BUTTON;
        item.CtlID = window.GetDlgCtrlID();
        item.itemID = 0;
        item.itemState = (window.IsWindowEnabled() ? 0 : ODS_DISABLED) | (CWnd::GetFocus() == &window ? ODS_FOCUS : 0);
        item.hwndItem = window.GetSafeHwnd();
        item.dc = &dc;
        item.rcItem = rect;
        parent->SendMessage(WM_DRAWITEM, static_cast<WPARAM>(item.CtlID), reinterpret_cast<LPARAM>(&item));
    } else if (combo && combo->IsOwnerDrawn() && parent) {
        dc.FrameRect(rect, kFrame);
        const int sel = combo->GetCurSel();
        DRAWITEMSTRUCT item;
        item.CtlType = ODT_COMBOBOX;
        item.CtlID = window.GetDlgCtrlID();
        item.itemID = sel;
        item.itemState = sel >= 0 ? ODS_SELECTED : 0;
        item.hwndItem = window.GetSafeHwnd();
        item.dc = &dc;
        item.rcItem = {rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
        item.itemData = sel >= 0 ? combo->GetItemData(sel) : 0;
        parent->SendMessage(WM_DRAWITEM, static_cast<WPARAM>(item.CtlID), reinterpret_cast<LPARAM>(&item));
    } else if (!parent) {
        // A top-level window: its caption in a title bar above its body.
        dc.FillRect({rect.left, rect.top - kTitleHeight, rect.right, rect.top}, kTitle);
        dc.TextOut(rect.left + 4, rect.top - kTitleHeight + 2, window.GetWindowText(), kTitleText);
        dc.FillRect(rect, kFace);
        dc.FrameRect(rect, kFrame);
    } else if (auto* tab = dynamic_cast<CTabCtrl*>(&window)) {
        // The tabs in one row, the selected one open towards its page.
        for (int i = 0; i < tab->GetItemCount(); ++i) {
            const Rect t = Offset(tab->GetItemRect(i), {rect.left, rect.top});
            if (i == tab->GetCurSel()) dc.FillRect(t, RGB(255, 255, 255));
            dc.FrameRect(t, kFrame);
            dc.TextOut(t.left + 3, t.top + 2, tab->GetItemText(i), text);
        }
        dc.FrameRect({rect.left, rect.top + tab->RowCount() * CTabCtrl::kTabHeight, rect.right, rect.bottom}, kFrame);
    } else if (auto* tree = dynamic_cast<CTreeCtrl*>(&window)) {
        // The rows shown, indented by level; the selection in blue.
        dc.FillRect(rect, RGB(255, 255, 255));
        dc.FrameRect(rect, kFrame);
        for (HTREEITEM item : tree->VisibleItems()) {
            Rect label;
            if (!tree->GetItemRect(item, label, true) || label.top < 0) continue;
            label = Offset(label, {rect.left + 2, rect.top + 2});
            if (label.bottom > rect.bottom) break;
            const bool selected = item == tree->GetSelectedItem();
            if (selected) dc.FillRect(label, RGB(0, 120, 215));
            if (tree->ItemHasChildren(item))
                dc.TextOut(label.left - 9, label.top + 1, (tree->GetItemState(item, TVIS_EXPANDED) ? "-" : "+"), text);
            dc.TextOut(label.left + 2, label.top + 1, tree->GetItemText(item), selected ? RGB(255, 255, 255) : text);
        }
    } else if (auto* list = dynamic_cast<CListCtrl*>(&window)) {
        PaintListView(*list, dc, rect);
    } else if (auto* box = dynamic_cast<CListBox*>(&window)) {
        PaintListBox(*box, dc, rect);
    } else if (auto* tree = dynamic_cast<CTreeCtrl*>(&window)) {
        PaintTreeView(*tree, dc, rect);
    } else if (combo) {
        // A closed combo box: its height in a template includes the list.
        const Rect closed{rect.left, rect.top, rect.right, std::min(rect.bottom, rect.top + kClosedComboHeight)};
        dc.FillRect(closed, RGB(255, 255, 255));
        dc.FrameRect(closed, kFrame);
        dc.FrameRect({closed.right - kClosedComboHeight + 4, closed.top, closed.right, closed.bottom}, kFrame);
        const int sel = combo->GetCurSel();
        const std::string shown = sel >= 0 ? combo->GetLBText(sel) : window.GetWindowText();
        if (!shown.empty()) dc.TextOut(closed.left + 2, closed.top + 2, shown, text);
    } else if (window.GetClassName() != kDialogClass) {
        // Child dialogs (property pages) show only their controls. Static
        // texts have no frame; a group box frames its contents below its title.
        const bool group = button && button->Kind() == BS_GROUPBOX;
        const bool plainText = dynamic_cast<CStatic*>(&window) != nullptr;
        if (group)
            dc.FrameRect({rect.left, rect.top + 7, rect.right, rect.bottom}, kFrame);
        else if (!plainText)
            dc.FrameRect(rect, kFrame);
        std::string label = WithoutMnemonics(window.GetWindowText());
        if (button && button->IsCheckable()) label = (button->GetCheck() == BST_CHECKED ? "[x] " : "[ ] ") + label;
        if (!label.empty()) {
            if (group) dc.FillRect({rect.left + 6, rect.top, rect.left + 10 + 7 * static_cast<int>(label.size()), rect.top + 14}, kFace);
            // Texts of several lines (multi-line edits, statics) show line
            // under line, as the controls show them.
            int y = rect.top + (group ? 0 : 2);
            for (std::size_t at = 0; at <= label.size();) {
                std::size_t end = label.find('\n', at);
                if (end == std::string::npos) end = label.size();
                std::string line = label.substr(at, end - at);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                // A static text wraps at blanks where its line is wider
                // than the control, as static controls do.
                const std::size_t fits = static_cast<std::size_t>(std::max(1, (rect.Width() - 4) / kCharWidth));
                while (plainText && line.size() > fits) {
                    const std::size_t blank = line.rfind(' ', fits);
                    if (blank == std::string::npos || blank == 0) break;
                    dc.TextOut(rect.left + 2, y, line.substr(0, blank), text);
                    y += kLineHeight;
                    line.erase(0, blank + 1);
                }
                if (!line.empty()) dc.TextOut(rect.left + (group ? 8 : 2), y, line, text);
                y += kLineHeight;
                at = end + 1;
            }
        }
    }
    // Children are placed relative to their parent.
    const Point inner{rect.left, rect.top};
    for (HWND child : platform::GetChildren(window.GetSafeHwnd()))
        if (CWnd* c = CWnd::FromHandle(child)) Paint(*c, dc, inner);
}

}  // namespace

void DrawContext::DrawPixels(const Rect& rect, const std::vector<COLORREF>& pixels)
{
    const int width = rect.Width(), height = rect.Height();
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height) return;
    // Runs of one colour along each row.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width;) {
            const COLORREF colour = pixels[static_cast<std::size_t>(y) * width + x];
            int end = x + 1;
            while (end < width && pixels[static_cast<std::size_t>(y) * width + end] == colour) ++end;
            if (colour != CLR_NONE) FillRect({rect.left + x, rect.top + y, rect.left + end, rect.top + y + 1}, colour);
            x = end;
        }
}

void RecordingDC::DrawPixels(const Rect& rect, const std::vector<COLORREF>&) { calls_.push_back("pixels " + Box(rect)); }

void RecordingDC::FillRect(const Rect& rect, COLORREF colour) { calls_.push_back("fill " + Box(rect) + " " + Colour(colour)); }
void RecordingDC::FrameRect(const Rect& rect, COLORREF colour) { calls_.push_back("frame " + Box(rect) + " " + Colour(colour)); }

void RecordingDC::Line(Point from, Point to, COLORREF colour)
{
    calls_.push_back("line " + std::to_string(from.x) + " " + std::to_string(from.y) + " " + std::to_string(to.x) + " " +
                     std::to_string(to.y) + " " + Colour(colour));
}

void RecordingDC::TextOut(int x, int y, const std::string& text, COLORREF colour)
{
    calls_.push_back("text " + std::to_string(x) + " " + std::to_string(y) + " " + Colour(colour) + " " + text);
}

void PaintWindow(CWnd& window, DrawContext& dc)
{
    // A top-level window's title bar goes above its rectangle.
    const Point origin{0, window.GetParent() ? 0 : kTitleHeight};
    Paint(window, dc, origin);
}

}  // namespace ui
