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

// The user's home: $HOME, else the password entry's; empty when neither.
KVX_PLATFORM_API std::string HomeFolder();

// A base folder of the XDG base directories: $<variable> when it holds an
// absolute path, else the home followed by underHome ("/.config");
// empty when neither can be told.
KVX_PLATFORM_API std::string XdgFolder(const char* variable, const char* underHome);

// The stand-in for the Windows folder: $KORVEX_WINDOWS_FOLDER when set, else
// the user's configuration folder for Korvex; empty when none can be told.
KVX_PLATFORM_API std::string WindowsFolder();

// Where Korvex keeps what it saves for itself between sessions (the auto
// recovery file): the XDG state folder's "korvex", $XDG_STATE_HOME/korvex
// or ~/.local/state/korvex; empty when no home can be told.
KVX_PLATFORM_API std::string StateFolder();

}  // namespace platform
