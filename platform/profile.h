#pragma once
// The application profile: integers and strings by section and key, standing
// in for the registry key of the application. One INI-like file, one section
// per registry key with its name kept verbatim (backslashes included).
// Location: $KORVEX_PROFILE when set, else $XDG_CONFIG_HOME/Korvex/version 3.3.ini
// (or ~/.config/Korvex/version 3.3.ini). Every write reads the file again
// and saves the whole of it atomically (a temporary file, synced to disk,
// renamed over it), holding an advisory lock (flock) on the file's folder, so
// that processes writing at once lose none of each other's keys; temporary
// files left by an interrupted save go with the next save. Thread-safe.
//
// Section and key names compare without regard to ASCII case, as registry
// names do. Values are kept verbatim ('=', blanks, backslashes). The file is
// read again when the path or the file itself changes. Lines may end in CRLF
// or LF; the system writes LF.

#include <string>
#include <vector>

#include "platform/export.h"

namespace platform {

// The file the profile is read from and written to.
KVX_PLATFORM_API std::string ProfilePath();

// Reads an integer; the default when the key is missing or not a number.
KVX_PLATFORM_API int GetProfileInt(const char* section, const char* key, int defaultValue);

// Reads a string; the default (null counts as empty) when the key is missing.
KVX_PLATFORM_API std::string GetProfileString(const char* section, const char* key,
                                              const char* defaultValue);

// Writes an integer (in decimal). Returns false when the file cannot be saved.
KVX_PLATFORM_API bool WriteProfileInt(const char* section, const char* key, int value);

// Writes a string. A null value removes the key; a null key removes the whole
// section. Returns false, changing nothing, when the file cannot be saved or
// read, or when a name or value cannot be stored in one line (a line break,
// a key with '=' or starting with '[').
KVX_PLATFORM_API bool WriteProfileString(const char* section, const char* key, const char* value);

// Why the last write of the profile (by any thread) failed, for a message
// ("cannot write "<file>": No space left on device"); empty when it
// succeeded.
KVX_PLATFORM_API std::string ProfileWriteError();

// The keys of a section in file order (empty when the section is missing).
KVX_PLATFORM_API std::vector<std::string> GetProfileKeys(const char* section);

// Forgets what was read, so that the next call reads the file again.
KVX_PLATFORM_API void ReloadProfile();

// While one exists, the reads of the calling thread look at the file once
// (every read otherwise checks whether it changed): for settings read
// together, as a group of keys at a window's or a model's start.
class KVX_PLATFORM_API ProfileReadBatch {
public:
    ProfileReadBatch();
    ~ProfileReadBatch();
    ProfileReadBatch(const ProfileReadBatch&) = delete;
    ProfileReadBatch& operator=(const ProfileReadBatch&) = delete;
};

}  // namespace platform
