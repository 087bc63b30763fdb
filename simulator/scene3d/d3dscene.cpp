/*
 * Holds the object tree of a 3D scene together with its cameras, settings and drawing device, and
 * turns them into pixels in a window. Paint is the centre: it makes the device on first need,
 * which in turn makes the tree, then adds pending duplicates, renders into an image and copies
 * that to the window. The tree under root owns the objects, while the camera list, current and
 * selected only point into it, so these are forgotten before root is deleted. The tree can exist,
 * be read and be written without a window or a device. Settings changed before a device exists are
 * kept and take effect when it is made.
 */
#include "simulator/scene3d/d3dscene.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <mutex>

#include "platform/draw/rasterimage.h"
#include "platform/draw/windowsurface.h"
#include "platform/profile.h"
#include "platform/scene3d/messages.h"
#include "platform/scene3d/texture.h"
#include "simulator/scene3d/d3dcamera.h"
#include "simulator/scene3d/d3dlight.h"
#include "simulator/scene3d/scenekeyvalues.h"

using scene3d::Argb;
using scene3d::Mat4;
using scene3d::Vec3;

namespace {

constexpr const char* kSection = "D3DPlot";

// This and the next two functions keep their static inside the function, so it is built on first
// use and is ready even when another file's static initialisation calls in.
std::mutex& SettingsMutex()
{
    static std::mutex m;
    return m;
}

D3DScene::RendererFactory& Factory()
{
    static D3DScene::RendererFactory factory;
    return factory;
}

std::string& InstallDirectoryOverride()
{
    static std::string folder;
    return folder;
}

// The folder set by SetInstallDirectory wins. Otherwise dladdr, given this function's own address,
// names the module file that holds this code; the file name is cut off, then a last folder called
// bin or BIN. For example "/opt/app/bin/lib.so" becomes "/opt/app/bin", then "/opt/app", and is
// returned as "/opt/app/". Empty when the module's path is unknown or has no slash.
std::string InstallDirectory()
{
    {
        std::lock_guard<std::mutex> lock(SettingsMutex());
        if (!InstallDirectoryOverride().empty()) return InstallDirectoryOverride();
    }
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&InstallDirectory), &info) || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    path.erase(slash);
    const std::size_t last = path.rfind('/');
    const std::string tail = last == std::string::npos ? path : path.substr(last + 1);
    if (tail == "bin" || tail == "BIN") path.erase(last == std::string::npos ? 0 : last);
    return path + '/';
}

const char* FolderName(int folder)
{
    // A number other than Bitmaps or XFiles falls to the textures folder. The slash at the end
    // lets callers append a file name directly.
    return folder == D3DScene::Bitmaps ? "bitmaps/" : folder == D3DScene::XFiles ? "xfiles/" : "textures/";
}

// Stored names may carry either separator.
std::string WithSlashes(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

std::string BareName(const std::string& name)
{
    const std::size_t at = name.find_last_of("/\\");
    return at == std::string::npos ? name : name.substr(at + 1);
}

std::string FolderOf(const std::string& path)
{
    // The separator stays on the result, so a file name can be appended. A path without a folder
    // gives an empty string, and names joined to it are then looked up from the working directory.
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string::npos ? std::string() : WithSlashes(path.substr(0, at + 1));
}

}  // namespace

D3DScene::D3DScene()
{
    ReadDefaults();
    // The profile's transition time is bounded once, when the scene is made.
    transitionTime = std::min(transitionTime, 10.0f);
}

D3DScene::~D3DScene() { ReleaseAll(); }

void D3DScene::SetRendererFactory(RendererFactory factory)
{
    std::lock_guard<std::mutex> lock(SettingsMutex());
    Factory() = std::move(factory);
}

void D3DScene::SetInstallDirectory(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(SettingsMutex());
    // The stored folder ends in a slash, as the computed one does, so both can be joined to a
    // folder name. An empty folder stays empty, which puts InstallDirectory back on the module's
    // own location.
    InstallDirectoryOverride() = folder.empty() || folder.back() == '/' ? folder : folder + '/';
}

