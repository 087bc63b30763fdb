/*
 * Stores polygon geometry in two forms and hands both out as triangles. Mesh keeps separate
 * groups, each with its own vertices and one corner count. MeshBuilder keeps common vertex and
 * normal lists under faces of mixed corner counts, and shifts the indices of whatever it takes in
 * past the entries it already holds. Its vertices can be marked as moving parts: the marking saves
 * their rest places, later scaling and translation are recorded as well as applied, and each
 * motion is worked out afresh from the rest.
 */
#include "platform/scene3d/mesh.h"

#include <algorithm>

namespace scene3d {

Visual::~Visual() = default;

void Box::Extend(const Vec3& p)
{
    // The first point becomes both corners, so a box around (5, 5, 5) alone does not reach back to
    // the origin.
    if (empty) {
        min = max = p;
        empty = false;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        min[i] = std::min(min[i], p[i]);
        max[i] = std::max(max[i], p[i]);
    }
}

int Mesh::AddGroup(std::size_t vertexCount, std::size_t faceCount, int verticesPerFace,
                   const std::vector<unsigned>& indices)
{
    // The checks come before the group is built, so a refused call leaves the mesh as it was.
    // Accepted vertices sit at the origin until SetVertices fills them.
    if (verticesPerFace < 3 || indices.size() != faceCount * std::size_t(verticesPerFace)) return -1;
    for (unsigned i : indices)
        if (i >= vertexCount) return -1;
    MeshGroup g;
    g.vertices.resize(vertexCount);
    g.verticesPerFace = verticesPerFace;
    g.indices = indices;
    groups_.push_back(std::move(g));
    return int(groups_.size()) - 1;
}

bool Mesh::SetVertices(int group, std::size_t first, const std::vector<Vertex>& records)
{
    if (group < 0 || std::size_t(group) >= groups_.size()) return false;
    auto& v = groups_[std::size_t(group)].vertices;
    // Testing first on its own keeps the unsigned subtraction from wrapping. With 4 vertices,
    // first = 3 leaves room for one record.
    if (first > v.size() || records.size() > v.size() - first) return false;
    std::copy(records.begin(), records.end(), v.begin() + std::ptrdiff_t(first));
    return true;
}

bool Mesh::SetGroupColor(int group, Argb color)
{
    if (group < 0 || std::size_t(group) >= groups_.size()) return false;
    groups_[std::size_t(group)].color = color;
    return true;
}

Box Mesh::GetBox() const
{
    Box b;
    for (const auto& g : groups_)
        for (const auto& v : g.vertices) b.Extend(v.position);
    return b;
}

void Mesh::ForEachTriangle(const TriangleVisitor& visit) const
{
    for (const auto& g : groups_) {
        const std::size_t n = std::size_t(g.verticesPerFace);
        for (std::size_t f = 0; f < g.FaceCount(); ++f) {
            // A quad 0 1 2 3 gives (0, 1, 2) and (0, 2, 3): n corners make n - 2 triangles of the
            // same winding.
            const unsigned* idx = &g.indices[f * n];
            // A fan from the first corner, as the renderer draws polygons.
            for (std::size_t c = 1; c + 1 < n; ++c)
                visit(g.vertices[idx[0]].position, g.vertices[idx[c]].position, g.vertices[idx[c + 1]].position);
        }
    }
}

MeshBuilder::MeshBuilder() = default;

bool MeshBuilder::AddFaces(const std::vector<Vec3>& vertices, const std::vector<Vec3>& normals,
                           const std::vector<unsigned>& faceData)
{
    // Faces collect here first, so an error halfway through the data leaves the builder's own
    // lists untouched.
    std::vector<BuilderFace> faces;
    std::size_t p = 0;
    const unsigned vbase = unsigned(vertices_.size()), nbase = unsigned(normals_.size());
    while (true) {
        if (p >= faceData.size()) return false;  // no terminating 0
        const unsigned count = faceData[p++];
        if (count == 0) break;
        // Each corner takes two entries. Halving what remains, instead of doubling count, keeps a
        // huge count from overflowing.
        if (count < 3 || (faceData.size() - p) / 2 < count) return false;
        BuilderFace f;
        for (unsigned c = 0; c < count; ++c) {
            const unsigned vi = faceData[p++], ni = faceData[p++];
            if (vi >= vertices.size() || ni >= normals.size()) return false;
            f.vertices.push_back(vbase + vi);
            f.normals.push_back(nbase + ni);
        }
        faces.push_back(std::move(f));
    }
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.end());
    normals_.insert(normals_.end(), normals.begin(), normals.end());
    faces_.insert(faces_.end(), std::make_move_iterator(faces.begin()), std::make_move_iterator(faces.end()));
    return true;
}

