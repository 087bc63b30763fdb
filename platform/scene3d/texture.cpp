/*
 * Decodes bitmap and pixmap bytes held in memory into a top-down array of opaque ARGB pixels.
 * LoadTexture reads a file into a string and hands it to ReadTexture, which picks ReadBmp or
 * ReadPpm by the first two bytes. Both decoders share one Reader, which carries the data and the
 * caller's error slot. Each validates header, size and data length before allocating pixels, since
 * the Reader's number accessors check no bounds themselves. A decoder may fail halfway, so
 * ReadTexture clears the texture whenever one returns false.
 */
#include "platform/scene3d/texture.h"

#include <cctype>
#include <cstddef>

#include "platform/inputfile.h"

namespace scene3d {

namespace {

// Keeps only a reference to the bytes, so the string must outlive it. U8, U16 and U32 index
// unchecked: callers establish the range with Has first.
struct Reader {
    const std::string& data;
    std::string* error;
    // Returning false lets a decoder report and leave in one statement; a null error drops the
    // sentence.
    bool Fail(const char* why)
    {
        if (error) *error = why;
        return false;
    }
    bool Has(std::size_t offset, std::size_t count) const
    {
        // Subtracting after the offset test avoids offset + count, which could wrap round and pass
        // for a huge count.
        return offset <= data.size() && count <= data.size() - offset;
    }
    // Without the cast, a byte such as 0xFF would be sign-extended where char is signed.
    std::uint32_t U8(std::size_t o) const { return static_cast<unsigned char>(data[o]); }
    // Low byte first, whatever the host's byte order: bytes 28 01 give 0x0128.
    std::uint32_t U16(std::size_t o) const { return U8(o) | U8(o + 1) << 8; }
    std::uint32_t U32(std::size_t o) const { return U16(o) | U16(o + 2) << 16; }
};

Argb Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return 0xFF000000u | r << 16 | g << 8 | b; }

bool SizeOk(std::int64_t w, std::int64_t h)
{
    // Both limits matter: 16384 by 4096 is exactly the pixel limit and passes, while 16384 by
    // 16384 has allowed sides but too many pixels.
    return w > 0 && h > 0 && w <= kMaxTextureSide && h <= kMaxTextureSide && w * h <= kMaxTexturePixels;
}

// Value of a channel under a bit mask, scaled to 0..255.
std::uint32_t Channel(std::uint32_t pixel, std::uint32_t mask)
{
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    // With the mask shifted down, m is the channel's largest value. For mask 0x7C00 and pixel
    // 0x4000, shift is 10, m is 31 and the channel is 16, giving (16 * 255 + 15) / 31 = 132. The
    // product is 64-bit because a wide mask would overflow 32 bits.
    const std::uint32_t m = mask >> shift;
    return std::uint32_t((std::uint64_t((pixel & mask) >> shift) * 255 + m / 2) / m);
}

bool ReadBmp(Reader& r, Texture& t)
{
    if (!r.Has(0, 14 + 40)) return r.Fail("The bitmap file is cut short in its header");
    const std::uint32_t offBits = r.U32(10), infoSize = r.U32(14);
    if (infoSize < 40 || !r.Has(14, infoSize)) return r.Fail("The bitmap file has an unknown header");
    const std::int32_t width = std::int32_t(r.U32(18)), rawHeight = std::int32_t(r.U32(22));
    const std::uint32_t bits = r.U16(28), compression = r.U32(30);
    const bool topDown = rawHeight < 0;
    // A negative height marks rows stored top first. It is negated in 64 bits because the lowest
    // 32-bit value has no positive counterpart.
    const std::int64_t height = topDown ? -std::int64_t(rawHeight) : rawHeight;
    if (!SizeOk(width, height)) return r.Fail("The bitmap's size is out of range");
    std::uint32_t masks[3] = {0xFF0000, 0xFF00, 0xFF};
    if (compression == 3) {
        if (bits != 32 && bits != 16) return r.Fail("The bitmap's format is not supported");
        // Headers of 52 bytes or more hold the masks inside, at offset 54; shorter ones are
        // followed by them. For a 40-byte header both come to 54.
        const std::size_t at = infoSize >= 52 ? 54 : 14 + infoSize;
        if (!r.Has(at, 12)) return r.Fail("The bitmap file is cut short in its header");
        for (int i = 0; i < 3; ++i) masks[i] = r.U32(at + 4 * std::size_t(i));
    } else if (bits == 16) {
        // Uncompressed 16-bit pixels have five bits per channel, with the top bit unused.
        masks[0] = 0x7C00, masks[1] = 0x3E0, masks[2] = 0x1F;
    }
    const bool rle8 = compression == 1;
    if (!(compression == 0 || compression == 3 || (rle8 && bits == 8)) ||
        !(bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32))
        return r.Fail("The bitmap's format is not supported");
    std::vector<Argb> palette;
    if (bits <= 8) {
        std::uint32_t used = r.U32(46);
        // Zero means a full table, and a larger count is cut to what the index can address, 256
        // entries for 8 bits.
        if (used == 0 || used > (1u << bits)) used = 1u << bits;
        const std::size_t at = 14 + infoSize + (compression == 3 ? 12 : 0);
        if (!r.Has(at, 4 * std::size_t(used))) return r.Fail("The bitmap file is cut short in its palette");
        for (std::uint32_t i = 0; i < used; ++i) {
            const std::size_t e = at + 4 * i;
            // Entries are stored blue, green, red and a fourth byte that is ignored.
            palette.push_back(Rgb(r.U8(e + 2), r.U8(e + 1), r.U8(e)));
        }
        palette.resize(std::size_t(1) << bits, 0xFF000000u);  // indices past the table show black
    }
    // Checked before anything is allocated: a few bytes must not claim a
    // picture of many megabytes. Run lengths cover at most 256 pixels a byte.
    const std::size_t stride = ((std::size_t(width) * bits + 31) / 32) * 4;
    if (rle8 ? std::size_t(width) * std::size_t(height) / 256 > r.data.size()
             : !r.Has(offBits, stride * std::size_t(height)))
        return r.Fail("The bitmap file is cut short in its pixels");
    t.width = width;
    t.height = int(height);
    t.pixels.assign(std::size_t(width) * std::size_t(height), 0xFF000000u);
    // Maps a stored row to a texture row: in a bottom-up picture of height 4, stored row 0 becomes
    // row 3.
    auto row = [&](std::int64_t fileRow) { return topDown ? fileRow : height - 1 - fileRow; };
    if (rle8) {
        std::size_t p = offBits;
        std::int64_t x = 0, y = 0;
        while (y < height) {
            if (!r.Has(p, 2)) return r.Fail("The bitmap file is cut short in its pixels");
            const std::uint32_t n = r.U8(p), v = r.U8(p + 1);
            p += 2;
            if (n > 0) {
                // A run stops at the right edge and does not wrap; the next row starts only at an
                // end-of-line or delta code.
                for (std::uint32_t i = 0; i < n && x < width; ++i, ++x) t.pixels[std::size_t(row(y) * width + x)] = palette[v];
            } else if (v == 0) {
                x = 0, ++y;
            } else if (v == 1) {
                break;
            } else if (v == 2) {
                if (!r.Has(p, 2)) return r.Fail("The bitmap file is cut short in its pixels");
                // A delta moves right and down without drawing, so skipped pixels keep the black
                // fill. Moving past the last row ends the loop.
                x += r.U8(p), y += r.U8(p + 1);
                p += 2;
            } else {
                // Literal runs are padded to an even length: 3 indices occupy 4 bytes.
                if (!r.Has(p, v + (v & 1))) return r.Fail("The bitmap file is cut short in its pixels");
                // Pixels past the edge are dropped, but x and p still advance over the whole run
                // to keep the codes aligned.
                for (std::uint32_t i = 0; i < v; ++i, ++x)
                    if (x < width && y < height) t.pixels[std::size_t(row(y) * width + x)] = palette[r.U8(p + i)];
                p += v + (v & 1);
            }
        }
        return true;
    }
    for (std::int64_t fy = 0; fy < height; ++fy) {
        const std::size_t base = offBits + std::size_t(fy) * stride;
        Argb* out = &t.pixels[std::size_t(row(fy) * width)];
        for (std::int64_t x = 0; x < width; ++x) {
            const std::size_t bit = std::size_t(x) * bits;
            switch (bits) {
            case 1:
            case 4:
            case 8: {
                const std::uint32_t byte = r.U8(base + bit / 8);
                // The leftmost pixel sits in the highest bits. With 4 bits, x = 3 gives bit 12:
                // byte 1, shift 0, so the low half. The index stays below the palette's padded
                // size.
                const std::uint32_t index = (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                out[x] = palette[index];
                break;
            }
            case 16: {
                const std::uint32_t v = r.U16(base + bit / 8);
                out[x] = Rgb(Channel(v, masks[0]), Channel(v, masks[1]), Channel(v, masks[2]));
                break;
            }
            case 24: out[x] = Rgb(r.U8(base + bit / 8 + 2), r.U8(base + bit / 8 + 1), r.U8(base + bit / 8)); break;
            default: {
                const std::uint32_t v = r.U32(base + bit / 8);
                out[x] = Rgb(Channel(v, masks[0]), Channel(v, masks[1]), Channel(v, masks[2]));
                break;
            }
            }
        }
    }
    return true;
}

// Header numbers of a pixmap: white space and # comments between them.
bool PpmNumber(Reader& r, std::size_t& p, std::int64_t& value)
{
    while (p < r.data.size()) {
        const char c = r.data[p];
        if (c == '#') {
            while (p < r.data.size() && r.data[p] != '\n' && r.data[p] != '\r') ++p;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++p;
        } else {
            break;
        }
    }
    value = 0;
    const std::size_t start = p;
    // Nine digits at most keep the value small; a tenth makes the return test fail. On success p
    // rests just after the number, which the binary form relies on to find its pixels.
    while (p < r.data.size() && std::isdigit(static_cast<unsigned char>(r.data[p])) && p - start < 9)
        value = value * 10 + (r.data[p++] - '0');
    return p > start && (p == r.data.size() || !std::isdigit(static_cast<unsigned char>(r.data[p])));
}

bool ReadPpm(Reader& r, Texture& t)
{
    const bool binary = r.data[1] == '6';
    std::size_t p = 2;
    std::int64_t w, h, maxval;
    if (!PpmNumber(r, p, w) || !PpmNumber(r, p, h) || !PpmNumber(r, p, maxval))
        return r.Fail("The pixmap's header is malformed");
    if (!SizeOk(w, h)) return r.Fail("The pixmap's size is out of range");
    if (maxval < 1 || maxval > 65535) return r.Fail("The pixmap's largest value is out of range");
    const std::size_t samples = std::size_t(w * h) * 3;
    // Checked before anything is allocated: binary samples take 1 or 2 bytes,
    // plain ones at least a digit and a separator.
    const std::size_t least = binary ? samples * (maxval < 256 ? 1 : 2) : samples * 2 - 1;
    // The extra byte is the white space before binary samples. A plain 2 by 1 picture has 6
    // samples and needs at least 11 bytes.
    if (!r.Has(p + (binary ? 1 : 0), least)) return r.Fail("The pixmap file is cut short in its pixels");
    t.width = int(w);
    t.height = int(h);
    t.pixels.assign(std::size_t(w * h), 0xFF000000u);
    // Rounds to the nearest of 0..255: with a largest value of 15, 7 becomes (1785 + 7) / 15 =
    // 119.
    auto scale = [&](std::int64_t v) { return std::uint32_t((v * 255 + maxval / 2) / maxval); };
    std::vector<std::uint32_t> rgb(3);
    if (binary) {
        ++p;  // the single white space after the largest value
        const std::size_t bytes = maxval < 256 ? 1 : 2;
        if (!r.Has(p, samples * bytes)) return r.Fail("The pixmap file is cut short in its pixels");
        for (std::size_t i = 0; i < std::size_t(w * h); ++i) {
            for (std::size_t c = 0; c < 3; ++c) {
                const std::size_t at = p + (i * 3 + c) * bytes;
                // Two-byte samples come high byte first, unlike the bitmap's numbers.
                std::int64_t v = bytes == 1 ? r.U8(at) : (r.U8(at) << 8 | r.U8(at + 1));
                // A larger sample would scale above 255 and spill into the neighbouring channel in
                // Rgb.
                if (v > maxval) return r.Fail("A pixmap value exceeds its largest value");
                rgb[c] = scale(v);
            }
            t.pixels[i] = Rgb(rgb[0], rgb[1], rgb[2]);
        }
        return true;
    }
    for (std::size_t i = 0; i < std::size_t(w * h); ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            std::int64_t v;
            if (!PpmNumber(r, p, v)) return r.Fail("The pixmap file is cut short in its pixels");
            if (v > maxval) return r.Fail("A pixmap value exceeds its largest value");
            rgb[c] = scale(v);
        }
        t.pixels[i] = Rgb(rgb[0], rgb[1], rgb[2]);
    }
    return true;
}

}  // namespace

