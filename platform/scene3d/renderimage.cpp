#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "platform/atomicfile.h"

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
    // A device or FIFO is written as it is; a file whole or not at all, the
    // old picture staying on a failure.
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && platform::DescriptorNamedBy(path) < 0)
        return png_image_write_to_file(&png, path.c_str(), 0, pixels_.data(), 0, nullptr) != 0;
    platform::AtomicFile file;
    std::string error;
    if (!file.Open(path, error)) return false;
    if (png_image_write_to_stdio(&png, file.Stream(), 0, pixels_.data(), 0, nullptr) == 0) return false;
    return file.Commit(error);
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
