/*
 * Turns 0x00RRGGBB pictures into packed DIBs and stores them, as they are or as JPEG, as the
 * frames of an AVI file. BitmapToPackedDib makes a frame and ReadDib checks it again in Open and
 * WriteFrame, so the two must agree on the layout. Open writes provisional headers, each
 * WriteFrame appends one chunk and one index entry, and Close appends the index and rewrites the
 * headers with the final counts. The running position ties these together: chunk offsets, the size
 * limit and the list sizes are taken from it.
 */
#include "simulator/scene3d/aviwriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include <jpeglib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// AVI 1.0 keeps sizes in 32 bits, and many readers take them as signed.
constexpr long long kMaxFileBytes = 0x7FFFFFFFLL;
constexpr std::uint32_t kAvifHasIndex = 0x10;
constexpr std::uint32_t kAviifKeyFrame = 0x10;

// Packs the first character into the lowest byte, so that PutLe32 and PutU32 write the four in
// reading order: "MJPG" becomes 0x47504A4D and reaches the file as M, J, P, G.
constexpr std::uint32_t FourCc(const char (&s)[5])
{
    return std::uint32_t(std::uint8_t(s[0])) | std::uint32_t(std::uint8_t(s[1])) << 8 |
           std::uint32_t(std::uint8_t(s[2])) << 16 | std::uint32_t(std::uint8_t(s[3])) << 24;
}

