#include "simulator/scene3d/scenemessages.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string_view>

#include <dlfcn.h>
#include <link.h>

#include "platform/scene3d/messages.h"
#include "simulator/app/messagelog.h"

namespace {

std::atomic<bool> routed{false};

void PointChannelsAtLog()
{
    scene3d::SetD3DPlotMessageCallback(&PostLogText);
    scene3d::SetD3DPlotErrorMessageCallback(&PostLogError);
    scene3d::SetD3DPlotWarningMessageCallback(&PostLogWarning);
}

// Whether a loaded object's file is the scene library by its name: the link
// name, the soname or the real name (libx.so, libx.so.3, libx.so.3.3).
bool LoadedUnderSceneName()
{
    std::string_view stem = KORVEX_SCENE3D_LIBRARY;
    stem = stem.substr(0, stem.find(".so") + 3);
    return dl_iterate_phdr(
               [](dl_phdr_info* info, std::size_t, void* data) -> int {
                   const std::string_view stem = *static_cast<std::string_view*>(data);
                   std::string_view name = info->dlpi_name ? info->dlpi_name : "";
                   if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos)
                       name.remove_prefix(slash + 1);
                   return name.starts_with(stem) && (name.size() == stem.size() || name[stem.size()] == '.');
               },
               &stem) != 0;
}

bool SceneLibraryOpen()
{
    // Asking the loader about a library that is not loaded makes it search
    // the file system for it: only a likely one is asked about.
    if (!LoadedUnderSceneName()) return false;
    void* handle = dlopen(KORVEX_SCENE3D_LIBRARY, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

}  // namespace

void RouteSceneMessagesToLog()
{
    // Set before the look: a scene library opening meanwhile then sees it.
    routed.store(true);
    if (SceneLibraryOpen()) PointChannelsAtLog();
}

// Called by the import stubs (platform/lazylink) when a library opens.
extern "C" __attribute__((visibility("hidden"))) void kvx_lazy_opened(const char* library)
{
    if (routed.load() && std::strcmp(library, KORVEX_SCENE3D_LIBRARY) == 0) PointChannelsAtLog();
}
