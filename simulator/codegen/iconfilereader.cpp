#include "simulator/codegen/iconfilereader.h"

#include <fstream>
#include <iterator>

#include "platform/messagebox.h"
#include "platform/paths.h"

namespace {

// No icon file of ours comes near this; larger files are not read.
constexpr std::uint64_t kMaxIconFileBytes = 16u << 20;
constexpr std::size_t kHeaderBytes = 6;
constexpr std::size_t kEntryBytes = 16;
constexpr std::size_t kBitmapInfoBytes = 40;
// "\x89PNG" read as a little-endian number.
constexpr std::uint32_t kPngSignature = 0x474E5089u;

std::uint32_t Le16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return Le16(b, at) | (Le16(b, at + 2) << 16);
}

std::unique_ptr<IconFile> Refuse(const std::string& path, const char* text)
{
    platform::MessageBox(text, path.c_str(), platform::MB_OK | platform::MB_ICONERROR);
    return nullptr;
}

// The pixels of an icon image: the colour bitmap (bottom row first, rows
// padded to four bytes, a palette before it up to 8 bits) and the mask
// bitmap after it. False when the data are too short or compressed.
bool DecodeImage(const IconFileImage& image, std::vector<ui::COLORREF>& pixels)
{
    const std::vector<std::uint8_t>& d = image.data;
    const std::uint32_t headerBytes = Le32(d, 0);
    const int bits = static_cast<int>(Le16(d, 14));
    if (Le16(d, 12) != 1 || Le32(d, 16) != 0 || headerBytes > d.size()) return false;  // BI_RGB only
    const std::size_t w = static_cast<std::size_t>(image.width), h = static_cast<std::size_t>(image.height);
    std::size_t paletteCount = 0;
    if (bits <= 8) {
        const std::uint32_t used = Le32(d, 32);
        paletteCount = used == 0 || used > (1u << bits) ? (1u << bits) : used;
    }
    const std::size_t paletteAt = headerBytes;
    const std::size_t colourAt = paletteAt + 4 * paletteCount;
    const std::size_t colourStride = (w * static_cast<std::size_t>(bits) + 31) / 32 * 4;
    const std::size_t maskAt = colourAt + colourStride * h;
    const std::size_t maskStride = (w + 31) / 32 * 4;
    if (maskAt > d.size()) return false;
    const bool haveMask = maskAt + maskStride * h <= d.size();
    bool useAlpha = false;
    if (bits == 32)
        for (std::size_t i = colourAt + 3; i < maskAt && !useAlpha; i += 4) useAlpha = d[i] != 0;
    if (!haveMask && !useAlpha) return false;

    const auto bgr = [](std::uint8_t b, std::uint8_t g, std::uint8_t r) { return ui::RGB(r, g, b); };
    pixels.assign(w * h, ui::CLR_NONE);
    for (std::size_t y = 0; y < h; ++y) {
        const std::size_t row = colourAt + (h - 1 - y) * colourStride;
        const std::size_t maskRow = maskAt + (h - 1 - y) * maskStride;
        for (std::size_t x = 0; x < w; ++x) {
            ui::COLORREF pixel = ui::CLR_NONE;
            bool transparent = false;
            switch (bits) {
            case 1:
            case 4:
            case 8: {
                const std::size_t bitAt = x * static_cast<std::size_t>(bits);
                const unsigned index =
                    (d[row + bitAt / 8] >> (8 - bits - static_cast<int>(bitAt % 8))) & ((1u << bits) - 1);
                if (index >= paletteCount) return false;
                const std::size_t at = paletteAt + 4 * index;
                pixel = bgr(d[at], d[at + 1], d[at + 2]);
                break;
            }
            case 16: {
                const std::uint32_t v = Le16(d, row + 2 * x);
                const auto five = [v](int shift) { return static_cast<std::uint8_t>(((v >> shift) & 31) * 255 / 31); };
                pixel = ui::RGB(five(10), five(5), five(0));
                break;
            }
            case 24:
            case 32: {
                const std::size_t at = row + x * static_cast<std::size_t>(bits / 8);
                pixel = bgr(d[at], d[at + 1], d[at + 2]);
                if (useAlpha) transparent = d[at + 3] < 128;
                break;
            }
            default:
                return false;
            }
            if (!useAlpha) transparent = (d[maskRow + x / 8] >> (7 - x % 8)) & 1;
            pixels[y * w + x] = transparent ? ui::CLR_NONE : pixel;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<IconFile> IconFileReader(const std::string& path)
{
    std::ifstream in(platform::ToNativePath(path.c_str()), std::ios::binary);
    if (!in) return Refuse(path, "Error Opening File for Reading");
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length < 0) return Refuse(path, "Error Seeking in File");
    if (static_cast<std::uint64_t>(length) > kMaxIconFileBytes) return Refuse(path, "Error Allocating Memory");
    in.seekg(0);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != static_cast<std::size_t>(length)) return Refuse(path, "Error Reading File");

    if (bytes.size() < kHeaderBytes || Le16(bytes, 0) != 0 || Le16(bytes, 2) != 1)
        return Refuse(path, "Error Reading File Header");
    const std::size_t count = Le16(bytes, 4);
    if (kHeaderBytes + count * kEntryBytes > bytes.size()) return Refuse(path, "Error Reading File");

    auto file = std::make_unique<IconFile>();
    file->path = path;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = kHeaderBytes + i * kEntryBytes;
        const std::uint64_t size = Le32(bytes, entry + 8);
        const std::uint64_t offset = Le32(bytes, entry + 12);
        if (offset > bytes.size()) return Refuse(path, "Error Seeking in File");
        if (offset + size > bytes.size()) return Refuse(path, "Error Reading File");
        IconFileImage image;
        image.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                          bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
        // A bitmap information header; icons with other payloads are not ours.
        if (image.data.size() < kBitmapInfoBytes || Le32(image.data, 0) < kBitmapInfoBytes ||
            Le32(image.data, 0) == kPngSignature)
            return Refuse(path, "Error Converting to Internal Format");
        image.width = static_cast<std::int32_t>(Le32(image.data, 4));
        image.height = static_cast<std::int32_t>(Le32(image.data, 8)) / 2;
        image.colourBits = static_cast<int>(Le16(image.data, 12) * Le16(image.data, 14));
        file->images.push_back(std::move(image));
    }
    return file;
}

std::unique_ptr<IconPicture> CreateIconFromImage(const IconFileImage* image)
{
    if (!image || image->data.empty()) return nullptr;
    if (image->width <= 0 || image->width > 256 || image->height <= 0 || image->height > 256) return nullptr;
    switch (image->colourBits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return nullptr;
    }
    auto picture = std::make_unique<IconPicture>();
    picture->width = image->width;
    picture->height = image->height;
    picture->colourBits = image->colourBits;
    picture->data = image->data;
    if (!DecodeImage(*image, picture->pixels)) return nullptr;
    return picture;
}
