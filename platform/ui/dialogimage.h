#pragma once
// Pictures of dialogs for people: a window and its children drawn as boxes
// and texts (PaintWindow) through the drawing layer into a PNG file, so
// that one can look at a dialog a test drove, or into pixels to check.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/drawcontext.h"
#include "platform/ui/export.h"

namespace ui {

class CWnd;

// False when the window has no size or the file cannot be written.
KVX_UI_API bool SaveWindowPng(CWnd& window, const std::string& path);

// The same picture as pixels (title bar included); empty when the window
// has no size.
struct WindowPicture {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;  // row after row
    COLORREF Pixel(int x, int y) const
    {
        return x >= 0 && x < width && y >= 0 && y < height ? pixels[static_cast<std::size_t>(y) * width + x] : CLR_NONE;
    }
};
KVX_UI_API WindowPicture PictureOfWindow(CWnd& window);
// One control by itself (PaintControl), as big as the control: what an
// owner-drawn control or a picture shows in a desktop widget.
KVX_UI_API WindowPicture PictureOfControl(CWnd& control);

// Anything the layer draws (an owner-drawn item, a control by itself) on
// a width x height picture of that background, in the dialog font; empty
// without a sensible size.
KVX_UI_API WindowPicture PictureOfDrawing(int width, int height, COLORREF background,
                                          const std::function<void(DrawContext&)>& paint);

// The width in pixels of a text in the dialog font, as the pictures draw it.
KVX_UI_API int MeasureDialogText(const std::string& text);

// The texts that the pictures of the lists, list views and trees in the
// window (itself and its shown children) cut where the list cannot be
// scrolled to them: a text wider than its column, or past the list's edge
// without a horizontal scroll bar; and a last column's title that begins
// in sight but runs past the list's edge. Each as
// "<control id> "<text>" needs <w> px, has <w>".
KVX_UI_API std::vector<std::string> CutListTexts(CWnd& window);

}  // namespace ui
