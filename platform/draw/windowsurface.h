#pragma once
// Device contexts of the platform's headless windows: each window gets an
// offscreen surface the size of its client area (its rectangle's size),
// kept by window handle, which tests and people can read or save as PNG.

#include <memory>
#include <string>

#include "platform/draw/dc.h"
#include "platform/draw/export.h"

namespace draw {

// A device drawing into the window's surface (made or resized to the
// client size, white at first); null when it is not a window. Usable from
// any thread; callers serialise drawing into one window themselves.
KVX_DRAW_API std::unique_ptr<DeviceContext> GetDC(platform::HWND window);
// Ends a device got from GetDC for that window; false (and the device kept)
// when it is not that window's device.
KVX_DRAW_API bool ReleaseDC(platform::HWND window, std::unique_ptr<DeviceContext>& dc);
// (0, 0, width, height) of the window; false when it is not a window.
KVX_DRAW_API bool GetClientRect(platform::HWND window, Rect& rect);
// The window's surface, or null when it has none yet.
KVX_DRAW_API std::shared_ptr<RasterImage> GetWindowSurface(platform::HWND window);
KVX_DRAW_API bool SaveWindowPng(platform::HWND window, const std::string& path);
// The window whose device was released last (the "active" picture that a
// screen copy takes), or 0.
KVX_DRAW_API platform::HWND LastDrawnWindow();
// Drops the surfaces of windows that no longer exist.
KVX_DRAW_API void ForgetClosedWindowSurfaces();

}  // namespace draw
