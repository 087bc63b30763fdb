#pragma once
// Replacing a file as a whole: the text goes to a temporary file beside it,
// which takes the old one's place only once it is complete on disk, so a
// reader or a crash never sees half a file.

#include <cstdio>
#include <string>

#include <sys/types.h>

#include "platform/export.h"

namespace platform {

// A file written in pieces and put in place as a whole: Open makes the
// temporary file beside the target, Commit puts it in place once every byte
// is written, synced and closed; Discard (or the destructor) removes it and
// leaves the target as it was.
//
// Replacing keeps what writing the file in place (open with O_TRUNC) would
// keep:
// - a target the process may not write (mode 0444 for an ordinary user, a
//   read-only file system) is refused with the system's reason ("Permission
//   denied") and kept;
// - a target that exists and is not a regular file (a device, a pipe, a
//   folder) is refused and kept: a rename would put a plain file in its
//   place;
// - a name of an open descriptor (/dev/stdout, /dev/fd/N) is written
//   through that descriptor as a stream (DescriptorNamedBy);
// - a symbolic link is followed, through any chain of links: the file it
//   names is replaced and the link stays; a dangling link creates the file
//   it names;
// - the new file has the old one's owner, group and permission bits (a new
//   one gets the mode asked for: by default the mode the umask leaves of
//   0666, as any program's new file gets);
// - where a rename cannot keep something, the complete temporary file is
//   copied into the target in place at Commit instead, keeping the target's
//   inode: a file with more than one hard link (every name shows the new
//   text), one whose owner or group the process cannot give the new file
//   (another user's file that the process may write), and one with an
//   access control list. The target is then unchanged until Commit, but a
//   failure during the copy leaves it partly written (and said so);
// - a writable target in a folder where no temporary file can be made is
//   written in place from Open on, as a plain open would: a failure, or a
//   Discard, leaves what reached it.
// Other extended attributes of a renamed file are not kept.
class KVX_PLATFORM_API AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // False with the reason in `error`. A new target gets `newFileMode`
    // (less the process's umask when `applyUmask`). With
    // `keepUntilWritten`, a target written in place (its folder takes no
    // new file) is opened without emptying it: it keeps its old text until
    // BeginWriting, so a write given up before its first byte (a run
    // stopped in its set-up) leaves the file as it was.
    bool Open(const std::string& path, std::string& error, mode_t newFileMode = 0666, bool applyUmask = true,
              bool keepUntilWritten = false);
    // Whether the target is written in place and still holds its old text:
    // the writer calls BeginWriting before its first byte.
    bool KeptUntilWritten() const { return stream_ && keptUntilWritten_; }
    // Empties a target kept until written, from where the stream writes;
    // true at once for any other. False with the reason in `error`.
    bool BeginWriting(std::string& error);
    // The stream being written, fully buffered; null unless open.
    std::FILE* Stream() const { return stream_; }
    // The temporary file's name; empty unless open, and when the target is
    // written in place from Open on.
    const std::string& TemporaryPath() const { return temp_; }
    // The file the stream writes: the temporary file, or the target itself
    // when it is written in place; empty unless open.
    const std::string& WrittenPath() const { return temp_.empty() && stream_ ? target_ : temp_; }
    // Whether the target itself is written from Open on (no temporary file).
    bool WritesInPlace() const { return stream_ && way_ == Way::Direct; }
    // Flushes and syncs the file, and closes a temporary that a rename will
    // put in place: all that Commit does before it touches the target, so
    // that a set of files commits in moments once each is complete. False
    // with the reason in `error`, the file then discarded.
    bool Complete(std::string& error);
    // Completes the file (when Complete was not called) and puts it in
    // place, then syncs its folder unless `syncFolder` is false (the caller
    // syncs it once for many files); false with the reason in `error` (the
    // target untouched, unless it is written in place).
    bool Commit(std::string& error, bool syncFolder = true);
    // The file a Commit replaces (a link's target).
    const std::string& TargetPath() const { return target_; }
    // Whether Commit puts the temporary file in place by a rename (not by a
    // copy into the target, nor written in place).
    bool Renames() const { return way_ == Way::Rename && !temp_.empty(); }
    // Closes and removes the temporary file; the target stays as it was (a
    // target written in place keeps what reached it).
    void Discard();

private:
    enum class Way { Rename, CopyIn, Direct };
    bool CopyIntoTarget(std::string& error);

    std::string given_;   // the name as the caller gave it, for messages
    std::string target_;  // the file really replaced
    std::string temp_;
    std::FILE* stream_ = nullptr;
    int slot_ = -1;  // in the table RemoveAtomicTemporariesNow reads
    bool completed_ = false;
    Way way_ = Way::Rename;
    bool keptUntilWritten_ = false;
};

// A new file gets the mode the umask leaves of 0666.
// False when the text cannot be written, the old file then untouched
// (unless it is written in place); the rules of AtomicFile hold. The data reach the disk before the file is put
// in place, and that before success is reported.
KVX_PLATFORM_API bool WriteFileAtomically(const std::string& path, const std::string& text);
// The same, with the reason of a failure in `error`.
KVX_PLATFORM_API bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error);

// The file that WriteFileAtomically(path, ...) really writes: the file a
// link (or chain of links) names, even when it does not exist yet, else
// the path itself.
KVX_PLATFORM_API std::string ReplacedFileOf(const std::string& path);

// The descriptor a name stands for, when it leads (through links) into
// this process's descriptor folder: 1 for /dev/stdout, /dev/fd/1 or
// /proc/self/fd/1, 5 for /dev/fd/5; else -1. AtomicFile writes such a name
// through the descriptor, as a stream, instead of replacing a file.
KVX_PLATFORM_API int DescriptorNamedBy(const std::string& path);

// Removes the temporary file of every AtomicFile of this process that is
// still being written (not yet put in place or discarded), taking no lock
// and no memory: for a signal handler that ends the process at once, so
// that no temporary of an output given up stays behind (the old files stay
// as they were). Up to 64 temporaries at a time are known to it.
KVX_PLATFORM_API void RemoveAtomicTemporariesNow();

// Syncs a folder, so that the renames made in it last (some file systems
// cannot sync a folder: the files themselves are safe then).
KVX_PLATFORM_API void SyncFolder(const std::string& folder);
// The folder of a file's path: "." for a bare name.
KVX_PLATFORM_API std::string FolderOfFile(const std::string& path);

// The temporary files of a save are named this prefix followed by six
// letters or digits; a save that was killed leaves one behind.
KVX_PLATFORM_API std::string AtomicTemporaryPrefix(const std::string& file);
KVX_PLATFORM_API bool IsAtomicTemporaryOf(const std::string& name, const std::string& file);

}  // namespace platform
