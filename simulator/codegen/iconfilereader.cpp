/*
 * Turns the bytes of an icon file into images, and a single image into a picture of pixels. The
 * reader loads the whole file, then checks its header, its directory and each entry in turn; the
 * first failure shows a message box and yields null for the whole file. Each image passes through
 * CheckImage, which words the reason for a refusal and tries DecodeImage on it. Oddities that
 * leave the picture readable, such as surplus bytes or a differing listed size, are only logged.
 * CreateIconFromImage decodes an image again, this time keeping the pixels.
 */
#include "simulator/codegen/iconfilereader.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/messagebox.h"
#include "platform/paths.h"
#include "simulator/app/messagelog.h"

namespace {

// No icon file of ours comes near this; larger files are not read.
constexpr std::uint64_t kMaxIconFileBytes = 16u << 20;
// Three 16-bit numbers: a reserved 0, the type and the image count.
constexpr std::size_t kHeaderBytes = 6;
// Of each entry, bytes 0 and 1 list the width and height, bytes 8 to 11 the data's length and
// bytes 12 to 15 its offset in the file.
constexpr std::size_t kEntryBytes = 16;
constexpr std::size_t kBitmapInfoBytes = 40;
// "\x89PNG" read as a little-endian number.
constexpr std::uint32_t kPngSignature = 0x474E5089u;

// Neither this nor Le32 tests the length: the caller must know that the bytes from `at` on exist,
// two here and four there.
std::uint32_t Le16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return Le16(b, at) | (Le16(b, at + 2) << 16);
}

// The message box of a refusal: the reader's text, then where the file
// went wrong (the caption is the file).
std::unique_ptr<IconFile> Refuse(const std::string& path, const char* text, const std::string& where = "")
{
    const std::string shown = where.empty() ? text : std::string(text) + " (" + where + ")";
    platform::MessageBox(shown.c_str(), path.c_str(), platform::MB_OK | platform::MB_ICONERROR);
    // Null as the result lets a caller report and give up in one return statement.
    return nullptr;
}

// The pixels of an icon image: the colour bitmap (bottom row first, rows
// padded to four bytes, a palette before it up to 8 bits) and the mask
// bitmap after it. False when the data are too short or compressed.
bool DecodeImage(const IconFileImage& image, std::vector<ui::COLORREF>& pixels)
{
    // The header fields are read without a length test, up to byte 35, so the data must be at
    // least 36 bytes long; the reader demands 40 before it comes here. Width and height must be
    // positive.
    const std::vector<std::uint8_t>& d = image.data;
    const std::uint32_t headerBytes = Le32(d, 0);
    const int bits = static_cast<int>(Le16(d, 14));
    if (Le16(d, 12) != 1 || Le32(d, 16) != 0 || headerBytes > d.size()) return false;  // BI_RGB only
    const std::size_t w = static_cast<std::size_t>(image.width), h = static_cast<std::size_t>(image.height);
    std::size_t paletteCount = 0;
    if (bits <= 8) {
        const std::uint32_t used = Le32(d, 32);
        // A count of 0 stands for the full palette, and one too large is cut to it: 4 bits with 0
        // used give 16 colours, thus 64 bytes before the pixels.
        paletteCount = used == 0 || used > (1u << bits) ? (1u << bits) : used;
    }
    const std::size_t paletteAt = headerBytes;
    const std::size_t colourAt = paletteAt + 4 * paletteCount;
    // Rounds a row up to whole groups of 32 bits: 17 pixels of 4 bits are 68 bits, (68 + 31) / 32
    // = 3 groups, so 12 bytes.
    const std::size_t colourStride = (w * static_cast<std::size_t>(bits) + 31) / 32 * 4;
    const std::size_t maskAt = colourAt + colourStride * h;
    const std::size_t maskStride = (w + 31) / 32 * 4;
    if (maskAt > d.size()) return false;
    // A missing or cut mask is no failure yet, as a 32-bit image can do without it when its alpha
    // bytes are in use.
    const bool haveMask = maskAt + maskStride * h <= d.size();
    bool useAlpha = false;
    // One alpha byte other than 0 is enough to trust the alpha of the whole image. When all are 0
    // the image would vanish completely, so the mask decides instead.
    if (bits == 32)
        for (std::size_t i = colourAt + 3; i < maskAt && !useAlpha; i += 4) useAlpha = d[i] != 0;
    if (!haveMask && !useAlpha) return false;

    const auto bgr = [](std::uint8_t b, std::uint8_t g, std::uint8_t r) { return ui::RGB(r, g, b); };
    pixels.assign(w * h, ui::CLR_NONE);
    for (std::size_t y = 0; y < h; ++y) {
        // Turns the row order round for both bitmaps: with h = 32, the picture's row 0 comes from
        // stored row 31.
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
                // The leftmost pixel sits in the highest bits of a byte. With 4 bits, x = 2 gives
                // bit 8, so byte 1 shifted by 4, and x = 3 gives bit 12, so the same byte shifted
                // by 0.
                const unsigned index =
                    (d[row + bitAt / 8] >> (8 - bits - static_cast<int>(bitAt % 8))) & ((1u << bits) - 1);
                // A palette may hold fewer colours than the bits can count, so an index can point
                // past it into the pixel data.
                if (index >= paletteCount) return false;
                const std::size_t at = paletteAt + 4 * index;
                pixel = bgr(d[at], d[at + 1], d[at + 2]);
                break;
            }
            case 16: {
                const std::uint32_t v = Le16(d, row + 2 * x);
                // Five bits per colour, stretched so that 31 becomes 255 and 16 becomes 131; the
                // top bit of the pixel is ignored.
                const auto five = [v](int shift) { return static_cast<std::uint8_t>(((v >> shift) & 31) * 255 / 31); };
                pixel = ui::RGB(five(10), five(5), five(0));
                break;
            }
            case 24:
            case 32: {
                const std::size_t at = row + x * static_cast<std::size_t>(bits / 8);
                pixel = bgr(d[at], d[at + 1], d[at + 2]);
                // A pixel is either shown or not, without half tones: alpha 127 is transparent,
                // 128 is opaque.
                if (useAlpha) transparent = d[at + 3] < 128;
                break;
            }
            default:
                return false;
            }
            // A set mask bit means transparent, the highest bit being the leftmost pixel. The mask
            // is not touched when alpha is in use, since it may lie beyond the data.
            if (!useAlpha) transparent = (d[maskRow + x / 8] >> (7 - x % 8)) & 1;
            pixels[y * w + x] = transparent ? ui::CLR_NONE : pixel;
        }
    }
    return true;
}

