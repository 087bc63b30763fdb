/*
 * Turns the icon block of a model file into a 32 x 32 picture, or draws a standard page picture
 * instead. ModelFileIcon starts from a path: it lets the reader check the file, hands the bounded
 * icon bytes to DecodeModelIconBlock and falls back to StandardModelIcon when that gives null.
 * Decoding puts a DIB header built here in front of the stored rows and leaves the pixel
 * conversion to the drawing library.
 */
#include "shellkit/modelicon.h"

#include <cstdint>

#include "platform/draw/metafilewriter.h"
#include "platform/draw/rasterimage.h"
#include "shellkit/modelfileformat.h"

namespace shellkit {

namespace {

// Appends v low byte first whatever the machine's byte order: 40 becomes 28 00 00 00 in hex.
void Put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// BITMAPINFOHEADER of the icon's picture: 32 x 32, rows from the top.
std::string IconDibHeader(int bits)
{
    std::string header;
    Put32(header, 40);
    Put32(header, kModelIconSize);
    // A negative height marks the rows as stored from the top; a positive one would turn the
    // picture upside down.
    Put32(header, static_cast<std::uint32_t>(-kModelIconSize));
    Put32(header, 1u | (static_cast<std::uint32_t>(bits) << 16));  // planes, bit count
    for (int i = 0; i < 6; ++i) Put32(header, 0);  // no compression, no colour table
    return header;
}

// right and bottom are exclusive, so an empty or reversed range paints nothing.
void FillRect(draw::RasterImage& image, int left, int top, int right, int bottom, draw::COLORREF colour)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) image.SetPixel(x, y, colour);
}

void Frame(draw::RasterImage& image, int left, int top, int right, int bottom, draw::COLORREF colour)
{
    FillRect(image, left, top, right, top + 1, colour);
    FillRect(image, left, bottom - 1, right, bottom, colour);
    FillRect(image, left, top, left + 1, bottom, colour);
    FillRect(image, right - 1, top, right, bottom, colour);
}

}  // namespace

std::shared_ptr<draw::RasterImage> DecodeModelIconBlock(const std::string& block)
{
    // Without this check block.size() - 4 below would wrap round to a huge value.
    if (block.size() < 4) return nullptr;
    const std::uint32_t word = static_cast<unsigned char>(block[0]) | (static_cast<unsigned char>(block[1]) << 8) |
                               (static_cast<unsigned char>(block[2]) << 16) |
                               (static_cast<std::uint32_t>(static_cast<unsigned char>(block[3])) << 24);
    const int bits = static_cast<int>(word & 0x3FFFFF);
    if (bits != 16 && bits != 24) return nullptr;
    // A row is 32 x bits / 8 bytes, already a multiple of 4, so 32 rows take bits x 128: 3072
    // bytes at 24 bits, 2048 at 16.
    const std::size_t pixelBytes = static_cast<std::size_t>(bits) * 128;
    if (block.size() - 4 < pixelBytes || pixelBytes > kModelIconPixelLimit) return nullptr;
    return draw::DibToImage(IconDibHeader(bits) + block.substr(4, pixelBytes));
}

std::shared_ptr<draw::RasterImage> StandardModelIcon()
{
    constexpr draw::COLORREF white = 0xFFFFFF, edge = 0x606060, fold = 0xC8C8C8, blue = 0xB04818, wire = 0x303030;
    auto icon = std::make_shared<draw::RasterImage>(kModelIconSize, kModelIconSize, 0xFFFFFF);
    // A page with its top right corner folded down.
    FillRect(*icon, 5, 2, 27, 30, white);
    Frame(*icon, 5, 2, 27, 30, edge);
    // Each pass clears from its own diagonal pixel to the right, so the earlier diagonal pixels
    // survive.
    for (int i = 0; i < 7; ++i) {
        FillRect(*icon, 20 + i, 2, 27, 3 + i, 0xFFFFFF);  // cut the corner off
        icon->SetPixel(20 + i, 2 + i, edge);
        FillRect(*icon, 20, 2 + i, 20 + i, 3 + i, fold);
    }
    // Drawn after the loop, because the fold has painted over parts of this row and of column 20.
    FillRect(*icon, 20, 8, 27, 9, edge);
    FillRect(*icon, 20, 2, 21, 9, edge);
    // Two blocks joined by a signal line.
    FillRect(*icon, 8, 12, 15, 18, blue);
    FillRect(*icon, 18, 20, 25, 26, blue);
    FillRect(*icon, 15, 14, 21, 15, wire);
    FillRect(*icon, 20, 14, 21, 20, wire);
    FillRect(*icon, 18, 19, 23, 20, wire);  // arrow head
    FillRect(*icon, 19, 18, 22, 19, wire);
    FillRect(*icon, 11, 18, 12, 27, wire);  // a line leaving the first block
    FillRect(*icon, 8, 27, 15, 28, wire);
    return icon;
}

std::shared_ptr<draw::RasterImage> ModelFileIcon(const std::string& path)
{
    // stat and open follow links, so a link shows its target's icon.
    ModelFileReader reader(path);
    if (reader.Ok() && reader.Header().present && reader.Header().iconSize > 0) {
        if (auto icon = DecodeModelIconBlock(reader.IconPictureBytes())) return icon;
    }
    return StandardModelIcon();
}

}  // namespace shellkit
