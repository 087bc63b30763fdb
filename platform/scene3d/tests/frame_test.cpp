// Frame transforms composed and inverted against closed forms.

#include <cmath>

#include <gtest/gtest.h>

#include "platform/scene3d/frame.h"

namespace scene3d {
namespace {

constexpr double kPi = 3.14159265358979323846;

void ExpectNear(const Vec3& a, const Vec3& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A two-link arm: the shoulder at (1, 2, 0) turns about z at w1 rad/s, the
// elbow sits 2 along the upper arm and turns at w2, the tip 1 along the
// forearm. Tip = s + 2(cos w1 t, sin w1 t) + (cos (w1+w2) t, sin (w1+w2) t).
TEST(Frame, RotatingArmTipFollowsClosedForm)
{
    Frame root;
    Frame* shoulder = root.CreateChild("shoulder");
    shoulder->SetPosition(&root, {1, 2, 0});
    Frame* elbow = shoulder->CreateChild("elbow");
    elbow->SetPosition(shoulder, {2, 0, 0});
    Frame* tip = elbow->CreateChild("tip");
    tip->SetPosition(elbow, {1, 0, 0});
    const double w1 = 0.3, w2 = -1.1, dt = 0.05;
    shoulder->SetRotation({0, 0, 1}, w1);
    elbow->SetRotation({0, 0, 1}, w2);
    for (int step = 1; step <= 100; ++step) {
        root.Move(dt);
        const double t = step * dt;
        const Vec3 expected{1 + 2 * std::cos(w1 * t) + std::cos((w1 + w2) * t),
                            2 + 2 * std::sin(w1 * t) + std::sin((w1 + w2) * t), 0};
        ExpectNear(tip->GetPosition(nullptr), expected, 1e-9);
        // And seen from the shoulder, the tip only depends on the elbow angle.
        ExpectNear(tip->GetPosition(shoulder), {2 + std::cos(w2 * t), std::sin(w2 * t), 0}, 1e-9);
    }
}

TEST(Frame, SetPositionRelativeToAnotherFrame)
{
    Frame root;
    Frame* a = root.CreateChild();
    a->SetPosition(nullptr, {5, 0, 0});
    a->SetOrientation(nullptr, {0, 0, 1}, {1, 0, 0});  // y of a along root x
    Frame* b = root.CreateChild();
    Frame* c = a->CreateChild();
    b->SetPosition(a, {0, 2, 0});
    ExpectNear(b->GetPosition(nullptr), {7, 0, 0});
    ExpectNear(b->GetPosition(a), {0, 2, 0});
    c->SetPosition(b, {1, 0, 0});
    ExpectNear(c->GetPosition(nullptr), {8, 0, 0});
    ExpectNear(c->GetPosition(a), {0, 3, 0});
}

TEST(Frame, OrientationRelativeToRotatedParent)
{
    Frame root;
    Frame* p = root.CreateChild();
    p->AddTransform(Combine::Replace, Mat4::Rotation({0, 1, 0}, kPi / 2));
    Frame* f = p->CreateChild();
    ASSERT_TRUE(f->SetOrientation(nullptr, {1, 0, 0}, {0, 1, 0}));
    Vec3 dir, up;
    f->GetOrientation(nullptr, dir, up);
    ExpectNear(dir, {1, 0, 0});
    ExpectNear(up, {0, 1, 0});
    f->GetOrientation(p, dir, up);
    // A quarter turn about y takes parent z to world x.
    ExpectNear(dir, {0, 0, 1});
    EXPECT_FALSE(f->SetOrientation(nullptr, {0, 1, 0}, {0, 1, 0}));
    f->GetOrientation(nullptr, dir, up);
    ExpectNear(dir, {1, 0, 0});
}

TEST(Frame, ScaleBeforeAndAfter)
{
    Frame root;
    Frame* f = root.CreateChild();
    f->SetPosition(nullptr, {1, 0, 0});
    Frame* g = f->CreateChild();
    g->SetPosition(f, {1, 1, 1});
    // Before: scales the frame's own coordinates, the origin stays.
    f->AddScale(Combine::Before, {2, 3, 4});
    ExpectNear(g->GetPosition(nullptr), {3, 3, 4});
    // After: scales in the parent's coordinates, the origin moves too.
    f->AddScale(Combine::After, {0.5, 1, 1});
    ExpectNear(f->GetPosition(nullptr), {0.5, 0, 0});
    ExpectNear(g->GetPosition(nullptr), {1.5, 3, 4});
    // Transforms relative to a frame invert exactly.
    const Mat4 t = g->GetTransform(f);
    ExpectNear(t.TransformPoint({}), {1, 1, 1});
}

TEST(Frame, TreeOwnershipAndPath)
{
    Frame root;
    root.name = "root";
    Frame* a = root.CreateChild("a");
    Frame* b = a->CreateChild("b");
    const auto path = b->PathFromRoot();
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[0], &root);
    EXPECT_EQ(path[2], b);
    EXPECT_EQ(b->Root(), &root);
    Frame other;
    EXPECT_FALSE(root.DeleteChild(&other));
    EXPECT_FALSE(root.DeleteChild(b));
    EXPECT_TRUE(root.DeleteChild(a));
    EXPECT_TRUE(root.Children().empty());
}

}  // namespace
}  // namespace scene3d