bool ReadTexture(const std::string& data, Texture& texture, std::string* error)
{
    texture = Texture{};
    Reader r{data, error};
    bool ok;
    if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M')
        ok = ReadBmp(r, texture);
    else if (data.size() >= 2 && data[0] == 'P' && (data[1] == '6' || data[1] == '3'))
        ok = ReadPpm(r, texture);
    else
        ok = r.Fail("The file is neither a bitmap nor a pixmap");
    if (!ok) texture = Texture{};
    return ok;
}

bool LoadTexture(const std::string& fileName, Texture& texture, std::string* error)
{
    // Cleared before reading, so a file that cannot be opened also leaves an empty texture.
    texture = Texture{};
    // No supported picture within the limits is larger than this. Only a
    // regular file is read: a pipe without a writer would block.
    const std::size_t limit = std::size_t(kMaxTexturePixels) * 4 + (std::size_t(1) << 20);
    std::string data, why;
    bool opened = false;
    if (!platform::ReadRegularFile(fileName, limit, data, why, &opened)) {
        // The opened flag separates a file that could not be opened from one that failed
        // afterwards; only the latter adds the reason from why.
        if (error) *error = opened ? "The texture file cannot be read: " + why : "The texture file cannot be opened";
        return false;
    }
    return ReadTexture(data, texture, error);
}

}  // namespace scene3d
