/*
 * Keeps one offscreen image per window handle and hands out device contexts that draw into it.
 * GetDC fits the image to the client area, clips the device to that area and returns it; ReleaseDC
 * destroys the device and notes the window as last drawn. One mutex guards the map and that note
 * but not the pixels, so drawing runs outside the lock.
 */
#include "platform/draw/windowsurface.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/draw/cairosurface.h"
#include "platform/draw/rasterimage.h"

namespace draw {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<platform::HWND, std::shared_ptr<RasterImage>> surfaces;
    platform::HWND lastDrawn = 0;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

std::shared_ptr<RasterImage> SurfaceFor(platform::HWND window, int width, int height)
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto& surface = r.surfaces[window];
    // A new size replaces the image instead of altering it, so whoever still holds the earlier
    // pointer keeps the old picture. Going from 100x50 to 80x60 copies 50 rows of 80 pixels; the
    // 10 new rows stay in the window colour.
    if (!surface || surface->Width() != width || surface->Height() != height) {
        auto fresh = std::make_shared<RasterImage>(width, height, GetSysColor(COLOR_WINDOW));
        if (surface) {
            // Keep what was drawn where the sizes overlap.
            surface->BeginDirectAccess();
            for (int y = 0; y < std::min(height, surface->Height()); ++y)
                std::copy_n(surface->Row(y), std::min(width, surface->Width()), fresh->Row(y));
            fresh->EndDirectAccess();
        }
        surface = fresh;
    }
    return surface;
}

}  // namespace

bool GetClientRect(platform::HWND window, Rect& rect)
{
    Rect r;
    if (!platform::GetWindowRect(window, r)) return false;
    rect = Rect{0, 0, std::max(r.Width(), 0), std::max(r.Height(), 0)};
    return true;
}

std::unique_ptr<DeviceContext> GetDC(platform::HWND window)
{
    Rect client;
    if (!GetClientRect(window, client)) return nullptr;
    // An empty client area still gets a 1x1 image, while the clip set below keeps the true, empty
    // rectangle.
    const int width = std::clamp(client.Width(), 1, 32768);
    const int height = std::clamp(client.Height(), 1, 32768);
    auto surface = SurfaceFor(window, width, height);
    // The screen's size in millimetres, as a window's device reports it.
    auto dc = std::make_unique<DeviceContext>(std::make_shared<CairoSurface>(surface), DeviceKind::Screen,
                                              ScreenMetrics());
    dc->SetWindow(window);
    dc->SelectClipRgn(&client);
    return dc;
}

bool ReleaseDC(platform::HWND window, std::unique_ptr<DeviceContext>& dc)
{
    if (!dc || dc->WindowFromDC() != window || dc->Kind() != DeviceKind::Screen) return false;
    dc.reset();
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.lastDrawn = window;
    return true;
}

std::shared_ptr<RasterImage> GetWindowSurface(platform::HWND window)
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto it = r.surfaces.find(window);
    // The shared pointer keeps the image alive for the caller even after
    // ForgetClosedWindowSurfaces has dropped it.
    return it == r.surfaces.end() ? nullptr : it->second;
}

bool SaveWindowPng(platform::HWND window, const std::string& path)
{
    auto surface = GetWindowSurface(window);
    return surface && surface->SavePng(path);
}

platform::HWND LastDrawnWindow()
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    return r.lastDrawn;
}

void ForgetClosedWindowSurfaces()
{
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    for (auto it = r.surfaces.begin(); it != r.surfaces.end();) {
        if (platform::IsWindow(it->first))
            ++it;
        else
            it = r.surfaces.erase(it);
    }
    if (!platform::IsWindow(r.lastDrawn)) r.lastDrawn = 0;
}

}  // namespace draw
