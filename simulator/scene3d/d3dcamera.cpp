/*
 * Holds a camera of the 3D scene: where it stands, how it looks and how the view is projected. The
 * viewport looks through the frame eye, a child of the object's own frame, so the handedness can
 * turn the view without changing the stored orientation. Activate hands the settings to the
 * viewport and then calls ApplyValues, which also aims the camera when it has a look-at target.
 * Manipulate changes position and orientation by a motion and applies them the same way.
 */
#include "simulator/scene3d/d3dcamera.h"

#include <cmath>

#include "simulator/scene3d/d3dscene.h"

using scene3d::Mat4;
using scene3d::Vec3;

// The direction (-1, -1, -2) taken five times leads from (5, 5, 10) to the origin, so a new camera
// faces the origin.
D3DCamera::D3DCamera(D3DScene* s, D3DBasicObject* p) : D3DBasicObject(kCamera, s, p)
{
    name = "Camera";
    position.Set(5, 5, 10);
    orientation.SetOrientationType(D3DOrientation::DirectX);
    orientation.Direction().Set(-1, -1, -2);
    orientation.Up().Set(-0.1f, 0.97f, -0.2f);
    orientation.Update(1);
}

D3DCamera::~D3DCamera()
{
    if (scene) scene->RemoveCamera(this);
}

void D3DCamera::ForgetFrames()
{
    eye = nullptr;
    D3DBasicObject::ForgetFrames();
}

// A half turn about y reverses x and z, so a right-handed view looks along the opposite z of the
// same frame.
void D3DCamera::UpdateEye()
{
    if (!eye) return;
    eye->SetLocal(RightHanded ? Mat4::Rotation({0, 1, 0}, 3.14159265358979323846) : Mat4::Identity());
}

int D3DCamera::CreateVisual()
{
    // Read before RemoveCamera, so that SetCamera can make this the current camera again once the
    // new eye frame exists.
    const bool wasCurrent = scene && scene->GetCurrentCamera() == this;
    if (scene) scene->RemoveCamera(this);
    if (!D3DBasicObject::CreateVisual()) return 0;
    eye = frame->CreateChild("eye");
    UpdateEye();
    if (scene) {
        scene->AddCamera(this);
        if (wasCurrent) scene->SetCamera(this);
    }
    return 1;
}

void D3DCamera::AppendDescription(std::string& text) { text += "Object Name: " + name + "\r\n\r\n"; }

int D3DCamera::CollectVariables(D3DValueList& values, D3DObjectList& objects)
{
    int animated = D3DBasicObject::CollectVariables(values, objects);
    if (UseLookAtPosition) animated |= LookAtPosition.CollectVariables(values);
    return animated;
}

int D3DCamera::ApplyValues(int force)
{
    D3DBasicObject::ApplyValues(force);
    ApplyLookAt(force);
    return 1;
}

void D3DCamera::Activate()
{
    if (!scene) return;
    scene->SetRightHanded(RightHanded);
    UpdateEye();
    if (scene3d::Viewport* vp = scene->GetViewport()) {
        vp->SetCamera(eye);
        vp->SetRightHanded(RightHanded != 0);
        vp->SetProjection(Perspective ? scene3d::Projection::Perspective : scene3d::Projection::Orthographic);
        // A plane without width or height would show nothing: the camera's
        // field stands in for it (and a refused field keeps the last one).
        if (UseField || !vp->SetPlane(PlaneLeft, PlaneRight, PlaneBottom, PlaneTop))
            if (!vp->SetField(PlaneField)) vp->SetField(vp->GetField());
        vp->SetPlanes(FrontPlane, BackPlane);
    }
    scene->ApplyFog(0);
    ApplyValues(1);
}

void D3DCamera::Refresh()
{
    if (!scene) return;
    Activate();
    scene->RebuildDevice();
}

// Converts PlaneField so that things at the camera's distance d from the origin keep their size.
// In perspective the field is measured at FrontPlane and grows with distance: at (5, 5, 10) d is
// 12.25, and a field of 0.5 at FrontPlane 1 becomes 6.12 in the orthographic view. A FrontPlane of
// 0 is set to 1 first, since it divides. The viewport gets the values at the next Activate.
void D3DCamera::SetPerspective(int flag)
{
    if (flag == Perspective) return;
    const Vec3 p = position.Get();
    const double d = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (!flag) {
        Perspective = 0;
        if (FrontPlane == 0) FrontPlane = 1;
        PlaneField = float(d * PlaneField / FrontPlane);
    } else {
        Perspective = 1;
        PlaneField = float(FrontPlane * PlaneField / (d == 0 ? 10.0 : d));
    }
}

