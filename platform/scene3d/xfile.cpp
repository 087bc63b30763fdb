#include "platform/scene3d/xfile.h"

#include <fstream>

#include "platform/scene3d/lazymodule.h"
#include "platform/scene3d/modules/entrypoints.h"

namespace scene3d {

bool LoadXFile(const std::string& path, XFileContents& contents, std::string* error)
{
    contents = XFileContents();
    // Only X files: every one starts with "xof ", whatever its encoding.
    std::ifstream probe(path, std::ios::binary);
    char magic[4] = {};
    if (!probe.read(magic, 4) || std::string(magic, 4) != "xof ") {
        if (error) *error = "The file is no X file.";
        return false;
    }
    probe.close();
    // The importer is large: its module is opened on the first X file.
    static LazyModule module(KVX_SCENE3D_XFILE_MODULE, KVX_SCENE3D_XFILE_ENTRY);
    const auto read = reinterpret_cast<Kvx3dReadXFile>(module.Entry());
    if (!read) {
        if (error) *error = "The X file reader cannot be loaded.";
        return false;
    }
    std::string reason;
    if (read(path.c_str(), &contents, &reason)) return true;
    contents = XFileContents();
    if (error) *error = reason;
    return false;
}

}  // namespace scene3d
