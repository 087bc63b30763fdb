#pragma once
// D3DMesh: the base of every scene object drawn as geometry. It owns the
// mesh builder with the geometry and a visual frame that shows it, and
// carries the appearance: colour (constant or bound), opacity, texture and
// wrap, material, an own render quality and the scale of the geometry.

#include <memory>

#include "platform/scene3d/mesh.h"
#include "platform/scene3d/wrap.h"
#include "simulator/scene3d/d3dobject.h"

class D3DMesh : public D3DBasicObject {
public:
    D3DMesh(int kind, D3DScene* scene, D3DBasicObject* parent);
    ~D3DMesh() override;

    int GetBoxAndColor(scene3d::Vec3& size, scene3d::Vec3& corner, scene3d::Argb& color) override;
    int ExtendBoundingBox(scene3d::Box& box, scene3d::Argb& color, int& first, const scene3d::Frame* reference) override;
    void ApplyColor(int flag) override;
    D3DBasicObject* FindByFrame(const scene3d::Frame* f) override;
    int ScaleChanged() override;
    int CreateVisual() override;
    void AppendDescription(std::string& text) override;
    int CollectVariables(D3DValueList& values, D3DObjectList& objects) override;
    int ApplyValues(int force) override;
    int SetRenderQuality(unsigned quality) override;
    int WriteScenery(SceneryWriter& out) override;
    int ReadScenery(SceneryReader& in) override;
    void CollectFileNames(std::vector<std::string>& files) override;

    int CreateVisualFrame();
    void ReleaseVisual();
    int ApplyAppearance(int addVisual);
    int ApplyMeshValues(int force);
    // Takes over parts made elsewhere (the sub-objects of geometry files);
    // all null detaches the object from them.
    void AttachVisual(scene3d::Frame* ownFrame, scene3d::Frame* innerFrame,
                      std::shared_ptr<scene3d::MeshBuilder> meshBuilder);
    // The colour the mesh builder gets: ARGB from colour, factors, offsets,
    // range and alpha.
    scene3d::Argb ComputedColor() const;
    const std::shared_ptr<scene3d::MeshBuilder>& GetMeshBuilder() const { return builder; }
    scene3d::Frame* GetVisualFrame() const { return visualFrame; }
    bool SharesGeometry() const { return sharedGeometry; }
    // The face colours take the new opacity at the next apply.
    void SetFaceAlphaPending() { faceAlphaPending = 1; }

    D3DVector ScaleValue{1, 1, 1};
    int OverrideColor = 1;
    D3DVector MeshColor{1, 1, 1};
    std::unique_ptr<D3DValue> Alpha = std::make_unique<D3DValue>(1.0f);
    int OverrideRenderQuality = 0;
    unsigned RenderQuality = 137;
    D3DVector MeshColorMultipliers{1, 1, 1};
    D3DVector MeshColorOffsets;
    int Direct3DColorRange = 1;
    int ApplyTexture = 0;
    std::string TextureFileName;
    int TextureWrapStyle = 0;
    D3DVector TextureWrapOrigin;
    D3DVector TextureYAxisWrap{0, 1, 0};
    D3DVector TextureZAxisWrap{0, 0, 1};
    std::unique_ptr<D3DValue> TextureXOrigin = std::make_unique<D3DValue>(0.5f);
    std::unique_ptr<D3DValue> TextureYOrigin = std::make_unique<D3DValue>(0.5f);
    int TextureHasTransparentColor = 0;
    D3DVector TextureTransparentColor;
    int ApplyMaterial = 0;
    D3DVector MaterialSpecularColor{1, 1, 1};
    std::unique_ptr<D3DValue> MaterialPower = std::make_unique<D3DValue>(5.0f);
    D3DVector MaterialEmissiveColor;

protected:
    void ForgetFrames() override;
    int WriteMeshPart(SceneryWriter& out);
    int ReadMeshPart(SceneryReader& in);
    void ApplyScale();
    // Recomputes the chrome wrap against the current camera.
    void ApplyWrap();

    std::shared_ptr<scene3d::MeshBuilder> builder;
    std::unique_ptr<scene3d::Mesh> generatedMesh;
    scene3d::Frame* visualFrame = nullptr;
    std::unique_ptr<scene3d::Wrap> wrap;
    scene3d::Vec3 appliedScale{1, 1, 1};
    int faceAlphaPending = 0;
    bool sharedGeometry = false;
    // A part read while its switch was off (the texture's keys after
    // ApplyTexture 0, the transparent colour after TextureHasTransparentColor
    // 0, the material's after ApplyMaterial 0): written back as read, so that
    // what a read takes a write keeps.
    bool textureKept = false, transparentColorKept = false, materialKept = false;
};
