#pragma once
// CColorButton: an owner-drawn push button that keeps one colour and paints
// its whole face in it. Picking opens the colour dialog fully open at the
// current colour; OK takes the chosen colour.

#include "platform/ui/dialog.h"
#include "platform/ui/drawcontext.h"
#include "platform/ui/export.h"

namespace ui {

class KVX_UI_API CColorButton {
public:
    // Makes the dialog pass the control's WM_DRAWITEM here; with
    // pickOnClick a click on the button picks the colour as well.
    void Attach(CDialog& dialog, int id, bool pickOnClick = false);
    void SetColor(COLORREF c) { colour_ = c; }
    COLORREF GetColor() const { return colour_; }
    // A solid swatch over the whole item; no focus or pressed look.
    void DrawItem(DRAWITEMSTRUCT& item) const;
    // 1 when a colour was chosen, 0 when cancelled (nothing changes). The
    // 16 custom colours, when given, go in and come back.
    int PickColor(COLORREF* customColors = nullptr);

private:
    COLORREF colour_ = 0;
};

}  // namespace ui
