#include "simulator/scene3d/scenekeyvalues.h"

namespace {

constexpr long long kColorMax = 0xFFFFFFFFLL;
// Wire frame, unlit flat, flat, Gouraud, Phong; Gouraud where none is.
const std::vector<long long> kRenderQualities = {64, 128, 136, 137, 138};
constexpr long long kGouraud = 137;

}  // namespace

const std::vector<KeyValues>& SceneKeyValues()
{
    static const std::vector<KeyValues> table = {
        // The scene.
        {"SceneBackgroundColor", 0, kColorMax},
        {"SceneRenderQuality", 0, kColorMax, kRenderQualities, kGouraud},
        {"FoggingColor", 0, kColorMax},
        // The base part of every object; the copies of an object with
        // duplicates are bounded as its reader always bounded them.
        {"ShowReferenceFrame", 0, 1},
        {"HasDuplicates", 0, 1},
        {"NrDuplicates", 0, 1000},
        // Orientation lines: direction and up, Bryant, Euler, ... (0 to 4).
        {"OrientationType", 0, 4},
        // The mesh part.
        {"OverrideColor", 0, 1},
        {"Direct3DColorRange", 0, 1},
        {"ApplyTexture", 0, 1},
        // Flat, cylinder, sphere, chrome.
        {"TextureWrapStyle", 0, 3},
        {"TextureHasTransparentColor", 0, 1},
        {"TextrueHasTransparentColor", 0, 1},
        {"ApplyMaterial", 0, 1},
        {"OverrideRenderQuality", 0, 1},
        {"RenderQuality", 0, kColorMax, kRenderQualities, kGouraud},
        // Cameras.
        {"UseField", 0, 1},
        {"RightHanded", 0, 1},
        {"Perspective", 0, 1},
        {"CameraIsSelected", 0, 1},
        {"UseLookAtPosition", 0, 1},
        {"UseAlwaysLookUp", 0, 1},
        // Lights: ambient, point, spot, directional, parallel point.
        {"LightType", 0, 4},
        {"LightColorRange", 0, 1},
        // Shapes.
        {"ClosedCircle", 0, 1},
        {"ShowInnerSide", 0, 1},
        {"CenterInOrigin", 0, 1},
        {"ClosedCone", 0, 1},
        // Bottom face, corner or centre in the origin.
        {"CubeCenter", 0, 2},
        {"CornerInOrigin", 0, 1},
        // Outside, inside, both.
        {"ShowSides", 0, 2},
        // Geometry files.
        {"FromDisk", 0, 1},
        {"NormalizeSize", 0, 1},
        {"ToCenter", 0, 1},
        {"AsOneObject", 0, 1},
    };
    return table;
}
