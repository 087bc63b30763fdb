#pragma once
// The packed-archive exports: SimZipInterface objects by handle.

#include "simulator/export.h"

KVX_SIMULATOR_API int CreateZipInterface(void);
KVX_SIMULATOR_API int ClearZipInterface(int handle);
KVX_SIMULATOR_API void SetZipInterfaceModel(int handle, int model);
KVX_SIMULATOR_API void SetZipInterfaceFileName(int handle, const char* name);
KVX_SIMULATOR_API int CollectZipInterfaceInformation(int handle);
KVX_SIMULATOR_API void AddZipInterfaceFileNameCombination(int handle, const char* name, const char* fullPath);
KVX_SIMULATOR_API int ZipInterfacePack(int handle, const char* archiveName);
KVX_SIMULATOR_API int ZipInterfaceUnPack(int handle, const char* archiveName);
// The model file name of the last pack or unpack, cut to 259 characters,
// in a buffer of its own; null when there is none.
KVX_SIMULATOR_API const char* ZipInterfaceGetModelFilename(int handle);
