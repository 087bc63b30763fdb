// The exports of model files with icon and information blocks. Writers
// rewrite the whole file through a temporary file renamed over the old one,
// so a failed write leaves the old file as it was.

#include "shellkit/modelfile.h"

#include <sys/stat.h>

#include <cctype>
#include <string>

#include "platform/atomicfile.h"
#include "platform/draw/icons.h"
#include "platform/draw/rasterimage.h"
#include "shellkit/canvasstate.h"
#include "shellkit/guardedexport.h"
#include "shellkit/modelfileformat.h"
#include "shellkit/modelicon.h"

using namespace shellkit;

namespace {

// The blocks of an existing file that a writer keeps. False when the file
// exists but must not be rewritten (not a regular file, too large, or a
// header with negative sizes, whose blocks cannot be told apart).
struct KeptBlocks {
    std::int32_t version = kModelFileVersion;
    bool old = true;
    std::string icon, info, model;
};

// Why the last save or read of a model file failed; empty after one that
// succeeded.
std::string& LastError()
{
    static std::string error;
    return error;
}

int Failed(std::string why)
{
    LastError() = std::move(why);
    return 0;
}

bool ReadKeptBlocks(const std::string& path, KeptBlocks& kept)
{
    // A name of an open descriptor that is no file (/dev/stdout on a pipe)
    // is written as a stream: it has no blocks to keep.
    struct stat info;
    if (platform::DescriptorNamedBy(path) >= 0 && (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)))
        return true;
    ModelFileReader reader(path);
    if (reader.GetStatus() == ModelFileReader::Status::Missing) return true;
    if (!reader.Ok()) {
        switch (reader.GetStatus()) {
        case ModelFileReader::Status::NotRegular:
            Failed("\"" + path + "\" is not a regular file (or cannot be read); it was kept as it is");
            break;
        case ModelFileReader::Status::TooLarge:
            Failed("\"" + path + "\" is too large to be a model file; it was kept as it is");
            break;
        default: Failed("\"" + path + "\" has a damaged header; it was kept as it is"); break;
        }
        return false;
    }
    kept.old = !reader.Header().present;
    if (kept.old) {
        kept.model = reader.ModelText();
        return true;
    }
    kept.version = reader.Header().version;
    kept.icon = reader.IconBlock();
    kept.info = reader.InfoText();
    // The model block as declared; bytes beyond it are not carried over.
    kept.model = reader.ModelText().substr(0, static_cast<std::size_t>(reader.Header().modelSize));
    return true;
}

// Whether a reader may go on with the file: false, with the reason kept
// for GetModelFileError, when the file cannot be read or its blocks are
// damaged; else the reader's warning (or nothing) is kept.
bool ReadableFile(const std::string& path, const ModelFileReader& reader)
{
    if (!reader.Refusal().empty()) return Failed(reader.Refusal()), false;
    switch (reader.GetStatus()) {
    case ModelFileReader::Status::Ok: break;
    case ModelFileReader::Status::NotRegular: return Failed("\"" + path + "\" is not a regular file"), false;
    case ModelFileReader::Status::TooLarge: return Failed("\"" + path + "\" is too large to be a model file"), false;
    default: return Failed("\"" + path + "\" cannot be opened"), false;
    }
    LastError() = reader.Warning();
    return true;
}

// A text block that holds a byte no text has is refused, naming the byte.
bool PlainText(const std::string& path, const std::string& text, std::int64_t start, const char* block)
{
    std::size_t bad = 0;
    if (IsPlainText(text, bad)) return true;
    Failed("The model file \"" + path + "\" is damaged: its " + block + " holds the byte " +
           std::to_string(static_cast<unsigned char>(text[bad])) + " at byte " +
           std::to_string(start + static_cast<std::int64_t>(bad)) + ", which no text holds");
    return false;
}

std::int64_t ModelStart(const ModelFileReader& reader)
{
    const ModelFileHeader& h = reader.Header();
    return h.present ? kModelFileHeaderSize + std::int64_t(h.iconSize) + h.infoSize : 0;
}

// False for an older file (it has no other block than its text), with a
// reason when that text is none: a file whose first word was damaged.
bool OlderFileIsText(const std::string& path, ModelFileReader& reader)
{
    if (reader.Header().present) return true;
    PlainText(path, reader.ModelText(), 0, "model text (it has no header)");
    return false;
}

const char* ToSharedStore(std::string text)
{
    PendingModelText() = std::move(text);
    return PendingModelText().c_str();
}

// The path of a file: URL (percent escapes decoded), the name itself when
// it is no URL, empty for any other scheme.
std::string LocalPathOf(const std::string& name)
{
    const auto colon = name.find(':');
    const bool hasScheme = colon != std::string::npos && colon > 1 &&
                           std::isalpha(static_cast<unsigned char>(name[0])) &&
                           name.find_first_of("/\\") > colon;
    if (!hasScheme) return name;
    std::string scheme = name.substr(0, colon);
    for (auto& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "file") return {};
    std::string rest = name.substr(colon + 1);
    if (rest.rfind("//", 0) == 0) {
        const auto slash = rest.find('/', 2);
        const std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
        if (!host.empty() && host != "localhost") return {};
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
            path.push_back(static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            path.push_back(rest[i]);
        }
    }
    return path.find('\0') == std::string::npos ? path : std::string();
}

