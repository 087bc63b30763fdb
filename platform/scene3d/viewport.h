#pragma once
// The viewport: a camera frame, its projection and the window size in
// pixels, and ray-cast picking of the visuals under a pixel.

#include <vector>

#include "platform/scene3d/frame.h"

namespace scene3d {

enum class Projection { Perspective, Orthographic };

struct PickResult {
    const Visual* visual = nullptr;
    std::vector<const Frame*> framePath;  // root → frame holding the visual
    double distance = 0.0;                // along the view direction
    Vec3 point;                           // in root coordinates
};

class KVX_SCENE3D_API Viewport {
public:
    // Sizes below 1 are taken as 1.
    Viewport(const Frame* camera, int width, int height);

    void SetCamera(const Frame* camera) { camera_ = camera; }
    const Frame* GetCamera() const { return camera_; }
    void SetSize(int width, int height);
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    void SetProjection(Projection p) { projection_ = p; }
    Projection GetProjection() const { return projection_; }
    // Half the extent of the shorter window side at the front plane
    // (perspective) or of the view (orthographic). Values <= 0 are refused.
    bool SetField(double field);
    double GetField() const { return field_; }
    // An explicit view plane instead of the field: the view's edges at the
    // front plane (perspective) or of the view (orthographic), stretched
    // over the whole viewport, so an off-centre plane looks off the axis.
    // Reversed edges mirror the view; equal or non-finite edges are refused.
    bool SetPlane(double left, double right, double bottom, double top);
    bool UsesPlane() const { return usePlane_; }
    // The view's edges as the renderer and the picker use them: the plane,
    // or the field centred and widened along the longer window side.
    void GetExtents(double& left, double& right, double& bottom, double& top) const;
    // From OpenGL's eye space (x right, y up, looking along -z; the
    // renderer mirrors a left-handed camera into it) to clip coordinates:
    // the extents at the front plane, depth from front to back.
    Mat4 ProjectionMatrix() const;
    // 0 < front < back; refused otherwise.
    bool SetPlanes(double front, double back);
    double GetFront() const { return front_; }
    double GetBack() const { return back_; }
    // The camera looks along its +z axis when left-handed and along -z when
    // right-handed; x is right and y up on the screen in both.
    void SetRightHanded(bool r) { rightHanded_ = r; }
    bool IsRightHanded() const { return rightHanded_; }

    // The ray through the centre of pixel (x, y) in root coordinates:
    // origin on the front plane, unit direction. False without a camera.
    bool RayThrough(double x, double y, Vec3& origin, Vec3& direction) const;
    // The visuals hit under pixel (x, y) between front and back planes,
    // nearest first; ties keep scene order (depth first, visuals in order).
    std::vector<PickResult> Pick(const Frame* scene, int x, int y) const;

private:
    const Frame* camera_;
    int width_, height_;
    Projection projection_ = Projection::Perspective;
    double field_ = 0.5, front_ = 1.0, back_ = 100.0;
    bool usePlane_ = false;
    double plane_[4] = {-0.5, 0.5, -0.5, 0.5};
    bool rightHanded_ = false;
};

}  // namespace scene3d
