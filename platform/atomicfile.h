#pragma once
// Replacing a file as a whole: the text goes to a temporary file beside it,
// which is renamed over the old one only once it is complete on disk, so a
// reader or a crash never sees half a file.

#include <cstdio>
#include <string>

#include <sys/types.h>

#include "platform/export.h"

namespace platform {

// A file written in pieces and put in place as a whole: Open makes the
// temporary file beside the target, Commit renames it over the target once
// every byte is written, synced and closed; Discard (or the destructor)
// removes it and leaves the target as it was. The rules of
// WriteFileAtomically hold (links followed, permissions kept, a target that
// is not a regular file refused and kept).
class KVX_PLATFORM_API AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False with the reason in `error`. A new target gets `newFileMode`
    // (less the process's umask when `applyUmask`).
    bool Open(const std::string& path, std::string& error, mode_t newFileMode = 0600, bool applyUmask = false);
    // The temporary file's stream, fully buffered; null unless open.
    std::FILE* Stream() const { return stream_; }
    // The temporary file's name, empty unless open.
    const std::string& TemporaryPath() const { return temp_; }
    // Flushes, syncs and closes the temporary file and renames it over the
    // target; false with the reason in `error` (the target untouched).
    bool Commit(std::string& error);
    // Closes and removes the temporary file; the target stays as it was.
    void Discard();

private:
    std::string given_;   // the name as the caller gave it, for messages
    std::string target_;  // the file really replaced
    std::string temp_;
    std::FILE* stream_ = nullptr;
};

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
