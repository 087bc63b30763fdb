// The colour swatch and the line-style list.
#include "simulator/plots/plotcontrols.h"

#include <cstdio>
#include <vector>

#include "platform/profile.h"
#include "platform/ui/commondialogs.h"
#include "platform/ui/controls.h"

namespace {

// The profile section where PickColor finds and leaves the custom colours, one entry per slot,
// named color0 to color15.
constexpr char kCustomColors[] = "tools\\graph editor\\colors";
constexpr ui::COLORREF kBlack = 0, kWhite = 0xFFFFFF;

// The on/off lengths of the cosmetic pens of width 1, as the drawing
// layer's pens use them (solid: one endless dash).
std::vector<int> DashPattern(int style)
{
    // Style 0 and unlisted numbers give an empty pattern, which StyledLine draws as one unbroken
    // line. The others have an even number of lengths, dash first, so an even position is ink and
    // an odd one a gap.
    switch (style) {
    case 1: return {18, 6};
    case 2: return {3, 3};
    case 3: return {9, 6, 3, 6};
    case 4: return {9, 3, 3, 3, 3, 3};
    default: return {};
    }
}

void StyledLine(ui::DrawContext& dc, int x0, int x1, int y, int style)
{
    const std::vector<int> dashes = DashPattern(style);
    if (dashes.empty()) {
        dc.Line({x0, y}, {x1, y}, kBlack);
        return;
    }
    std::size_t k = 0;
    // The step adds the current length before k moves on, and the last dash is cut at x1. Style 1
    // from 0 to 40 inks 0-18, skips 18-24 and inks 24-40 instead of 24-42.
    for (int x = x0; x < x1; x += dashes[k], k = (k + 1) % dashes.size())
        if (k % 2 == 0) dc.Line({x, y}, {x + dashes[k] < x1 ? x + dashes[k] : x1, y}, kBlack);
}

}  // namespace

bool PickColor(ui::COLORREF& colour)
{
    ui::CColorDialog dialog(colour, ui::CC_FULLOPEN | ui::CC_RGBINIT);
    char key[16];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(key, sizeof key, "color%d", i);
        // A slot with no profile entry yet starts as white.
        dialog.CustomColors()[i] = static_cast<ui::COLORREF>(platform::GetProfileInt(kCustomColors, key, 0x00FFFFFF));
    }
    // Cancel leaves before the write loop and the assignment, so neither the profile nor the
    // caller's colour changes.
    if (dialog.DoModal() != ui::IDOK) return false;
    for (int i = 0; i < 16; ++i) {
        std::snprintf(key, sizeof key, "color%d", i);
        platform::WriteProfileInt(kCustomColors, key, static_cast<int>(dialog.CustomColors()[i]));
    }
    colour = dialog.GetColor();
    return true;
}

int CColorButton::PickColor()
{
    ui::COLORREF colour = GetColor();
    // The leading :: is needed: inside the class the plain name finds this member, which takes no
    // argument.
    if (!::PickColor(colour)) return 0;
    SetColor(colour);
    return 1;
}

void CLineStyleComboBox::Attach(ui::CDialog& dialog, int id)
{
    id_ = id;
    // The handler keeps this, so the object must stay in place for as long as the dialog can ask
    // for drawing.
    dialog.OnDrawItem(id, [this](ui::DRAWITEMSTRUCT& item) { DrawItem(item); });
    if (auto* combo = dialog.Control<ui::CComboBox>(id)) {
        combo->ResetContent();
        for (int i = 0; i < kStyles; ++i) combo->SetItemData(combo->AddString(""), static_cast<std::uintptr_t>(i));
    }
}

void CLineStyleComboBox::DrawItem(ui::DRAWITEMSTRUCT& item) const
{
    if (!item.dc) return;
    ui::DrawContext& dc = *item.dc;
    const ui::Rect& r = item.rcItem;
    if (item.itemAction & ui::ODA_DRAWENTIRE) {
        if (item.itemID == kNone) {
            // "None" centred; this item has no selection frame.
            const int textHeight = 13;
            const int textWidth = 6 * 4;
            dc.TextOut((r.left + r.right) / 2 - textWidth / 2, (r.top + r.bottom) / 2 - textHeight / 2, "None", kBlack);
            return;
        }
        // An empty list box can ask for a negative item, which gets no line.
        if (item.itemID >= 0 && item.itemID < kNone) StyledLine(dc, r.left, r.right, r.top + (r.bottom - r.top) / 2, item.itemID);
    }
    const bool selected = (item.itemState & ui::ODS_SELECTED) != 0;
    // A change of selection alone does not repaint the line: selecting adds a black frame,
    // deselecting covers it in white.
    if (selected && (item.itemAction & (ui::ODA_DRAWENTIRE | ui::ODA_SELECT)))
        dc.FrameRect(r, kBlack);
    else if (!selected && (item.itemAction & ui::ODA_SELECT))
        dc.FrameRect(r, kWhite);
}
