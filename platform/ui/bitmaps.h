#pragma once
// The bitmap resources of the system's dialogs, drawn by our own code: each
// bitmap is a picture of 0x00BBGGRR pixels found by its resource id.

#include <vector>

#include "platform/ui/drawcontext.h"

namespace ui {

struct BitmapResource {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;  // row after row
    COLORREF Pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The bitmap of that id, or null for an unknown id.
KVX_UI_API const BitmapResource* FindBitmapResource(int id);

// Bitmap ids the layer knows.
enum : int {
    // Two 16-pixel probe glyphs on white: an arrow into a box (inputs) and
    // one out of a box (outputs).
    IDB_PROBES = 250,
    // The tool-bar button that starts a multiple run, named by the
    // multiple-run wizard's last page.
    IDB_MULTIPLE_RUN = 202,
};

}  // namespace ui
