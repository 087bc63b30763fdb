#pragma once
// D3DScene: everything one 3D animation plot shows. It owns the tree of
// scene objects below a root frame, the list of cameras and the scene-wide
// settings, and draws the scene through a renderer into the plot's window
// surface. The scene's objects and frames exist without a window; the
// renderer and the viewport (the "device") are made at the first paint.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/dc.h"
#include "platform/scene3d/devices.h"
#include "platform/scene3d/mesh.h"
#include "platform/scene3d/renderer.h"
#include "platform/scene3d/texture.h"
#include "simulator/scene3d/d3dobject.h"

class D3DCamera;
class D3DFrame;

class D3DScene {
public:
    enum Movement { Absolute = 0, RelativeToParent = 1, RelativeToCamera = 2 };
    enum Folder { Textures = 0, Bitmaps = 1, XFiles = 2 };
    using RendererFactory = std::function<std::unique_ptr<scene3d::Renderer>()>;

    D3DScene();
    virtual ~D3DScene();
    D3DScene(const D3DScene&) = delete;
    D3DScene& operator=(const D3DScene&) = delete;

    virtual int CreateDefaultScene();
    virtual int WriteScenery(SceneryWriter& out);
    virtual int ReadScenery(SceneryReader& in);

    void ReadDefaults();
    void ReadTransitionTime();
    void WriteDefaults();

    // The root, with the default scene when none was read; 0 when it
    // cannot be made.
    int EnsureRoot();
    // The root and the frames of every object, made when missing.
    int EnsureScene();
    int CreateDevice();
    int RebuildDevice();
    void ReleaseDevice();
    void ReleaseAll();
    int Paint();
    void Render();
    void Move(float delta);
    void HandleActivate(int active);
    void SetRect(const draw::Rect& r);
    void SetWindow(platform::HWND w);
    bool IsDeviceReady() const { return deviceReady; }
    const scene3d::RenderImage& LastImage() const { return image; }
    scene3d::Viewport* GetViewport() const { return viewport.get(); }
    // The back end of new devices (the Mesa renderer unless set); null
    // restores it.
    static void SetRendererFactory(RendererFactory factory);

    int SetRenderQuality(unsigned quality, int rebuild);
    unsigned GetRenderQuality() const { return deviceReady ? 137u : renderQuality; }
    unsigned GetStoredRenderQuality() const { return renderQuality; }
    int SetTextureQuality(int quality, int rebuild);
    int GetTextureQuality() const { return textureQuality; }
    int SetBackgroundColor(scene3d::Argb color);
    scene3d::Argb GetSceneBackground() const { return backgroundColor; }
    void SetBackgroundImage(const std::string& fileName, int rebuild);
    void SetApplyBackgroundImage(int flag);
    const std::string& GetBackgroundImage() const { return backgroundImage; }
    int IsBackgroundImageApplied() const { return applyBackgroundImage; }
    void ApplyFog(int rebuild);
    void EnableFog(int flag);
    int IsFogEnabled() const { return fogEnabled; }
    void SetFogColor(scene3d::Argb c);
    scene3d::Argb GetFogColor() const { return fogColor; }
    void SetFogParams(float start, float end);
    void GetFogParams(float& start, float& end) const;
    void SetRightHanded(int flag);
    int IsRightHanded() const { return rightHanded; }
    int GetObjectMovement() const { return objectMovement; }
    void SetObjectMovement(int m) { objectMovement = m; }
    float GetTransitionTime() const { return transitionTime; }
    void SetTransitionTime(float seconds) { transitionTime = seconds; }

    int CollectVariables(D3DValueList& values, D3DObjectList& objects);
    void CollectFileNames(std::vector<std::string>& files);
    D3DFrame* GetRoot() const { return root; }
    scene3d::Frame* WorldFrame() { return &world; }

    void AddCamera(D3DCamera* camera);
    void RemoveCamera(D3DCamera* camera);
    const std::vector<D3DCamera*>& Cameras() const { return cameras; }
    D3DCamera* GetCurrentCamera() const;
    void NextCamera();
    void SetCamera(D3DCamera* camera);
    void AnimateCameraTransition(D3DCamera* from, D3DCamera* to);
    void MoveScene(int dx, int dy, int mode, int rotate);
    void ManipulateObject(D3DBasicObject* object, int dx, int dy, int mode, int rotate);
    D3DBasicObject* Pick(int x, int y);
    D3DBasicObject* GetSelectedObject() const { return selected; }
    void SetSelectedObject(D3DBasicObject* o) { selected = o; }
    void ClearSelection();
    void MakePendingDuplicates();
    void SetDuplicatesPending() { duplicatesPending = 1; }

    int AddSharedMesh(std::shared_ptr<scene3d::MeshBuilder> builder);
    void RemoveSharedMesh(const scene3d::MeshBuilder* builder);
    std::shared_ptr<scene3d::MeshBuilder> GetSharedMesh(int index) const;

    void SetDocumentPath(const std::string& path) { documentPath = path; }
    const std::string& GetDocumentPath() const { return documentPath; }
    // The first existing of: the name, the document folder with the bare
    // name and with the name, the installation folder of the kind with
    // both; unchanged when none exists. Both separators are accepted.
    void FindFile(std::string& name, int folder) const;
    void ShortenFileName(std::string& name, int folder) const;
    static bool FileExists(const std::string& name);
    // The folder below which "textures", "bitmaps" and "xfiles" are looked
    // for; empty: the folder of this library without a last "bin".
    static void SetInstallDirectory(const std::string& folder);

    // While an object is copied for its duplicates.
    int duplicating = 0;
    D3DBasicObject* duplicatedObject = nullptr;

private:
    int ParseSceneKey(const std::string& line);
    void ApplyBackground();
    void UpdateViewportCamera();
    void ShowBackgroundImage(scene3d::Argb background);

    scene3d::Frame world;  // holds the root's frame
    D3DFrame* root = nullptr;
    std::vector<D3DCamera*> cameras;
    D3DCamera* current = nullptr;
    D3DBasicObject* selected = nullptr;
    std::vector<std::shared_ptr<scene3d::MeshBuilder>> sharedMeshes;
    std::unique_ptr<scene3d::Renderer> renderer;
    std::unique_ptr<scene3d::Viewport> viewport;
    scene3d::D3DDeviceList devices;
    scene3d::RenderImage image;
    platform::HWND window = 0;
    int deviceReady = 0;
    int creationTried = 0;
    std::string documentPath;
    draw::Rect rect{0, 0, 100, 100};
    int objectMovement = RelativeToCamera;
    int rightHanded = 1;
    float transitionTime = 1.5f;
    unsigned renderQuality = 137;
    int textureQuality = 1;
    scene3d::Argb backgroundColor = 0xFF000032;
    int applyBackgroundImage = 0;
    std::string backgroundImage;
    std::shared_ptr<scene3d::Texture> backgroundTexture;
    int fogEnabled = 0;
    scene3d::Argb fogColor = 0xFFFFFFFF;
    float fogStart = 1.0f, fogEnd = 100.0f;
    int duplicatesPending = 1;
    bool flying = false;  // a camera transition owns the viewport's camera
};
