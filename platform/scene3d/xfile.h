#pragma once
// DirectX .x files (text, binary and compressed) read through assimp into
// mesh builders: one per top-level frame of the file (its subtree flattened
// with the frames' transforms) and one for the meshes outside any frame.
// The geometry keeps the file's own left-handed coordinates and corner order.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene3d/mesh.h"

namespace scene3d {

// A frame below the top level that animation keys move: its geometry, with
// that of its subtree save deeper moving frames, is a part of the top-level
// frame's builder (SetVertexParts). The chain names the frames from the one
// below the top-level frame down to the moving one.
struct XFileMovingPart {
    unsigned part = 0;  // the builder's part number
    std::vector<std::string> chain;
    std::vector<Mat4> rests;          // the chain's transforms at load
    Mat4 top = Mat4::Identity();      // transforms above the chain: what the builder was built in
};

struct XFileFrame {
    std::string name;
    std::shared_ptr<MeshBuilder> builder;
    std::vector<XFileMovingPart> parts;
};

// The keys of one frame in an animation set, times in the file's
// ticks. Between keys positions and scales are interpolated linearly and
// rotations spherically; before the first key and after the last the
// nearest key holds.
struct KVX_SCENE3D_API XFileAnimation {
    std::string frame;  // the frame it moves
    bool nested = false;  // a frame below the top level
    std::vector<std::pair<double, Vec3>> positions, scales;
    std::vector<std::pair<double, Quat>> rotations;
    Mat4 rest = Mat4::Identity();    // the frame's transform at load, keys replace it
    Mat4 above = Mat4::Identity();   // transforms above the frame
    Mat4 loaded = Mat4::Identity();  // above × rest: what the frame's geometry was built with

    // The frame's own transform at time t.
    Mat4 FrameAt(double t) const;
    // The transform that takes the frame's loaded geometry to its place at
    // time t, in the file's coordinates.
    Mat4 MotionAt(double t) const;
};

// The motion of a moving part at time t relative to its top-level frame, in
// the coordinates its builder was built in: every frame of the chain takes
// its keys' transform (keys[i], null for a frame without keys: its rest),
// composed from the top down.
KVX_SCENE3D_API Mat4 PartMotionAt(const XFileMovingPart& part, const std::vector<const XFileAnimation*>& keys, double t);

struct XFileContents {
    std::vector<XFileFrame> frames;
    std::shared_ptr<MeshBuilder> loose;     // meshes outside any frame; may be empty
    std::vector<std::string> textureNames;  // as the file names them, each once
    int animationSets = 0;
    // The animated frames of every animation set, top-level or nested.
    std::vector<XFileAnimation> animations;
};

// False, with a sentence in error, when the file cannot be read or is no
// .x file. Face colours are the materials' diffuse colours (alpha from
// their opacity); frame names are cut at 255 characters.
KVX_SCENE3D_API bool LoadXFile(const std::string& path, XFileContents& contents, std::string* error = nullptr);

}  // namespace scene3d
