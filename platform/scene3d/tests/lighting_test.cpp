// Lit pixels against closed forms: point-light attenuation, fog, and the
// render quality's unlit and wireframe fills.

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "platform/scene3d/mesh.h"
#include "platform/scene3d/renderer.h"

namespace scene3d {
namespace {

// A white 4 × 4 square at depth 2 facing the camera at the origin.
struct Stage {
    Frame root;
    Frame* camera = root.CreateChild();
    Frame* lamp = root.CreateChild();
    std::shared_ptr<MeshBuilder> square = std::make_shared<MeshBuilder>();
    Viewport vp{camera, 16, 16};
    Stage()
    {
        Frame* body = root.CreateChild();
        body->SetPosition(nullptr, {0, 0, 2});
        EXPECT_TRUE(square->AddFaces({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}}, {{0, 0, -1}},
                                     {4, 0, 0, 1, 0, 2, 0, 3, 0, 0}));
        square->SetColor(0xFFFFFFFF);
        body->AddVisual(square);
        vp.SetPlanes(0.5, 10.0);
    }
    Argb Centre(const RenderSettings& settings = {})
    {
        RenderImage image;
        EXPECT_TRUE(CreateOsMesaRenderer()->Render(root, vp, settings, image));
        return image.Pixel(8, 8);
    }
};

TEST(Lighting, PointLightAttenuation)
{
    struct Case {
        double c, l, q;
    };
    const Case cases[] = {{1, 0, 0}, {1, 0.5, 0}, {0.5, 0, 0.25}, {2, 1, 1}};
    for (const auto& k : cases) {
        Stage s;
        auto light = std::make_shared<Light>();
        light->type = LightType::Point;
        light->constantAttenuation = k.c;
        light->linearAttenuation = k.l;
        light->quadraticAttenuation = k.q;
        s.lamp->AddLight(light);
        // The light sits at the camera. Lighting is computed at the corners,
        // all sqrt(12) away and lit at cos = 2 / sqrt(12); the centre takes
        // their common value.
        const double d = std::sqrt(12.0), expected = std::min(1.0, (2 / d) / (k.c + k.l * d + k.q * d * d));
        EXPECT_NEAR(double(s.Centre() & 255), 255 * expected, 1.5) << k.c << " " << k.l << " " << k.q;
    }
}

TEST(Lighting, LinearFogBlendsByDepth)
{
    Stage s;
    s.square->SetQuality(kQualitySolid);  // unlit: the square's own white
    RenderSettings settings;
    settings.fog = true;
    settings.fogColor = 0xFF0000FF;
    settings.fogStart = 1.0;
    settings.fogEnd = 3.0;  // depth 2: half fog
    const Argb p = s.Centre(settings);
    EXPECT_NEAR(double(p >> 16 & 255), 127.5, 1.5);
    EXPECT_NEAR(double(p & 255), 255, 1.0);
    settings.fogMode = FogMode::Exponential;
    settings.fogDensity = 0.5;  // f = exp(-0.5 × 2)
    EXPECT_NEAR(double(s.Centre(settings) >> 16 & 255), 255 * std::exp(-1.0), 2.0);
}

TEST(Lighting, QualityFillModes)
{
    Stage s;
    s.square->SetQuality(kQualitySolid);
    EXPECT_EQ(s.Centre(), 0xFFFFFFFFu);  // unlit, no light at all
    s.square->SetQuality(kQualityGouraud);
    EXPECT_EQ(s.Centre(), 0xFF000000u);  // lit, but no light
    s.square->SetQuality(kQualityWireframe);
    EXPECT_EQ(s.Centre(), 0xFF000000u);  // only the edges are drawn
}

}  // namespace
}  // namespace scene3d
