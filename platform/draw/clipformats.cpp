/*
 * Packs metafile bytes behind a twelve-byte header, and turns raster images into uncompressed
 * device-independent bitmaps and back, all as byte strings. The Put and Get helpers copy integers
 * in the machine's own byte order. The Get helpers check no bounds, so a reader must test the size
 * of its input before the first call. Writing to disk goes through the atomic writer, with or
 * without an error text.
 */
#include <cstring>

#include "platform/atomicfile.h"
#include "platform/draw/metafilewriter.h"
#include "platform/draw/rasterimage.h"

namespace draw {

namespace {

void Put32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void Put16(std::string& out, std::uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); }

std::uint32_t Get32(const std::string& in, std::size_t offset)
{
    std::uint32_t v = 0;
    std::memcpy(&v, in.data() + offset, 4);
    return v;
}

std::uint16_t Get16(const std::string& in, std::size_t offset)
{
    std::uint16_t v = 0;
    std::memcpy(&v, in.data() + offset, 2);
    return v;
}

}  // namespace

std::string PackMetafilePict(int mapMode, int xExt, int yExt, const std::string& wmf)
{
    std::string out;
    Put32(out, static_cast<std::uint32_t>(mapMode));
    Put32(out, static_cast<std::uint32_t>(xExt));
    Put32(out, static_cast<std::uint32_t>(yExt));
    return out + wmf;
}

// Data shorter than 12 bytes fails and leaves the outputs untouched. Exactly 12 bytes succeed with
// an empty wmf.
bool UnpackMetafilePict(const std::string& data, int& mapMode, int& xExt, int& yExt, std::string& wmf)
{
    if (data.size() < 12) return false;
    mapMode = static_cast<int>(Get32(data, 0));
    xExt = static_cast<int>(Get32(data, 4));
    yExt = static_cast<int>(Get32(data, 8));
    wmf = data.substr(12);
    return true;
}

std::string ImageToDib(const RasterImage& image)
{
    std::string out;
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(image.Width()));
    // A positive height declares the rows as stored bottom up, which is why the loop below starts
    // at the last row.
    Put32(out, static_cast<std::uint32_t>(image.Height()));
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0);  // no compression
    Put32(out, static_cast<std::uint32_t>(image.Width() * image.Height() * 4));
    Put32(out, 3780);
    Put32(out, 3780);
    Put32(out, 0);
    Put32(out, 0);
    image.BeginDirectAccess();
    // At 4 bytes a pixel each row is already a multiple of 4 bytes long, so no padding is written.
    for (int y = image.Height() - 1; y >= 0; --y)
        out.append(reinterpret_cast<const char*>(image.Row(y)), static_cast<std::size_t>(image.Width()) * 4);
    return out;
}

std::shared_ptr<RasterImage> DibToImage(const std::string& dib)
{
    // The size test comes first: the fields read below all lie within the first 40 bytes.
    if (dib.size() < 40 || Get32(dib, 0) < 40) return nullptr;
    const std::uint32_t headerSize = Get32(dib, 0);
    const auto width = static_cast<std::int32_t>(Get32(dib, 4));
    const auto height = static_cast<std::int32_t>(Get32(dib, 8));
    const std::uint16_t bits = Get16(dib, 14);
    const std::uint32_t compression = Get32(dib, 16);
    const std::uint32_t colours = Get32(dib, 32);
    if (width < 1 || width > 32768 || height == 0 || height < -32768 || height > 32768) return nullptr;
    if ((bits != 16 && bits != 24 && bits != 32) || compression != 0 || colours != 0 || headerSize > dib.size())
        return nullptr;
    const int rows = height < 0 ? -height : height;
    // Rows are padded to 4 bytes: 3 pixels of 24 bits take 9 bytes and give a stride of 12.
    const std::size_t stride = (static_cast<std::size_t>(width) * bits / 8 + 3) / 4 * 4;
    // The header is known to fit, so the subtraction cannot wrap, and the stride is at least 4, so
    // the division is sound. The last row needs its padding too.
    if ((dib.size() - headerSize) / stride < static_cast<std::size_t>(rows)) return nullptr;
    auto image = std::make_shared<RasterImage>(width, rows, 0);
    for (int row = 0; row < rows; ++row) {
        const char* line = dib.data() + headerSize + row * stride;
        // A negative height means top-down rows. With height 2, row 0 goes to y 1; with height -2
        // it goes to y 0.
        const int y = height < 0 ? row : rows - 1 - row;
        std::uint32_t* to = image->Row(y);
        for (int x = 0; x < width; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(line + x * (bits / 8));
            if (bits == 16) {
                // X1R5G5B5; each 5-bit channel is widened by repeating its top bits.
                const unsigned word = p[0] | (p[1] << 8);
                // 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132, so the full range is
                // reached.
                const auto widen = [](unsigned c) { return static_cast<std::uint32_t>((c << 3) | (c >> 2)); };
                to[x] = 0xFF000000u | (widen((word >> 10) & 31) << 16) | (widen((word >> 5) & 31) << 8) |
                        widen(word & 31);
                continue;
            }
            // Bytes are stored blue, green, red. The fourth byte of a 32-bit pixel is ignored and
            // the result is opaque.
            to[x] = 0xFF000000u | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[1]) << 8) |
                    p[0];
        }
    }
    image->EndDirectAccess();
    return image;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::string unused;
    return WriteFileBytes(path, bytes, unused);
}

bool WriteFileBytes(const std::string& path, const std::string& bytes, std::string& error)
{
    return platform::WriteFileAtomically(path, bytes, error);
}

}  // namespace draw
