#pragma once
// Window, dialog and directory services of the front-end support library:
// plain C functions called one at a time on the front end's thread. Texts
// they return live in static buffers, each valid until the next call that
// fills the same buffer.

#ifdef __cplusplus
#include <cstdint>
#endif
#include <stdint.h>

#include "shellkit/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef uint64_t KvxWindowHandle;  // a window handle of the platform layer
typedef uint32_t KvxColour;        // 0x00BBGGRR

// 1 when the window was put at the top of the z-order, 0 when it is none.
KVX_SHELLKIT_API int SetWindowToFront(KvxWindowHandle window);
// A multiple-document client area ("mdiclient", child id 59648) of the
// parent from (x, y) to (right, bottom); 0 when the parent is no window or
// the rectangle is empty.
KVX_SHELLKIT_API KvxWindowHandle CreateFrame(KvxWindowHandle parent, int x, int y, int right, int bottom);
KVX_SHELLKIT_API void DestroyFrame(KvxWindowHandle window);
// What a window does with a message it does not handle itself: WM_CLOSE
// destroys it; everything else answers 0.
KVX_SHELLKIT_API intptr_t DefaultWindowProc(KvxWindowHandle window, unsigned message, uintptr_t wParam,
                                            intptr_t lParam);
// Always 0: no platform of the old NT family below version 5.
KVX_SHELLKIT_API int IsPlatformWindowsNT(void);

// The colour dialog with the 16 custom colours of the profile section
// "tools\graph editor\colors"; the chosen colour, or initial when cancelled
// (the profile is then left alone).
KVX_SHELLKIT_API KvxColour MyChooseColor(KvxColour initial);
// The file dialogs; the chosen path (the 1-based filter index stored
// through filterIndex when it is not null), or null when cancelled.
KVX_SHELLKIT_API const char* FileOpenDialog(const char* title, const char* fileName, const char* folder,
                                            const char* extension, const char* filter, int* filterIndex);
KVX_SHELLKIT_API const char* FileSaveDialog(const char* title, const char* fileName, const char* folder,
                                            const char* extension, const char* filter, int* filterIndex);
// The folder browser ("Select a Folder"); the chosen folder or null.
KVX_SHELLKIT_API const char* SelectFolder(const char* initialFolder);
// Opens the file manager on the folder (the sixth argument; the others are
// not used); always 0. A failure to start it is shown as
// "failed to start explorer" with the folder as caption.
KVX_SHELLKIT_API int ShowLibraryBrowser(const void* unused1, const void* unused2, const void* unused3,
                                        const void* unused4, const void* unused5, const char* folder);
// 0 on success, -1 on failure.
KVX_SHELLKIT_API int ChangeDirectory(const char* path);
// The current directory in the buffer; the buffer, or null when it is too
// small.
KVX_SHELLKIT_API char* GetDirectory(char* buffer, int size);
// The target of a link (symbolic link), or the path itself.
KVX_SHELLKIT_API const char* ResolveIt(const char* path);
// The value with "%.*g" in the "C" locale; the precision is held to 0..17.
KVX_SHELLKIT_API const char* DisplayStringForDouble(double value, int precision);

#ifdef __cplusplus
}  // extern "C"

#include <functional>
#include <string>
#include <vector>

namespace shellkit {

// Starts a program with an argument vector, without a shell and without
// waiting; false when it cannot be started. Tests replace it.
using ProgramStarter = std::function<bool(const std::vector<std::string>& argv)>;
KVX_SHELLKIT_API ProgramStarter SetProgramStarter(ProgramStarter starter);

}  // namespace shellkit

#endif  // __cplusplus
