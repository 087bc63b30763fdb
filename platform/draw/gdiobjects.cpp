/*
 * Makes the shared drawing objects that device contexts select, bringing out-of-range values into
 * range on the way in, so that users of an object need not check them again. Stock objects are
 * built on first request by the same functions and then kept in one table for the whole process.
 * Their stock index is what keeps DeleteObject from dropping them.
 */
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/draw/gdi.h"
#include "platform/draw/rasterimage.h"

namespace draw {

// The precision and quality fields are left out, so fonts that differ only in those count as equal
// and the metafile writer does not record a change between them.
bool operator==(const LOGFONT& a, const LOGFONT& b)
{
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth && a.lfEscapement == b.lfEscapement &&
           a.lfOrientation == b.lfOrientation && a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut &&
           a.lfCharSet == b.lfCharSet && a.lfPitchAndFamily == b.lfPitchAndFamily &&
           std::strncmp(a.lfFaceName, b.lfFaceName, sizeof a.lfFaceName) == 0;
}

void SetFaceName(LOGFONT& font, const std::string& face)
{
    // Clearing the whole array first also supplies the closing zero, as at most 31 bytes are
    // copied.
    std::memset(font.lfFaceName, 0, sizeof font.lfFaceName);
    std::memcpy(font.lfFaceName, face.data(), std::min(face.size(), sizeof font.lfFaceName - 1));
}

HGDIOBJ CreatePen(int style, int width, COLORREF color)
{
    auto object = std::make_shared<GdiObject>();
    object->kind = ObjectKind::Pen;
    // An unknown style becomes solid and a negative width 0; the mask drops the top byte, so
    // colours compare by their RGB part.
    object->pen = Pen{(style >= PS_SOLID && style <= PS_INSIDEFRAME) ? style : PS_SOLID, std::max(width, 0),
                      color & 0xFFFFFFu};
    return object;
}

HGDIOBJ CreateBrushIndirect(const Brush& brush)
{
    auto object = std::make_shared<GdiObject>();
    object->kind = ObjectKind::Brush;
    object->brush = Brush{brush.style == BS_NULL ? BS_NULL : BS_SOLID, brush.color & 0xFFFFFFu};
    return object;
}

HGDIOBJ CreateSolidBrush(COLORREF color) { return CreateBrushIndirect(Brush{BS_SOLID, color}); }

HGDIOBJ CreateFontIndirect(const LOGFONT& font)
{
    auto object = std::make_shared<GdiObject>();
    object->kind = ObjectKind::Font;
    object->font = font;
    // The caller's record may lack a closing zero, and the name is later read as a C string.
    object->font.lfFaceName[sizeof object->font.lfFaceName - 1] = '\0';
    return object;
}

HGDIOBJ CreateBitmap(int width, int height)
{
    if (width < 1 || height < 1 || width > 32768 || height > 32768) return nullptr;
    auto object = std::make_shared<GdiObject>();
    object->kind = ObjectKind::Bitmap;
    object->bitmap = std::make_shared<RasterImage>(width, height, 0);
    return object;
}

namespace {

HGDIOBJ MakeStock(int index)
{
    HGDIOBJ object;
    switch (index) {
    case WHITE_BRUSH: object = CreateSolidBrush(RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: object = CreateSolidBrush(RGB(192, 192, 192)); break;
    case GRAY_BRUSH: object = CreateSolidBrush(RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: object = CreateSolidBrush(RGB(64, 64, 64)); break;
    case BLACK_BRUSH: object = CreateSolidBrush(RGB(0, 0, 0)); break;
    case NULL_BRUSH: object = CreateBrushIndirect(Brush{BS_NULL, 0}); break;
    case WHITE_PEN: object = CreatePen(PS_SOLID, 1, RGB(255, 255, 255)); break;
    case BLACK_PEN: object = CreatePen(PS_SOLID, 1, 0); break;
    case NULL_PEN: object = CreatePen(PS_NULL, 1, 0); break;
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: {
        LOGFONT font;
        // 16 is a cell height and -11 a character height.
        font.lfHeight = index == SYSTEM_FONT ? 16 : -11;
        font.lfWeight = index == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
        SetFaceName(font, "Arial");
        object = CreateFontIndirect(font);
        break;
    }
    default: return nullptr;
    }
    object->stock = index;
    return object;
}

}  // namespace

HGDIOBJ GetStockObject(int index)
{
    static std::mutex mutex;
    static HGDIOBJ table[DEFAULT_GUI_FONT + 1];
    if (index < 0 || index > DEFAULT_GUI_FONT) return nullptr;
    // Guards the filling of the table. Callers share the object they get, so changing it would
    // change it for everyone.
    std::lock_guard lock(mutex);
    if (!table[index]) table[index] = MakeStock(index);
    return table[index];
}

bool GetObject(const HGDIOBJ& object, LOGFONT& font)
{
    if (!object || object->kind != ObjectKind::Font) return false;
    font = object->font;
    return true;
}

bool DeleteObject(HGDIOBJ& object)
{
    if (!object) return false;
    // A stock object leaves the caller's handle as it was and still counts as success.
    if (object->stock < 0) object.reset();
    return true;
}

}  // namespace draw
