// The Mesa renderer is made by its module, opened on first use.

#include "platform/scene3d/lazymodule.h"
#include "platform/scene3d/modules/entrypoints.h"
#include "platform/scene3d/renderer.h"

namespace scene3d {

std::unique_ptr<Renderer> CreateOsMesaRenderer()
{
    static LazyModule module(KVX_SCENE3D_GL_MODULE, KVX_SCENE3D_GL_ENTRY);
    const auto create = reinterpret_cast<Kvx3dCreateRenderer>(module.Entry());
    return std::unique_ptr<Renderer>(create ? create() : nullptr);
}

}  // namespace scene3d
