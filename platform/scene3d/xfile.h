#pragma once
// DirectX .x files (text, binary and compressed) read through assimp into
// mesh builders: one per top-level frame of the file (its subtree flattened
// with the frames' transforms) and one for the meshes outside any frame.
// The geometry keeps the file's own left-handed coordinates and corner order.

#include <memory>
#include <string>
#include <vector>

#include "platform/scene3d/mesh.h"

namespace scene3d {

struct XFileFrame {
    std::string name;
    std::shared_ptr<MeshBuilder> builder;
};

struct XFileContents {
    std::vector<XFileFrame> frames;
    std::shared_ptr<MeshBuilder> loose;     // meshes outside any frame; may be empty
    std::vector<std::string> textureNames;  // as the file names them, each once
    int animationSets = 0;
};

// False, with a sentence in error, when the file cannot be read or is no
// .x file. Face colours are the materials' diffuse colours (alpha from
// their opacity); frame names are cut at 255 characters.
KVX_SCENE3D_API bool LoadXFile(const std::string& path, XFileContents& contents, std::string* error = nullptr);

}  // namespace scene3d