int D3DCamera::ApplyLookAt(int force)
{
    if (!UseLookAtPosition || !frame) return 0;
    // Without force the aim is recomputed only when the position or the target contains variables,
    // since constants give the same aim as before.
    if (!force && !position.AnyVariable() && !LookAtPosition.AnyVariable()) return 0;
    const Vec3 target = LookAtPosition.Get(), from = position.Get();
    scene3d::Vector3f d{float(target.x - from.x), float(target.y - from.y), float(target.z - from.z)};
    if (!scene3d::D3DVectorNormalize(d)) return 0;
    scene3d::Vector3f u;
    if (UseAlwaysLookUp) {
        AlwaysLookUpVector.Normalize();
        const Vec3 a = AlwaysLookUpVector.Get();
        u = {float(a.x), float(a.y), float(a.z)};
    } else {
        const Vec3 a = orientation.Up().Get();
        u = {float(a.x), float(a.y), float(a.z)};
    }
    scene3d::Vector3f r;
    // The given up vector need not be perpendicular to d: the two products give a right vector and
    // then an up vector square to both. For d = (0, 0, 1) and up (0, 1, 1) the result is (0, 1,
    // 0).
    scene3d::D3DVectorCross(r, u, d);
    scene3d::D3DVectorCross(u, d, r);
    const Vec3 dir{d.x, d.y, d.z}, up{u.x, u.y, u.z};
    orientation.SetFromDirectionAndUp(dir, up);
    return frame->SetOrientation(frame->GetParent(), dir, up) ? 1 : 0;
}

// Moves or turns the camera in steps of a thousandth of BackPlane per unit of motion: with
// BackPlane 100, a dy of 10 moves it by 1. With a look-at target, rotate works for the roll (mode
// 1) alone; other turns fall through to the moves below, which circle the target. Locked axes keep
// their values.
void D3DCamera::Manipulate(int dx, int dy, int mode, int rotate)
{
    const double g = BackPlane * 0.001;
    Vec3 right, up, dir;
    orientation.GetColumns(right, up, dir);
    auto move = [&](const Vec3& delta) {
        for (int i = 0; i < 3; ++i)
            if (!positionLocks[i]) position[i].SetValue(float(position[i].Get() + delta[i]));
    };
    if (rotate == 1 && (!UseLookAtPosition || mode == 1)) {
        if (orientation.GetOrientationType() != D3DOrientation::Bryant)
            orientation.SetOrientationType(D3DOrientation::Bryant);
        D3DVector& a = orientation.Angles();
        if (mode == 1) {
            if (!orientationLocks[2]) a.Z().SetValue(a.Z().Get() - float(dx + dy) * kAngleStep);
        } else {
            if (!orientationLocks[0]) a.X().SetValue(a.X().Get() - float(dy) * kAngleStep);
            if (!orientationLocks[1]) a.Y().SetValue(a.Y().Get() - float(dx) * kAngleStep);
        }
        orientation.Update(1);
        ApplyValues(1);
        return;
    }
    if (mode == 1) {
        move(dir * (-dy * g));
        if (UseLookAtPosition) {
            const Vec3 rest = LookAtPosition.Get() - position.Get();
            // Having landed exactly on the target the camera would have no direction to look in,
            // so it takes the same step again and passes through.
            if (rest.x == 0 && rest.y == 0 && rest.z == 0) move(dir * (-dy * g));
        }
        ApplyValues(1);
        return;
    }
    const Vec3 target = LookAtPosition.Get();
    const double l0 = scene3d::Length(target - position.Get());
    const Vec3 pan = right * (-dx * g) - up * (dy * g);
    move(pan);
    if (UseLookAtPosition) {
        double l = scene3d::Length(target - position.Get());
        if (l == 0) {
            move(pan);
            l = scene3d::Length(target - position.Get());
        }
        // Scales the new distance back to the old one, so the pan becomes a circling of the
        // target: 10 away and moved 1 sideways, the distance is 10.05, f is 0.995 and the camera
        // ends 10 away again, unless an axis is locked.
        const double f = l == 0 ? 1.0 : l0 / l;
        const Vec3 back = target - (target - position.Get()) * f;
        for (int i = 0; i < 3; ++i)
            if (!positionLocks[i]) position[i].SetValue(float(back[i]));
        // After a vertical move the up vector is rebuilt from the right vector of before the move,
        // so it turns along with the direction. The orientation type is read first and set again
        // afterwards.
        if (dy != 0) {
            Vec3 d = target - position.Get();
            if (scene3d::Normalize(d)) {
                const int type = orientation.GetOrientationType();
                orientation.SetFromDirectionAndUp(d, scene3d::Cross(d, right));
                orientation.SetOrientationType(type);
            }
        }
    }
    ApplyValues(1);
}

