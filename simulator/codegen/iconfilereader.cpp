#include "simulator/codegen/iconfilereader.h"

#include <fstream>
#include <iterator>

#include "platform/messagebox.h"
#include "platform/paths.h"

namespace {

// No icon file of ours comes near this; larger files are not read.
constexpr std::uint64_t kMaxIconFileBytes = 16u << 20;
constexpr std::size_t kHeaderBytes = 6;
constexpr std::size_t kEntryBytes = 16;
constexpr std::size_t kBitmapInfoBytes = 40;
// "\x89PNG" read as a little-endian number.
constexpr std::uint32_t kPngSignature = 0x474E5089u;

std::uint32_t Le16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return Le16(b, at) | (Le16(b, at + 2) << 16);
}

std::unique_ptr<IconFile> Refuse(const std::string& path, const char* text)
{
    platform::MessageBox(text, path.c_str(), platform::MB_OK | platform::MB_ICONERROR);
    return nullptr;
}

}  // namespace

std::unique_ptr<IconFile> IconFileReader(const std::string& path)
{
    std::ifstream in(platform::ToNativePath(path.c_str()), std::ios::binary);
    if (!in) return Refuse(path, "Error Opening File for Reading");
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length < 0) return Refuse(path, "Error Seeking in File");
    if (static_cast<std::uint64_t>(length) > kMaxIconFileBytes) return Refuse(path, "Error Allocating Memory");
    in.seekg(0);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() != static_cast<std::size_t>(length)) return Refuse(path, "Error Reading File");

    if (bytes.size() < kHeaderBytes || Le16(bytes, 0) != 0 || Le16(bytes, 2) != 1)
        return Refuse(path, "Error Reading File Header");
    const std::size_t count = Le16(bytes, 4);
    if (kHeaderBytes + count * kEntryBytes > bytes.size()) return Refuse(path, "Error Reading File");

    auto file = std::make_unique<IconFile>();
    file->path = path;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = kHeaderBytes + i * kEntryBytes;
        const std::uint64_t size = Le32(bytes, entry + 8);
        const std::uint64_t offset = Le32(bytes, entry + 12);
        if (offset > bytes.size()) return Refuse(path, "Error Seeking in File");
        if (offset + size > bytes.size()) return Refuse(path, "Error Reading File");
        IconFileImage image;
        image.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                          bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
        // A bitmap information header; icons with other payloads are not ours.
        if (image.data.size() < kBitmapInfoBytes || Le32(image.data, 0) < kBitmapInfoBytes ||
            Le32(image.data, 0) == kPngSignature)
            return Refuse(path, "Error Converting to Internal Format");
        image.width = static_cast<std::int32_t>(Le32(image.data, 4));
        image.height = static_cast<std::int32_t>(Le32(image.data, 8)) / 2;
        image.colourBits = static_cast<int>(Le16(image.data, 12) * Le16(image.data, 14));
        file->images.push_back(std::move(image));
    }
    return file;
}

std::unique_ptr<IconPicture> CreateIconFromImage(const IconFileImage* image)
{
    if (!image || image->data.empty()) return nullptr;
    if (image->width <= 0 || image->width > 256 || image->height <= 0 || image->height > 256) return nullptr;
    switch (image->colourBits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return nullptr;
    }
    auto picture = std::make_unique<IconPicture>();
    picture->width = image->width;
    picture->height = image->height;
    picture->colourBits = image->colourBits;
    picture->data = image->data;
    return picture;
}
