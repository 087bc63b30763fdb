#pragma once
// What a person sees as untidy in a dialog's layout, found from the places
// of its shown controls (in pixels, as the layer placed them): the dialog
// and each page it holds are looked at on their own.
//  - The outer margins (between the controls and the window's edges) are
//    alike: the right one within kMarginSpread dialog units of the top
//    left one, the foot's within kFootSpread (a dialog whose buttons stood
//    6 pixels from its foot beside 10 on its sides looked cut off).
//  - No empty band under the last control: the foot's margin is at most a
//    margin and a half (a 126-pixel window kept 33 pixels empty under its
//    buttons).
//  - Controls of one row stand on one line: two one-line controls side by
//    side whose heights overlap have their middles within kRowSpread dialog
//    units (Help a row lower than the fields beside it, an icon button
//    taller at the top than its field), and a field keeps kFieldGap dialog
//    units from a label after it (a label 4 pixels after a field read as
//    its unit).
// Each fault as a sentence naming the controls by id and text.

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/drawcontext.h"
#include "platform/ui/rangecontrols.h"
#include "platform/ui/tabctrl.h"
#include "platform/ui/uidefs.h"
#include "platform/ui/wnd.h"
#include "platform/windows.h"

namespace layoutcheck {

// Dialog units by which the right margin may fall short of the margin at
// the top left, and the foot's margin, under the row of buttons a person
// reaches for (4 units under the state-space editor's buttons against its
// siblings' 6 looked cut off).
inline constexpr int kMarginSpread = 2;
inline constexpr int kFootSpread = 1;
// Dialog units between neighbours of one row.
inline constexpr int kRowGap = 6;
// Dialog units by which the middles of two controls of one row may differ:
// a label one unit lower than its field is the usual template.
inline constexpr int kRowSpread = 1;
// Dialog units between a field and a label after it on its row.
inline constexpr int kFieldGap = 4;
// The pixels a closed combo box takes (its place holds its list too), as
// the layer draws it.
inline constexpr int kClosedComboHeight = 21;

struct Placed {
    std::string name;  // "control <id> "<text>""
    ui::Rect rect;     // in the area's pixels
    bool line = false;   // a control one text line high: a field, a button, a one-line label
    bool field = false;  // an edit or a combo box
    bool label = false;  // a static text of words (not a sign between two fields)
};

// Pixels of n dialog units across and down.
inline double UnitsAcross(int n) { return ui::CDialog::MapDialogRect({0, 0, 100 * n, 0}).right / 100.0; }
inline double UnitsDown(int n) { return ui::CDialog::MapDialogRect({0, 0, 0, 100 * n}).bottom / 100.0; }

inline Placed Describe(ui::CWnd& control, const ui::Rect& area)
{
    const ui::Rect w = control.GetWindowRect();
    Placed p;
    p.name = "control " + std::to_string(control.GetDlgCtrlID()) + " \"" + control.GetWindowText() + "\"";
    p.rect = {w.left - area.left, w.top - area.top, w.right - area.left, w.bottom - area.top};
    const std::uint32_t style = control.GetStyle();
    const double lineHigh = UnitsDown(24);
    if (dynamic_cast<ui::CComboBox*>(&control)) {
        p.rect.bottom = std::min(p.rect.bottom, p.rect.top + kClosedComboHeight);
        p.line = p.field = true;
    } else if (dynamic_cast<ui::CEdit*>(&control)) {
        p.field = true;
        p.line = !(style & ui::ES_MULTILINE) || p.rect.Height() <= UnitsDown(14);
    } else if (dynamic_cast<ui::CButton*>(&control)) {
        p.line = (style & ui::BS_TYPEMASK) != ui::BS_GROUPBOX && p.rect.Height() <= lineHigh;
    } else if (dynamic_cast<ui::CStatic*>(&control)) {
        const std::uint32_t kind = style & ui::SS_TYPEMASK;
        const std::string text = control.GetWindowText();
        p.label = std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isalpha(c); });
        p.line = kind != ui::SS_BITMAP && kind != ui::SS_ICON && kind < ui::SS_ETCHEDHORZ &&
                           !control.GetWindowText().empty() &&
                           control.GetWindowText().find('\n') == std::string::npos && p.rect.Height() <= UnitsDown(12);
    }
    return p;
}

