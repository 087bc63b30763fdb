/*
 * Hands out three objects by reference, each a function-local static built on first use, so a
 * change made through one call is what later callers see. The text conversion stands apart and
 * keeps no state between calls.
 */
#include "shellkit/canvasstate.h"

namespace shellkit {

DrawSettings& SharedDrawSettings()
{
    static DrawSettings settings;
    return settings;
}

draw::LOGFONT& SharedFontDescription()
{
    static draw::LOGFONT font;
    return font;
}

std::string& PendingModelText()
{
    static std::string text;
    return text;
}

std::string AnsiToUtf8(const std::string& text)
{
    // The five bytes that Windows-1252 leaves unassigned, such as 0x81, keep their own value.
    static const char16_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                       0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes outside 0x80 to 0x9F are their own code point. Byte 0x80 becomes U+20AC, takes the
        // three-byte branch and comes out as E2 82 AC.
        const unsigned cp = (u >= 0x80 && u < 0xA0) ? kHigh[u - 0x80] : u;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace shellkit
