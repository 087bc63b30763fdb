/*
 * Keeps a tree of frames and converts positions and axes between them. Each frame stores only the
 * matrix to its parent; world matrices are multiplied up the parent links at every call, so a
 * changed local matrix takes effect in the whole subtree at once and nothing has to be refreshed.
 * The position and orientation setters first bring their input into the parent's coordinates, then
 * write the matching part of the local matrix.
 */
#include "platform/scene3d/frame.h"

#include <algorithm>

namespace scene3d {

Frame::~Frame() = default;

Frame* Frame::CreateChild(const std::string& childName)
{
    children_.push_back(std::make_unique<Frame>());
    Frame* c = children_.back().get();
    // A plain pointer upwards; it stays good when children_ grows, because the vector holds
    // pointers and the frames themselves do not move.
    c->parent_ = this;
    c->name = childName;
    return c;
}

bool Frame::DeleteChild(Frame* child)
{
    auto it = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return false;
    // Destroys the child with its whole subtree; pointers to frames in it must not be used
    // afterwards.
    children_.erase(it);
    return true;
}

Frame* Frame::Root()
{
    Frame* f = this;
    while (f->parent_) f = f->parent_;
    return f;
}

Mat4 Frame::World() const
{
    Mat4 m = local_;
    // Ancestors multiply on the left because points are column vectors: the frame's own matrix
    // acts first, the root's last.
    for (const Frame* p = parent_; p; p = p->parent_) m = p->local_ * m;
    return m;
}

Mat4 Frame::GetTransform(const Frame* reference) const
{
    if (!reference) return World();
    Mat4 inv;
    // If the reference's world matrix cannot be inverted, inv is the identity and the result
    // equals World().
    reference->World().InverseAffine(inv);
    return inv * World();
}

void Frame::SetPosition(const Frame* reference, const Vec3& p)
{
    Vec3 inParent = p;
    // Coordinates given relative to the parent are stored as they are; for a root frame that is
    // the null reference.
    if (reference != parent_) {
        // reference coordinates → root → parent
        const Vec3 world = reference ? reference->World().TransformPoint(p) : p;
        Mat4 inv = Mat4::Identity();
        if (parent_) parent_->World().InverseAffine(inv);
        inParent = inv.TransformPoint(world);
    }
    local_.m[0][3] = inParent.x;
    local_.m[1][3] = inParent.y;
    local_.m[2][3] = inParent.z;
}

Vec3 Frame::GetPosition(const Frame* reference) const { return GetTransform(reference).TransformPoint({}); }

bool Frame::SetOrientation(const Frame* reference, const Vec3& dir, const Vec3& up)
{
    Vec3 d = dir, u = up;
    if (reference != parent_) {
        const Mat4 toWorld = reference ? reference->World() : Mat4::Identity();
        Mat4 inv = Mat4::Identity();
        if (parent_) parent_->World().InverseAffine(inv);
        const Mat4 toParent = inv * toWorld;
        d = toParent.TransformDirection(d);
        u = toParent.TransformDirection(u);
    }
    Mat4 r;
    if (!OrientationFromDirectionUp(d, u, r)) return false;
    // Only the 3×3 part is written, so the position stays.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) local_.m[i][j] = r.m[i][j];
    return true;
}

void Frame::GetOrientation(const Frame* reference, Vec3& dir, Vec3& up) const
{
    const Mat4 t = GetTransform(reference);
    dir = t.Column(2);
    up = t.Column(1);
    Normalize(dir);
    Normalize(up);
}

void Frame::AddTransform(Combine combine, const Mat4& m)
{
    switch (combine) {
    case Combine::Replace: local_ = m; break;
    case Combine::Before: local_ = local_ * m; break;
    case Combine::After: local_ = m * local_; break;
    }
}

void Frame::SetRotation(const Vec3& axis, double anglePerMove)
{
    rotationAxis_ = axis;
    rotationPerMove_ = anglePerMove;
}

void Frame::Move(double delta)
{
    if (rotationPerMove_ != 0.0) {
        // Turns about the frame's own origin: the translation stays.
        Mat4 r = Mat4::Rotation(rotationAxis_, rotationPerMove_ * delta);
        Mat4 linear = local_;
        linear.m[0][3] = linear.m[1][3] = linear.m[2][3] = 0.0;
        // The turn multiplies on the left and so acts in the parent's axes; 0.1 per move and a
        // delta of 2 turn by 0.2 radians.
        Mat4 turned = r * linear;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) local_.m[i][j] = turned.m[i][j];
    }
    for (auto& callback : moveCallbacks_) callback(*this, delta);
    for (auto& c : children_) c->Move(delta);
}

bool Frame::DeleteVisual(const Visual* v)
{
    auto it = std::find_if(visuals_.begin(), visuals_.end(), [&](const auto& p) { return p.get() == v; });
    if (it == visuals_.end()) return false;
    // Drops one entry: a visual added twice is still listed once. The object itself lives on while
    // another shared_ptr holds it.
    visuals_.erase(it);
    return true;
}

bool Frame::DeleteLight(const Light* l)
{
    auto it = std::find_if(lights_.begin(), lights_.end(), [&](const auto& p) { return p.get() == l; });
    if (it == lights_.end()) return false;
    lights_.erase(it);
    return true;
}

std::vector<const Frame*> Frame::PathFromRoot() const
{
    std::vector<const Frame*> path;
    for (const Frame* f = this; f; f = f->parent_) path.push_back(f);
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace scene3d
