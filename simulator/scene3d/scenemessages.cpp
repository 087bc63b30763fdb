#include "simulator/scene3d/scenemessages.h"

#include <atomic>
#include <cstring>

#include <dlfcn.h>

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

bool SceneLibraryOpen()
{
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
