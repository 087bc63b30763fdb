// libFuzzer target of the texture reader: the input is the file.
//
// Build with clang (configure with CMAKE_CXX_COMPILER=clang++, then
// make texture_fuzz) and run
//   texture_fuzz -max_len=4096 corpus/

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/scene3d/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    scene3d::Texture t;
    std::string error;
    const bool ok = scene3d::ReadTexture(std::string(reinterpret_cast<const char*>(data), size), t, &error);
    // A picture read holds exactly its pixels; a refusal says why and holds none.
    if (ok && t.pixels.size() != std::size_t(t.width) * std::size_t(t.height)) __builtin_trap();
    if (!ok && (error.empty() || !t.pixels.empty())) __builtin_trap();
    return 0;
}
