#pragma once
// What a frame shows: meshes and mesh builders, with their materials.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene3d/export.h"
#include "platform/scene3d/math3d.h"

namespace scene3d {

// Colours are ARGB words, blue in the low byte.
using Argb = std::uint32_t;

struct Material {
    Vec3 specular{1.0, 1.0, 1.0};
    double power = 0.0;
    Vec3 emissive{0.0, 0.0, 0.0};
};

// A visual hands its triangles, in its frame's coordinates, to a visitor.
class KVX_SCENE3D_API Visual {
public:
    virtual ~Visual();
    using TriangleVisitor = std::function<void(const Vec3&, const Vec3&, const Vec3&)>;
    virtual void ForEachTriangle(const TriangleVisitor& visit) const = 0;
    std::string name;
};

struct KVX_SCENE3D_API Box {
    Vec3 min, max;
    bool empty = true;
    void Extend(const Vec3& p);
};

}  // namespace scene3d
