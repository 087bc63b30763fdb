#pragma once
// Texture pictures read from Windows bitmaps (.bmp: 1, 4, 8, 24 and 32 bits,
// uncompressed, bit fields or RLE8) and portable pixmaps (.ppm: P6 and P3).

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "platform/scene3d/visual.h"

namespace scene3d {

struct Texture {
    int width = 0, height = 0;
    std::vector<Argb> pixels;  // opaque ARGB, row 0 at the top
    // Decal transparency: texels of this red, green and blue are not drawn,
    // so what lies behind shows through.
    bool decalTransparency = false;
    Argb transparentColor = 0xFF000000;
    Argb Pixel(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// Pictures beyond these are refused rather than allocated.
constexpr int kMaxTextureSide = 16384;
constexpr std::int64_t kMaxTexturePixels = 64ll * 1024 * 1024;

// Chooses the format by the file's first bytes ("BM", "P6", "P3"). False,
// with a sentence in error, when the file cannot be read, has another
// format, is cut short or is malformed; the texture is then left empty.
KVX_SCENE3D_API bool LoadTexture(const std::string& fileName, Texture& texture, std::string* error = nullptr);
KVX_SCENE3D_API bool ReadTexture(const std::string& data, Texture& texture, std::string* error = nullptr);

}  // namespace scene3d