void MeshBuilder::AddMesh(const Mesh& mesh)
{
    for (const auto& g : mesh.Groups()) {
        const unsigned base = unsigned(vertices_.size());
        for (const auto& v : g.vertices) {
            vertices_.push_back(v.position);
            normals_.push_back(v.normal);
        }
        const std::size_t n = std::size_t(g.verticesPerFace);
        for (std::size_t f = 0; f < g.FaceCount(); ++f) {
            BuilderFace face;
            // The group's colour becomes the face's; the vertices' own colours and texture
            // coordinates are not carried over.
            face.color = g.color;
            for (std::size_t c = 0; c < n; ++c) {
                face.vertices.push_back(base + g.indices[f * n + c]);
                face.normals.push_back(base + g.indices[f * n + c]);
            }
            faces_.push_back(std::move(face));
        }
    }
}

void MeshBuilder::AddMeshBuilder(const MeshBuilder& other)
{
    // Inserting a vector's own range into itself is undefined, so a builder is not appended to
    // itself.
    if (&other == this) return;
    const unsigned vbase = unsigned(vertices_.size()), nbase = unsigned(normals_.size());
    if (!other.uv_.empty() || !uv_.empty()) {
        // Runs before vertices_ grows: padding to the old count keeps the pairs aligned. With 4
        // bare vertices here and 3 textured ones coming, entries 0 to 3 are (0, 0) and 4 to 6 the
        // other's.
        uv_.resize(vertices_.size());
        for (std::size_t i = 0; i < other.vertices_.size(); ++i) uv_.push_back(other.GetTextureCoordinate(i));
    }
    vertices_.insert(vertices_.end(), other.vertices_.begin(), other.vertices_.end());
    normals_.insert(normals_.end(), other.normals_.begin(), other.normals_.end());
    for (BuilderFace f : other.faces_) {
        for (auto& v : f.vertices) v += vbase;
        for (auto& n : f.normals) n += nbase;
        faces_.push_back(std::move(f));
    }
}

void MeshBuilder::Scale(const Vec3& s)
{
    for (auto& v : vertices_) v = {v.x * s.x, v.y * s.y, v.z * s.z};
    // The newest change goes on the left, as it acts last on column vectors: scaling by 2, then
    // translating by 1 takes 3 to 7.
    if (!parts_.empty()) partBasis_ = Mat4::Scale(s) * partBasis_;
}

void MeshBuilder::Translate(const Vec3& t)
{
    for (auto& v : vertices_) v = v + t;
    if (!parts_.empty()) partBasis_ = Mat4::Translation(t) * partBasis_;
}

void MeshBuilder::SetVertexParts(std::vector<unsigned> parts)
{
    // A short list is filled up with 0, the still part. The basis restarts at identity because the
    // saved places already include earlier changes.
    parts.resize(vertices_.size());
    parts_ = std::move(parts);
    partRest_ = vertices_;
    partRestNormals_ = normals_;
    partBasis_ = Mat4::Identity();
}

void MeshBuilder::SetPartMotion(unsigned part, const Mat4& motion)
{
    if (part == 0) return;
    // The motion acts first, in the coordinates of the marking, and the recorded changes follow.
    // Starting from partRest_ means that repeated calls replace each other and do not add up.
    const Mat4 place = partBasis_ * motion;
    for (std::size_t i = 0; i < parts_.size() && i < vertices_.size(); ++i) {
        if (parts_[i] != part) continue;
        vertices_[i] = place.TransformPoint(partRest_[i]);
        if (i < normals_.size() && i < partRestNormals_.size()) {
            Vec3 n = motion.TransformDirection(partRestNormals_[i]);
            // A normal that cannot be normalised keeps its present value.
            if (Normalize(n)) normals_[i] = n;
        }
    }
}

void MeshBuilder::SetColor(Argb color)
{
    for (auto& f : faces_) f.color = color;
}

Box MeshBuilder::GetBox() const
{
    Box b;
    for (const auto& v : vertices_) b.Extend(v);
    return b;
}

void MeshBuilder::ForEachTriangle(const TriangleVisitor& visit) const
{
    for (const auto& f : faces_)
        for (std::size_t c = 1; c + 1 < f.vertices.size(); ++c)
            visit(vertices_[f.vertices[0]], vertices_[f.vertices[c]], vertices_[f.vertices[c + 1]]);
}

}  // namespace scene3d
