#pragma once
// The drawing layer's vocabulary: colours, points, the constants of the
// device-context calls, logical fonts and the drawing objects (pens,
// brushes, fonts, bitmaps) that a device context selects.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/draw/export.h"
#include "platform/windows.h"

namespace draw {

using platform::Rect;
using COLORREF = std::uint32_t;  // 0x00BBGGRR

constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int cx = 0;
    int cy = 0;
    bool operator==(const Size&) const = default;
};

enum PenStyle : int {
    PS_SOLID = 0,
    PS_DASH = 1,
    PS_DOT = 2,
    PS_DASHDOT = 3,
    PS_DASHDOTDOT = 4,
    PS_NULL = 5,
    PS_INSIDEFRAME = 6,
};

enum BrushStyle : int { BS_SOLID = 0, BS_NULL = 1, BS_HOLLOW = 1 };

enum BkMode : int { TRANSPARENT = 1, OPAQUE = 2 };

enum TextAlign : unsigned {
    TA_LEFT = 0,
    TA_TOP = 0,
    TA_UPDATECP = 1,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
};

enum StockObject : int {
    WHITE_BRUSH = 0,
    LTGRAY_BRUSH = 1,
    GRAY_BRUSH = 2,
    DKGRAY_BRUSH = 3,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
    HOLLOW_BRUSH = 5,
    WHITE_PEN = 6,
    BLACK_PEN = 7,
    NULL_PEN = 8,
    SYSTEM_FONT = 13,
    DEFAULT_GUI_FONT = 17,
};

// Raster operations of BitBlt.
enum RasterOp : std::uint32_t {
    SRCCOPY = 0x00CC0020,
    SRCPAINT = 0x00EE0086,
    SRCAND = 0x008800C6,
    SRCINVERT = 0x00660046,
};

enum DeviceCap : int {
    TECHNOLOGY = 2,
    HORZSIZE = 4,
    VERTSIZE = 6,
    HORZRES = 8,
    VERTRES = 10,
    BITSPIXEL = 12,
    LOGPIXELSX = 88,
    LOGPIXELSY = 90,
};

// Values of GetDeviceCaps(TECHNOLOGY).
enum Technology : int { DT_PLOTTER = 0, DT_RASDISPLAY = 1, DT_RASPRINTER = 2, DT_METAFILE = 5 };

enum MapMode : int { MM_TEXT = 1, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8 };

enum CharSet : std::uint8_t { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, OEM_CHARSET = 255 };

enum FontWeight : int { FW_NORMAL = 400, FW_BOLD = 700 };

// Results of the clipping calls.
enum RegionKind : int { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2 };

// A logical font. A negative height is the character height, a positive one
// the cell height, both in logical units; 0 asks for the default size.
// Escapement is in tenths of a degree, counter-clockwise (900: upwards).
struct LOGFONT {
    std::int32_t lfHeight = 0;
    std::int32_t lfWidth = 0;
    std::int32_t lfEscapement = 0;
    std::int32_t lfOrientation = 0;
    std::int32_t lfWeight = FW_NORMAL;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = ANSI_CHARSET;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    char lfFaceName[32] = {};  // at most 31 characters and a zero
};
KVX_DRAW_API bool operator==(const LOGFONT& a, const LOGFONT& b);
// Copies at most 31 characters of a face name into the record.
KVX_DRAW_API void SetFaceName(LOGFONT& font, const std::string& face);

struct Pen {
    int style = PS_SOLID;
    int width = 1;  // logical units; 0 is drawn one pixel wide
    COLORREF color = 0;
    bool operator==(const Pen&) const = default;
};

struct Brush {
    int style = BS_SOLID;
    COLORREF color = 0xFFFFFF;
    bool operator==(const Brush&) const = default;
};

class RasterImage;

enum class ObjectKind { Pen, Brush, Font, Bitmap };

// A drawing object. Objects are shared: a device context holds on to what
// it has selected, so deleting (dropping) a selected object is harmless.
struct GdiObject {
    ObjectKind kind = ObjectKind::Pen;
    Pen pen;
    Brush brush;
    LOGFONT font;
    std::shared_ptr<RasterImage> bitmap;
    int stock = -1;  // the stock object's index, or -1
};
using HGDIOBJ = std::shared_ptr<GdiObject>;

KVX_DRAW_API HGDIOBJ CreatePen(int style, int width, COLORREF color);
KVX_DRAW_API HGDIOBJ CreateSolidBrush(COLORREF color);
KVX_DRAW_API HGDIOBJ CreateBrushIndirect(const Brush& brush);
KVX_DRAW_API HGDIOBJ CreateFontIndirect(const LOGFONT& font);
// A bitmap of 32-bit pixels, cleared to black; null for sizes below 1 or
// above 32768 on a side.
KVX_DRAW_API HGDIOBJ CreateBitmap(int width, int height);
// Null for an index that is not a stock object.
KVX_DRAW_API HGDIOBJ GetStockObject(int index);
// Reads back the logical font of a font object; false for other objects.
KVX_DRAW_API bool GetObject(const HGDIOBJ& object, LOGFONT& font);
// Kept for the callers' symmetry: objects go when the last holder drops them.
KVX_DRAW_API bool DeleteObject(HGDIOBJ& object);

}  // namespace draw