int D3DCamera::WriteScenery(SceneryWriter& out)
{
    out.Line("D3DCamera");
    out.Number("FrontPlane", FrontPlane);
    out.Number("BackPlane", BackPlane);
    out.Number("PlaneLeft", PlaneLeft);
    out.Number("PlaneRight", PlaneRight);
    out.Number("PlaneBottom", PlaneBottom);
    out.Number("PlaneTop", PlaneTop);
    out.Number("PlaneField", PlaneField);
    out.Int("UseField", UseField);
    out.Int("RightHanded", RightHanded);
    out.Int("Perspective", Perspective);
    // The current camera; before the scene is shown, the camera that a read
    // selected, which becomes the current one then.
    const bool selected = scene && (scene->GetCurrentCamera() ? scene->GetCurrentCamera() == this
                                                              : scene->GetSelectedObject() == this);
    out.Int("CameraIsSelected", selected ? 1 : 0);
    out.Int("UseLookAtPosition", UseLookAtPosition);
    out.Line("LookAtPosition");
    LookAtPosition.WriteScenery(out);
    out.Int("UseAlwaysLookUp", UseAlwaysLookUp);
    out.Line("AlwaysLookUpVector");
    AlwaysLookUpVector.WriteScenery(out);
    out.Line("CameraEnd");
    return D3DBasicObject::WriteScenery(out);
}

// UseLookAtPosition is cleared first, so that an earlier value does not survive when the key is
// absent. The camera's keys up to CameraEnd come first and the base class reads on from there, in
// the order WriteScenery writes.
int D3DCamera::ReadScenery(SceneryReader& in)
{
    UseLookAtPosition = 0;
    const int keys = ReadKeys(in, "CameraEnd", [&](const std::string& line) {
        const std::string word = FirstWord(line);
        struct FloatKey {
            const char* key;
            float* value;
        } floats[] = {{"FrontPlane", &FrontPlane}, {"BackPlane", &BackPlane},   {"PlaneLeft", &PlaneLeft},
                      {"PlaneRight", &PlaneRight}, {"PlaneBottom", &PlaneBottom}, {"PlaneTop", &PlaneTop},
                      {"PlaneField", &PlaneField}};
        for (const auto& k : floats)
            if (word == k.key) return KeyFloat(line, *k.value) ? 1 : 0;
        struct IntKey {
            const char* key;
            int* value;
        } ints[] = {{"UseField", &UseField},
                    {"RightHanded", &RightHanded},
                    {"Perspective", &Perspective},
                    {"UseLookAtPosition", &UseLookAtPosition},
                    {"UseAlwaysLookUp", &UseAlwaysLookUp}};
        for (const auto& k : ints)
            if (word == k.key) return KeyInt(line, *k.value) ? 1 : 0;
        if (word == "CameraIsSelected") {
            int selected = 0;
            if (!KeyInt(line, selected)) return 0;
            // One camera of a scene is selected: a second would take the
            // selection from the first without a word.
            if (selected && in.strict) {
                // The line is kept in the reader and not in the camera, so it outlasts this block
                // and a later camera can be checked against it; 0 means none so far.
                if (in.selectedCameraLine) {
                    in.Refuse("a second camera is selected (CameraIsSelected " + std::to_string(selected) +
                              "; the camera selected first is at line " + std::to_string(in.selectedCameraLine) + ")");
                    return 0;
                }
                in.selectedCameraLine = in.LastLineNumber();
            }
            if (selected && scene) scene->SetSelectedObject(this);
            return 1;
        }
        if (word == "CameraName") {
            if (!QuotedText(line, name)) {
                if (in.strict) return 0;
                name = "Camera";
            }
            return 1;
        }
        if (word == "LookAtPosition") return LookAtPosition.ReadScenery(in);
        if (word == "AlwaysLookUpVector") return AlwaysLookUpVector.ReadScenery(in);
        return 0;
    }, {"FrontPlane", "BackPlane", "PlaneLeft", "PlaneRight", "PlaneBottom", "PlaneTop", "PlaneField", "UseField",
        "RightHanded", "Perspective", "CameraIsSelected", "UseLookAtPosition", "LookAtPosition", "UseAlwaysLookUp",
        "AlwaysLookUpVector"});
    return keys && D3DBasicObject::ReadScenery(in);
}
