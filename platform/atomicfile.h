#pragma once
// Replacing a file as a whole: the text goes to a temporary file beside it,
// which is renamed over the old one only once it is complete on disk, so a
// reader or a crash never sees half a file.

#include <string>

#include "platform/export.h"

namespace platform {

// False, with the old file untouched, when the text cannot be written. A
// symbolic link is followed, so the file it names is replaced and the link
// stays; the new file keeps the permissions of the one it replaces (a new
// one is private to its owner). The data reach the disk before the rename,
// and the rename before success is reported. A target that exists and is
// not a regular file (a device, a pipe, a folder) is refused and kept: a
// rename would put a plain file in its place.
KVX_PLATFORM_API bool WriteFileAtomically(const std::string& path, const std::string& text);
// The same, with the reason of a failure in `error`.
KVX_PLATFORM_API bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error);

// The file that WriteFileAtomically(path, ...) really writes: the target of
// a link, else the path itself.
KVX_PLATFORM_API std::string ReplacedFileOf(const std::string& path);

// The temporary files of a save are named this prefix followed by six
// letters or digits; a save that was killed leaves one behind.
KVX_PLATFORM_API std::string AtomicTemporaryPrefix(const std::string& file);
KVX_PLATFORM_API bool IsAtomicTemporaryOf(const std::string& name, const std::string& file);

}  // namespace platform
