#pragma once
// The pictures of model files: the icon block of a file as a 32 x 32
// picture, and the standard model icon for files without one.

#include <memory>
#include <string>

#include "shellkit/export.h"

namespace draw {
class RasterImage;
}

namespace shellkit {

constexpr int kModelIconSize = 32;

// The picture of an icon block (bit-count word, then 32 rows from the top,
// each padded to 4 bytes). Only 16 and 24 bits per pixel have colours of
// their own (the block has no colour table); other depths, short blocks and
// blocks beyond the readers' limit give null.
KVX_SHELLKIT_API std::shared_ptr<draw::RasterImage> DecodeModelIconBlock(const std::string& block);

// The library's standard model icon: a page with a small block diagram.
KVX_SHELLKIT_API std::shared_ptr<draw::RasterImage> StandardModelIcon();

// What a file manager shows for a file: the icon block of the model file
// the path names (a symbolic link gives its target's), else the standard
// icon (an older file, one without icon, one that cannot be read).
KVX_SHELLKIT_API std::shared_ptr<draw::RasterImage> ModelFileIcon(const std::string& path);

}  // namespace shellkit
