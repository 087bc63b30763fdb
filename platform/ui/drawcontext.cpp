/*
 * Draws a tree of windows and controls through the abstract DrawContext, so that the same code can
 * fill an image or a list of recorded calls. PaintWindow and PaintControl choose an origin and
 * hand over to the recursive Paint, which picks a painter by the control's class and then goes on
 * to the children, placed relative to their parent. Owner-drawn buttons and combo boxes are
 * painted by their parent, which gets WM_DRAWITEM with the DrawContext inside. Text passes through
 * DrawTextIn, which lays out the lines, clips and aligns them. NonClientHeight and Paint must
 * agree on the room above a top-level window's body.
 */
#include "platform/ui/drawcontext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/bitmaps.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/listpaint.h"
#include "platform/ui/menu.h"
#include "platform/ui/palette.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/tabctrl.h"
#include "platform/ui/treectrl.h"
#include "platform/ui/wnd.h"

namespace ui {

// An ampersand is dropped and the character after it kept as it is, so "Save && E&xit" becomes
// "Save & Exit". One at the very end has nothing to mark and stays.
std::string WithoutMnemonics(const std::string& text)
{
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    return shown;
}

DrawContext::~DrawContext() = default;

namespace {

std::string Colour(COLORREF c)
{
    // Seven characters and the closing null. A COLORREF holds red in its lowest byte, so RGB(6,
    // 176, 37) comes out as "#06b025".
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

constexpr int kClosedComboHeight = 21;
// The box of a check box and the circle of a radio button.
constexpr int kCheckSize = 13;
// A slider's thumb across and along its channel.
constexpr int kThumbBreadth = 20;
constexpr COLORREF kProgressFill = RGB(6, 176, 37);
constexpr COLORREF kDisabledFace = RGB(204, 204, 204);


Rect Offset(const Rect& r, Point by) { return {r.left + by.x, r.top + by.y, r.right + by.x, r.bottom + by.y}; }
// A rectangle narrower than twice the inset comes out with a negative width; DrawTextIn draws
// nothing in such a one.
Rect Inset(const Rect& r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// A filled disc in the square's inscribed circle, one run of pixels a row.
void Disc(DrawContext& dc, const Rect& square, COLORREF colour)
{
    const double radius = square.Width() / 2.0, cx = square.left + radius, cy = square.top + square.Height() / 2.0;
    for (int y = square.top; y < square.bottom; ++y) {
        // Rows are measured at their middle, hence the half pixel. In a 13 pixel square the top
        // row has dy = -6, so w is the root of 42.25 - 36, or 2.5, and the run covers columns 4 to
        // 8; the middle row covers the full 13.
        const double dy = y + 0.5 - cy;
        const double half = radius * radius - dy * dy;
        if (half <= 0) continue;
        const double w = std::sqrt(half);
        const int from = static_cast<int>(std::lround(cx - w)), to = static_cast<int>(std::lround(cx + w));
        if (to > from) dc.FillRect({from, y, to, y + 1}, colour);
    }
}

enum class Towards { Up, Down, Left, Right };
// A small filled arrow head centred in the rectangle, as on spin and drop-down buttons.
void Arrow(DrawContext& dc, const Rect& r, Towards towards, COLORREF colour)
{
    // The head has one to four rows, fewer in a small button. In a 16 x 16 rectangle it has four,
    // 1, 3, 5 and 7 pixels wide; pointing down, its tip is in row 10 and its widest row is row 7.
    const int size = std::max(1, std::min({4, (r.Width() - 2) / 2, (r.Height() - 2) / 2}));
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    for (int i = 0; i < size; ++i) {
        // Row i of the head from its point, i pixels either side of the middle.
        switch (towards) {
        case Towards::Down: dc.FillRect({cx - i, cy + size / 2 - i, cx + i + 1, cy + size / 2 - i + 1}, colour); break;
        case Towards::Up: dc.FillRect({cx - i, cy - size / 2 + i, cx + i + 1, cy - size / 2 + i + 1}, colour); break;
        case Towards::Right: dc.FillRect({cx + size / 2 - i, cy - i, cx + size / 2 - i + 1, cy + i + 1}, colour); break;
        case Towards::Left: dc.FillRect({cx - size / 2 + i, cy - i, cx - size / 2 + i + 1, cy + i + 1}, colour); break;
        }
    }
}

// A raised button face with its arrow.
void ArrowButton(DrawContext& dc, const Rect& r, Towards towards, COLORREF arrow)
{
    // The order counts: the face would cover the frame and the arrow if it came later.
    dc.FillRect(r, kFace);
    dc.FrameRect(r, kFrame);
    Arrow(dc, r, towards, arrow);
}

void PaintProgress(const CProgressCtrl& bar, DrawContext& dc, const Rect& rect)
{
    dc.FillRect(rect, RGB(230, 230, 230));
    dc.FrameRect(rect, kFrame);
    int lower = 0, upper = 0;
    bar.GetRange(lower, upper);
    // An empty range would divide by zero below; the bar then shows only its trough.
    if (upper == lower) return;
    // A position outside the range is held at an end. With a range of 0 to 200, position 50 gives
    // 0.25, which fills 25 columns of a bar 102 wide, as the frame takes one pixel on either side.
    const double part = std::clamp(static_cast<double>(bar.GetPos() - lower) / (upper - lower), 0.0, 1.0);
    const Rect inside = Inset(rect, 1);
    if (bar.GetStyle() & PBS_VERTICAL) {
        // A vertical bar grows from the bottom, so the part is taken off the lower edge.
        const int top = inside.bottom - static_cast<int>(std::lround(part * inside.Height()));
        if (top < inside.bottom) dc.FillRect({inside.left, top, inside.right, inside.bottom}, kProgressFill);
    } else {
        const int right = inside.left + static_cast<int>(std::lround(part * inside.Width()));
        if (right > inside.left) dc.FillRect({inside.left, inside.top, right, inside.bottom}, kProgressFill);
    }
}

void PaintSlider(const CSliderCtrl& slider, DrawContext& dc, const Rect& rect, bool enabled)
{
    const bool vertical = slider.IsVertical();
    const int minimum = slider.GetRangeMin(), maximum = slider.GetRangeMax();
    constexpr int kThumbLength = CSliderCtrl::kThumbLength;
    // Positions run along the channel between the thumb's half lengths.
    const int along0 = (vertical ? rect.top : rect.left) + kThumbLength / 2 + 2;
    const int along1 = (vertical ? rect.bottom : rect.right) - kThumbLength / 2 - 3;
    // Ticks above (left of) the channel push the thumb away from that edge.
    const bool before = slider.TicksBefore(), after = slider.TicksAfter();
    // The thumb gives way to the ticks in a narrow control. With a height of 30 it is 20 thick,
    // but 17 with ticks on both sides: it then covers rows 7 to 23, with the ticks in rows 2 to 5
    // and 25 to 28.
    const int breadth = std::min(kThumbBreadth, (vertical ? rect.Width() : rect.Height()) - 8 - (before && after ? 5 : 0));
    const int across = (vertical ? rect.left : rect.top) + (before ? 7 : 2);
    // Turns a position into a pixel along the channel, the minimum at along0 and the maximum at
    // along1. Ticks and thumb both use it, so a tick lines up with the thumb's middle at the same
    // position.
    auto place = [&](int pos) {
        // Without a real range the thumb rests at the start, and the division below is never
        // reached with zero.
        if (maximum <= minimum) return along0;
        return along0 + static_cast<int>(std::lround(static_cast<double>(pos - minimum) * (along1 - along0) / (maximum - minimum)));
    };
    // Lets the rest of the method think in along and across only; the two pairs change places for
    // a vertical slider.
    auto box = [&](int a0, int a1, int c0, int c1) { return vertical ? Rect{c0, a0, c1, a1} : Rect{a0, c0, a1, c1}; };
    // The channel, sunken, across the thumb's middle.
    const int middle = across + breadth / 2;
    const Rect channel = box(along0 - 2, along1 + 3, middle - 2, middle + 2);
    dc.FillRect(channel, kWindow);
    dc.FrameRect(channel, kFrame);
    // Ticks beside the thumb, on the sides the style asks for.
    for (int pos : slider.TickPositions()) {
        const int at = place(pos);
        if (after) dc.FillRect(box(at, at + 1, across + breadth + 1, across + breadth + 5), kText);
        if (before) dc.FillRect(box(at, at + 1, across - 5, across - 1), kText);
    }
    // The thumb at the position.
    const int at = place(slider.GetPos());
    // The extra pixel on the far side makes up for the exclusive edge, so the thumb reaches
    // equally far either side of its position.
    const Rect thumb = box(at - kThumbLength / 2, at + kThumbLength / 2 + 1, across, across + breadth);
    dc.FillRect(thumb, enabled ? kHighlight : kDisabledFace);
    dc.FrameRect(thumb, enabled ? RGB(0, 84, 153) : kFrame);
}

void PaintScrollBar(const CScrollBar& bar, DrawContext& dc, const Rect& rect, COLORREF arrow)
{
    PaintScrollBarShape(dc, rect, bar.IsVertical(), bar.GetRangeMin(), bar.GetRangeMax(), bar.GetPageSize(), bar.GetPos(),
                        arrow);
}

void PaintSpin(const CSpinButtonCtrl& spin, DrawContext& dc, const Rect& rect, COLORREF arrow)
{
    // The two buttons share the middle line as an exclusive edge, so they neither overlap nor
    // leave a gap. An odd pixel goes to the second: a height of 21 is split into 10 and 11.
    if (spin.GetStyle() & UDS_HORZ) {
        const int middle = (rect.left + rect.right) / 2;
        ArrowButton(dc, {rect.left, rect.top, middle, rect.bottom}, Towards::Left, arrow);
        ArrowButton(dc, {middle, rect.top, rect.right, rect.bottom}, Towards::Right, arrow);
    } else {
        const int middle = (rect.top + rect.bottom) / 2;
        ArrowButton(dc, {rect.left, rect.top, rect.right, middle}, Towards::Up, arrow);
        ArrowButton(dc, {rect.left, middle, rect.right, rect.bottom}, Towards::Down, arrow);
    }
}

// A check box's box or a radio button's circle, with its mark.
void PaintCheckMark(const CButton& button, DrawContext& dc, const Rect& rect, bool enabled)
{
    // The mark sits at the left edge, centred in height: a control 20 high puts it 3 rows down. In
    // a control lower than the mark the offset stays 0, so the mark starts at the top and is not
    // pushed above it.
    const int top = rect.top + std::max(0, (rect.Height() - kCheckSize) / 2);
    const Rect mark{rect.left, top, rect.left + kCheckSize, top + kCheckSize};
    const COLORREF ink = enabled ? kText : kGrayText;
    const COLORREF inside = enabled ? kWindow : kFace;
    if (button.IsRadio()) {
        // The ring is what a smaller disc leaves of a larger one, so the discs must be painted
        // from the outside in. Insets of 1 and 4 leave a ring one pixel wide and a dot 5 across. A
        // radio button has no sign for the indeterminate state.
        Disc(dc, mark, enabled ? RGB(51, 51, 51) : kFrame);
        Disc(dc, Inset(mark, 1), inside);
        if (button.GetCheck() == BST_CHECKED) Disc(dc, Inset(mark, 4), ink);
        return;
    }
    dc.FillRect(mark, inside);
    dc.FrameRect(mark, enabled ? RGB(51, 51, 51) : kFrame);
    if (button.GetCheck() == BST_CHECKED) {
        // A tick of two strokes, two pixels thick.
        for (int t = 0; t < 2; ++t) {
            dc.Line({mark.left + 3, mark.top + 6 + t}, {mark.left + 5, mark.top + 8 + t}, ink);
            dc.Line({mark.left + 5, mark.top + 8 + t}, {mark.left + 10, mark.top + 3 + t}, ink);
        }
    } else if (button.GetCheck() == BST_INDETERMINATE) {
        // The third state shows as a filled square, 7 pixels wide after the inset of 3.
        dc.FillRect(Inset(mark, 3), ink);
    }
}

// The tabs in their rows, the selected one raised and open towards its
// page; a row that does not hold them all scrolls with arrows.
void PaintTabs(const CTabCtrl& tab, DrawContext& dc, const Rect& rect)
{
    const COLORREF text = tab.IsWindowEnabled() ? kText : kGrayText;
    const int rows = tab.RowCount();
    const int pageTop = rect.top + rows * CTabCtrl::kTabHeight;
    // The page's frame comes before the tabs, because the selected tab later wipes out the part of
    // its top line that lies below it.
    dc.FrameRect({rect.left, pageTop, rect.right, rect.bottom}, kFrame);
    const bool arrows = tab.HasScrollArrows();
    const int stripRight = arrows ? rect.right - CTabCtrl::kScrollArrowsWidth : rect.right;
    const int first = tab.FirstShown(), shown = tab.ShownCount();
    for (int i = first; i < std::min(tab.GetItemCount(), first + shown); ++i) {
        // Item rectangles are relative to the tab control and have to be moved to its place in the
        // picture.
        Rect t = Offset(tab.GetItemRect(i), {rect.left, rect.top});
        if (t.left >= stripRight) break;
        // A tab that reaches under the scroll arrows is cut at the strip's end, and its text is
        // centred in what is left.
        t.right = std::min(t.right, stripRight);
        const bool selected = i == tab.GetCurSel();
        if (selected) {
            // Marked along its top and joined to the page below it.
            const Rect raised{t.left, t.top, t.right, t.bottom + 1};
            dc.FillRect(raised, kWindow);
            dc.FrameRect({raised.left, raised.top, raised.right, raised.bottom - 1}, kHighlight);
            dc.FillRect({raised.left + 1, raised.top, raised.right - 1, raised.top + 2}, kHighlight);
            // Only a tab in the row next to the page opens into it. The two rows painted here
            // remove the tab's own lower edge and the page's top line between the tab's sides; a
            // selected tab in a higher row stays closed.
            if (t.bottom == pageTop) dc.FillRect({raised.left + 1, t.bottom - 1, raised.right - 1, t.bottom + 1}, kWindow);
        } else {
            dc.FillRect(t, kFace);
            dc.FrameRect(t, kFrame);
        }
        DrawTextIn(dc, {t.left + 2, t.top + 1, t.right - 2, t.bottom}, WithoutMnemonics(tab.GetItemText(i)), text,
                   {TextAlign::Centre, false, true});
    }
    if (arrows) {
        // Both buttons are placed from the right edge with the same half, so they meet exactly
        // even if the width is odd.
        const int half = CTabCtrl::kScrollArrowsWidth / 2;
        const Rect left{rect.right - 2 * half, rect.top + 1, rect.right - half, rect.top + CTabCtrl::kTabHeight - 1};
        const Rect right{rect.right - half, left.top, rect.right, left.bottom};
        // An arrow is grey when there is nothing further that way: the left one at the first tab,
        // the right one when the shown tabs reach the last.
        ArrowButton(dc, left, Towards::Left, first > 0 ? text : kGrayText);
        ArrowButton(dc, right, Towards::Right, first + shown < tab.GetItemCount() ? text : kGrayText);
    }
}

// An icon in the middle of the rectangle; greyed when disabled.
void PaintIcon(DrawContext& dc, const BitmapResource& icon, const Rect& rect, bool enabled)
{
    // Works on a copy, as the greying below must not change the shared resource. Pixels of
    // CLR_NONE keep that value, so DrawPixels still leaves them out.
    std::vector<COLORREF> pixels = icon.pixels;
    if (!enabled)
        for (COLORREF& c : pixels)
            if (c != CLR_NONE) {
                // Its brightness, brought halfway to the face.
                const int grey = ((c & 0xFF) * 30 + ((c >> 8) & 0xFF) * 59 + ((c >> 16) & 0xFF) * 11) / 100;
                // Takes only the low byte of kFace, which counts on the face being a grey. Pure
                // red has a brightness of 76 and black of 0, so black ends at half the face's
                // value.
                const int shown = (grey + (kFace & 0xFF)) / 2;
                c = RGB(shown, shown, shown);
            }
    const int left = rect.left + (rect.Width() - icon.width) / 2, top = rect.top + (rect.Height() - icon.height) / 2;
    dc.DrawPixels({left, top, left + icon.width, top + icon.height}, pixels);
}

// The menu bar of a top-level dialog that has one with items, or null.
const CMenu* MenuBarOf(const CWnd& window)
{
    // Both Paint and NonClientHeight ask here, so the room kept for a menu bar and the bar that is
    // drawn cannot disagree. A menu without items counts as none.
    auto* dialog = dynamic_cast<const CDialog*>(&window);
    const CMenu* bar = dialog && IsTopLevelWindow(window) ? dialog->GetMenu() : nullptr;
    return bar && bar->GetMenuItemCount() > 0 ? bar : nullptr;
}

// The bar's items side by side from its left end, greyed ones grey; items
// past its right end are cut off.
void PaintMenuBar(const CMenu& bar, DrawContext& dc, const Rect& strip)
{
    constexpr int kItemMargin = 6;
    dc.FillRect(strip, kFace);
    int x = strip.left + 1;
    for (const CMenu::Item& item : bar.Items()) {
        if (x >= strip.right) break;
        // Separators take no room in the bar.
        if (item.flags & MF_SEPARATOR) continue;
        const std::string shown = WithoutMnemonics(item.text);
        // The margin is counted on both sides: a text 30 pixels wide takes 42, starts 6 in, and
        // the next item begins 42 further on.
        const int width = dc.TextWidth(shown) + 2 * kItemMargin;
        const COLORREF ink = item.flags & (MF_GRAYED | MF_DISABLED) ? kGrayText : kText;
        DrawTextIn(dc, {x + kItemMargin, strip.top, std::min(x + width, strip.right), strip.bottom}, shown, ink,
                   {TextAlign::Left, false, true});
        x += width;
    }
}

// How the control's style says its text goes.
TextLayout LayoutOf(const CWnd& window)
{
    TextLayout layout;
    const std::uint32_t style = window.GetStyle();
    if (dynamic_cast<const CStatic*>(&window)) {
        const std::uint32_t kind = style & SS_TYPEMASK;
        // Only the three plain text types wrap. Others, such as the left-aligned type without word
        // wrap, fall to the left and stay on their own lines.
        layout.align = kind == SS_CENTER ? TextAlign::Centre : kind == SS_RIGHT ? TextAlign::Right : TextAlign::Left;
        layout.wrap = kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT;
        layout.centreVertically = (style & SS_CENTERIMAGE) != 0;
    } else if (auto* button = dynamic_cast<const CButton*>(&window)) {
        // BS_CENTER consists of the left and right bits together, so it serves as the mask for the
        // horizontal field as well as one of its values. BS_VCENTER below does the same for top
        // and bottom.
        const std::uint32_t horizontal = style & BS_CENTER;
        // With no alignment in the style, a push button centres its text, while check boxes, radio
        // buttons and group boxes start at the left.
        const bool push = !button->IsCheckable() && button->Kind() != BS_GROUPBOX;
        layout.align = horizontal == BS_CENTER || (push && horizontal == 0) ? TextAlign::Centre
                       : horizontal == BS_RIGHT                               ? TextAlign::Right
                                                                              : TextAlign::Left;
        layout.wrap = (style & BS_MULTILINE) != 0;
        const std::uint32_t vertical = style & BS_VCENTER;
        layout.centreVertically = vertical == BS_VCENTER || vertical == 0;
    } else if (dynamic_cast<const CEdit*>(&window)) {
        layout.align = (style & ES_CENTER) ? TextAlign::Centre : (style & ES_RIGHT) ? TextAlign::Right : TextAlign::Left;
        // A multi-line edit that can scroll sideways keeps its long lines whole.
        layout.wrap = (style & ES_MULTILINE) && !(style & WS_HSCROLL);
        layout.centreVertically = !(style & ES_MULTILINE);
    }
    return layout;
}

// The origin is the picture position of the parent's top left corner, to which the window's
// rectangle is relative. A window paints itself first and its children afterwards, so that they
// lie on top of it. The first branch that fits wins, so owner-drawn buttons and combo boxes have
// to be tested before the ordinary ones.
void Paint(CWnd& window, DrawContext& dc, Point origin)
{
    // Returning here leaves out the children as well, even those that are visible by their own
    // style.
    if (!window.IsWindowVisible()) return;
    const Rect rect = Offset(window.GetWindowRect(), origin);
    // A control without area shows nothing, as on a screen.
    const bool topLevel = IsTopLevelWindow(window);
    if (!topLevel && (rect.Width() <= 0 || rect.Height() <= 0)) return;
    const bool enabled = window.IsWindowEnabled();
    const COLORREF text = enabled ? kText : kGrayText;
    auto* button = dynamic_cast<CButton*>(&window);
    auto* combo = dynamic_cast<CComboBox*>(&window);
    CWnd* parent = window.GetParent();
    if (topLevel) {
        // Its caption in a title bar, and its menu bar, above its body.
        const CMenu* menu = MenuBarOf(window);
        const int menuHeight = menu ? kMenuBarHeight : 0;
        // The window's rectangle is its body only; title and menu bar lie above it, at smaller y.
        // PaintWindow moves the origin down by NonClientHeight so that they still fall inside the
        // picture.
        const Rect bar{rect.left, rect.top - menuHeight - kTitleHeight, rect.right, rect.top - menuHeight};
        dc.FillRect(bar, kTitle);
        DrawTextIn(dc, {bar.left + 4, bar.top, bar.right - 4, bar.bottom}, window.GetWindowText(), kTitleText,
                   {TextAlign::Left, false, true});
        if (menu) PaintMenuBar(*menu, dc, {rect.left, rect.top - menuHeight, rect.right, rect.top});
        dc.FillRect(rect, kFace);
        dc.FrameRect(rect, kFrame);
    } else if (button && button->Kind() == BS_OWNERDRAW && parent) {
        DRAWITEMSTRUCT item;
        item.CtlType = ODT_BUTTON;
        item.CtlID = window.GetDlgCtrlID();
        item.itemID = 0;
        item.itemState = (enabled ? 0 : ODS_DISABLED) | (CWnd::GetFocus() == &window ? ODS_FOCUS : 0);
        item.hwndItem = window.GetSafeHwnd();
        item.dc = &dc;
        // The owner gets the rectangle in picture coordinates, not relative to the button, because
        // it draws straight into the same context.
        item.rcItem = rect;
        // The structure lives on this stack frame and is handed over as a pointer, so the parent
        // may use it only while it handles the message.
        parent->SendMessage(WM_DRAWITEM, static_cast<WPARAM>(item.CtlID), reinterpret_cast<LPARAM>(&item));
    } else if (combo && combo->IsOwnerDrawn() && parent) {
        // Closed, as any combo box: the owner's item beside the arrow.
        const Rect closed{rect.left, rect.top, rect.right, std::min(rect.bottom, rect.top + kClosedComboHeight)};
        dc.FrameRect(closed, kFrame);
        // 17 pixels, or the whole control if it is narrower. In a combo box 100 wide at the origin
        // the button starts at 83 and the item's rectangle runs from 1 to 82, clear of both frame
        // and button.
        const int buttonWidth = std::min(closed.Width(), kClosedComboHeight - 4);
        ArrowButton(dc, {closed.right - buttonWidth, closed.top, closed.right, closed.bottom}, Towards::Down, text);
        const int sel = combo->GetCurSel();
        DrawComboItem(*combo, dc, sel, sel >= 0 ? ODS_SELECTED : 0,
                      {closed.left + 1, closed.top + 1, closed.right - buttonWidth - 1, closed.bottom - 1});
    } else if (auto* tab = dynamic_cast<CTabCtrl*>(&window)) {
        PaintTabs(*tab, dc, rect);
    } else if (auto* list = dynamic_cast<CListCtrl*>(&window)) {
        PaintListView(*list, dc, rect);
    } else if (auto* box = dynamic_cast<CListBox*>(&window)) {
        PaintListBox(*box, dc, rect);
    } else if (auto* tree = dynamic_cast<CTreeCtrl*>(&window)) {
        PaintTreeView(*tree, dc, rect);
    } else if (auto* progress = dynamic_cast<CProgressCtrl*>(&window)) {
        PaintProgress(*progress, dc, rect);
    } else if (auto* slider = dynamic_cast<CSliderCtrl*>(&window)) {
        PaintSlider(*slider, dc, rect, enabled);
    } else if (auto* scroll = dynamic_cast<CScrollBar*>(&window)) {
        PaintScrollBar(*scroll, dc, rect, text);
    } else if (auto* spin = dynamic_cast<CSpinButtonCtrl*>(&window)) {
        PaintSpin(*spin, dc, rect, text);
    } else if (combo) {
        // A closed combo box: its height in a template includes the list.
        const Rect closed{rect.left, rect.top, rect.right, std::min(rect.bottom, rect.top + kClosedComboHeight)};
        dc.FillRect(closed, enabled ? kWindow : kFace);
        dc.FrameRect(closed, kFrame);
        const int buttonWidth = std::min(closed.Width(), kClosedComboHeight - 4);
        ArrowButton(dc, {closed.right - buttonWidth, closed.top, closed.right, closed.bottom}, Towards::Down, text);
        const int sel = combo->GetCurSel();
        // With nothing selected the window text is shown instead.
        const std::string shown = sel >= 0 ? combo->GetLBText(sel) : window.GetWindowText();
        DrawTextIn(dc, {closed.left + 3, closed.top + 1, closed.right - buttonWidth - 1, closed.bottom - 1}, shown, text,
                   {TextAlign::Left, false, true});
    } else if (window.GetClassName() != kDialogClass) {
        // Child dialogs (property pages) show only their controls. Static
        // texts have no frame; a group box frames its contents below its title.
        const bool group = button && button->Kind() == BS_GROUPBOX;
        const bool checkable = button && button->IsCheckable();
        const bool plainText = dynamic_cast<CStatic*>(&window) != nullptr;
        auto* edit = dynamic_cast<CEdit*>(&window);
        const std::string label = window.GetWindowText();
        // In an edit an ampersand is part of the contents, so only other controls lose their
        // mnemonic marks.
        const std::string shown = edit ? label : WithoutMnemonics(label);
        const TextLayout layout = LayoutOf(window);
        if (group) {
            // Two pixels of air on either side of the title, and at least 6 of the frame's line at
            // both ends. A title 30 wide in a box 100 wide takes 34, from 6 to 40. In a box of 12
            // pixels or less nothing is left and the title is not drawn.
            const int titleWidth = shown.empty() ? 0 : std::min(dc.TextWidth(shown) + 4, rect.Width() - 12);
            // The frame starts 6 pixels down so that its top line runs through the title's height.
            // It must come before the title, whose background then interrupts the line.
            dc.FrameRect({rect.left, rect.top + 6, rect.right, rect.bottom}, kFrame);
            if (titleWidth > 0) {
                const Rect title{rect.left + 6, rect.top, rect.left + 6 + titleWidth, rect.top + kTextLineHeight};
                dc.FillRect(title, kFace);
                DrawTextIn(dc, {title.left + 2, title.top, title.right - 2, title.bottom}, shown, text, {});
            }
        } else if (checkable) {
            PaintCheckMark(*button, dc, rect, enabled);
            DrawTextIn(dc, {rect.left + kCheckSize + 4, rect.top, rect.right, rect.bottom}, shown, text, layout);
        } else if (plainText && ((window.GetStyle() & SS_TYPEMASK) == SS_BITMAP ||
                                 (window.GetStyle() & SS_TYPEMASK) == SS_ICON)) {
            // A picture static: its image in the middle, cut to the control.
            const int id = static_cast<CStatic&>(window).GetBitmap();
            // The cast above holds because plainText is set only for a CStatic. If no image is
            // found, nothing is painted and the background shows.
            const BitmapResource* image =
                (window.GetStyle() & SS_TYPEMASK) == SS_ICON ? FindIconResource(id, 32) : FindBitmapResource(id);
            if (image) {
                const int w = std::min(image->width, rect.Width()), h = std::min(image->height, rect.Height());
                // An image larger than the control loses the same amount on both sides: 48 columns
                // in a control 32 wide start at column 8 and end at 39. A smaller one is taken
                // whole and centred further down.
                const int x = (image->width - w) / 2, y = (image->height - h) / 2;
                std::vector<COLORREF> pixels;
                for (int row = y; row < y + h; ++row)
                    for (int column = x; column < x + w; ++column) pixels.push_back(image->Pixel(column, row));
                const int left = rect.left + (rect.Width() - w) / 2, top = rect.top + (rect.Height() - h) / 2;
                // The rectangle must measure exactly w by h, as DrawPixels draws nothing when the
                // number of pixels does not match.
                dc.DrawPixels({left, top, left + w, top + h}, pixels);
            }
        } else if (plainText && (window.GetStyle() & SS_TYPEMASK) == SS_ETCHEDHORZ) {
            // A groove: a shadow line over a light one.
            dc.FillRect({rect.left, rect.top, rect.right, rect.top + 1}, kFrame);
            dc.FillRect({rect.left, rect.top + 1, rect.right, rect.top + 2}, kWindow);
        } else if (plainText && (window.GetStyle() & SS_SUNKEN)) {
            // A sunken edge: shadow above and left, light below and right.
            dc.FillRect({rect.left, rect.top, rect.right, rect.top + 1}, kFrame);
            dc.FillRect({rect.left, rect.top, rect.left + 1, rect.bottom}, kFrame);
            dc.FillRect({rect.left, rect.bottom - 1, rect.right, rect.bottom}, kWindow);
            dc.FillRect({rect.right - 1, rect.top, rect.right, rect.bottom}, kWindow);
            DrawTextIn(dc, Inset(rect, 2), shown, text, layout);
        } else if (plainText) {
            DrawTextIn(dc, rect, shown, text, layout);
        } else {
            // What arrives here is an edit, a push button or a class without a painter of its own,
            // which gets just a frame and its text. A read-only or disabled edit takes the colour
            // of the face.
            if (edit) dc.FillRect(rect, enabled && !edit->IsReadOnly() ? kWindow : kFace);
            if (button && enabled) dc.FillRect(Inset(rect, 1), RGB(225, 225, 225));
            dc.FrameRect(rect, button && button->Kind() == BS_DEFPUSHBUTTON && enabled ? kHighlight : kFrame);
            // The default button's border is two pixels thick, made of two frames one inside the
            // other.
            if (button && button->Kind() == BS_DEFPUSHBUTTON && enabled) dc.FrameRect(Inset(rect, 1), kHighlight);
            // An icon takes the place of the text; without one the button falls back to its label.
            if (const BitmapResource* icon = PushButtonIcon(window))
                PaintIcon(dc, *icon, rect, enabled);
            else
                DrawTextIn(dc, Inset(rect, 3), shown, text, layout);
        }
    }
    // Children are placed relative to their parent; the windows it owns
    // are pictures of their own.
    const Point inner{rect.left, rect.top};
    // Siblings are painted in the order in which they are listed, so a later one covers an earlier
    // one where they overlap.
    for (HWND child : platform::GetChildren(window.GetSafeHwnd()))
        if (CWnd* c = CWnd::FromHandle(child); c && !IsTopLevelWindow(*c)) Paint(*c, dc, inner);
}

}  // namespace

// Works from plain numbers, so that a bar can be drawn without a scroll bar control. Take a
// vertical bar 16 x 200 with range 0 to 99, page 10 and position 45: the buttons take 16 each, the
// track runs from 16 to 184, the thumb is 168 * 10 / 100 = 16 long and starts at 16 + 45 * 152 /
// 89 = 92.
void PaintScrollBarShape(DrawContext& dc, const Rect& rect, bool vertical, int minimum, int maximum, int page, int pos,
                         COLORREF arrow)
{
    dc.FillRect(rect, RGB(230, 230, 230));
    // Buttons are square until the bar gets too short; then each takes half its length, so they
    // never overlap.
    const int button = vertical ? std::min(rect.Width(), rect.Height() / 2) : std::min(rect.Height(), rect.Width() / 2);
    if (vertical) {
        ArrowButton(dc, {rect.left, rect.top, rect.right, rect.top + button}, Towards::Up, arrow);
        ArrowButton(dc, {rect.left, rect.bottom - button, rect.right, rect.bottom}, Towards::Down, arrow);
    } else {
        ArrowButton(dc, {rect.left, rect.top, rect.left + button, rect.bottom}, Towards::Left, arrow);
        ArrowButton(dc, {rect.right - button, rect.top, rect.right, rect.bottom}, Towards::Right, arrow);
    }
    const int track0 = (vertical ? rect.top : rect.left) + button, track1 = (vertical ? rect.bottom : rect.right) - button;
    const int range = maximum - minimum;
    // Without a range or with less than the smallest thumb's length between the buttons, there is
    // no thumb. The clamps below also rely on this, as their lower limit must not exceed the upper
    // one.
    if (range <= 0 || track1 - track0 < 8) return;
    page = std::clamp(page, 0, range);
    // A page of 0 counts as one position, and the range is counted with both ends, hence the + 1.
    // As the page is at most the range, the thumb never outgrows the track.
    const int thumb = std::max(8, (track1 - track0) * std::max(page, 1) / (range + 1));
    // The product is widened first, since a large range times the track's length can exceed an
    // int. The divisor is at least 1 for a page that covers the whole range.
    const int at = track0 + static_cast<int>(static_cast<long long>(pos - minimum) * (track1 - track0 - thumb) /
                                             std::max(1, range - page));
    // Keeps the thumb on the track for positions beyond range - page or below the minimum.
    const int from = std::clamp(at, track0, track1 - thumb);
    dc.FillRect(vertical ? Rect{rect.left + 1, from, rect.right - 1, from + thumb} : Rect{from, rect.top + 1, from + thumb, rect.bottom - 1},
                RGB(192, 192, 192));
}

// The way for contexts that have no faster one: each run of equal pixels becomes one FillRect a
// single row high. A row of red, red, blue, CLR_NONE gives two fills, 2 and 1 wide, and leaves the
// last pixel as it was. If the pixels do not match the rectangle's area, nothing is drawn.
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

// A fixed estimate for contexts without a font. It counts bytes, so a character encoded in several
// bytes is taken as that much wider.
int DrawContext::TextWidth(const std::string& text) { return 6 * static_cast<int>(text.size()); }

// Splits the text at line feeds and, if asked, wraps each paragraph by words. At 6 pixels a byte
// and a width of 60, "one two three" gives "one two" and "three", since all of it would need 78.
// The result has at least one line, which is empty for an empty text.
std::vector<std::string> LayOutText(DrawContext& dc, const std::string& text, int width, bool wrap)
{
    std::vector<std::string> lines;
    // The comparison includes the text's end, so that a closing line feed yields a last empty
    // line: "a\n" gives "a" and "".
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string paragraph = text.substr(at, end - at);
        // Line ends of carriage return and line feed count as one break.
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        at = end + 1;
        if (!wrap || dc.TextWidth(paragraph) <= width) {
            lines.push_back(paragraph);
            continue;
        }
        // Words onto lines; the spaces where a line breaks are dropped.
        std::string line;
        std::size_t i = 0;
        while (i < paragraph.size()) {
            std::size_t wordEnd = paragraph.find(' ', i);
            if (wordEnd == std::string::npos) wordEnd = paragraph.size();
            // Two spaces in a row give an empty word, which adds one space to a line already
            // begun; at the start of a wrapped paragraph it adds nothing.
            const std::string word = paragraph.substr(i, wordEnd - i);
            const std::string joined = line.empty() ? word : line + " " + word;
            if (dc.TextWidth(joined) <= width) {
                line = joined;
            } else {
                if (!line.empty()) lines.push_back(line);
                line = word;
                // A word wider than the line is broken at the last character that fits.
                while (line.size() > 1 && dc.TextWidth(line) > width) {
                    // At least one character goes out in each round, so the loop ends even if not
                    // a single one fits. At 6 pixels a byte and a width of 30, a word of 12
                    // letters gives pieces of 5 and 5; the last 2 stay in the line, and the next
                    // word may join them.
                    std::size_t fit = 1;
                    while (fit + 1 < line.size() && dc.TextWidth(line.substr(0, fit + 1)) <= width) ++fit;
                    lines.push_back(line.substr(0, fit));
                    line.erase(0, fit);
                }
            }
            i = wordEnd + 1;
        }
        lines.push_back(line);
    }
    return lines;
}

void DrawTextIn(DrawContext& dc, const Rect& rect, const std::string& text, COLORREF colour, const TextLayout& layout)
{
    if (text.empty() || rect.Width() <= 0 || rect.Height() <= 0) return;
    const std::vector<std::string> lines = LayOutText(dc, text, rect.Width(), layout.wrap);
    const int height = static_cast<int>(lines.size()) * kTextLineHeight;
    int y = rect.top;
    // Text taller than the rectangle starts at its top, so that the first lines are the ones seen.
    if (layout.centreVertically && height < rect.Height()) y += (rect.Height() - height) / 2;
    dc.PushClip(rect);
    for (const std::string& line : lines) {
        // Leaves only the loop, not the method, because the clip still has to be taken off at the
        // end.
        if (y >= rect.bottom) break;
        if (!line.empty()) {
            const int width = dc.TextWidth(line);
            int x = rect.left;
            // A line wider than the rectangle begins at the left edge, whether centred or
            // right-aligned, so its start stays readable and the clip cuts its end.
            if (layout.align == TextAlign::Centre) x += std::max(0, (rect.Width() - width) / 2);
            if (layout.align == TextAlign::Right) x = std::max(rect.left, rect.right - width);
            dc.TextOut(x, y, line, colour);
        }
        // Empty lines draw nothing but still take up their height.
        y += kTextLineHeight;
    }
    dc.PopClip();
}

// Notes only the place, not the colours, so a recording cannot tell two images of the same size
// apart.
void RecordingDC::DrawPixels(const Rect& rect, const std::vector<COLORREF>&) { calls_.push_back("pixels " + Box(rect)); }

// One line of text a call: a red fill of 1, 2, 3, 4 is kept as "fill 1 2 3 4 #ff0000".
void RecordingDC::FillRect(const Rect& rect, COLORREF colour) { calls_.push_back("fill " + Box(rect) + " " + Colour(colour)); }
void RecordingDC::FrameRect(const Rect& rect, COLORREF colour) { calls_.push_back("frame " + Box(rect) + " " + Colour(colour)); }

void RecordingDC::Line(Point from, Point to, COLORREF colour)
{
    calls_.push_back("line " + std::to_string(from.x) + " " + std::to_string(from.y) + " " + std::to_string(to.x) + " " +
                     std::to_string(to.y) + " " + Colour(colour));
}

void RecordingDC::TextOut(int x, int y, const std::string& text, COLORREF colour)
{
    // The text comes last because it may hold spaces itself; what follows the colour belongs to
    // it.
    calls_.push_back("text " + std::to_string(x) + " " + std::to_string(y) + " " + Colour(colour) + " " + text);
}

// Has the combo box's parent paint one item in the given rectangle, through the context passed
// along in the message. Without a parent nothing is drawn. The structure is local, so its address
// must not be kept after the message.
void DrawComboItem(CComboBox& combo, DrawContext& dc, int index, int state, const Rect& rect)
{
    CWnd* parent = combo.GetParent();
    if (!parent) return;
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_COMBOBOX;
    item.CtlID = combo.GetDlgCtrlID();
    item.itemID = index;
    item.itemState = state;
    item.hwndItem = combo.GetSafeHwnd();
    item.dc = &dc;
    item.rcItem = rect;
    // A negative index stands for no item and must not be looked up; the owner then gets it as the
    // item's number, with 0 as its data.
    item.itemData = index >= 0 ? combo.GetItemData(index) : 0;
    parent->SendMessage(WM_DRAWITEM, static_cast<WPARAM>(item.CtlID), reinterpret_cast<LPARAM>(&item));
}

// Null for anything but a push button with the icon style; owner-drawn buttons are left to their
// owner. Paint draws the label when this returns null.
const BitmapResource* PushButtonIcon(const CWnd& window)
{
    auto* button = dynamic_cast<const CButton*>(&window);
    if (!button || !(window.GetStyle() & BS_ICON) || button->IsCheckable() || button->Kind() == BS_GROUPBOX ||
        button->Kind() == BS_OWNERDRAW)
        return nullptr;
    const Rect inside = Inset(window.GetWindowRect(), 3);
    // The large icon needs 32 pixels inside a margin of 3, so a button of 38 x 38 gets it and one
    // of 37 x 38 gets the small one.
    const int size = inside.Width() >= 32 && inside.Height() >= 32 ? 32 : 16;
    return FindIconResource(window.GetIcon(), size);
}

bool IsTopLevelWindow(const CWnd& window)
{
    // Having a parent is not enough to be a child: a window that is merely owned lacks WS_CHILD
    // and counts as top-level, so it is left out of its owner's picture.
    return !window.GetParent() || !(window.GetStyle() & platform::WS_CHILD);
}

int NonClientHeight(const CWnd& window)
{
    if (!IsTopLevelWindow(window)) return 0;
    return kTitleHeight + (MenuBarOf(window) ? kMenuBarHeight : 0);
}

void PaintWindow(CWnd& window, DrawContext& dc) { Paint(window, dc, {0, NonClientHeight(window)}); }

// The negative origin cancels the control's place in its parent: a rectangle of 30, 40, 110, 60 is
// painted at 0, 0, 80, 20. No room is added for a title bar, so that of a top-level window would
// fall above the picture.
void PaintControl(CWnd& control, DrawContext& dc)
{
    const Rect r = control.GetWindowRect();
    Paint(control, dc, {-r.left, -r.top});
}

}  // namespace ui
