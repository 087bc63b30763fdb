#pragma once
// Stored names: readers accept '\' and '/' as separators and a drive prefix
// ("c:"), which is recognised only syntactically; the system writes '/'.

#include <string>

#include "platform/export.h"

namespace platform {

inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The name with every '\' turned into '/', for the file system.
KVX_PLATFORM_API std::string ToNativePath(const char* storedName);

// True for a name that starts with a separator or with a drive ("c:").
KVX_PLATFORM_API bool IsAbsoluteStoredPath(const char* storedName);

// Length of a drive prefix ("c:" gives 2), 0 when there is none.
KVX_PLATFORM_API int DrivePrefixLength(const char* storedName);

// Folder for files that the system keeps for a while (tests and logs):
// $TMPDIR or /tmp.
KVX_PLATFORM_API std::string TemporaryFolder();

// The stand-in for the Windows folder: $KORVEX_WINDOWS_FOLDER when set, else
// the user's configuration folder for Korvex; empty when none can be told.
KVX_PLATFORM_API std::string WindowsFolder();

}  // namespace platform
