// korvex-thumbnailer -s SIZE INPUT OUTPUT
// Writes the picture a file manager shows for a model file: the icon the
// front end stored in the file, else the standard model icon, scaled to
// SIZE x SIZE pixels, as a PNG file. File managers run it through the
// korvex.thumbnailer entry, which hands INPUT as a local path.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/draw/rasterimage.h"
#include "shellkit/modelicon.h"

namespace {

constexpr int kLargestSize = 1024;

int Usage(const char* why)
{
    std::fprintf(stderr, "korvex-thumbnailer: %s\nusage: korvex-thumbnailer -s SIZE INPUT OUTPUT.png\n", why);
    return 2;
}

// Nearest-neighbour scaling keeps the icon's pixels crisp at any size.
std::unique_ptr<draw::RasterImage> Scaled(const draw::RasterImage& icon, int size)
{
    auto out = std::make_unique<draw::RasterImage>(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            out->SetPixel(x, y, icon.Pixel(x * icon.Width() / size, y * icon.Height() / size));
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5 || std::string(argv[1]) != "-s") return Usage("expected -s SIZE INPUT OUTPUT");
    char* end = nullptr;
    const long size = std::strtol(argv[2], &end, 10);
    if (!*argv[2] || *end || size < 1 || size > kLargestSize) return Usage("SIZE must be a whole number from 1 to 1024");
    const auto icon = shellkit::ModelFileIcon(argv[3]);
    // The picture replaces the output whole: a failed write keeps an old
    // thumbnail as it was and leaves no part of a new one.
    if (std::string why; !Scaled(*icon, static_cast<int>(size))->SavePng(argv[4], why)) {
        std::fprintf(stderr, "korvex-thumbnailer: cannot write %s (%s)\n", argv[4], why.c_str());
        return 1;
    }
    return 0;
}