// The sixteen colours of the 16-colour screens, 0x00RRGGBB.
constexpr std::uint32_t kSixteenColors[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

int Red(std::uint32_t c) { return int(c >> 16 & 255); }
int Green(std::uint32_t c) { return int(c >> 8 & 255); }
int Blue(std::uint32_t c) { return int(c & 255); }

// An 8-bit index is split as RRRGGGBB and each part is stretched to 0..255: index 0xE3 has red 7,
// green 0 and blue 3, which gives 0xFF00FF. ThreeThreeTwo packs in the same bit order, so the two
// must change together.
std::uint32_t PaletteColor(int bitsPerPixel, int i)
{
    if (bitsPerPixel == 4) return kSixteenColors[i & 15];
    const int r = (i >> 5 & 7) * 255 / 7, g = (i >> 2 & 7) * 255 / 7, b = (i & 3) * 255 / 3;
    return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

// Takes the smallest squared distance in RGB. The comparison is strict, so of two equally near
// colours the one with the lower index wins.
int NearestOfSixteen(std::uint32_t c)
{
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 16; ++i) {
        const long dr = Red(c) - Red(kSixteenColors[i]), dg = Green(c) - Green(kSixteenColors[i]),
                   db = Blue(c) - Blue(kSixteenColors[i]);
        const long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// X1R5G5B5 of a colour, and the colour such a pixel shows.
std::uint32_t ToX1R5G5B5(std::uint32_t c)
{
    return std::uint32_t((Red(c) >> 3) << 10 | (Green(c) >> 3) << 5 | Blue(c) >> 3);
}

// Scales by 255/31 instead of shifting, so that 31 comes back as a full 255. The division
// truncates: 0xFF8040 is stored as 0x7E08 and shows as 0xFF8341.
std::uint32_t FromX1R5G5B5(std::uint32_t v)
{
    const int r = int(v >> 10 & 31) * 255 / 31, g = int(v >> 5 & 31) * 255 / 31, b = int(v & 31) * 255 / 31;
    return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

// Rounds each part to the nearest step. For 0x808080 red and green are (128 * 7 + 127) / 255 = 4
// and blue is 2, so the index is 128 + 16 + 2 = 146.
int ThreeThreeTwo(std::uint32_t c)
{
    const int r = (Red(c) * 7 + 127) / 255, g = (Green(c) * 7 + 127) / 255, b = (Blue(c) * 3 + 127) / 255;
    return r << 5 | g << 2 | b;
}

void PutLe16(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

std::uint32_t GetLe32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

struct DibFacts {
    int width = 0, height = 0, bits = 0, entries = 0;
    long long rowBytes = 0, imageBytes = 0;
};

// The facts of a packed DIB that this module makes; false for anything else.
bool ReadDib(const std::vector<std::uint8_t>& dib, DibFacts& f)
{
    if (dib.size() < std::size_t(kDibHeaderBytes) || GetLe32(dib.data()) != std::uint32_t(kDibHeaderBytes)) return false;
    f.width = int(GetLe32(dib.data() + 4));
    f.height = int(GetLe32(dib.data() + 8));
    f.bits = dib[14] | dib[15] << 8;
    if (GetLe32(dib.data() + 16) != 0) return false;  // compressed
    f.entries = DibColorTableEntries(f.bits);
    f.rowBytes = DibRowBytes(f.width, f.bits);
    f.imageBytes = DibImageBytes(f.width, f.height, f.bits);
    if (f.entries < 0 || f.imageBytes < 0) return false;
    // The length must match exactly, because DibPixel and WriteFrame index the data without bounds
    // checks. A 2 by 2 picture at 8 bits needs 40 + 4 * 256 + 2 * 4 = 1072 bytes.
    return dib.size() == std::size_t(kDibHeaderBytes + 4 * f.entries + f.imageBytes);
}

// The colour of pixel (x, row) of a packed DIB, rows counted bottom up.
std::uint32_t DibPixel(const std::vector<std::uint8_t>& dib, const DibFacts& f, int x, int row)
{
    const std::uint8_t* table = dib.data() + kDibHeaderBytes;
    const std::uint8_t* line = table + 4 * f.entries + f.rowBytes * row;
    auto entry = [&](int i) {
        const std::uint8_t* e = table + 4 * i;
        return std::uint32_t(e[2]) << 16 | std::uint32_t(e[1]) << 8 | e[0];
    };
    switch (f.bits) {
    case 4: return entry(x & 1 ? line[x / 2] & 15 : line[x / 2] >> 4);
    case 8: return entry(line[x]);
    case 16: return FromX1R5G5B5(std::uint32_t(line[2 * x] | line[2 * x + 1] << 8));
    default: return std::uint32_t(line[4 * x + 2]) << 16 | std::uint32_t(line[4 * x + 1]) << 8 | line[4 * x];
    }
}

// Owns the buffer that jpeg_mem_dest allocates with malloc when it is given a null pointer, hence
// free and not delete. WriteFrame's data pointer leads into it, so the sink must live until the
// chunk is written.
struct JpegSink {
    unsigned char* data = nullptr;
    unsigned long size = 0;
    ~JpegSink() { std::free(data); }
};

struct JpegError : jpeg_error_mgr {
    bool failed = false;
};

// Replaces libjpeg's default error_exit, which ends the process. The handler must not return, so
// it throws, and the catch in EncodeJpeg turns the error into a false result.
[[noreturn]] void ThrowJpeg(j_common_ptr info)
{
    static_cast<JpegError*>(info->err)->failed = true;
    throw 0;
}

// Baseline JPEG of the frame, top row first; false when libjpeg refuses.
bool EncodeJpeg(const std::vector<std::uint8_t>& dib, const DibFacts& f, int quality, JpegSink& out)
{
    jpeg_compress_struct info{};
    JpegError error;
    info.err = jpeg_std_error(&error);
    error.error_exit = ThrowJpeg;
    try {
        jpeg_create_compress(&info);
        jpeg_mem_dest(&info, &out.data, &out.size);
        info.image_width = JDIMENSION(f.width);
        info.image_height = JDIMENSION(f.height);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, std::clamp(quality, 1, 100), TRUE);
        jpeg_start_compress(&info, TRUE);
        std::vector<JSAMPLE> row(std::size_t(f.width) * 3);
        for (int y = 0; y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x) {
                // JPEG takes the top row first while the DIB stores the bottom row first, so row y
                // is read from height - 1 - y.
                const std::uint32_t c = DibPixel(dib, f, x, f.height - 1 - y);
                row[3 * x] = JSAMPLE(Red(c));
                row[3 * x + 1] = JSAMPLE(Green(c));
                row[3 * x + 2] = JSAMPLE(Blue(c));
            }
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&info, rows, 1);
        }
        jpeg_finish_compress(&info);
    } catch (...) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_destroy_compress(&info);
    return out.size > 0;
}

}  // namespace

int DibColorTableEntries(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 4: return 16;
    case 8: return 256;
    case 16:
    case 32: return 0;
    default: return -1;
    }
}

// Rounds the bits of a row up to whole 32-bit words: 3 pixels at 16 bits are 48 bits, (48 + 31) /
// 32 = 2 words, 8 bytes. The product is made in 64 bits, since width times depth can pass the
// range of int.
long long DibRowBytes(int width, int bitsPerPixel)
{
    if (width <= 0 || DibColorTableEntries(bitsPerPixel) < 0) return -1;
    return (static_cast<long long>(bitsPerPixel) * width + 31) / 32 * 4;
}

