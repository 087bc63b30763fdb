/*
 * Paints an owner-drawn dialog control in one stored colour, which a confirmed colour dialog
 * replaces.
 */
#include "platform/ui/colorbutton.h"

#include <algorithm>

#include "platform/ui/commondialogs.h"

namespace ui {

void CColorButton::Attach(CDialog& dialog, int id, bool pickOnClick)
{
    // The handlers capture this object's address, so it must stay alive and unmoved while the
    // dialog can call them.
    dialog.OnDrawItem(id, [this](DRAWITEMSTRUCT& item) { DrawItem(item); });
    if (pickOnClick) dialog.OnCommand(id, BN_CLICKED, [this] { PickColor(); });
}

void CColorButton::DrawItem(DRAWITEMSTRUCT& item) const
{
    if (item.dc) item.dc->FillRect(item.rcItem, colour_);
}

// A non-null customColors must hold 16 entries; cancelling returns 0 before anything is copied
// back, leaving them and colour_ unchanged.
int CColorButton::PickColor(COLORREF* customColors)
{
    CColorDialog dialog(colour_, CC_FULLOPEN | CC_RGBINIT);
    if (customColors) std::copy(customColors, customColors + 16, dialog.CustomColors());
    if (dialog.DoModal() != IDOK) return 0;
    if (customColors) std::copy(dialog.CustomColors(), dialog.CustomColors() + 16, customColors);
    colour_ = dialog.GetColor();
    return 1;
}

}  // namespace ui
