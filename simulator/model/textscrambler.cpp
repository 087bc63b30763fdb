/*
 * Shifts each byte by a key that depends on its position, modulo 256, and writes it as a
 * two-character hex group between a leading tag and the trailing step. Unscrambling reads the tag
 * and step first, then subtracts the same shifts, so the key formula and kOffset must agree in
 * both functions.
 */
#include "simulator/model/textscrambler.h"

#include <cstdint>

namespace {

// Every byte is moved by this much more; fixed, so a text scrambled at any
// time unscrambles at any other.
constexpr std::uint32_t kOffset = 0x2D;

const char kDigits[] = "0123456789abcdef";

void PutHex(std::string& out, unsigned value)
{
    out += value < 16 ? ' ' : kDigits[(value >> 4) & 0xF];
    out += kDigits[value & 0xF];
}

// "%2x" read back: a blank before a single digit is skipped.
bool GetHex(const std::string& text, std::size_t at, unsigned& value)
{
    value = 0;
    bool digit = false;
    // Reads two characters without a bounds check, so the caller ensures they exist. " 7" gives 7,
    // while "7 " and two blanks are refused.
    for (std::size_t i = at; i < at + 2; ++i) {
        const char c = text[i];
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c == ' ' && !digit && i == at)
            continue;
        else
            return false;
        value = value * 16 + static_cast<unsigned>(v);
        digit = true;
    }
    return digit;
}

}  // namespace

std::string ScrambleText(const std::string& text, int step)
{
    std::string out = "53";
    out.reserve(text.size() * 2 + 4);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Computed in 64 bits so that a long text does not overflow the product. For 'A' (65) at
        // position 0 with step 3 the key is 3, the shift 3 + 45 = 48 and the sum 113, written
        // "71"; the whole result is "5371 3".
        const std::uint64_t key = (static_cast<std::uint64_t>(i) + 1) * static_cast<std::uint64_t>(step);
        const unsigned c = static_cast<unsigned char>(text[i]);
        PutHex(out, static_cast<unsigned>((c + key % 255 + kOffset) % 256));
    }
    PutHex(out, static_cast<unsigned>(step) & 0xFF);
    return out;
}

bool UnscrambleText(const std::string& hex, std::string& text)
{
    text.clear();
    if (hex.size() < 4 || hex.size() % 2 != 0) return false;
    unsigned tag = 0, step = 0;
    if (!GetHex(hex, 0, tag) || (tag != 0x53 && tag != 0x63 && tag != 0)) return false;
    if (!GetHex(hex, hex.size() - 2, step)) return false;
    // Counts the step's group too, which is why the loop stops one short: "5371 3" has two groups
    // and one byte of text.
    const std::size_t groups = (hex.size() - 2) / 2;
    for (std::size_t i = 0; i + 1 < groups; ++i) {
        unsigned x = 0;
        // On this failure text keeps the bytes decoded so far, so the caller must not use it after
        // false.
        if (!GetHex(hex, 2 + 2 * i, x)) return false;
        // Tag 0x53 multiplies position and step as ScrambleText does; the other two accepted tags
        // add them.
        const std::uint64_t key = tag == 0x53 ? (static_cast<std::uint64_t>(i) + 1) * step : i + step;
        const std::uint64_t shift = key % 255 + kOffset;
        // The added 512 keeps the unsigned difference from going below zero: 113 + 512 - 48 = 577,
        // and 577 % 256 = 65, the 'A' again.
        const unsigned byte = static_cast<unsigned>((x + 256 * 2 - shift % 256) % 256);
        if (byte == 0) break;  // the text ends at a zero, as a C text does
        text += static_cast<char>(byte);
    }
    return true;
}