long long DibImageBytes(int width, int height, int bitsPerPixel)
{
    const long long row = DibRowBytes(width, bitsPerPixel);
    if (row < 0 || height <= 0) return -1;
    const long long bytes = row * height;
    return bytes > kMaxFileBytes ? -1 : bytes;
}

std::uint32_t DibRepresentedColor(std::uint32_t rgb, int bitsPerPixel)
{
    rgb &= 0xFFFFFF;
    switch (bitsPerPixel) {
    case 4: return kSixteenColors[NearestOfSixteen(rgb)];
    case 8: return PaletteColor(8, ThreeThreeTwo(rgb));
    case 16: return FromX1R5G5B5(ToX1R5G5B5(rgb));
    default: return rgb;
    }
}

std::vector<std::uint8_t> BitmapToPackedDib(const AviPicture& picture, int bitsPerPixel)
{
    const int entries = DibColorTableEntries(bitsPerPixel);
    const long long rowBytes = DibRowBytes(picture.width, bitsPerPixel);
    const long long imageBytes = DibImageBytes(picture.width, picture.height, bitsPerPixel);
    if (!picture.pixels || entries < 0 || imageBytes < 0) return {};
    // The zero fill matters: it leaves the compression field at 0, which ReadDib demands, clears
    // the row padding, and gives the 4-bit case below empty bytes to OR its two halves into.
    std::vector<std::uint8_t> dib(std::size_t(kDibHeaderBytes + 4 * entries + imageBytes), 0);
    std::uint8_t* h = dib.data();
    PutLe32(h, kDibHeaderBytes);
    PutLe32(h + 4, std::uint32_t(picture.width));
    PutLe32(h + 8, std::uint32_t(picture.height));  // positive: bottom up
    PutLe16(h + 12, 1);
    PutLe16(h + 14, std::uint32_t(bitsPerPixel));
    PutLe32(h + 20, std::uint32_t(imageBytes));
    PutLe32(h + 32, std::uint32_t(entries));
    std::uint8_t* table = h + kDibHeaderBytes;
    for (int i = 0; i < entries; ++i) {
        const std::uint32_t c = PaletteColor(bitsPerPixel, i);
        table[4 * i] = std::uint8_t(Blue(c));
        table[4 * i + 1] = std::uint8_t(Green(c));
        table[4 * i + 2] = std::uint8_t(Red(c));
    }
    std::uint8_t* pixels = table + 4 * entries;
    for (int y = 0; y < picture.height; ++y) {
        const std::uint32_t* source = picture.Row(picture.height - 1 - y);
        std::uint8_t* line = pixels + rowBytes * y;
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t c = source[x];
            switch (bitsPerPixel) {
            case 4: line[x / 2] |= std::uint8_t(x & 1 ? NearestOfSixteen(c) : NearestOfSixteen(c) << 4); break;
            case 8: line[x] = std::uint8_t(ThreeThreeTwo(c)); break;
            case 16: PutLe16(line + 2 * x, ToX1R5G5B5(c)); break;
            default:
                line[4 * x] = std::uint8_t(Blue(c));
                line[4 * x + 1] = std::uint8_t(Green(c));
                line[4 * x + 2] = std::uint8_t(Red(c));
            }
        }
    }
    return dib;
}

AviFileWriter::~AviFileWriter() { Abandon(); }

// position advances only after a complete write, so it is the offset of the next chunk as long as
// no write has failed. Close rewrites the headers with fwrite directly, as those bytes are already
// counted.
bool AviFileWriter::Put(const void* data, std::size_t size)
{
    if (!file || std::fwrite(data, 1, size, file) != size) return false;
    position += static_cast<long long>(size);
    return true;
}

bool AviFileWriter::PutU32(std::uint32_t v)
{
    std::uint8_t b[4];
    PutLe32(b, v);
    return Put(b, 4);
}

