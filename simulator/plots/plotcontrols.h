#pragma once
// Small owner-drawn controls of the plot dialogs: the colour swatch that
// opens the colour dialog, and the drop-down list that draws line styles.
// Each serves one control of a dialog: Attach makes the dialog pass that
// control's WM_DRAWITEM to it.

#include "platform/ui/colorbutton.h"
#include "platform/ui/dialog.h"
#include "platform/ui/drawcontext.h"
#include "simulator/export.h"

// The colour dialog, fully open, starting from the colour, with the 16
// custom colours kept in the profile; true (and the colour chosen) on OK.
KVX_SIMULATOR_CLASS bool PickColor(ui::COLORREF& colour);

// The layer's swatch whose colour dialog keeps the 16 custom colours in
// the profile.
class KVX_SIMULATOR_CLASS CColorButton : public ui::CColorButton {
public:
    // 1 when a colour was chosen (the custom colours go back to the
    // profile), 0 when cancelled (nothing changes).
    int PickColor();
};

class KVX_SIMULATOR_CLASS CLineStyleComboBox {
public:
    enum { kStyles = 6, kNone = 5 };
    // Fills the list with the six styles (item number = line style).
    void Attach(ui::CDialog& dialog, int id);
    void DrawItem(ui::DRAWITEMSTRUCT& item) const;

private:
    int id_ = 0;
};
