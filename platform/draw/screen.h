#pragma once
// The virtual screen (96 dots per inch) and the system colours.

#include "platform/draw/export.h"
#include "platform/draw/gdi.h"

namespace draw {

// The size and resolution of a drawing device.
struct DeviceMetrics {
    int widthPixels = 0;
    int heightPixels = 0;
    int widthMm = 0;
    int heightMm = 0;
    int dpiX = 96;
    int dpiY = 96;
};

// The screen: 1920 x 1080 pixels at 96 dpi (508 x 286 mm).
KVX_DRAW_API DeviceMetrics ScreenMetrics();
// Pixels per millimetre of the screen, horizontally and vertically.
KVX_DRAW_API double ScreenPixelsPerMmX();
KVX_DRAW_API double ScreenPixelsPerMmY();
// Metrics of a device of that size in pixels at that resolution.
KVX_DRAW_API DeviceMetrics MetricsFor(int widthPixels, int heightPixels, int dpi);

// Classic system colour indices.
enum SysColor : int {
    COLOR_SCROLLBAR = 0,
    COLOR_BACKGROUND = 1,
    COLOR_ACTIVECAPTION = 2,
    COLOR_INACTIVECAPTION = 3,
    COLOR_MENU = 4,
    COLOR_WINDOW = 5,
    COLOR_WINDOWFRAME = 6,
    COLOR_MENUTEXT = 7,
    COLOR_WINDOWTEXT = 8,
    COLOR_CAPTIONTEXT = 9,
    COLOR_ACTIVEBORDER = 10,
    COLOR_INACTIVEBORDER = 11,
    COLOR_APPWORKSPACE = 12,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_INACTIVECAPTIONTEXT = 19,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21,
    COLOR_3DLIGHT = 22,
    COLOR_INFOTEXT = 23,
    COLOR_INFOBK = 24,
};

// The colour of an index (0 for an unknown one).
KVX_DRAW_API COLORREF GetSysColor(int index);
// Test seams: override one colour, or restore all defaults.
KVX_DRAW_API void SetSysColorOverride(int index, COLORREF color);
KVX_DRAW_API void ResetSysColors();

}  // namespace draw
