#pragma once
// D3DVectorArrow: one scalar value shown as an arrow along the z axis of
// its frame: a cylinder shaft whose length follows the value and a cone
// head at its tip.

#include "simulator/scene3d/d3dshapes.h"

class D3DVectorArrow final : public D3DMesh {
public:
    D3DVectorArrow(D3DScene* scene, D3DBasicObject* parent);

    int GetBoxAndColor(scene3d::Vec3& size, scene3d::Vec3& corner, scene3d::Argb& color) override;
    int ExtendBoundingBox(scene3d::Box& box, scene3d::Argb& color, int& first, const scene3d::Frame* reference) override;
    D3DBasicObject* FindByFrame(const scene3d::Frame* f) override;
    int CanScale() override { return 0; }
    int ScaleChanged() override;
    int CreateVisual() override;
    void AppendDescription(std::string& text) override;
    int CollectVariables(D3DValueList& values, D3DObjectList& objects) override;
    int ApplyValues(int force) override;
    int SetRenderQuality(unsigned quality) override;
    int WriteScenery(SceneryWriter& out) override;
    int ReadScenery(SceneryReader& in) override;

    D3DCilinder* GetShaft() const { return shaft; }
    D3DCone* GetHead() const { return head; }
    // (value + offset) × scale: the shaft's signed length.
    float Length() const { return (VectorValue->Get() + VectorOffset) * VectorScale; }

    int CircleElements = 16;
    float CylinderDiameter = 0.3f, ConeDiameter = 0.5f, ConeHeight = 0.5f;
    float VectorOffset = 0.0f, VectorScale = 1.0f;
    std::unique_ptr<D3DValue> VectorValue = std::make_unique<D3DValue>(1.0f);

private:
    D3DCilinder* shaft;  // children of the arrow, not stored as such
    D3DCone* head;
};
