#pragma once
// Geometry-file objects: D3DXFile takes its geometry from an .x, DXF or STL
// file, optionally centred and scaled to unit size; the top-level frames of
// an .x file either melt into one object or become D3DXFileChildObject
// sub-objects, kept by name across loads.

#include "simulator/scene3d/d3dmesh.h"

#include <memory>

class D3DXFileChildObject;
struct XFileAnimationState;
namespace scene3d {
struct XFileContents;
}

class D3DXFile final : public D3DMesh {
public:
    D3DXFile(D3DScene* scene, D3DBasicObject* parent, const std::string& fileName);
    ~D3DXFile() override;

    void SetFileName(const std::string& fileName);
    const std::string& GetFileName() const { return XFileName; }
    int IsLoading() const { return loading; }
    int CreateVisual() override;
    int ApplyValues(int force) override;
    void AppendDescription(std::string& text) override;
    void CollectFileNames(std::vector<std::string>& files) override;
    int WriteScenery(SceneryWriter& out) override;
    int ReadScenery(SceneryReader& in) override;
    const std::vector<D3DXFileChildObject*>& SubObjects() const { return subObjects; }
    // The animation sets being played, while they are (shared with the
    // frame's move callback, which only watches them).
    std::weak_ptr<const XFileAnimationState> PlayedAnimation() const { return animation; }

    int FromDisk = 1;
    int NormalizeSize = 1;
    int ToCenter = 1;
    int AsOneObject = 1;

private:
    void DetachSubObjects();
    int LoadGeometry();
    bool LoadXGeometry(const std::string& file);
    void MeltFrames(const scene3d::XFileContents& contents);
    D3DXFileChildObject* SubObject(const std::string& name);
    void FitGeometry();

    int loading = 0;
    std::string XFileName;
    std::vector<D3DXFileChildObject*> subObjects;  // also children, which own them
    // The file's animation sets, played by the object's frame at every move
    // of the scene; shared with that frame's move callback.
    std::shared_ptr<XFileAnimationState> animation;
};

class D3DXFileChildObject final : public D3DMesh {
public:
    D3DXFileChildObject(D3DScene* scene, D3DXFile* owner, const std::string& name);
    // A sub-object keeps the name of its frame in the file.
    void SetName(const std::string&) override {}
    int CreateVisual() override;
    void AppendDescription(std::string& text) override;
    int WriteScenery(SceneryWriter& out) override;
    int ReadScenery(SceneryReader& in) override;

private:
    D3DXFile* owner;
};
