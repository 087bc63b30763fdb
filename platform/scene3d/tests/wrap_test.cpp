// Texture wraps against their formulas, and a wrapped texture rendered.

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "platform/scene3d/renderer.h"
#include "platform/scene3d/texture.h"
#include "platform/scene3d/wrap.h"

namespace scene3d {
namespace {

// A 2 × 1 quad in the xy plane, x from 0 to 2, y from 0 to 1, facing -z.
std::shared_ptr<MeshBuilder> Quad()
{
    auto q = std::make_shared<MeshBuilder>();
    EXPECT_TRUE(q->AddFaces({{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, {{0, 0, -1}},
                            {4, 0, 0, 1, 0, 2, 0, 3, 0, 0}));
    return q;
}

TEST(Wrap, FlatSpansTheQuadOnce)
{
    auto q = Quad();
    Wrap w;
    w.origin = {0, 1, 0};  // the picture's top-left corner
    w.su = 1.0 / 2.0;      // 1 / width
    w.sv = 1.0;            // 1 / height
    ASSERT_TRUE(w.Apply(*q));
    const float expected[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(q->GetTextureCoordinate(i).u, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(q->GetTextureCoordinate(i).v, expected[i][1]) << i;
    }
    w.direction = {0, 1, 0};
    EXPECT_FALSE(w.Apply(*q));  // direction along up
}

TEST(Wrap, CylinderSphereAndChrome)
{
    MeshBuilder b;
    ASSERT_TRUE(b.AddFaces({{1, 0, 0.5}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 2}}, {{0, 0, 1}, {1, 0, 0}},
                           {3, 0, 1, 1, 1, 2, 1, 3, 3, 0, 0, 0, 1, 0, 0}));
    Wrap w;
    w.type = WrapType::Cylinder;
    ASSERT_TRUE(w.Apply(b));
    EXPECT_FLOAT_EQ(b.GetTextureCoordinate(0).u, 0.0f);
    EXPECT_FLOAT_EQ(b.GetTextureCoordinate(0).v, -0.5f);
    EXPECT_FLOAT_EQ(b.GetTextureCoordinate(1).u, 0.25f);
    EXPECT_FLOAT_EQ(b.GetTextureCoordinate(2).u, 0.5f);
    w.type = WrapType::Sphere;
    ASSERT_TRUE(w.Apply(b));
    EXPECT_FLOAT_EQ(b.GetTextureCoordinate(1).v, 0.5f);  // on the equator
    EXPECT_FLOAT_EQ(b.GetTextureCoordinate(3).v, 0.0f);  // at the pole
    // Chrome: vertex 0's first corner has normal (1, 0, 0); seen from a
    // reference turned a quarter about z, that is (0, -1, 0).
    w.type = WrapType::Chrome;
    ASSERT_TRUE(w.Apply(b, Mat4::Rotation({0, 0, 1}, -3.14159265358979323846 / 2)));
    EXPECT_NEAR(b.GetTextureCoordinate(0).u, 0.5f, 1e-6);
    EXPECT_NEAR(b.GetTextureCoordinate(0).v, 1.0f, 1e-6);
}

TEST(Wrap, RenderedTextureKeepsItsHalves)
{
    // Left texel red, right texel blue, on the quad filling the view.
    auto texture = std::make_shared<Texture>();
    texture->width = 2;
    texture->height = 1;
    texture->pixels = {0xFFFF0000, 0xFF0000FF};
    auto q = Quad();
    Wrap w;
    w.origin = {0, 1, 0};
    w.su = 0.5;
    ASSERT_TRUE(w.Apply(*q));
    q->SetTexture(texture);
    Frame root;
    Frame* camera = root.CreateChild();
    camera->SetPosition(nullptr, {1, 0.5, -2});
    Frame* body = root.CreateChild();
    body->AddVisual(q);
    root.CreateChild()->AddLight(std::make_shared<Light>());
    Viewport vp(camera, 40, 20);
    vp.SetField(0.25);  // the 20 pixel height sees 1 unit at depth 2
    vp.SetPlanes(1.0, 10.0);
    RenderImage image;
    ASSERT_TRUE(CreateOsMesaRenderer()->Render(root, vp, RenderSettings{}, image));
    EXPECT_EQ(image.Pixel(5, 10), 0xFFFF0000u);
    EXPECT_EQ(image.Pixel(34, 10), 0xFF0000FFu);
    EXPECT_EQ(image.Pixel(15, 3), 0xFFFF0000u);
    EXPECT_EQ(image.Pixel(25, 16), 0xFF0000FFu);
}

}  // namespace
}  // namespace scene3d
