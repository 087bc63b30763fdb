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
//
// A hand-edited file is read as far as it is sound and never stops a reader:
// a line without '=', a header without its closing ']' (the lines under it
// are in no section), a line before the first header, a key or a section
// given again (the first counts) and a number that is not one whole number
// are said with the file and the line through the warning sink, once for
// each version of the file, and the key keeps its default. Lines the reader
// does not take are written back as they stand.

#include <functional>
#include <string>
#include <vector>

#include "platform/export.h"

namespace platform {

// The file the profile is read from and written to.
KVX_PLATFORM_API std::string ProfilePath();

// Reads an integer: a whole decimal number from -2147483648 to 4294967295
// (above 2147483647 read as a 32-bit registry value is: 4294967295 is -1).
// The default when the key is missing, or, with a warning, not such a number.
KVX_PLATFORM_API int GetProfileInt(const char* section, const char* key, int defaultValue);

// Reads a real number kept as text. A value that is not one finite decimal
// number is scanned for the number at its start, which is taken (with a
// warning); without one the default stays (with a warning).
KVX_PLATFORM_API double GetProfileDouble(const char* section, const char* key, double defaultValue);

// Reads a string; the default (null counts as empty) when the key is missing.
KVX_PLATFORM_API std::string GetProfileString(const char* section, const char* key,
                                              const char* defaultValue);

// Writes an integer (in decimal). Returns false when the file cannot be saved.
KVX_PLATFORM_API bool WriteProfileInt(const char* section, const char* key, int value);

// Writes a string. A null value removes the key; a null key removes the whole
// section. Returns false, changing nothing, when the file cannot be saved or
// read, or when a name or value would not read back as written: an empty
// section or key, a line break, a key with '=' or starting with '['.
// Whatever it writes, the readers read back unchanged.
KVX_PLATFORM_API bool WriteProfileString(const char* section, const char* key, const char* value);

// Why the last write of the profile (by any thread) failed, for a message
// ("cannot write "<file>": No space left on device"); empty when it
// succeeded.
KVX_PLATFORM_API std::string ProfileWriteError();

// The keys of a section in file order (empty when the section is missing).
KVX_PLATFORM_API std::vector<std::string> GetProfileKeys(const char* section);

// Where the warnings about the file go ("the profile "F" at line N: ...").
// They are given after the profile's lock is released, on the reading
// thread; a sink must not wait for another thread (libraries read the
// profile while they load). The default writes "Warning: " and the text to
// stderr. An empty function restores it; returns the previous sink.
using ProfileWarningSink = std::function<void(const std::string&)>;
KVX_PLATFORM_API ProfileWarningSink SetProfileWarningSink(ProfileWarningSink sink);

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
