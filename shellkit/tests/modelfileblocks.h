#pragma once
// The pieces of a model file the model-file tests put together byte by
// byte: little-endian words, the header and a 24-bit icon block.

#include <cstdint>
#include <string>

namespace modelfileblocks {

inline std::string Word(std::uint32_t v)
{
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

inline std::string Header(std::int32_t version, std::int32_t icon, std::int32_t info, std::int32_t model)
{
    return Word(version) + Word(icon) + Word(info) + Word(model);
}

// A 24-bit picture whose pixel (x, y) is red 8x, green 8y, blue 128, as an
// icon block: bit count, then rows from the top in blue, green, red order.
inline std::string GradientBlock24()
{
    std::string block = Word(24);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            block.push_back(static_cast<char>(128));
            block.push_back(static_cast<char>(8 * y));
            block.push_back(static_cast<char>(8 * x));
        }
    return block;
}

}  // namespace modelfileblocks
