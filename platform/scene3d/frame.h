#pragma once
// Frames of the retained scene: a tree of 4×4 transforms, each frame
// holding visuals and lights. Positions and orientations can be set and read
// relative to any frame of the same tree (null: the root).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene3d/light.h"
#include "platform/scene3d/math3d.h"
#include "platform/scene3d/visual.h"

namespace scene3d {

enum class Combine { Replace, Before, After };

class KVX_SCENE3D_API Frame {
public:
    // A root frame; children are made with CreateChild and owned by their parent.
    Frame() = default;
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    Frame* CreateChild(const std::string& name = {});
    // False when child is not a child of this frame (it is then kept).
    bool DeleteChild(Frame* child);
    Frame* GetParent() const { return parent_; }
    Frame* Root();
    const std::vector<std::unique_ptr<Frame>>& Children() const { return children_; }

    std::string name;

    // Transform from this frame's coordinates to its parent's.
    const Mat4& Local() const { return local_; }
    void SetLocal(const Mat4& m) { local_ = m; }
    // From this frame's coordinates to the root's.
    Mat4 World() const;
    // From this frame's coordinates to reference's (null: the root).
    Mat4 GetTransform(const Frame* reference) const;

    void SetPosition(const Frame* reference, const Vec3& p);
    Vec3 GetPosition(const Frame* reference) const;
    // The frame's z axis along dir and its y axis towards up, both given in
    // reference's axes; scales of the frame are replaced. False (frame kept)
    // when dir is zero or parallel to up.
    bool SetOrientation(const Frame* reference, const Vec3& dir, const Vec3& up);
    // The frame's z (direction) and y (up) axes in reference's axes, unit length.
    void GetOrientation(const Frame* reference, Vec3& dir, Vec3& up) const;
    // Replace: the local transform becomes m; Before: m acts first (in the
    // frame's own coordinates); After: m acts after (in the parent's).
    void AddTransform(Combine combine, const Mat4& m);
    void AddScale(Combine combine, const Vec3& s) { AddTransform(combine, Mat4::Scale(s)); }
    // A turn by angle × delta about axis (in the parent's axes) for every Move(delta).
    void SetRotation(const Vec3& axis, double anglePerMove);
    // Moves this frame and its subtree by delta.
    void Move(double delta);
    // Called at every Move of this frame with its delta, before the
    // children move; kept as long as the frame.
    using MoveCallback = std::function<void(Frame& frame, double delta)>;
    void AddMoveCallback(MoveCallback callback) { moveCallbacks_.push_back(std::move(callback)); }

    void AddVisual(std::shared_ptr<Visual> v) { visuals_.push_back(std::move(v)); }
    bool DeleteVisual(const Visual* v);
    const std::vector<std::shared_ptr<Visual>>& Visuals() const { return visuals_; }
    void AddLight(std::shared_ptr<Light> l) { lights_.push_back(std::move(l)); }
    bool DeleteLight(const Light* l);
    const std::vector<std::shared_ptr<Light>>& Lights() const { return lights_; }

    // The frames from the root down to this one.
    std::vector<const Frame*> PathFromRoot() const;

private:
    Frame* parent_ = nullptr;
    std::vector<std::unique_ptr<Frame>> children_;
    Mat4 local_ = Mat4::Identity();
    Vec3 rotationAxis_{0.0, 0.0, 1.0};
    double rotationPerMove_ = 0.0;
    std::vector<MoveCallback> moveCallbacks_;
    std::vector<std::shared_ptr<Visual>> visuals_;
    std::vector<std::shared_ptr<Light>> lights_;
};

}  // namespace scene3d
