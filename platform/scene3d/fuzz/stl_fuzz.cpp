// libFuzzer target of the STL reader: the input is the file.
//
// Build with clang (configure with CMAKE_CXX_COMPILER=clang++, then
// make stl_fuzz) and run
//   stl_fuzz -max_len=4096 corpus/

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/scene3d/stlreader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    scene3d::StlReader reader;
    reader.Read(in, size);
    std::vector<scene3d::Vector3f> vertices, normals;
    std::vector<unsigned> faces;
    reader.CopyVertices(vertices);
    reader.BuildFaces(faces, normals);
    // Every index handed over must lie inside the lists.
    for (std::size_t p = 0; p + 1 < faces.size(); p += 7)
        for (int c = 0; c < 3; ++c)
            if (faces[p + 1 + 2 * c] >= vertices.size() || faces[p + 2 + 2 * c] >= normals.size()) __builtin_trap();
    return 0;
}
