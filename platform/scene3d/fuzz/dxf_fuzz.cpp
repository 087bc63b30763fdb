// libFuzzer target of the DXF reader: the input is the file.
//
// Build with clang (configure with CMAKE_CXX_COMPILER=clang++, then
// make dxf_fuzz) and run
//   dxf_fuzz -max_len=4096 corpus/

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/scene3d/dxfreader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    scene3d::DxfReader reader;
    reader.Read(in);
    std::vector<scene3d::Vector3f> vertices, normals;
    std::vector<unsigned> faces;
    std::vector<int> colors;
    reader.CopyVertices(vertices);
    reader.BuildFaces(faces, normals, colors);
    // Every index handed over must lie inside the lists.
    std::size_t p = 0;
    while (p < faces.size()) {
        const unsigned count = faces[p++];
        if (count < 3 || count > 4 || faces.size() - p < 2 * count) __builtin_trap();
        for (unsigned c = 0; c < count; ++c, p += 2)
            if (faces[p] >= vertices.size() || faces[p + 1] >= normals.size()) __builtin_trap();
    }
    return 0;
}
