#pragma once
// D3DLight: one light of the five kinds, hung in a frame of its own below
// the object's frame; its colour, attenuation and cone may follow recorded
// variables.

#include <memory>

#include "platform/scene3d/light.h"
#include "simulator/scene3d/d3dobject.h"

class D3DLight final : public D3DBasicObject {
public:
    D3DLight(D3DScene* scene, D3DBasicObject* parent);
    ~D3DLight() override;

    // Stores the kind and names the light after kinds 0 to 4.
    void SetType(int type);
    int GetType() const { return LightType; }
    void ApplyColor(int flag) override;
    D3DBasicObject* FindByFrame(const scene3d::Frame* f) override;
    int CanMove() override { return LightType == 1 || LightType == 2 || LightType == 4; }
    int CanRotate() override { return LightType == 2 || LightType == 3; }
    int CanScale() override { return 0; }
    int CreateVisual() override;
    void AppendDescription(std::string& text) override;
    int CollectVariables(D3DValueList& values, D3DObjectList& objects) override;
    int ApplyValues(int force) override;
    int WriteScenery(SceneryWriter& out) override;
    int ReadScenery(SceneryReader& in) override;
    void ApplyLight(int force);
    const scene3d::Light* GetLight() const { return light.get(); }

    D3DVector LightColor{0.6f, 0.6f, 0.6f};
    D3DVector LightColorMultipliers{1, 1, 1};
    D3DVector LightColorOffsets;
    int LightColorRange = 1;
    std::unique_ptr<D3DValue> LightConstantAttenuation = std::make_unique<D3DValue>(1.0f);
    std::unique_ptr<D3DValue> LightLinearAttenuation = std::make_unique<D3DValue>(0.0f);
    std::unique_ptr<D3DValue> LightQuadraticAttenuation = std::make_unique<D3DValue>(0.0f);
    std::unique_ptr<D3DValue> LightRange = std::make_unique<D3DValue>(256.0f);
    std::unique_ptr<D3DValue> LightUmbra = std::make_unique<D3DValue>(0.4f);
    std::unique_ptr<D3DValue> LightPenumbra = std::make_unique<D3DValue>(0.5f);

protected:
    void ForgetFrames() override;

private:
    void DropLight();
    bool AttenuationBound() const;
    int LightType = 0;
    scene3d::Frame* lightFrame = nullptr;
    std::shared_ptr<scene3d::Light> light;
};

// A colour channel from value, factor and offset: negative gives 0, the
// range (1: 0..1, else 0..255) clamps above; the result is 0..1.
double LightChannel(double value, double multiplier, double offset, int range01);
