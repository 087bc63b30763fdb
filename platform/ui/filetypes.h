#pragma once
// File types as a Linux desktop shows them: the type from the shared MIME
// database (the freedesktop.org globs of $XDG_DATA_HOME and $XDG_DATA_DIRS,
// then a look at the first bytes), its description, and its picture from
// the icon theme (the GTK setting's theme, what it inherits, then hicolor).
// No toolkit is loaded; a type without a picture in any theme gets the
// layer's own document picture, so the look never depends on a theme.

#include <string>

#include "platform/ui/bitmaps.h"
#include "platform/ui/export.h"

namespace ui {

struct FileTypeInfo {
    std::string mimeType;  // "text/plain"
    std::string typeName;  // its description ("plain text document"), the type itself without one
    // size x size pixels, CLR_NONE where transparent; partly transparent
    // pixels of the theme's picture are blended with the window colour.
    BitmapResource picture;
    bool themePicture = false;  // the picture came from an icon theme
};

// False, with nothing filled in, for a path that names no regular file.
KVX_UI_API bool GetFileTypeInfo(const std::string& path, int size, FileTypeInfo& info);

}  // namespace ui
