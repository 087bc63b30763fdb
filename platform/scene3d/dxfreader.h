#pragma once
// Reader of the three-dimensional faces of DXF drawing-exchange files:
// 3DFACE entities and polygon-mesh POLYLINEs, in the ENTITIES section and in
// block definitions. INSERTs are read past; no block is placed.

#include <cstddef>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene3d/export.h"
#include "platform/scene3d/math3d.h"

namespace scene3d {

// Files larger than this are refused when read by name.
inline constexpr std::size_t kMaxDxfFileBytes = std::size_t(256) << 20;

struct DxfFace {
    unsigned vertices[4] = {0, 0, 0, 0};
    int corners = 3;
    int color = 7;
};

struct DxfLayerMesh {
    std::string layer;
    std::vector<Vector3f> vertices;  // every corner its own vertex
    std::vector<DxfFace> faces;
};

struct DxfBlock {
    std::string name;
    std::vector<std::unique_ptr<DxfLayerMesh>> layers;
    DxfLayerMesh* FindOrCreateLayer(const std::string& layer);
};

class KVX_SCENE3D_API DxfReader {
public:
    DxfReader();
    ~DxfReader();

    // Reads the whole file; false when it cannot be opened. Reading stops
    // for good at the end of the data, at a line longer than 254 characters,
    // at a group code that is no number or at a malformed or non-finite
    // coordinate, keeping what was read before.
    bool Read(const std::string& fileName);
    void Read(std::istream& in);

    // The vertices of every layer of the block that holds the current layer
    // mesh (the one the last layer group named), layer after layer; none
    // without a current layer mesh. All layers count, so that a drawing of
    // several layers shows whole.
    void CopyVertices(std::vector<Vector3f>& vertices) const;
    // Per face of those layers, in the same order: its corner count, then
    // vertex and normal index per corner. The unnormalised face normal
    // (c2 - c1) × (c3 - c1) is listed once per corner. No terminating 0.
    void BuildFaces(std::vector<unsigned>& faceData, std::vector<Vector3f>& normals,
                    std::vector<int>& colors) const;

    const DxfLayerMesh* CurrentLayerMesh() const { return layerMesh_; }
    const DxfBlock* CurrentBlock() const;
    const std::vector<std::unique_ptr<DxfBlock>>& Blocks() const { return blocks_; }

    // A polygon mesh of more points is left out (as one with a negative count).
    static constexpr long kMaxMeshPoints = 250000;

private:
    struct Group {
        int code = -1;
        std::string value;
    };
    bool NextGroup();
    bool Is(int code, const char* text) const;
    DxfBlock* FindOrCreateBlock(const std::string& name);
    void ReadBlocksSection();
    void ReadBlockDefinition();
    void ReadEntitiesSection();
    // Entity readers start at their keyword group and leave the group that
    // ended them current; false when the data ended inside the entity.
    bool ReadEntity();
    bool Read3dFace();
    bool ReadPolyline();
    bool ReadInsert();
    bool SkipEntity();
    void SelectLayer(const std::string& layer);
    void AddFace(const Vector3f* corners, int color);
    bool ParseFloat(float& value);

    std::istream* in_ = nullptr;
    bool failed_ = false;
    std::size_t vertexTotal_ = 0;
    Group group_;
    std::vector<std::unique_ptr<DxfBlock>> blocks_;
    DxfBlock* block_ = nullptr;
    DxfLayerMesh* layerMesh_ = nullptr;
};

}  // namespace scene3d
