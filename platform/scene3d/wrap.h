#pragma once
// Texture wraps: texture coordinates of a mesh builder's vertices computed
// from their positions (flat, cylinder, sphere) or normals (chrome).
//
// A wrap has an origin, a direction (its z axis) and an up vector (its y
// axis, made perpendicular; x = y × z), offsets (ou, ov) and scales (su, sv).
// With q the vertex relative to the origin in the wrap's axes:
// The formulas (v grows towards the picture's bottom row, so the wrap's up
// axis points to the picture's top):
//   flat      u = su·q.x − ou,             v = −sv·q.y − ov
//   cylinder  u = su·θ/2π − ou,            v = −sv·q.z − ov
//   sphere    u = su·θ/2π − ou,            v = sv·φ/π − ov
//   chrome    u = su·(n.x + 1)/2 − ou,     v = sv·(1 − n.y)/2 − ov
// where θ = atan2(q.y, q.x) in [0, 2π), φ the angle between q and the z
// axis, and n the unit vertex normal in the reference frame's axes.

#include "platform/scene3d/mesh.h"

namespace scene3d {

enum class WrapType { Flat = 0, Cylinder = 1, Sphere = 2, Chrome = 3 };

struct KVX_SCENE3D_API Wrap {
    WrapType type = WrapType::Flat;
    Vec3 origin, direction{0, 0, 1}, up{0, 1, 0};
    double ou = 0.0, ov = 0.0, su = 1.0, sv = 1.0;

    // Sets the builder's texture coordinates. toReference maps the builder's
    // coordinates to the frame the chrome wrap reflects (usually the camera);
    // the other kinds ignore it. False (nothing changed) when direction is
    // zero or parallel to up.
    bool Apply(MeshBuilder& builder, const Mat4& toReference = Mat4::Identity()) const;
};

}  // namespace scene3d
