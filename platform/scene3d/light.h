#pragma once
// The five light kinds of the scene; a light shines from its frame.

#include "platform/scene3d/math3d.h"

namespace scene3d {

enum class LightType { Ambient = 0, Point = 1, Spot = 2, Directional = 3, ParallelPoint = 4 };

struct Light {
    LightType type = LightType::Ambient;
    Vec3 color{1.0, 1.0, 1.0};  // 0..1 per channel
    double constantAttenuation = 1.0, linearAttenuation = 0.0, quadraticAttenuation = 0.0;
    double range = 256.0;
    double umbra = 0.4, penumbra = 0.5;  // cone angles in radians
};

}  // namespace scene3d
