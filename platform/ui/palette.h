#pragma once
// Colours of the dialog pictures, shared by the painters of the layer.

#include "platform/ui/drawcontext.h"

namespace ui::palette {

inline constexpr COLORREF kFace = RGB(240, 240, 240);
inline constexpr COLORREF kFrame = RGB(128, 128, 128);
inline constexpr COLORREF kWindow = RGB(255, 255, 255);
inline constexpr COLORREF kText = RGB(0, 0, 0);
inline constexpr COLORREF kGrayText = RGB(109, 109, 109);
// A selection in the window with the focus, and one kept visible without it.
inline constexpr COLORREF kHighlight = RGB(0, 120, 215);
inline constexpr COLORREF kHighlightText = RGB(255, 255, 255);
inline constexpr COLORREF kInactiveHighlight = RGB(217, 217, 217);
// A top-level window's title bar and its caption.
inline constexpr COLORREF kTitle = RGB(0, 0, 128);
inline constexpr COLORREF kTitleText = RGB(255, 255, 255);

}  // namespace ui::palette
