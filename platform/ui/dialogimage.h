#pragma once
// Pictures of dialogs for people: a window and its children drawn as boxes
// and texts (PaintWindow) through the drawing layer into a PNG file, so
// that one can look at a dialog a test drove.

#include <string>

#include "platform/ui/export.h"

namespace ui {

class CWnd;

// False when the window has no size or the file cannot be written.
KVX_UI_API bool SaveWindowPng(CWnd& window, const std::string& path);

}  // namespace ui