// Why an image's bitmap cannot give a picture (its header's fields, or
// data shorter than its pixels and mask take), in `why`; else the number of
// bytes beyond them.
std::size_t CheckImage(const IconFileImage& image, std::string& why)
{
    const std::vector<std::uint8_t>& d = image.data;
    const std::uint32_t headerBytes = Le32(d, 0);
    // The undivided height is needed here: image.height is already halved, so an odd 65 would pass
    // unnoticed as 32.
    const std::uint32_t bitmapHeight = Le32(d, 8);
    const int bits = static_cast<int>(Le16(d, 14));
    if (headerBytes != 40 && headerBytes != 52 && headerBytes != 56 && headerBytes != 108 && headerBytes != 124)
        why = "a bitmap header of " + std::to_string(headerBytes) + " bytes, where 40, 52, 56, 108 or 124 are known";
    else if (image.width <= 0 || image.width > 256)
        why = "a width of " + std::to_string(Le32(d, 4)) + " pixels, where 1 to 256 were expected";
    else if (bitmapHeight % 2 != 0 || image.height <= 0 || image.height > 256)
        why = "a bitmap height of " + std::to_string(bitmapHeight) +
              ", where twice a picture's height of 1 to 256 was expected";
    else if (Le16(d, 12) != 1)
        why = std::to_string(Le16(d, 12)) + " planes, where 1 was expected";
    else if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        why = std::to_string(bits) + " bits per pixel, where 1, 4, 8, 16, 24 or 32 were expected";
    else if (Le32(d, 16) != 0)
        why = "compression " + std::to_string(Le32(d, 16)) + ", where 0 (none) was expected";
    else if (headerBytes > d.size())
        why = "its " + std::to_string(d.size()) + " bytes are fewer than its bitmap header's " +
              std::to_string(headerBytes);
    else if (bits <= 8 && Le32(d, 32) > (1u << bits))
        why = std::to_string(Le32(d, 32)) + " colours used, more than " + std::to_string(1u << bits) + " bits hold";
    // `why` doubles as the failure flag, so it must come in empty; otherwise a sound image would
    // be refused with a stale reason. The sizes below rely on the fields having passed the tests
    // above.
    if (!why.empty()) return 0;
    const std::size_t w = static_cast<std::size_t>(image.width), h = static_cast<std::size_t>(image.height);
    const std::uint32_t used = bits <= 8 ? Le32(d, 32) : 0;
    const std::size_t palette = bits <= 8 ? 4 * (used == 0 ? (1u << bits) : used) : 0;
    // For 32 x 32 pixels of 4 bits with a full palette: 40 + 64 + 16 * 32 = 616 bytes to the end
    // of the colours, and 4 * 32 more for the mask make 744.
    const std::size_t colourEnd = headerBytes + palette + (w * static_cast<std::size_t>(bits) + 31) / 32 * 4 * h;
    const std::size_t maskEnd = colourEnd + (w + 31) / 32 * 4 * h;
    // A 32-bit image may carry its transparency in its alpha bytes alone.
    const std::size_t needed = bits == 32 && d.size() < maskEnd ? colourEnd : maskEnd;
    if (d.size() < needed) {
        why = "its " + std::to_string(d.size()) + " bytes are fewer than the " + std::to_string(maskEnd) + " its " +
              std::to_string(w) + " x " + std::to_string(h) + " pixels of " + std::to_string(bits) +
              " bits and their mask take";
        return 0;
    }
    // A trial run whose pixels are thrown away: it finds what the lengths cannot show, such as a
    // colour index outside a short palette.
    std::vector<ui::COLORREF> pixels;
    if (!DecodeImage(image, pixels)) {
        why = "its pixels cannot be read (a colour index beyond its palette, or no transparency)";
        return 0;
    }
    return d.size() - needed;
}

}  // namespace