void D3DScene::ReadDefaults()
{
    // One of the qualities a scene is written and read with.
    renderQuality = unsigned(
        WrittenKeyValue(SceneKeyValues(), "SceneRenderQuality", platform::GetProfileInt(kSection, "RenderQuality", 137)));
    backgroundColor = Argb(platform::GetProfileInt(kSection, "BackGroundColor", int(0xFF000032)));
    textureQuality = platform::GetProfileInt(kSection, "TextureQuality", 1) != 0 ? 1 : 0;
    applyBackgroundImage = platform::GetProfileInt(kSection, "ApplyBackGroundImage", 0);
    backgroundImage = platform::GetProfileString(kSection, "BackGroundImageFileName", "");
    fogEnabled = platform::GetProfileInt(kSection, "EnableFogging", 0);
    fogColor = Argb(platform::GetProfileInt(kSection, "FoggingColor", int(0xFFFFFFFF)));
    // The profile keeps fog distances as whole thousandths: 1000 is read as 1.0 and 100000 as
    // 100.0. WriteDefaults multiplies by 1000 again and drops what is finer than that.
    fogStart = float(platform::GetProfileInt(kSection, "FogParamStart", 1000) * 0.001);
    fogEnd = float(platform::GetProfileInt(kSection, "FogParamEnd", 100000) * 0.001);
    ReadTransitionTime();
    const std::string movement = platform::GetProfileString(kSection, "ObjectMovement", "RelativeToCamera");
    objectMovement = movement == "Absolute" ? Absolute : movement == "RelativeToParent" ? RelativeToParent : RelativeToCamera;
}

void D3DScene::ReadTransitionTime()
{
    // Milliseconds in the profile, seconds in the scene: 1500 becomes 1.5. A negative number wraps
    // to a huge unsigned one, which the limit of ten seconds cuts down in the constructor or in
    // AnimateCameraTransition.
    const unsigned ms = unsigned(platform::GetProfileInt(kSection, "CameraTransitionTime", 1500));
    transitionTime = float(ms * 0.001);
}

void D3DScene::WriteDefaults()
{
    platform::WriteProfileInt(kSection, "RenderQuality", int(renderQuality));
    platform::WriteProfileInt(kSection, "TextureQuality", textureQuality ? 1 : 0);
    platform::WriteProfileInt(kSection, "BackGroundColor", int(backgroundColor));
    platform::WriteProfileInt(kSection, "ApplyBackGroundImage", applyBackgroundImage);
    platform::WriteProfileString(kSection, "BackGroundImageFileName", backgroundImage.c_str());
    platform::WriteProfileInt(kSection, "EnableFogging", fogEnabled);
    platform::WriteProfileInt(kSection, "FoggingColor", int(fogColor));
    platform::WriteProfileInt(kSection, "FogParamStart", int(fogStart * 1000));
    platform::WriteProfileInt(kSection, "FogParamEnd", int(fogEnd * 1000));
    static const char* const kMovement[3] = {"Absolute", "RelativeToParent", "RelativeToCamera"};
    // The clamp keeps the index inside the three names, which stand in the order of the numbers 0
    // to 2.
    platform::WriteProfileString(kSection, "ObjectMovement", kMovement[std::clamp(objectMovement, 0, 2)]);
}

// Fills a bare root with two lights and five cameras in one group and an empty group for scenery.
// The objects are tied to the scene only through the parent given to their constructors and go
// away with root. The order matters: without a selected camera, CreateDevice starts with the first
// one in the camera list.
int D3DScene::CreateDefaultScene()
{
    if (!root) return 0;
    auto* lightsAndCameras = new D3DFrame(this, root);
    lightsAndCameras->SetName("Default Lights and Cameras");
    auto* scenery = new D3DFrame(this, root);
    scenery->SetName("Scenery");
    auto* ambient = new D3DLight(this, lightsAndCameras);
    ambient->LightColor.Set(100 / 255.0f, 100 / 255.0f, 100 / 255.0f);
    auto* directional = new D3DLight(this, lightsAndCameras);
    directional->SetType(3);
    directional->LightColor.Set(128 / 255.0f, 128 / 255.0f, 128 / 255.0f);
    directional->orientation.SetOrientationType(D3DOrientation::DirectX);
    directional->orientation.Direction().Set(0.2f, -0.9f, -0.3f);
    directional->orientation.Up().Set(0.2f, 0.4f, -0.8f);
    // Direction and up are plain values until Update works them into the orientation, so it comes
    // after both are set.
    directional->orientation.Update(1);
    auto* lookingAtOrigin = new D3DCamera(this, lightsAndCameras);
    lookingAtOrigin->SetName("Camera Looking At Origin");
    auto* perspective = new D3DCamera(this, lightsAndCameras);
    perspective->SetName("Perspective Camera");
    perspective->UseLookAtPosition = 0;
    struct Fixed {
        const char* name;
        Vec3 position, direction, up;
    } fixed[] = {{"Front(XY)-Camera", {0, 0, 10}, {0, 0, -1}, {0, 1, 0}},
                 {"Side(YZ)-Camera", {10, 0, 0}, {-1, 0, 0}, {0, 0, 1}},
                 {"Top(XZ)-Camera", {0, 10, 0}, {0, -1, 0}, {1, 0, 0}}};
    for (const Fixed& f : fixed) {
        auto* c = new D3DCamera(this, lightsAndCameras);
        c->SetName(f.name);
        c->position.Set(f.position);
        c->orientation.SetOrientationType(D3DOrientation::DirectX);
        c->orientation.Direction().Set(f.direction);
        c->orientation.Up().Set(f.up);
        c->AlwaysLookUpVector.Set(f.up);
        c->orientation.Update(1);
    }
    return 1;
}

