#pragma once
// Video files of the 3D animation: packed device-independent bitmaps made
// from 0x00RRGGBB pictures, and a writer of RIFF AVI 1.0 files with one
// video stream (uncompressed frames or Motion JPEG) and an idx1 index.
//
// Frame layout: a 40-byte BITMAPINFOHEADER, the colour table (4 bytes an
// entry, blue first) for 4 and 8 bits, then the rows bottom up, each padded
// to 32 bits. 32 bits are B, G, R, 0; 16 bits are X1R5G5B5 little endian;
// 8 bits index a fixed 3-3-2 palette (red and green in eight steps, blue in
// four), 4 bits the sixteen standard colours of the 16-colour screens.
//
// The writer writes to a temporary name in the target's folder and renames
// it over the target only when Close succeeds, so a recording that fails
// or is abandoned leaves the previous file of that name as it was.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/atomicfile.h"

// A picture as rows of 0x00RRGGBB words.
struct AviPicture {
    const std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    long long stride = 0;  // words from one row to the next
    const std::uint32_t* Row(int y) const { return pixels + stride * y; }
};

// Bytes per padded row and per image at the depth; -1 when the sizes are
// not positive or the image would exceed the 32-bit sizes of the format.
long long DibRowBytes(int width, int bitsPerPixel);
long long DibImageBytes(int width, int height, int bitsPerPixel);
// The colour the depth keeps of a 0x00RRGGBB colour (the palette entry it
// maps to for 4 and 8 bits).
std::uint32_t DibRepresentedColor(std::uint32_t rgb, int bitsPerPixel);
// Header, colour table and pixels; empty when the depth is not 4, 8, 16 or
// 32 or the picture is empty or too large.
std::vector<std::uint8_t> BitmapToPackedDib(const AviPicture& picture, int bitsPerPixel);
// Offsets into a packed DIB.
inline constexpr int kDibHeaderBytes = 40;
int DibColorTableEntries(int bitsPerPixel);

enum class AviCompression { None = 0, MotionJpeg = 1 };

class AviFileWriter {
public:
    AviFileWriter() = default;
    ~AviFileWriter();  // abandons an unfinished file
    AviFileWriter(const AviFileWriter&) = delete;
    AviFileWriter& operator=(const AviFileWriter&) = delete;

    // Starts a file for frames of the format (a packed DIB's header and
    // colour table); false with the reason in Error() when the folder
    // cannot take a new file or the format is not one this writer makes.
    bool Open(const std::string& path, int framesPerSecond, const std::vector<std::uint8_t>& format,
              AviCompression compression, int jpegQuality = 90);
    // One key frame: the packed DIB of a frame in the opened format; for
    // Motion JPEG it is compressed here. False (nothing written) when the
    // frame does not match the format, the disk refuses, or the file would
    // pass the 32-bit sizes of AVI 1.0.
    bool WriteFrame(const std::vector<std::uint8_t>& packedDib);
    // Completes the headers and the index and puts the file in place.
    bool Close();
    // Removes the unfinished file; the target is left untouched.
    void Abandon();

    bool IsOpen() const { return file != nullptr; }
    int FrameCount() const { return int(index.size()); }
    const std::string& Error() const { return error; }
    const std::string& TemporaryPath() const { return tempPath; }

private:
    struct IndexEntry {
        std::uint32_t offset, size;
    };
    bool Put(const void* data, std::size_t size);
    bool PutU32(std::uint32_t v);
    std::vector<std::uint8_t> Headers(std::uint32_t frames, long long riffBytes) const;

    platform::AtomicFile out;
    std::FILE* file = nullptr;  // out's stream while open
    std::string tempPath, error;
    std::vector<std::uint8_t> formatHeader;  // strf: header and colour table
    AviCompression compression = AviCompression::None;
    int jpegQuality = 90;
    int rate = 25, width = 0, height = 0, bits = 32;
    std::uint32_t largestFrame = 0;
    long long moviStart = 0;  // file offset of the 'movi' fourcc
    long long position = 0;
    std::vector<IndexEntry> index;
};
