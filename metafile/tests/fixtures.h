/*
 * Builds enhanced metafiles in memory for the tests. Single records come from libuemf or from raw
 * words and are joined as strings; File then puts a header in front and an end record behind, and
 * fills in the total length and record count last, since both depend on the finished bytes.
 * Numbers are copied in the machine's byte order, which has to be little-endian to match the
 * format.
 */
#pragma once
// Metafile fixtures made without the project's writer: records built by
// libuemf, and hand-assembled bytes.

#include <uemf.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

namespace metafile::testing {

// A record from 32-bit words: type, size (filled in), then the words.
inline std::string Words(std::uint32_t type, std::initializer_list<std::uint32_t> words)
{
    std::string r;
    // The size counts the type and size words too: three words give 8 + 12 = 20 bytes.
    const std::uint32_t size = static_cast<std::uint32_t>(8 + 4 * words.size());
    r.append(reinterpret_cast<const char*>(&type), 4);
    r.append(reinterpret_cast<const char*>(&size), 4);
    for (std::uint32_t w : words) r.append(reinterpret_cast<const char*>(&w), 4);
    return r;
}

// Takes over a record made by libuemf.
inline std::string Take(char* record)
{
    // The length is read from the record, as the bytes contain zeros. The copy must be made before
    // the record is freed, and the pointer must not be null.
    std::string r(record, reinterpret_cast<const U_EMR*>(record)->nSize);
    std::free(record);
    return r;
}

// Bounds are in pixels, the frame in hundredths of a millimetre.
struct Frame {
    int boundsRight = 999, boundsBottom = 999;  // bounds from (0, 0)
    int frameRight = 26432, frameBottom = 26458;  // scale about 1 on the 96-dpi screen
};

// A hand-assembled header of 88, 100 or 108 bytes.
inline std::string Header(int size, const Frame& f)
{
    // Fields not set below stay zero, among them the left and top edges and the description. The
    // last one set ends at byte 88, so the shortest header holds them all.
    std::string h(static_cast<std::size_t>(size), '\0');
    auto put = [&](std::size_t at, std::uint32_t v) { std::memcpy(&h[at], &v, 4); };
    put(0, 1);
    put(4, static_cast<std::uint32_t>(size));
    put(16, static_cast<std::uint32_t>(f.boundsRight));
    put(20, static_cast<std::uint32_t>(f.boundsBottom));
    put(32, static_cast<std::uint32_t>(f.frameRight));
    put(36, static_cast<std::uint32_t>(f.frameBottom));
    put(40, 0x464D4520);
    put(44, 0x10000);
    // 1920 by 1080 pixels on 508 by 286 mm, which is about 96 dpi.
    put(72, 1920);
    put(76, 1080);
    put(80, 508);
    put(84, 286);
    return h;
}

// A whole file: header, records, end record; sizes and counts filled in.
inline std::string File(const std::string& records, const Frame& f = {}, int headerSize = 108)
{
    std::string file = Header(headerSize, f) + records + Words(14, {0, 16, 0});
    const std::uint32_t bytes = static_cast<std::uint32_t>(file.size());
    std::memcpy(&file[48], &bytes, 4);
    std::uint32_t count = 0;
    // Steps from record to record by their sizes, so no size may be 0 or the loop would not end.
    // One rectangle gives 108 + 24 + 20 = 152 bytes and a count of 3.
    for (std::size_t at = 0; at + 8 <= file.size();) {
        std::uint32_t size;
        std::memcpy(&size, &file[at + 4], 4);
        ++count;
        at += size;
    }
    std::memcpy(&file[52], &count, 4);
    return file;
}

inline U_LOGFONT Logfont(int height, int weight, int italic, int charset, const char16_t* face)
{
    uint16_t name[32] = {};
    // Stops at 31 characters, so the name keeps its closing zero.
    for (int i = 0; face[i] && i < 31; ++i) name[i] = face[i];
    return logfont_set(height, 0, 0, 0, weight, static_cast<uint8_t>(italic), 0, 0, static_cast<uint8_t>(charset), 0,
                       0, 0, 0, name);
}

inline std::string FontRecord(std::uint32_t handle, int height, int weight, int italic, int charset,
                              const char16_t* face)
{
    const U_LOGFONT lf = Logfont(height, weight, italic, charset, face);
    return Take(U_EMREXTCREATEFONTINDIRECTW_set(handle, reinterpret_cast<const char*>(&lf), nullptr));
}

inline std::string TextRecord(int left, int top, int right, int bottom, const char16_t* text)
{
    std::u16string copy = text;
    // Zero spacing for up to 64 characters; longer texts need a larger array.
    std::uint32_t dx[64] = {};
    char* emrtext = emrtext_set(point32_set(left, top), static_cast<U_NUM_STR>(copy.size()), 2, copy.data(), 0,
                                U_RECTL{0, 0, -1, -1}, dx);
    std::string r = Take(U_EMREXTTEXTOUTW_set(U_RECTL{left, top, right, bottom}, U_GM_COMPATIBLE, 1, 1,
                                              reinterpret_cast<PU_EMRTEXT>(emrtext)));
    // The text block is a separate allocation, which Take does not free with the record.
    std::free(emrtext);
    return r;
}

}  // namespace metafile::testing