int D3DScene::EnsureRoot()
{
    if (root) return 1;
    // The root is stored before the default scene is made, since CreateDefaultScene gives up
    // without one. A root that was read from a text is kept as it is, so no default objects are
    // added to it.
    root = new D3DFrame(this, nullptr);
    return CreateDefaultScene();
}

int D3DScene::EnsureScene()
{
    if (!EnsureRoot()) return 0;
    // The root's frame marks whether the visuals were built, so repeated calls are cheap and a
    // tree without a frame is tried again.
    if (!root->GetFrame() && !root->CreateVisual()) return 0;
    return 1;
}

// Makes renderer, scene and viewport, in that order. creationTried stays set after a failure, so
// later paints return at once and do not repeat the error messages. Another window, SetRect, an
// added camera or ReleaseAll clears it and allows one more attempt.
int D3DScene::CreateDevice()
{
    if (creationTried) return 0;
    creationTried = 1;
    std::string text;
    if (!scene3d::CheckDirectXVersion(7, text)) {
        scene3d::D3DPlotErrorMessage("DirectX 7.0 or Higher should be installed");
        scene3d::D3DPlotErrorMessage(text.c_str());
        return 0;
    }
    draw::Rect client;
    if (!window || !draw::GetClientRect(window, client)) {
        scene3d::D3DPlotErrorMessage("Could not set Window Handle for the Clipper Object");
        return 0;
    }
    devices.EnumerateDevices();
    const int made = devices.CreateDevice(32, [&](const scene3d::D3DDeviceInfo&) {
        RendererFactory factory;
        {
            // The lock covers only the copying of the factory; the factory itself runs unlocked,
            // so it may take its time or change these settings without a deadlock.
            std::lock_guard<std::mutex> lock(SettingsMutex());
            factory = Factory();
        }
        renderer = factory ? factory() : scene3d::CreateOsMesaRenderer();
        return renderer != nullptr;
    });
    if (!made) {
        scene3d::D3DPlotErrorMessage("CreateDeviceFromClipper() failed");
        ReleaseDevice();
        return 0;
    }
    if (!EnsureScene()) {
        scene3d::D3DPlotErrorMessage("CreateScene() failed");
        ReleaseDevice();
        return 0;
    }
    // A selected object that is no camera (the editing window always
    // selects one) leaves the first camera in charge: it gave no picture.
    D3DCamera* camera = nullptr;
    if (selected && selected->GetKind() == D3DBasicObject::kCamera)
        camera = static_cast<D3DCamera*>(selected);
    else if (!cameras.empty())
        camera = cameras.front();
    if (!camera || !camera->EyeFrame()) {
        ReleaseDevice();
        return 0;
    }
    viewport = std::make_unique<scene3d::Viewport>(camera->EyeFrame(), client.Width(), client.Height());
    // Set before the calls below, because SetBackgroundImage only stores the file name and loads
    // nothing while no device is ready.
    deviceReady = 1;
    root->SetRenderQuality(renderQuality);
    SetBackgroundImage(backgroundImage, 0);
    current = camera;
    camera->Activate();
    ApplyFog(0);
    creationTried = 0;
    return 1;
}

// Keeps the renderer and the viewport and only brings them up to date: the window's present size,
// the background picture and the current camera's settings. Returns 0 when there is no device to
// refresh.
int D3DScene::RebuildDevice()
{
    if (!deviceReady || !viewport) return 0;
    draw::Rect client;
    if (window && draw::GetClientRect(window, client)) viewport->SetSize(client.Width(), client.Height());
    SetBackgroundImage(backgroundImage, 0);
    if (current) current->Activate();
    return 1;
}

// The tree, the camera list and current survive, so a new device can show the same scene again.
void D3DScene::ReleaseDevice()
{
    viewport.reset();
    renderer.reset();
    deviceReady = 0;
}

