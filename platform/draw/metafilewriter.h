#pragma once
// Enhanced (EMF) and old-style (WMF) metafiles written from a display list,
// record by record with libuemf's record builders.

#include <string>

#include "platform/draw/displaylist.h"
#include "platform/draw/export.h"
#include "platform/draw/screen.h"

namespace draw {

struct EmfInfo {
    // The picture frame in 0.01 mm; when empty (all zero) it is computed
    // from the drawn bounds and the reference device.
    Rect frame;
    // The description; "\0" separates the application and picture names.
    std::string description;
    DeviceMetrics reference = ScreenMetrics();
};

// The metafile's bytes; empty when a record cannot be built.
KVX_DRAW_API std::string WriteEmf(const DisplayList& list, const EmfInfo& info);

// An old-style metafile (no placeable header): mapping records, objects and
// primitives in 16-bit logical coordinates (wider values are clamped).
KVX_DRAW_API std::string WriteWmf(const DisplayList& list);

// The clipboard's metafile picture: mapping mode, extents, then the WMF.
KVX_DRAW_API std::string PackMetafilePict(int mapMode, int xExt, int yExt, const std::string& wmf);
KVX_DRAW_API bool UnpackMetafilePict(const std::string& data, int& mapMode, int& xExt, int& yExt, std::string& wmf);

// A device-independent bitmap (BITMAPINFOHEADER, 32 bits, rows from the
// bottom), the clipboard's CF_DIB; and back (16, 24 or 32 bits, no palette;
// 16 bits are X1R5G5B5).
KVX_DRAW_API std::string ImageToDib(const RasterImage& image);
KVX_DRAW_API std::shared_ptr<RasterImage> DibToImage(const std::string& dib);

// Writes bytes to a file, replacing it whole (platform/atomicfile.h); false
// on failure, the old file then kept, with the reason in `error`.
KVX_DRAW_API bool WriteFileBytes(const std::string& path, const std::string& bytes);
KVX_DRAW_API bool WriteFileBytes(const std::string& path, const std::string& bytes, std::string& error);

}  // namespace draw
