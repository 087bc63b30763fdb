#pragma once
// Marks the plain exported functions of the main library (simulator). They
// have C linkage; the linker's export list decides what leaves the library.
#ifdef __cplusplus
#define KVX_SIMULATOR_API extern "C" __attribute__((visibility("default")))
#else
#define KVX_SIMULATOR_API __attribute__((visibility("default")))
#endif
// Marks the C++ classes of the main library that a front end may use.
#define KVX_SIMULATOR_CLASS __attribute__((visibility("default")))