void D3DScene::ReleaseAll()
{
    deviceReady = 0;
    // The plain pointers into the tree are dropped before root is deleted, so nothing can follow
    // them to an object half gone, and a camera that signs off meanwhile finds no match. The
    // shared meshes and the viewport outlive the tree for the same reason.
    cameras.clear();
    current = nullptr;
    selected = nullptr;
    delete root;
    root = nullptr;
    cameras.clear();
    sharedMeshes.clear();
    duplicatesPending = 1;
    ReleaseDevice();
    // A new scene may give the device what it lacked.
    creationTried = 0;
}

void D3DScene::SetWindow(platform::HWND w)
{
    // A device belongs to the window it was made for. Setting the same window again keeps the
    // device; another one, or none, drops it and lets the next paint make a new one.
    if (w != window) {
        ReleaseDevice();
        creationTried = 0;
    }
    window = w;
}

void D3DScene::UpdateViewportCamera()
{
    if (viewport) viewport->SetCamera(current ? current->EyeFrame() : nullptr);
}

void D3DScene::Render()
{
    if (!deviceReady || !viewport || !renderer) return;
    // During a camera flight the viewport looks through the temporary eye of
    // AnimateCameraTransition; resetting it here would undo the flight at each paint.
    if (!flying) UpdateViewportCamera();
    if (!viewport->GetCamera()) {
        // Without a camera the image is still made at the viewport's size and filled with the
        // background, so Paint copies a plain picture and not a stale one.
        image = scene3d::RenderImage(viewport->GetWidth(), viewport->GetHeight());
        image.Fill(backgroundColor);
        return;
    }
    scene3d::RenderSettings settings;
    // The background is made opaque, as 0x00000032 becomes 0xFF000032. ShowBackgroundImage
    // compares whole pixels with this same value to find the places where nothing was drawn.
    settings.background = backgroundColor | 0xFF000000;
    // Fog is left out for a camera without perspective.
    settings.fog = fogEnabled && (!current || current->Perspective);
    settings.fogColor = fogColor;
    settings.fogStart = fogStart;
    settings.fogEnd = fogEnd;
    renderer->Render(world, *viewport, settings, image);
    if (applyBackgroundImage && backgroundTexture) ShowBackgroundImage(settings.background);
}

// The picture stretched over the window where nothing was drawn (pixels
// still of the background colour).
void D3DScene::ShowBackgroundImage(Argb background)
{
    const scene3d::Texture& t = *backgroundTexture;
    // An empty picture has no pixel to sample.
    if (t.width < 1 || t.height < 1) return;
    const int w = image.Width(), h = image.Height();
    // The nearest pixel of the picture is taken by scaling the coordinates with whole numbers,
    // rounding down. With a window 200 wide and a picture 50 wide, x = 199 gives 199 * 50 / 200 =
    // 49, the last column, so the index stays in range. The product is taken in 64 bits so large
    // sizes cannot overflow it.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (image.Pixel(x, y) == background)
                image.SetPixel(x, y, t.Pixel(int(std::int64_t(x) * t.width / w), int(std::int64_t(y) * t.height / h)) |
                                         0xFF000000);
}

// Returns 1 only when the picture reached the window; a 0 can also come after a successful Render.
// With no device ready it tries to make one, so the first paint after a change of window bears
// that cost.
int D3DScene::Paint()
{
    if (!deviceReady && !CreateDevice()) return 0;
    // Duplicates wait until here because the device step has by now built the visuals they are
    // made from.
    if (duplicatesPending) MakePendingDuplicates();
    Render();
    if (!window) return 0;
    auto dc = draw::GetDC(window);
    if (!dc) return 0;
    // The context is not drawn to; getting one only shows that the window can be drawn on. The
    // pixels go through the surface below.
    draw::ReleaseDC(window, dc);
    auto surface = draw::GetWindowSurface(window);
    if (!surface) return 0;
    // The window may have changed size since the viewport was last adjusted, so only the part that
    // both surface and image have is copied.
    const int w = std::min(surface->Width(), image.Width()), h = std::min(surface->Height(), image.Height());
    surface->BeginDirectAccess();
    for (int y = 0; y < h; ++y) {
        std::uint32_t* row = surface->Row(y);
        // The surface takes the colour without its alpha byte.
        for (int x = 0; x < w; ++x) row[x] = image.Pixel(x, y) & 0x00FFFFFF;
    }
    surface->EndDirectAccess();
    return 1;
}

void D3DScene::Move(float delta)
{
    // Before the device is ready nothing is shown, and the frames stand still.
    if (deviceReady && root && root->GetFrame()) root->GetFrame()->Move(delta);
}

