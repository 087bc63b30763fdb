#pragma once
// The layer's pictures (pixels of the drawing layer) on the desktop: painted
// through cairo into a widget, or as a pixbuf for a cell, at the desktop's
// scale.

#include <gtk/gtk.h>

#include <functional>

#include "platform/ui/dialogimage.h"

namespace kvxgtk {

// Paints the picture with its top left corner at the origin, scaled to the
// desktop; CLR_NONE pixels are left as they are. False for an empty picture.
bool PaintPicture(cairo_t* cr, const ui::WindowPicture& picture);

// The picture as a pixbuf of the desktop's scale (transparent where
// CLR_NONE); null for an empty picture. The caller owns it.
GdkPixbuf* PixbufOf(const ui::WindowPicture& picture);

// What paint draws, on a clear ground, as a pixbuf of the desktop's scale:
// width x height of the layer's pixels. Null without a sensible size.
GdkPixbuf* ClearPixbuf(int width, int height, const std::function<void(ui::DrawContext&)>& paint);

}  // namespace kvxgtk