bool AviFileWriter::Open(const std::string& path, int framesPerSecond, const std::vector<std::uint8_t>& format,
                         AviCompression kind, int quality)
{
    Abandon();
    error.clear();
    DibFacts f;
    // The format is a header with its colour table; check it as a frame of
    // that size would be checked.
    if (format.size() < std::size_t(kDibHeaderBytes)) {
        error = "unknown frame format";
        return false;
    }
    // Zero bytes are added in place of the pixels so that ReadDib's exact length test also applies
    // here. The format must therefore be just the header and colour table; a whole frame is
    // refused.
    std::vector<std::uint8_t> probe(format);
    const long long image = DibImageBytes(int(GetLe32(format.data() + 4)), int(GetLe32(format.data() + 8)),
                                          format[14] | format[15] << 8);
    if (image < 0 || framesPerSecond < 1) {
        error = image < 0 ? "unknown frame format" : "frame rate below 1";
        return false;
    }
    probe.resize(probe.size() + std::size_t(image));
    if (!ReadDib(probe, f)) {
        error = "unknown frame format";
        return false;
    }
    compression = kind;
    jpegQuality = quality;
    rate = framesPerSecond;
    width = f.width;
    height = f.height;
    bits = f.bits;
    // A Motion JPEG stream is described as 24 bits without a colour table whatever the depth of
    // the DIBs; bits keeps the source depth, which WriteFrame still compares.
    if (kind == AviCompression::MotionJpeg) {
        formatHeader.assign(std::size_t(kDibHeaderBytes), 0);
        std::uint8_t* h = formatHeader.data();
        PutLe32(h, kDibHeaderBytes);
        PutLe32(h + 4, std::uint32_t(width));
        PutLe32(h + 8, std::uint32_t(height));
        PutLe16(h + 12, 1);
        PutLe16(h + 14, 24);
        PutLe32(h + 16, FourCc("MJPG"));
        PutLe32(h + 20, std::uint32_t(std::min<long long>(3LL * width * height, kMaxFileBytes)));
    } else {
        formatHeader.assign(format.begin(), format.begin() + kDibHeaderBytes + 4 * f.entries);
    }

    // Written into a temporary file beside the target, which replaces it
    // only when Close completes it (platform/atomicfile.h).
    if (!out.Open(path, error)) return false;
    file = out.Stream();
    tempPath = out.TemporaryPath();
    position = 0;
    index.clear();
    largestFrame = 0;
    // The counts are not known yet, so zeros hold their place; the length depends on formatHeader
    // alone, so Close can overwrite these bytes exactly. They end in the fourcc 'movi', hence the
    // 4: a 40-byte format gives 224 bytes and moviStart 220.
    const std::vector<std::uint8_t> headers = Headers(0, 0);
    moviStart = static_cast<long long>(headers.size()) - 4;
    if (!Put(headers.data(), headers.size())) {
        error = std::strerror(errno);
        Abandon();
        return false;
    }
    return true;
}

std::vector<std::uint8_t> AviFileWriter::Headers(std::uint32_t frames, long long riffBytes) const
{
    const std::uint32_t fmtBytes = std::uint32_t(formatHeader.size());
    // Each (8 + n) is a chunk's id and size with its n bytes, and the leading 4 is the list type;
    // with a 40-byte format strl is 116 and hdrl 192.
    const std::uint32_t strlBytes = 4 + (8 + 56) + (8 + fmtBytes);
    const std::uint32_t hdrlBytes = 4 + (8 + 56) + (8 + strlBytes);
    const std::uint32_t handler = compression == AviCompression::MotionJpeg ? FourCc("MJPG") : 0;
    const std::uint32_t buffer = largestFrame ? largestFrame : std::uint32_t(DibImageBytes(width, height, bits));
    const std::uint32_t microseconds = std::uint32_t(std::lround(1e6 / rate));
    const long long bytesPerSecond = static_cast<long long>(buffer) * rate;

    std::vector<std::uint8_t> out;
    out.reserve(256 + formatHeader.size());
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(t[i]));
    };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    std::uint8_t avih[56] = {};
    PutLe32(avih, microseconds);
    PutLe32(avih + 4, std::uint32_t(std::min<long long>(bytesPerSecond, 0xFFFFFFFFLL)));
    PutLe32(avih + 12, kAvifHasIndex);
    PutLe32(avih + 16, frames);
    PutLe32(avih + 24, 1);  // streams
    PutLe32(avih + 28, buffer);
    PutLe32(avih + 32, std::uint32_t(width));
    PutLe32(avih + 36, std::uint32_t(height));

    std::uint8_t strh[56] = {};
    PutLe32(strh, FourCc("vids"));
    PutLe32(strh + 4, handler);
    PutLe32(strh + 20, 1);  // scale
    PutLe32(strh + 24, std::uint32_t(rate));
    PutLe32(strh + 32, frames);  // length
    PutLe32(strh + 36, buffer);
    PutLe16(strh + 52, std::uint32_t(width));
    PutLe16(strh + 54, std::uint32_t(height));

    tag("RIFF");
    u32(std::uint32_t(riffBytes));
    tag("AVI ");
    tag("LIST");
    u32(hdrlBytes);
    tag("hdrl");
    tag("avih");
    u32(56);
    out.insert(out.end(), avih, avih + 56);
    tag("LIST");
    u32(strlBytes);
    tag("strl");
    tag("strh");
    u32(56);
    out.insert(out.end(), strh, strh + 56);
    tag("strf");
    u32(fmtBytes);
    out.insert(out.end(), formatHeader.begin(), formatHeader.end());
    tag("LIST");
    u32(4);  // the movi list's size, fixed by Close
    tag("movi");
    return out;
}

