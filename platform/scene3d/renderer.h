#pragma once
// Renderers draw a scene, seen through a viewport, into a picture: the null
// renderer only clears (for tests of everything but pixels), the OSMesa
// renderer draws with Mesa's fixed-function OpenGL in memory, headless.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene3d/frame.h"
#include "platform/scene3d/viewport.h"

namespace scene3d {

class KVX_SCENE3D_API RenderImage {
public:
    RenderImage(int width = 1, int height = 1);
    int Width() const { return width_; }
    int Height() const { return height_; }
    // ARGB, row 0 at the top.
    Argb Pixel(int x, int y) const { return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)]; }
    void SetPixel(int x, int y, Argb c) { pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)] = c; }
    void Fill(Argb c);
    // False when the file cannot be written.
    bool SavePng(const std::string& path) const;

private:
    int width_, height_;
    std::vector<Argb> pixels_;
};

enum class FogMode { Linear, Exponential, ExponentialSquared };

struct RenderSettings {
    Argb background = 0xFF000000;
    // Fog by depth along the view axis: linear from start to end, or
    // exponential with the density.
    bool fog = false;
    Argb fogColor = 0xFF000000;
    FogMode fogMode = FogMode::Linear;
    double fogStart = 1.0, fogEnd = 100.0, fogDensity = 1.0;
};

class KVX_SCENE3D_API Renderer {
public:
    virtual ~Renderer();
    // Draws root's tree through the viewport into image, which takes the
    // viewport's size. False (image cleared to the background) on failure.
    virtual bool Render(const Frame& root, const Viewport& viewport, const RenderSettings& settings,
                        RenderImage& image) = 0;
};

class KVX_SCENE3D_API NullRenderer : public Renderer {
public:
    bool Render(const Frame& root, const Viewport& viewport, const RenderSettings& settings,
                RenderImage& image) override;
    int RenderCount() const { return renders_; }

private:
    int renders_ = 0;
};

// The Mesa back end; each call renders in a context of its own. Null (said
// once through the error channel) when its module cannot be loaded.
KVX_SCENE3D_API std::unique_ptr<Renderer> CreateOsMesaRenderer();

}  // namespace scene3d
