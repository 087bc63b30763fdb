#pragma once
// Reading PNG files with their transparency, for pictures that come from
// files (icons of file types) rather than from drawing.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/draw/export.h"

namespace draw {

struct ArgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, not premultiplied, row after row
};

// False for a file that cannot be read as PNG, or whose width or height is
// beyond maxSide (looked at before the pixels are read).
KVX_DRAW_API bool ReadPngFile(const std::string& path, ArgbPicture& picture, int maxSide = 1024);

}  // namespace draw
