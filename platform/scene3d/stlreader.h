#pragma once
// Reader of stereolithography files, text or binary: every triangle keeps
// three vertices of its own and the file's facet normal for its corners.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "platform/scene3d/export.h"
#include "platform/scene3d/math3d.h"

namespace scene3d {

// Files larger than this are refused when read by name.
inline constexpr std::size_t kMaxStlFileBytes = std::size_t(256) << 20;

class KVX_SCENE3D_API StlReader {
public:
    // False when the file cannot be opened or a binary file is shorter than
    // its header. A text file ends at its first malformed facet and a binary
    // one at its first incomplete (or non-finite) record; the triangles
    // before count.
    bool Read(const std::string& fileName);
    // The same from a stream of the given size in bytes.
    bool Read(std::istream& in, std::uint64_t size);

    void CopyVertices(std::vector<Vector3f>& vertices) const { vertices = vertices_; }
    // For each whole triangle j: 3, 3j, j, 3j+1, j, 3j+2, j; then one 0.
    void BuildFaces(std::vector<unsigned>& faceData, std::vector<Vector3f>& normals) const;

    std::size_t TriangleCount() const { return vertices_.size() / 3; }

private:
    bool ReadText(std::istream& in);
    bool ReadBinary(std::istream& in);
    std::vector<Vector3f> normals_, vertices_;
};

}  // namespace scene3d
