#pragma once
// Small services of the library for the front end: the application
// profile, file tests, message boxes and window placement, a progress bar
// drawn into any window, the breakpoints dialog and a reversible text
// scrambler.

#include "platform/threads.h"
#include "simulator/export.h"

KVX_SIMULATOR_API int GetRegistryInt(const char* section, const char* entry, int defaultValue);
// The text in a buffer of the library (8192 bytes, cut to 8191 characters)
// that the next call overwrites.
KVX_SIMULATOR_API const char* GetRegistryString(const char* section, const char* entry, const char* defaultValue);
KVX_SIMULATOR_API int SetRegistryInt(const char* section, const char* entry, int value);
KVX_SIMULATOR_API int SetRegistryString(const char* section, const char* entry, const char* value);

// 1 when the path exists (file or folder).
KVX_SIMULATOR_API int MyFileExists(const char* path);
KVX_SIMULATOR_API int MyFileOrDirectoryExists(const char* path);
// 1 when the path is a folder.
KVX_SIMULATOR_API int MyDirectoryExists(const char* path);
// 1 when this process may read (write) the path.
KVX_SIMULATOR_API int MyFileIsReadable(const char* path);
KVX_SIMULATOR_API int MyFileIsWritable(const char* path);

KVX_SIMULATOR_API int MyMessageBox(platform::HWND owner, const char* text, const char* caption, unsigned type);
KVX_SIMULATOR_API int MySetWindowPos(platform::HWND window, platform::HWND insertAfter, int x, int y, int cx, int cy,
                                     unsigned flags);
KVX_SIMULATOR_API int ActivateWindow(platform::HWND window);
// percent < 0 erases the bar; above 100 draws nothing.
KVX_SIMULATOR_API void ShowProgressBar(platform::HWND window, int percent);
KVX_SIMULATOR_API void BreakPointsDialog(int model);

// The scrambled text as hex digits, or null for a wrong guard.
KVX_SIMULATOR_API const char* Deedee(const char* text, int guard);
// The plain text, or null for a wrong guard or a text that is no scramble.
KVX_SIMULATOR_API const char* Dexter(const char* hexText, int guard);

// The guards of the two scrambler exports (the same in every build).
inline constexpr int kScrambleGuard = 0x4B565831;
inline constexpr int kUnscrambleGuard = 0x4B565832;