std::unique_ptr<IconFile> IconFileReader(const std::string& path)
{
    std::ifstream in(platform::ToNativePath(path.c_str()), std::ios::binary);
    if (!in) return Refuse(path, "Error Opening File for Reading");
    // The length is taken first, so that an oversized file is refused before any memory is filled
    // with it.
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length < 0) return Refuse(path, "Error Seeking in File");
    if (static_cast<std::uint64_t>(length) > kMaxIconFileBytes)
        return Refuse(path, "Error Allocating Memory",
                      std::to_string(length) + " bytes, more than an icon file of " +
                          std::to_string(kMaxIconFileBytes) + " may hold, from byte 0");
    in.seekg(0);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fewer or more bytes than the length measured before mean a failed read or a file that
    // changed meanwhile.
    if (bytes.size() != static_cast<std::size_t>(length))
        return Refuse(path, "Error Reading File",
                      "the file ended at byte " + std::to_string(bytes.size()) + " of " + std::to_string(length));

    const std::string size = std::to_string(bytes.size());
    if (bytes.size() < kHeaderBytes)
        return Refuse(path, "Error Reading File Header",
                      "the file ends at byte " + size + ", inside its header of " + std::to_string(kHeaderBytes) +
                          " bytes");
    if (Le16(bytes, 0) != 0 || Le16(bytes, 2) != 1)
        return Refuse(path, "Error Reading File Header",
                      "byte 0: reserved 0 and type 1 were expected, not " + std::to_string(Le16(bytes, 0)) +
                          " and " + std::to_string(Le16(bytes, 2)));
    const std::size_t count = Le16(bytes, 4);
    if (count == 0) return Refuse(path, "Error Reading File Header", "byte 4: the file counts no image");
    // The end is exclusive: two images give 6 + 2 * 16 = 38, the first byte an image may use. The
    // count is at most 65535, so this cannot overflow.
    const std::size_t directoryEnd = kHeaderBytes + count * kEntryBytes;
    if (directoryEnd > bytes.size())
        return Refuse(path, "Error Reading File",
                      "the directory of " + std::to_string(count) + " entries (bytes 6 to " +
                          std::to_string(directoryEnd) + ") runs past the file's end at byte " + size);

    auto file = std::make_unique<IconFile>();
    file->path = path;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;  // each image's bytes
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = kHeaderBytes + i * kEntryBytes;
        // Kept in 64 bits because offset plus size can exceed 32: 0xFFFFFFF0 + 0x20 would wrap to
        // 16 and slip through the range tests.
        const std::uint64_t imageSize = Le32(bytes, entry + 8);
        const std::uint64_t offset = Le32(bytes, entry + 12);
        const std::string image = "image " + std::to_string(i + 1) + " (entry at byte " + std::to_string(entry) +
                                  ": bytes " + std::to_string(offset) + " to " + std::to_string(offset + imageSize) +
                                  ")";
        if (offset > bytes.size())
            return Refuse(path, "Error Seeking in File", image + " begins past the file's end at byte " + size);
        if (offset + imageSize > bytes.size())
            return Refuse(path, "Error Reading File", image + " runs past the file's end at byte " + size);
        if (offset < directoryEnd)
            return Refuse(path, "Error Reading File",
                          image + " begins inside the header and directory, which end at byte " +
                              std::to_string(directoryEnd));
        // Ends are exclusive, so images that merely touch, such as 38 to 100 and 100 to 200, do
        // not overlap.
        for (std::size_t j = 0; j < spans.size(); ++j)
            if (offset < spans[j].second && spans[j].first < offset + imageSize)
                return Refuse(path, "Error Reading File",
                              image + " overlaps image " + std::to_string(j + 1) + " (bytes " +
                                  std::to_string(spans[j].first) + " to " + std::to_string(spans[j].second) + ")");
        // Until the sort after the loop, place j belongs to image j + 1; the overlap message
        // counts on that order.
        spans.emplace_back(offset, offset + imageSize);
        IconFileImage read;
        // The image gets its own copy, from a range already proved to lie within the file.
        read.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                         bytes.begin() + static_cast<std::ptrdiff_t>(offset + imageSize));
        // A bitmap information header; icons with other payloads are not ours.
        if (read.data.size() < kBitmapInfoBytes || Le32(read.data, 0) < kBitmapInfoBytes ||
            Le32(read.data, 0) == kPngSignature)
            return Refuse(path, "Error Converting to Internal Format",
                          image + " does not begin with a bitmap information header of " +
                              std::to_string(kBitmapInfoBytes) + " bytes or more");
        read.width = static_cast<std::int32_t>(Le32(read.data, 4));
        // Read as signed, so a negative height stays zero or below after halving and CheckImage
        // refuses it. A stored 64 gives 32 rows.
        read.height = static_cast<std::int32_t>(Le32(read.data, 8)) / 2;
        read.colourBits = static_cast<int>(Le16(read.data, 12) * Le16(read.data, 14));
        std::string why;
        const std::size_t extra = CheckImage(read, why);
        // One bad image refuses the whole file; the images read before it are dropped with `file`.
        if (!why.empty()) return Refuse(path, "Error Converting to Internal Format", image + ": " + why);
        if (extra > 0)
            PostLogWarning(("The icon file \"" + path + "\": " + image + " holds " + std::to_string(extra) +
                            " bytes beyond its pixels and mask; they are not read")
                               .c_str());
        // The directory's own width and height (0 for 256) should agree with
        // the bitmap's; the bitmap's are the ones read.
        const int listedWidth = bytes[entry] == 0 ? 256 : bytes[entry];
        const int listedHeight = bytes[entry + 1] == 0 ? 256 : bytes[entry + 1];
        if (listedWidth != read.width || listedHeight != read.height)
            PostLogWarning(("The icon file \"" + path + "\": " + image + " is " + std::to_string(read.width) +
                            " x " + std::to_string(read.height) + " pixels, where its entry lists " +
                            std::to_string(listedWidth) + " x " + std::to_string(listedHeight) +
                            "; the image's own size is read")
                               .c_str());
        file->images.push_back(std::move(read));
    }
    // Bytes that belong to no image: a count too small, an image given
    // twice, or bytes appended.
    std::sort(spans.begin(), spans.end());
    // Starting at the directory's end also finds a gap before the first image. With one image at
    // 22 to 766 in a file of 800 bytes, the loop reports nothing and the test after it reports 766
    // to 800.
    std::uint64_t covered = directoryEnd;
    for (const auto& [from, to] : spans) {
        if (from > covered)
            PostLogWarning(("The icon file \"" + path + "\": bytes " + std::to_string(covered) + " to " +
                            std::to_string(from) + " belong to no image; they are not read")
                               .c_str());
        covered = std::max(covered, to);
    }
    if (covered < bytes.size())
        PostLogWarning(("The icon file \"" + path + "\": bytes " + std::to_string(covered) + " to " + size +
                        " belong to no image; they are not read")
                           .c_str());
    return file;
}

std::unique_ptr<IconPicture> CreateIconFromImage(const IconFileImage* image)
{
    if (!image || image->data.empty()) return nullptr;
    // The same limits as in CheckImage, repeated because an image may be handed in without having
    // come through the reader; they also keep the pixel array to 65536 entries.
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
    // A copy, so the picture does not depend on the IconFile staying alive.
    picture->data = image->data;
    // On failure the half-filled picture is freed with its pointer and the caller gets null.
    if (!DecodeImage(*image, picture->pixels)) return nullptr;
    return picture;
}
