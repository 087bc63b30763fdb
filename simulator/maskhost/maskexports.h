/*
 * Lets a caller create an entry, use the returned handle to pass texts, show the editor and read
 * texts back, and clear the entry at the end. The handle stays usable until that entry or the
 * whole table is cleared.
 */
#pragma once
// The host exports through which the front end drives mask-editor plug-ins.

#include "simulator/export.h"
#include "platform/threads.h"

// Gives the handle, or -1 when the table is full.
KVX_SIMULATOR_API int DllMaskCreateEntry(const char* name, const char* libraryPath);
KVX_SIMULATOR_API int DllMaskGetIndexFromName(const char* name);
KVX_SIMULATOR_API void DllMaskClearEntry(int handle);
KVX_SIMULATOR_API int DllMaskRegisterReadyMessage(int handle, platform::HWND window, unsigned message,
                                                  platform::WPARAM wParam, platform::LPARAM lParam);
KVX_SIMULATOR_API int DllMaskSetQuilletIconText(int handle, const char* text);
KVX_SIMULATOR_API int DllMaskSetQuilletTypeText(int handle, const char* text);
KVX_SIMULATOR_API int DllMaskSetQuilletHeadingText(int handle, const char* text);
KVX_SIMULATOR_API int DllMaskSetQuilletImplementationText(int handle, const char* text);
// Getters: the pointer is valid until the next call of any of them.
KVX_SIMULATOR_API const char* DllMaskGetQuilletIconText(int handle);
KVX_SIMULATOR_API const char* DllMaskGetQuilletTypeText(int handle);
// Callers must expect null here for an empty heading, and likewise from DllMaskGetFullQuilletText.
KVX_SIMULATOR_API const char* DllMaskGetQuilletHeadingText(int handle);
KVX_SIMULATOR_API const char* DllMaskGetQuilletImplementationText(int handle);
KVX_SIMULATOR_API const char* DllMaskGetFullQuilletText(int handle);
KVX_SIMULATOR_API int DllMaskGetPasteInParent(int handle);
KVX_SIMULATOR_API void DllMaskShowEditor(int handle);
KVX_SIMULATOR_API void DllMaskCloseEditor(int handle);
// Closes the editors and unloads the plug-ins of all entries, which ends every handle given out
// before.
KVX_SIMULATOR_API void ClearMaskDllTable(void);