// The file written whole, or 0 with the reason kept for GetModelFileError.
int WriteModelFile(const std::string& path, const std::string& bytes)
{
    std::string error;
    if (!platform::WriteFileAtomically(path, bytes, error)) return Failed(error);
    LastError().clear();
    return 1;
}

}  // namespace

extern "C" {

int SaveModelToFile(const char* path, const char* text, int length)
{
    return GuardedExport(0, [&] {
        if (!path || !*path) return Failed("no file name was given");
        if (length < 0 || (length > 0 && !text)) return Failed("no model text was given");
        KeptBlocks kept;
        if (!ReadKeptBlocks(path, kept)) return 0;
        const std::string model(text ? text : "", static_cast<std::size_t>(length));
        return WriteModelFile(path, ComposeModelFile(kept.version, kept.icon, kept.info, model));
    });
}

int SaveModelInfoToFile(const char* path, const char* info)
{
    return GuardedExport(0, [&] {
        if (!path || !*path) return Failed("no file name was given");
        if (!info) return Failed("no information text was given");
        KeptBlocks kept;
        if (!ReadKeptBlocks(path, kept)) return 0;
        return WriteModelFile(path, ComposeModelFile(kept.version, kept.icon, info, kept.model));
    });
}

const char* GetModelFileError(void) { return LastError().c_str(); }

int SaveModelIconsToFile(const char* path, int bitCount, const void* pixels)
{
    return GuardedExport(0, [&] {
        const int bits = bitCount & 0x3FFFFF;
        // A depth beyond 32 bits would read far past any picture of 32 x 32.
        if (!path || !*path) return Failed("no file name was given");
        if (!pixels || bits < 1 || bits > 32) return Failed("no icon of 1 to 32 bits per pixel was given");
        KeptBlocks kept;
        if (!ReadKeptBlocks(path, kept)) return 0;
        std::string icon;
        for (int i = 0; i < 4; ++i) icon.push_back(static_cast<char>((static_cast<unsigned>(bitCount) >> (8 * i)) & 0xFF));
        icon.append(static_cast<const char*>(pixels), static_cast<std::size_t>(bits) * 128);
        return WriteModelFile(path, ComposeModelFile(kept.version, icon, kept.info, kept.model));
    });
}

const char* GetModelFromFile(const char* path)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        if (!path || !*path) return nullptr;
        ModelFileReader reader(path);
        if (!ReadableFile(path, reader)) return nullptr;
        std::string text = reader.ModelText();
        if (!PlainText(path, text, ModelStart(reader), "model text")) return nullptr;
        return ToSharedStore(std::move(text));
    });
}

const char* GetModelFromFileNew(const char* nameOrUrl)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        if (!nameOrUrl || !*nameOrUrl) return nullptr;
        const std::string path = LocalPathOf(nameOrUrl);
        if (path.empty()) return nullptr;
        ModelFileReader reader(path);
        if (!ReadableFile(path, reader)) return nullptr;
        std::string text = reader.ModelText();
        // Exactly the declared model text (whole: the layout was checked).
        if (reader.Header().present) text.resize(static_cast<std::size_t>(reader.Header().modelSize));
        if (!PlainText(path, text, ModelStart(reader), "model text")) return nullptr;
        return ToSharedStore(std::move(text));
    });
}

const char* GetModelInfoFromFile(const char* path)
{
    return GuardedExport(static_cast<const char*>(nullptr), [&]() -> const char* {
        if (!path || !*path) return nullptr;
        ModelFileReader reader(path);
        if (!ReadableFile(path, reader) || !OlderFileIsText(path, reader)) return nullptr;
        std::string text = reader.InfoText();
        if (!PlainText(path, text, kModelFileHeaderSize + reader.Header().iconSize, "information text"))
            return nullptr;
        return ToSharedStore(std::move(text));
    });
}

int GetModelIconsFromFile(const char* path, KvxIcon* first, KvxIcon* second)
{
    return GuardedExport(0, [&] {
        if (!path || !*path || !first || !second) return 0;
        ModelFileReader reader(path);
        if (!ReadableFile(path, reader) || !OlderFileIsText(path, reader) || reader.Header().iconSize == 0) return 0;
        const std::string block = reader.IconPictureBytes();
        std::shared_ptr<const draw::RasterImage> picture = DecodeModelIconBlock(block);
        if (!picture) {
            const std::int64_t bits = block.size() >= 4 ? (static_cast<unsigned char>(block[0]) |
                                                           static_cast<unsigned char>(block[1]) << 8 |
                                                           static_cast<unsigned char>(block[2]) << 16) &
                                                              0x3FFFFF
                                                        : -1;
            return Failed("The model file \"" + std::string(path) + "\": its icon block at byte " +
                          std::to_string(kModelFileHeaderSize) + " gives no picture (" +
                          (bits < 0 ? std::string("it is shorter than its bit-count word")
                                    : std::to_string(bits) + " bits per pixel, where 16 or 24 with " +
                                          "their 32 x 32 pixels were expected") +
                          ")");
        }
        *first = draw::CreateIconFromImage(picture);
        if (second != first) *second = draw::CreateIconFromImage(picture);
        return 1;
    });
}

}  // extern "C"
