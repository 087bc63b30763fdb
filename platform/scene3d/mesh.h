#pragma once
// Meshes of vertex groups (the generators' output) and mesh builders of
// indexed faces (shapes and geometry files).

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/scene3d/visual.h"

namespace scene3d {

struct Vertex {
    Vec3 position, normal;
    float u = 0.0f, v = 0.0f;
    Argb color = 0xFFFFFFFF;
};

// One group: faces of the same vertex count over the group's own vertices.
struct MeshGroup {
    std::vector<Vertex> vertices;
    int verticesPerFace = 0;
    std::vector<unsigned> indices;  // faceCount × verticesPerFace
    Argb color = 0xFFFFFFFF;
    std::size_t FaceCount() const { return verticesPerFace > 0 ? indices.size() / std::size_t(verticesPerFace) : 0; }
};

class KVX_SCENE3D_API Mesh : public Visual {
public:
    // -1 when the counts do not fit (an index beyond the vertices, a face
    // with fewer than 3 vertices); else the new group's index.
    int AddGroup(std::size_t vertexCount, std::size_t faceCount, int verticesPerFace,
                 const std::vector<unsigned>& indices);
    // False when the range lies outside the group.
    bool SetVertices(int group, std::size_t first, const std::vector<Vertex>& records);
    bool SetGroupColor(int group, Argb color);
    const std::vector<MeshGroup>& Groups() const { return groups_; }
    Box GetBox() const;
    void ForEachTriangle(const TriangleVisitor& visit) const override;

private:
    std::vector<MeshGroup> groups_;
};

constexpr unsigned kQualityShadeMask = 0x7, kQualityLit = 0x8, kQualityFillMask = 0xC0;
constexpr unsigned kQualityPoints = 0x00, kQualityWireframe = 0x40, kQualitySolid = 0x80;
constexpr unsigned kQualityFlat = 136, kQualityGouraud = 137;

struct TexCoord {
    float u = 0.0f, v = 0.0f;
};

struct Texture;

struct BuilderFace {
    std::vector<unsigned> vertices, normals;
    Argb color = 0xFFFFFFFF;
};

class KVX_SCENE3D_API MeshBuilder : public Visual {
public:
    // Out of line, so that a library linking this one lazily (its functions
    // only) never refers to the class's virtual table.
    MeshBuilder();
    // Face data: for each face its corner count, then vertex and normal index
    // of each corner, ended by 0. Nothing is added and false is returned
    // when the data is malformed or an index is out of range.
    bool AddFaces(const std::vector<Vec3>& vertices, const std::vector<Vec3>& normals,
                  const std::vector<unsigned>& faceData);
    // Appends the triangles and polygons of a mesh.
    void AddMesh(const Mesh& mesh);
    // Appends another builder's vertices, faces, face colours and texture
    // coordinates.
    void AddMeshBuilder(const MeshBuilder& other);
    void Scale(const Vec3& s);
    void Translate(const Vec3& t);
    void SetColor(Argb color);
    Box GetBox() const;
    std::size_t GetVertexCount() const { return vertices_.size(); }
    std::size_t GetFaceCount() const { return faces_.size(); }
    const BuilderFace& GetFace(std::size_t i) const { return faces_[i]; }
    void SetFaceColor(std::size_t i, Argb color) { faces_[i].color = color; }
    const std::vector<Vec3>& Vertices() const { return vertices_; }
    const std::vector<Vec3>& Normals() const { return normals_; }
    // One pair per vertex; vertices without one use (0, 0).
    void SetTextureCoordinates(std::vector<TexCoord> uv) { uv_ = std::move(uv); }
    TexCoord GetTextureCoordinate(std::size_t vertex) const { return vertex < uv_.size() ? uv_[vertex] : TexCoord{}; }
    void SetTexture(std::shared_ptr<const Texture> t) { texture_ = std::move(t); }
    const std::shared_ptr<const Texture>& GetTexture() const { return texture_; }
    void SetMaterial(std::shared_ptr<Material> m) { material_ = std::move(m); }
    // Render quality bits: shade 0 flat, 1 Gouraud (2 Phong is drawn as
    // Gouraud); 8 lit; fill 0 points, 64 wireframe, 128 solid.
    void SetQuality(unsigned q) { quality_ = q; }
    unsigned GetQuality() const { return quality_; }
    const std::shared_ptr<Material>& GetMaterial() const { return material_; }
    void ForEachTriangle(const TriangleVisitor& visit) const override;

    // Moving parts (frames of a geometry file that animation keys move):
    // one part number per vertex, 0 for the still ones; a normal moves with
    // the vertex of its index. Marking takes the present places as the
    // parts' rest.
    void SetVertexParts(std::vector<unsigned> parts);
    // One part number per vertex since the marking; empty when unmarked.
    const std::vector<unsigned>& VertexParts() const { return parts_; }
    // Puts a part's vertices at their rest moved by motion (given in the
    // coordinates of the marking), then changed by every Scale and
    // Translate since; normals turn with the motion.
    void SetPartMotion(unsigned part, const Mat4& motion);

private:
    std::vector<Vec3> vertices_, normals_;
    std::vector<unsigned> parts_;
    std::vector<Vec3> partRest_, partRestNormals_;
    Mat4 partBasis_ = Mat4::Identity();  // Scale and Translate since the marking
    std::vector<BuilderFace> faces_;
    unsigned quality_ = kQualityGouraud;
    std::vector<TexCoord> uv_;
    std::shared_ptr<const Texture> texture_;
    std::shared_ptr<Material> material_;
};

}  // namespace scene3d
