#pragma once
// D3DCamera: the scene object through which the scene is viewed. It
// carries the projection, the handedness of the scene while it is current
// and an optional point it keeps looking at.

#include "simulator/scene3d/d3dobject.h"

class D3DCamera final : public D3DBasicObject {
public:
    D3DCamera(D3DScene* scene, D3DBasicObject* parent);
    ~D3DCamera() override;

    int CanRotate() override { return !UseLookAtPosition; }
    int CreateVisual() override;
    void AppendDescription(std::string& text) override;
    int CollectVariables(D3DValueList& values, D3DObjectList& objects) override;
    int ApplyValues(int force) override;
    void Manipulate(int dx, int dy, int mode, int rotate) override;
    int WriteScenery(SceneryWriter& out) override;
    int ReadScenery(SceneryReader& in) override;

    // Pushes projection, field or plane, clipping planes and handedness into
    // the scene's viewport.
    void Activate();
    void Refresh();
    void SetPerspective(int flag);
    // Aims the frame at LookAtPosition; 1 when it turned the frame.
    int ApplyLookAt(int force);
    // The frame the viewport looks through: the camera's frame, turned half
    // round about y in right-handed scenes (whose viewport looks along -z),
    // so the camera always looks along its direction.
    scene3d::Frame* EyeFrame() const { return eye; }

    float FrontPlane = 1.0f, BackPlane = 100.0f;
    float PlaneLeft = -0.5f, PlaneRight = 0.5f, PlaneBottom = -0.5f, PlaneTop = 0.5f;
    float PlaneField = 0.5f;
    int UseLookAtPosition = 1;
    D3DPosition LookAtPosition;
    int UseAlwaysLookUp = 1;
    D3DVector AlwaysLookUpVector{0, 1, 0};
    int UseField = 1;
    int RightHanded = 1;
    int Perspective = 1;

protected:
    void ForgetFrames() override;

private:
    void UpdateEye();
    scene3d::Frame* eye = nullptr;
};
