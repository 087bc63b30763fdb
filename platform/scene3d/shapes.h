#pragma once
// Geometry of the primitive shapes that the generators of unit meshes do
// not cover: the cube and the sphere (faces added to a mesh builder) and the
// helix tube of spirals and tori.

#include <memory>

#include "platform/scene3d/mesh.h"

namespace scene3d {

// cubeCenter 0: x, y from -0.5 to 0.5 and z from 0 to 1; 1: all from 0 to 1;
// 2: all from -0.5 to 0.5; others: nothing added, false. A ribLength other
// than 0 and 1 scales the corners. Six outward quads, and six inward ones
// with showInnerSide.
KVX_SCENE3D_API bool AddCubeFaces(MeshBuilder& builder, int cubeCenter, float ribLength, bool showInnerSide);

// The sphere of radius 0.5 projected from a cube whose faces are divided at
// tan(-45°, -30°, ..., 45°): 218 vertices and 432 triangles, normals of unit
// length. showSides 0 outside, 1 inside, 2 both; others add no faces.
KVX_SCENE3D_API void AddSphereFaces(MeshBuilder& builder, int showSides);
constexpr int kSphereVertexCount = 218, kSphereTriangleCount = 432;

// A tube of radius r around a helix of N turns, radius R and height H, with
// S segments of P points each, centred on z = 0 with centre. End caps unless
// H is 0 and N is 1 (a closed ring). When 4 S P exceeds 1,000,000 the tube
// falls back to 10 N segments of 16 points. None (no mesh) for N <= 0,
// S < 1, P < 3, a negative or non-finite size, or more than 10,000 turns.
KVX_SCENE3D_API std::unique_ptr<Mesh> CreateHelixTubeMesh(double turns, double helixRadius, double tubeRadius,
                                                          double height, int segments, int pointsPerSegment,
                                                          bool centre, Argb color);

}  // namespace scene3d
