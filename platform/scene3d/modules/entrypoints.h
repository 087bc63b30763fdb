#pragma once
// The one C entry point of each module the library opens on first use.

#include <string>

#include "platform/scene3d/renderer.h"
#include "platform/scene3d/xfile.h"

#define KVX_SCENE3D_GL_MODULE "libkorvex3dgl.so"
#define KVX_SCENE3D_GL_ENTRY "kvx3d_create_osmesa_renderer"
#define KVX_SCENE3D_XFILE_MODULE "libkorvex3dxfile.so"
#define KVX_SCENE3D_XFILE_ENTRY "kvx3d_read_xfile"

#ifdef __cplusplus
extern "C" {
#endif
// A new Mesa renderer, owned by the caller.
using Kvx3dCreateRenderer = scene3d::Renderer* (*)(void);
scene3d::Renderer* kvx3d_create_osmesa_renderer(void);

// Imports an X file's data as LoadXFile does, once PrepareXFileData has
// accepted it (the plain form it gives); non-zero on success, else the
// reason in error.
using Kvx3dReadXFile = int (*)(const std::string* plain, scene3d::XFileContents* contents, std::string* error);
int kvx3d_read_xfile(const std::string* plain, scene3d::XFileContents* contents, std::string* error);
#ifdef __cplusplus
}  // extern "C"
#endif