bool AviFileWriter::WriteFrame(const std::vector<std::uint8_t>& dib)
{
    if (!file) return false;
    DibFacts f;
    if (!ReadDib(dib, f) || f.width != width || f.height != height || f.bits != bits) {
        error = "frame does not match the stream format";
        return false;
    }
    JpegSink jpeg;
    const std::uint8_t* data = dib.data() + kDibHeaderBytes + 4 * f.entries;
    long long size = f.imageBytes;
    if (compression == AviCompression::MotionJpeg) {
        if (!EncodeJpeg(dib, f, jpegQuality, jpeg)) {
            error = "JPEG compression failed";
            return false;
        }
        data = jpeg.data;
        size = static_cast<long long>(jpeg.size);
    }
    // RIFF chunks start on even offsets: an odd frame gets one zero byte after it, which its
    // stored size does not count.
    const long long padded = size + (size & 1);
    // Room for this chunk, the index with its entry, and nothing beyond 31 bits.
    const long long after = position + 8 + padded + 8 + 16LL * (static_cast<long long>(index.size()) + 1);
    // Refused before a byte of the chunk is written, so Close can still finish the file with the
    // frames it has. With position 224 and a 3-byte first frame the total is 224 + 8 + 4 + 8 + 16
    // = 260.
    if (after > kMaxFileBytes) {
        error = "the file would exceed the size of an AVI 1.0 file";
        return false;
    }
    const long long chunkStart = position;
    const char* id = compression == AviCompression::MotionJpeg ? "00dc" : "00db";
    const std::uint8_t zero = 0;
    if (!Put(id, 4) || !PutU32(std::uint32_t(size)) || !Put(data, std::size_t(size)) || (size & 1 && !Put(&zero, 1))) {
        error = std::string("cannot write the file: ") + std::strerror(errno ? errno : EIO);
        return false;
    }
    // Offsets count from the 'movi' fourcc, so the first chunk is at 4. The entry is added after
    // the whole chunk is out, so FrameCount counts complete frames.
    index.push_back({std::uint32_t(chunkStart - moviStart), std::uint32_t(size)});
    largestFrame = std::max(largestFrame, std::uint32_t(size));
    return true;
}

// Appends the index, seeks back to rewrite the headers and the size of the movi list, then commits
// the temporary file. ok carries the first failure through and skips the writes after it.
bool AviFileWriter::Close()
{
    if (!file) return false;
    // Taken before the index is written, since idx1 follows the movi list and is not part of it.
    const long long moviEnd = position;
    bool ok = Put("idx1", 4) && PutU32(std::uint32_t(16 * index.size()));
    const std::uint32_t id = compression == AviCompression::MotionJpeg ? FourCc("00dc") : FourCc("00db");
    for (const IndexEntry& e : index)
        ok = ok && PutU32(id) && PutU32(kAviifKeyFrame) && PutU32(e.offset) && PutU32(e.size);
    const long long end = position;
    ok = ok && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        const std::vector<std::uint8_t> headers = Headers(std::uint32_t(index.size()), end - 8);
        ok = std::fwrite(headers.data(), 1, headers.size(), file) == headers.size();
        // The size field lies just before 'movi' and covers the fourcc and the chunks: with
        // moviStart 220 and one 16-byte frame it is 248 - 220 = 28. The headers written above have
        // put 4 there again, so this must come after them.
        ok = ok && std::fseek(file, moviStart - 4, SEEK_SET) == 0;
        std::uint8_t size[4];
        PutLe32(size, std::uint32_t(moviEnd - moviStart));
        ok = ok && std::fwrite(size, 1, 4, file) == 4;
    }
    file = nullptr;
    std::string why;
    if (ok && !out.Commit(why)) {
        error = why;
        ok = false;
    } else if (!ok) {
        error = std::string("cannot write the file: ") + std::strerror(errno ? errno : EIO);
    }
    if (!ok) out.Discard();
    tempPath.clear();
    return ok;
}

// Leaves index and error as they are, so the frame count and the reason of a failure can still be
// read; later calls of WriteFrame and Close return false because file is null.
void AviFileWriter::Abandon()
{
    file = nullptr;
    out.Discard();
    tempPath.clear();
}
