#include "platform/scene3d/lazymodule.h"

#include <dlfcn.h>
#include <link.h>

#include <climits>

#include "platform/scene3d/messages.h"

namespace scene3d {

std::string LibraryFolder(std::string& why)
{
    // The loader's own record of where it found this object: absolute even
    // when the object was found through a relative search path entry.
    Dl_info info{};
    link_map* map = nullptr;
    if (!dladdr1(reinterpret_cast<void*>(&LibraryFolder), &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) ||
        !map) {
        why = "The 3D library cannot find the folder it was loaded from.";
        return {};
    }
    char origin[PATH_MAX + 1] = {};
    if (dlinfo(map, RTLD_DI_ORIGIN, origin) != 0 || origin[0] != '/') {
        why = "The 3D library cannot find the folder it was loaded from.";
        return {};
    }
    return origin;
}

void* OpenModuleEntry(const std::string& path, const char* entry, std::string& why)
{
    // Never closed: objects made by the module outlive any caller.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        why = "The module " + path + " cannot be loaded: " + (reason ? reason : "unknown reason");
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(handle, entry);
    if (!symbol) {
        why = "The module " + path + " lacks its entry point " + entry + ".";
        return nullptr;
    }
    return symbol;
}

void LazyModule::Open()
{
    const std::string folder = LibraryFolder(failure_);
    if (folder.empty()) return;
    entry_ = OpenModuleEntry(folder + "/" + file_, entryName_, failure_);
}

void* LazyModule::Entry()
{
    std::call_once(once_, [this] { Open(); });
    // Reported outside the once block: a message callback may come back here.
    if (!entry_ && !told_.exchange(true)) D3DPlotErrorMessage(failure_.c_str());
    return entry_;
}

const std::string& LazyModule::Failure()
{
    std::call_once(once_, [this] { Open(); });
    return failure_;
}

}  // namespace scene3d
