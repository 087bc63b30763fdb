#include <png.h>

#include <cstdio>

#include "platform/scene3d/renderer.h"

namespace scene3d {

RenderImage::RenderImage(int width, int height)
    : width_(width < 1 ? 1 : width), height_(height < 1 ? 1 : height),
      pixels_(std::size_t(width_) * std::size_t(height_), 0xFF000000)
{
}

void RenderImage::Fill(Argb c)
{
    for (auto& p : pixels_) p = c;
}

bool RenderImage::SavePng(const std::string& path) const
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(width_);
    png.height = png_uint_32(height_);
    png.format = PNG_FORMAT_BGRA;  // ARGB words are B, G, R, A bytes in memory on little-endian
    return png_image_write_to_file(&png, path.c_str(), 0, pixels_.data(), 0, nullptr) != 0;
}

Renderer::~Renderer() = default;

bool NullRenderer::Render(const Frame&, const Viewport& viewport, const RenderSettings& settings, RenderImage& image)
{
    image = RenderImage(viewport.GetWidth(), viewport.GetHeight());
    image.Fill(settings.background);
    ++renders_;
    return true;
}

}  // namespace scene3d
