#pragma once
// The unit meshes the scene's shapes, axes and selection boxes are made of.
// Rings have radius 0.5 around the z axis; normals are left unnormalised
// (ring normals have length 0.5, cone side normals are (x, y, 1)).

#include <memory>

#include "platform/scene3d/mesh.h"

namespace scene3d {

// Segments clamped to 3..55. Groups: side, bottom, top and with inner also
// the three again facing inwards. Centred: z from -0.5 to 0.5, else 0 to 1.
KVX_SCENE3D_API std::unique_ptr<Mesh> CreateClosedCylinderMesh(int segments, bool inner, bool centred, Argb color);
// The cylinder's side (and inner side) only; at least 3 segments.
KVX_SCENE3D_API std::unique_ptr<Mesh> CreateTubeMesh(int segments, bool inner, bool centred, Argb color);
// Base on z = 0, apex (0, 0, 1) repeated per segment; at least 3 segments.
KVX_SCENE3D_API std::unique_ptr<Mesh> CreateClosedConeMesh(int segments, Argb color);
KVX_SCENE3D_API std::unique_ptr<Mesh> CreateOpenConeMesh(int segments, bool inner, Argb color);
// Both faces of a disc in the plane z = 0; at least 3 segments.
KVX_SCENE3D_API std::unique_ptr<Mesh> CreateDiscMesh(int segments, Argb color);
// Two faces (towards +z and -z); x and y from 0 to 1 with the corner at the
// origin, else from -0.5 to 0.5.
KVX_SCENE3D_API std::unique_ptr<Mesh> CreateSquareMesh(bool cornerAtOrigin, Argb color);

// Segment counts beyond this are taken as this for tubes, cones and discs,
// whose count the Parts leave open: keeps a stored file from asking for
// unbounded geometry.
constexpr int kMaxGeneratorSegments = 100000;

}  // namespace scene3d