void D3DScene::HandleActivate(int) {}

void D3DScene::SetRect(const draw::Rect& r)
{
    // Edges given in reverse are swapped, so left 200 and right 50 are stored as 50 and 200. The
    // viewport does not use this rectangle: it takes its size from the window.
    rect = {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
    creationTried = 0;
    draw::Rect client;
    // A window without width or height, such as a minimised one, leaves the viewport at its last
    // size.
    if (deviceReady && window && draw::GetClientRect(window, client) && client.Width() && client.Height())
        RebuildDevice();
}

int D3DScene::SetRenderQuality(unsigned quality, int rebuild)
{
    renderQuality = quality;
    // Without a device only the number is kept; CreateDevice hands it to the tree later.
    if (!deviceReady) return 1;
    if (rebuild) return RebuildDevice();
    if (root) root->SetRenderQuality(quality);
    return 1;
}

int D3DScene::SetTextureQuality(int quality, int rebuild)
{
    textureQuality = quality ? 1 : 0;
    if (deviceReady && rebuild) RebuildDevice();
    return 1;
}

int D3DScene::SetBackgroundColor(Argb color)
{
    backgroundColor = color;
    return 1;
}

void D3DScene::SetBackgroundImage(const std::string& fileName, int rebuild)
{
    backgroundImage = fileName;
    if (!deviceReady) return;
    // RebuildDevice calls back with rebuild 0, so the picture is loaded once on that second call
    // and the recursion ends there.
    if (rebuild) {
        RebuildDevice();
        return;
    }
    // The old picture goes first, so switching the image off or failing to load the new one does
    // not leave the former picture on screen.
    backgroundTexture.reset();
    if (!applyBackgroundImage || backgroundImage.empty()) return;
    // Written short against the bitmaps folder: looked for there as well.
    std::string resolved = backgroundImage;
    FindFile(resolved, Textures);
    if (!FileExists(resolved)) FindFile(resolved, Bitmaps);
    auto texture = std::make_shared<scene3d::Texture>();
    if (!scene3d::LoadTexture(resolved, *texture)) {
        const std::string text = "D3DPlot Warning : Texture \"" + resolved + "\" not found";
        scene3d::D3DPlotMessage(text.c_str());
        return;
    }
    backgroundTexture = texture;
}

void D3DScene::SetApplyBackgroundImage(int flag)
{
    applyBackgroundImage = flag;
    SetBackgroundImage(backgroundImage, 1);
}

void D3DScene::ApplyFog(int rebuild)
{
    if (deviceReady && rebuild) RebuildDevice();
}

void D3DScene::EnableFog(int flag)
{
    fogEnabled = flag;
    ApplyFog(1);
}

void D3DScene::SetFogColor(Argb c)
{
    fogColor = c;
    ApplyFog(1);
}

void D3DScene::SetFogParams(float start, float end)
{
    fogStart = start;
    fogEnd = end;
    ApplyFog(1);
}

void D3DScene::GetFogParams(float& start, float& end) const
{
    start = fogStart;
    end = fogEnd;
}

void D3DScene::SetRightHanded(int flag)
{
    rightHanded = flag;
    if (root) root->ApplyColor(1);
}

int D3DScene::CollectVariables(D3DValueList& values, D3DObjectList& objects)
{
    if (!root) return 0;
    const int animated = root->CollectVariables(values, objects);
    // A parent's CollectVariables lists its animated children, but root has no parent to list it,
    // so it is added here, after its descendants.
    if (animated) objects.push_back(root);
    return animated;
}

void D3DScene::CollectFileNames(std::vector<std::string>& files)
{
    if (applyBackgroundImage && !backgroundImage.empty()) files.push_back(backgroundImage);
    if (root) root->CollectFileNames(files);
}

void D3DScene::AddCamera(D3DCamera* camera)
{
    // A camera added twice is listed once. The order of the list is the order in which NextCamera
    // walks.
    if (std::find(cameras.begin(), cameras.end(), camera) == cameras.end()) cameras.push_back(camera);
    // A scene that lacked a camera can make its device now.
    creationTried = 0;
}

void D3DScene::RemoveCamera(D3DCamera* camera)
{
    if (current == camera) {
        current = nullptr;
        // The viewport holds this camera's eye frame, so it lets go of it together with current.
        if (viewport) viewport->SetCamera(nullptr);
    }
    cameras.erase(std::remove(cameras.begin(), cameras.end(), camera), cameras.end());
}

// After ReleaseDevice current may still be set; callers get null until a viewport exists again.
D3DCamera* D3DScene::GetCurrentCamera() const { return viewport ? current : nullptr; }

void D3DScene::NextCamera()
{
    if (!viewport || cameras.empty()) return;
    const auto at = std::find(cameras.begin(), cameras.end(), current);
    if (current && at != cameras.end()) {
        // After the last camera comes the first: with A, B and C, C is followed by A. If current
        // is unset or not in the list, the first camera is taken without a flight.
        D3DCamera* next = (at + 1 == cameras.end()) ? cameras.front() : *(at + 1);
        // The flight runs to its end inside this call, with current still the old camera. It
        // therefore leaves the viewport on the old eye, and UpdateViewportCamera below has to
        // switch it to the new one.
        AnimateCameraTransition(current, next);
        current = next;
    } else {
        current = cameras.front();
    }
    UpdateViewportCamera();
    current->Activate();
    RebuildDevice();
}

void D3DScene::SetCamera(D3DCamera* camera)
{
    if (!viewport || !camera) return;
    if (current) AnimateCameraTransition(current, camera);
    current = camera;
    UpdateViewportCamera();
    camera->Activate();
    RebuildDevice();
}

namespace {

struct CameraPose {
    double front = 0, back = 0, field = 0;
    Vec3 position, target, upPoint;
};

// Describes a camera in world terms, so that cameras under different parents can be blended. The
// direction and up are turned into points and carried through the parent's transform. The world
// distance from the camera to the direction point measures the parent's scale: if it is 2, a
// BackPlane of 100 becomes 200. False when the frame has no parent to measure against.
bool WorldPose(const D3DCamera& c, CameraPose& pose)
{
    const scene3d::Frame* f = c.GetFrame();
    if (!f || !f->GetParent()) return false;
    const Mat4 parent = f->GetParent()->World();
    Vec3 right, up, dir;
    c.orientation.GetColumns(right, up, dir);
    const Vec3 p = c.position.Get();
    const Vec3 a = parent.TransformPoint(p + dir), b = parent.TransformPoint(p + up);
    pose.position = f->World().TransformPoint({0, 0, 0});
    const double l = scene3d::Length(a - pose.position);
    pose.front = l * c.FrontPlane;
    pose.back = l * c.BackPlane;
    pose.field = l * c.PlaneField;
    pose.upPoint = b;
    // The target lies on the back plane straight ahead, because the vector to the direction point
    // already carries the scale.
    pose.target = pose.position + (a - pose.position) * c.BackPlane;
    return true;
}

}  // namespace

// Flies from one camera to another on a temporary frame and returns only when the time is up. It
// does not change current; the callers do that afterwards. When a pose, the renderer or
// perspective on either side is lacking it returns at once, and the caller simply cuts to the new
// camera.
void D3DScene::AnimateCameraTransition(D3DCamera* from, D3DCamera* to)
{
    if (transitionTime <= 0 || !from || !to || from == to) return;
    // ReadTransitionTime can refill the time after the constructor bounded it, so the limit of ten
    // seconds is applied here too.
    if (transitionTime > 10) transitionTime = 10;
    if (!from->Perspective || !to->Perspective || !root || !root->GetFrame() || !viewport || !renderer) return;
    CameraPose a, b;
    if (!WorldPose(*from, a) || !WorldPose(*to, b)) return;
    scene3d::Frame* flyingFrame = root->GetFrame()->CreateChild("transition");
    scene3d::Frame* eye = flyingFrame->CreateChild("eye");
    // In a right-handed scene the eye is turned half a circle about y relative to the flying
    // frame, so the frame can be oriented the same way in both cases.
    eye->SetLocal(rightHanded ? Mat4::Rotation({0, 1, 0}, 3.14159265358979323846) : Mat4::Identity());
    viewport->SetCamera(eye);
    flying = true;
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    const double duration = transitionTime;
    // The pose follows the steady clock and not a count of steps, so slow painting gives fewer
    // pictures but the same duration, and a change of the system time has no effect.
    for (;;) {
        const double s = std::chrono::duration<double>(Clock::now() - t0).count() / duration;
        if (s >= 1.0) break;
        // Cubic easing, slow at both ends: s = 0.25 gives 0.0625, s = 0.5 gives 0.5 and s = 0.75
        // gives 0.9375. Both halves meet at 0.5, so the movement has no jump.
        const double e = s < 0.5 ? 4 * s * s * s : 1 - 4 * (1 - s) * (1 - s) * (1 - s);
        auto mix = [e](double x, double y) { return x + e * (y - x); };
        auto mixV = [e](const Vec3& x, const Vec3& y) { return x + (y - x) * e; };
        viewport->SetPlanes(mix(a.front, b.front), mix(a.back, b.back));
        viewport->SetField(mix(a.field, b.field));
        const Vec3 p = mixV(a.position, b.position);
        flyingFrame->SetPosition(nullptr, p);
        // Target and up are blended as points, so the blended position is taken off to turn them
        // back into directions.
        flyingFrame->SetOrientation(nullptr, mixV(a.target, b.target) - p, mixV(a.upPoint, b.upPoint) - p);
        Paint();
    }
    flying = false;
    root->GetFrame()->DeleteChild(flyingFrame);
    // The viewport still points to the deleted eye, so it gets a live camera before anything can
    // render again.
    UpdateViewportCamera();
}

void D3DScene::MoveScene(int dx, int dy, int mode, int rotate)
{
    // Moves the current camera, not the objects; ManipulateObject moves a single object.
    if (deviceReady && current) current->Manipulate(dx, dy, mode, rotate);
}

void D3DScene::ManipulateObject(D3DBasicObject* object, int dx, int dy, int mode, int rotate)
{
    if (object) object->Manipulate(dx, dy, mode, rotate);
}

D3DBasicObject* D3DScene::Pick(int x, int y)
{
    if (!viewport || !root) return nullptr;
    // The old selection box goes before picking, so its frames cannot be hit in place of the
    // object.
    ClearSelection();
    UpdateViewportCamera();
    const auto hits = viewport->Pick(&world, x, y);
    if (hits.empty() || hits.front().framePath.empty()) return nullptr;
    // The viewport reports frames, not objects; the last frame of the first hit's path is traced
    // back to the object it belongs to. It may find none, and then nothing gets a box.
    D3DBasicObject* object = root->FindByFrame(hits.front().framePath.back());
    if (object) object->ShowSelectionBox(1);
    return object;
}

void D3DScene::ClearSelection()
{
    if (selected) selected->HideSelectionBox();
    selected = nullptr;
}

void D3DScene::MakePendingDuplicates()
{
    // The flag is cleared first, so a request raised while duplicates are being made is kept for
    // the next paint.
    duplicatesPending = 0;
    if (root) root->MakeDuplicates();
}

// The returned index is the handle for GetSharedMesh. A builder already listed gives its old
// index, and an emptied slot is reused before the list grows: with slots A, empty, C, a new
// builder gets 1.
int D3DScene::AddSharedMesh(std::shared_ptr<scene3d::MeshBuilder> builder)
{
    for (std::size_t i = 0; i < sharedMeshes.size(); ++i)
        if (sharedMeshes[i] == builder) return int(i);
    for (std::size_t i = 0; i < sharedMeshes.size(); ++i)
        if (!sharedMeshes[i]) {
            sharedMeshes[i] = std::move(builder);
            return int(i);
        }
    sharedMeshes.push_back(std::move(builder));
    return int(sharedMeshes.size()) - 1;
}

void D3DScene::RemoveSharedMesh(const scene3d::MeshBuilder* builder)
{
    // The slot is emptied and not erased, because erasing would shift the indexes of the meshes
    // behind it.
    for (auto& slot : sharedMeshes)
        if (slot.get() == builder) slot.reset();
}

std::shared_ptr<scene3d::MeshBuilder> D3DScene::GetSharedMesh(int index) const
{
    return index >= 0 && index < int(sharedMeshes.size()) ? sharedMeshes[std::size_t(index)] : nullptr;
}

bool D3DScene::FileExists(const std::string& name)
{
    struct stat st {};
    return !name.empty() && stat(name.c_str(), &st) == 0;
}

// Replaces name by the first existing candidate. For "sub\a.bmp" that is sub/a.bmp as given, then
// a.bmp and sub/a.bmp in the document's folder, then the same two in the installation's folder of
// that kind. When none exists name is left untouched, so the caller has to check it.
void D3DScene::FindFile(std::string& name, int folder) const
{
    if (name.empty()) return;
    const std::string path = WithSlashes(name);
    const bool hasFolder = name.find_first_of("/\\") != std::string::npos;
    if (hasFolder && FileExists(path)) {
        name = path;
        return;
    }
    const std::string bare = BareName(name);
    const std::string document = FolderOf(documentPath);
    const std::string install = InstallDirectory() + FolderName(folder);
    for (const std::string& candidate : {document + bare, document + path, install + bare, install + path})
        if (FileExists(candidate)) {
            name = candidate;
            return;
        }
}

void D3DScene::ShortenFileName(std::string& name, int folder) const
{
    if (name.find_first_of("/\\") == std::string::npos) return;
    const std::string bare = BareName(name);
    const std::string document = FolderOf(documentPath);
    // The folder is dropped only if the bare name exists in a place where FindFile looks for it,
    // so the short name can be resolved on reading.
    if (FileExists(document + bare) || FileExists(InstallDirectory() + FolderName(folder) + bare)) name = bare;
}

int D3DScene::WriteScenery(SceneryWriter& out)
{
    // A scene that was never shown still has its default objects to write.
    if (!EnsureRoot()) return 0;
    out.Int("SceneBackgroundColor", backgroundColor);
    out.Int("SceneRenderQuality", renderQuality);
    if (applyBackgroundImage) {
        std::string shortName = backgroundImage;
        ShortenFileName(shortName, Bitmaps);
        out.Quoted("SceneBackgroundImage", shortName);
    }
    // Fog keys are written only while fog is on, since reading any one of them switches it on.
    if (fogEnabled) {
        out.Int("FoggingColor", fogColor);
        out.Number("FogParamStart", fogStart);
        out.Number("FogParamEnd", fogEnd);
    }
    return root->WriteScenery(out);
}

// Takes one key line of the scene. A 0 means either an unknown key or a bad value; for ReadScenery
// both end the list of keys.
int D3DScene::ParseSceneKey(const std::string& line)
{
    const std::string word = FirstWord(line);
    long long v = 0;
    std::string rest;
    FirstWord(line, &rest);
    if (word == "SceneBackgroundColor" || word == "SceneRenderQuality" || word == "FoggingColor") {
        double whole = 0;
        // The value is read both as a double and as an integer, and the two must agree, so a
        // number with a fraction or trailing text does not slip through shortened. It must also
        // fit 32 unsigned bits: 4294967295 passes, 4294967296 does not.
        if (!KeyDouble(line, whole) || !ParseInteger(rest, v) || v != whole || v < 0 || v > 0xFFFFFFFFll) return 0;
        if (word == "SceneBackgroundColor") backgroundColor = Argb(v);
        if (word == "SceneRenderQuality") renderQuality = unsigned(v);
        if (word == "FoggingColor") {
            fogColor = Argb(v);
            fogEnabled = 1;
        }
        return 1;
    }
    if (word == "SceneBackgroundImage") {
        std::string name;
        if (!QuotedText(line, name)) {
            applyBackgroundImage = 0;
            return 0;
        }
        backgroundImage = name;
        applyBackgroundImage = 1;
        return 1;
    }
    if (word == "FogParamStart" || word == "FogParamEnd") {
        float f = 0;
        if (!KeyFloat(line, f)) return 0;
        (word == "FogParamStart" ? fogStart : fogEnd) = f;
        fogEnabled = 1;
        return 1;
    }
    return 0;
}

// Replaces the whole tree by the one in the text: scene keys, then the line D3DFrame, then the
// root's block. The old tree is deleted before the first line is read, so a failure leaves no old
// scene to return to and pointers collected from it are invalid either way.
int D3DScene::ReadScenery(SceneryReader& in)
{
    ReleaseAll();
    std::string line;
    if (!in.ReadLine(line)) return 0;
    if (line.empty() && !in.ReadLine(line)) return 0;
    // Each key once: a second one would leave the first unread.
    std::vector<std::string> given;
    auto twice = [&] {
        const std::string word = FirstWord(line);
        // D3DFrame ends the keys and is none itself, so it is not counted.
        if (!in.strict || word == "D3DFrame") return false;
        if (std::find(given.begin(), given.end(), word) == given.end()) {
            given.push_back(word);
            return false;
        }
        in.Refuse("the key " + word.substr(0, 64) + " is given twice in the scene's keys");
        return true;
    };
    // The order of the tests matters: the form of the line is checked first, then repetition, and
    // only then does ParseSceneKey change a setting. The first line it does not take should be
    // D3DFrame.
    while (!in.RefuseKeyLine(line) && !twice() && ParseSceneKey(line))
        if (!in.ReadLine(line)) return 0;
    if (!in.Refused().empty()) return 0;
    if (line != "D3DFrame") {
        if (in.strict)
            in.Refuse("\"" + line.substr(0, 64) + "\" is neither a key of the scene with its value nor D3DFrame");
        return 0;
    }
    // Made directly and not through EnsureRoot, which would add the default lights and cameras to
    // those in the text.
    root = new D3DFrame(this, nullptr);
    root->SetName("World");
    return root->ReadScenery(in);
}
