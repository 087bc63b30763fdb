#pragma once
// Marks the interface of the 3D scene library (korvex3d).
#define KVX_SCENE3D_API __attribute__((visibility("default")))
