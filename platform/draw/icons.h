#pragma once
// Icons: pictures handed to callers by handle, as the system's icon handles
// are. The caller that receives a handle owns it and destroys it.

#include <cstdint>
#include <memory>

#include "platform/draw/export.h"

namespace draw {

class RasterImage;

using HICON = std::uint64_t;  // 0 is no icon

// A new handle for the picture (the icon is opaque everywhere); 0 for null.
KVX_DRAW_API HICON CreateIconFromImage(std::shared_ptr<const RasterImage> picture);
// The picture of a live icon, or null.
KVX_DRAW_API std::shared_ptr<const RasterImage> GetIconImage(HICON icon);
// False for a handle that is not a live icon.
KVX_DRAW_API bool DestroyIcon(HICON icon);

}  // namespace draw
