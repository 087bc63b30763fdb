#pragma once
// Model files with icon and information blocks: plain C functions called one
// at a time on the front end's thread. The texts they return live in the
// library's one shared store, valid until the next read of a model file or
// the next paste-buffer call.

#ifdef __cplusplus
#include <cstdint>
#endif
#include <stdint.h>

#include "shellkit/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint64_t KvxIcon;  // an icon handle of the drawing layer (draw::HICON)

KVX_SHELLKIT_API int SaveModelToFile(const char* path, const char* text, int length);
KVX_SHELLKIT_API int SaveModelInfoToFile(const char* path, const char* info);
KVX_SHELLKIT_API int SaveModelIconsToFile(const char* path, int bitCount, const void* pixels);
// Why the last save or read of a model file failed (the file, and the
// system's reason: a full disk, a file that may not be written, a block that
// runs past the file's end, ...), or what the last read passed over (bytes
// after the declared blocks); empty after a save or read that had nothing
// to say. The text stays until the next save or read.
KVX_SHELLKIT_API const char* GetModelFileError(void);
KVX_SHELLKIT_API const char* GetModelFromFile(const char* path);
// A local path or a file: URL; other schemes are not fetched.
KVX_SHELLKIT_API const char* GetModelFromFileNew(const char* nameOrUrl);
KVX_SHELLKIT_API const char* GetModelInfoFromFile(const char* path);
// The caller owns the icons it receives and destroys them with
// draw::DestroyIcon.
KVX_SHELLKIT_API int GetModelIconsFromFile(const char* path, KvxIcon* first, KvxIcon* second);

#ifdef __cplusplus
}  // extern "C"
#endif