// The faults of one area (a dialog, or a page in it) among its own shown
// controls; pages and dialogs it holds are areas of their own.
inline void AreaFaults(ui::CWnd& area, const std::string& areaName, std::vector<std::string>& faults, bool page = false)
{
    // A child's place is in its parent's coordinates.
    const ui::Rect frame = area.GetWindowRect();
    const ui::Rect own{0, 0, frame.Width(), frame.Height()};
    std::vector<Placed> placed;
    std::vector<ui::Rect> holders;  // group boxes and tab controls
    std::vector<ui::CWnd*> inner;
    for (platform::HWND child : platform::GetChildren(area.GetSafeHwnd())) {
        ui::CWnd* c = ui::CWnd::FromHandle(child);
        if (!c || ui::IsTopLevelWindow(*c) || !c->IsWindowVisible()) continue;
        if (dynamic_cast<ui::CDialog*>(c)) {
            inner.push_back(c);
            continue;
        }
        const ui::Rect r = c->GetWindowRect();
        if (r.Width() <= 0 || r.Height() <= 0) continue;
        placed.push_back(Describe(*c, own));
        auto* button = dynamic_cast<ui::CButton*>(c);
        if ((button && (c->GetStyle() & ui::BS_TYPEMASK) == ui::BS_GROUPBOX) || dynamic_cast<ui::CTabCtrl*>(c))
            holders.push_back(placed.back().rect);
    }
    for (ui::CWnd* page : inner)
        AreaFaults(*page, areaName + ", page \"" + page->GetWindowText() + "\"", faults, true);
    if (placed.empty()) return;

    // The outer margins.
    ui::Rect all = placed.front().rect;
    for (const Placed& p : placed)
        all = {std::min(all.left, p.rect.left), std::min(all.top, p.rect.top), std::max(all.right, p.rect.right),
               std::max(all.bottom, p.rect.bottom)};
    const int left = all.left, top = all.top, right = own.right - all.right, bottom = own.bottom - all.bottom;
    const auto margins = [&] {
        return " (left " + std::to_string(left) + ", top " + std::to_string(top) + ", right " + std::to_string(right) +
               ", bottom " + std::to_string(bottom) + " px)";
    };
    // The margin the dialog sets out with, at its top left corner. (A
    // page's margins are its sheet's: a page fills the sheet's tab, Help
    // at its foot, and a wizard's pages share one size.)
    const int margin = std::min(left, top);
    if (!page && right < margin - UnitsDown(kMarginSpread))
        faults.push_back(areaName + ": the right margin narrower than the others by more than " +
                         std::to_string(kMarginSpread) + " units" + margins());
    if (!page && bottom < margin - UnitsDown(kFootSpread))
        faults.push_back(areaName + ": the foot's margin narrower than the others by more than " +
                         std::to_string(kFootSpread) + " unit" + margins());
    if (!page && bottom > 1.5 * std::max(left, top))
        faults.push_back(areaName + ": an empty band under the last control" + margins());

    // The rows: controls side by side in one holder.
    const auto holder = [&](const Placed& p) {
        int found = -1;
        for (std::size_t i = 0; i < holders.size(); ++i) {
            const ui::Rect& h = holders[i];
            if (h == p.rect || !(p.rect.left >= h.left && p.rect.top >= h.top && p.rect.right <= h.right &&
                                 p.rect.bottom <= h.bottom))
                continue;
            if (found < 0 || holders[found].Width() * holders[found].Height() > h.Width() * h.Height())
                found = static_cast<int>(i);
        }
        return found;
    };
    const auto middle = [](const Placed& p) { return (p.rect.top + p.rect.bottom) / 2.0; };
    const auto overlapDown = [](const Placed& a, const Placed& b) {
        return std::min(a.rect.bottom, b.rect.bottom) - std::max(a.rect.top, b.rect.top);
    };
    const auto offLine = [&](const Placed& a, const Placed& b) {
        if (std::abs(middle(a) - middle(b)) <= UnitsDown(kRowSpread) + 1) return;
        faults.push_back(areaName + ": " + a.name + " and " + b.name + " stand on one row at " +
                         std::to_string(a.rect.top) + "-" + std::to_string(a.rect.bottom) + " and " +
                         std::to_string(b.rect.top) + "-" + std::to_string(b.rect.bottom) + " px, off one line");
    };
    // Neighbours: one close after the other, most of their heights shared.
    for (const Placed& a : placed)
        for (const Placed& b : placed) {
            if (&a == &b || !a.line || !b.line || holder(a) != holder(b)) continue;
            const int gap = b.rect.left - a.rect.right;
            if (gap < -1 || gap > UnitsAcross(kRowGap)) continue;
            if (2 * overlapDown(a, b) < std::min(a.rect.Height(), b.rect.Height())) continue;
            offLine(a, b);
            if (a.field && b.label && gap < UnitsAcross(kFieldGap) - 1)
                faults.push_back(areaName + ": " + b.name + " starts " + std::to_string(gap) + " px after the field " +
                                 a.name);
        }
    // The foot row: whatever stands beside the lowest control (Help at the
    // foot of a page, the buttons of a dialog) stands on its line.
    const Placed* lowest = nullptr;
    for (const Placed& p : placed)
        if (p.line && (!lowest || p.rect.bottom > lowest->rect.bottom)) lowest = &p;
    if (lowest)
        for (const Placed& p : placed)
            if (&p != lowest && p.line && holder(p) == holder(*lowest) && overlapDown(p, *lowest) > 1 &&
                (p.rect.right <= lowest->rect.left + 1 || lowest->rect.right <= p.rect.left + 1))
                offLine(p, *lowest);
}

// The faults of the shown window (a dialog or a property sheet with its
// page).
inline std::vector<std::string> LayoutFaults(ui::CWnd& window)
{
    std::vector<std::string> faults;
    AreaFaults(window, "\"" + window.GetWindowText() + "\"", faults);
    return faults;
}

}  // namespace layoutcheck
