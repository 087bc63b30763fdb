#include "platform/atomicfile.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {

namespace {

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string BaseOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Read, not set and put back: setting it would change the mode of a file
// another thread makes meanwhile.
mode_t ProcessUmask()
{
    std::FILE* status = std::fopen("/proc/self/status", "re");
    unsigned mask = 022;
    if (status) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &mask) == 1) break;
        std::fclose(status);
    }
    return static_cast<mode_t>(mask & 0777);
}

// Temporaries of `target` that no live save holds (their lock is gone with
// the process that was killed while writing them). A temporary is locked
// a moment after it is made: only those untouched for a while are looked at.
void RemoveLeftTemporaries(const std::string& folder, const std::string& target, const std::string& own)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const std::string ownName = BaseOf(own);
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == ownName || !IsAtomicTemporaryOf(name, target)) continue;
        const int fd = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat info;
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && now - info.st_mtime > 10 &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(dir), name.c_str(), 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// The temporaries being written, for RemoveAtomicTemporariesNow: a slot
// is taken (free -> writing), its path copied, then marked held; a signal
// handler reads only held slots.
constexpr int kTemporarySlots = 64;
constexpr std::size_t kTemporaryPathRoom = 4096;
enum : int { kSlotFree = 0, kSlotWriting = 1, kSlotHeld = 2 };
char temporaryPaths[kTemporarySlots][kTemporaryPathRoom];
std::atomic<int> temporarySlots[kTemporarySlots];

int HoldTemporary(const std::string& path)
{
    if (path.empty() || path.size() >= kTemporaryPathRoom) return -1;
    for (int i = 0; i < kTemporarySlots; ++i) {
        int free = kSlotFree;
        if (!temporarySlots[i].compare_exchange_strong(free, kSlotWriting)) continue;
        std::memcpy(temporaryPaths[i], path.c_str(), path.size() + 1);
        temporarySlots[i].store(kSlotHeld);
        return i;
    }
    return -1;
}

void ReleaseTemporary(int& slot)
{
    if (slot >= 0) temporarySlots[slot].store(kSlotFree);
    slot = -1;
}

}  // namespace

void RemoveAtomicTemporariesNow()
{
    for (int i = 0; i < kTemporarySlots; ++i)
        if (temporarySlots[i].load() == kSlotHeld) ::unlink(temporaryPaths[i]);
}

std::string ReplacedFileOf(const std::string& path)
{
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        std::string resolved(real);
        std::free(real);
        return resolved;
    }
    // A dangling link: the file it names (through a chain of links) is the
    // one to create. A loop leaves the link, which Open then refuses.
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return current;
        std::string named(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), named.data(), named.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= named.size()) return path;
        named.resize(static_cast<std::size_t>(n));
        current = named[0] == '/' || current.find('/') == std::string::npos ? named : FolderOf(current) + "/" + named;
    }
    return path;
}

namespace {

bool IsNumber(const std::string& text)
{
    if (text.empty() || text.size() > 9) return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The folder of this process's descriptors, by its real name, or of one
// of its threads'.
bool IsOwnDescriptorFolder(const std::string& folder)
{
    const std::string own = "/proc/" + std::to_string(::getpid());
    if (folder == own + "/fd") return true;
    const std::string tasks = own + "/task/";
    return folder.size() > tasks.size() + 3 && folder.compare(0, tasks.size(), tasks) == 0 &&
           folder.compare(folder.size() - 3, 3, "/fd") == 0;
}

}  // namespace

int DescriptorNamedBy(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40 && !current.empty(); ++hops) {
        const std::string base = BaseOf(current);
        if (char* real = ::realpath(FolderOf(current).c_str(), nullptr)) {
            const std::string folder(real);
            std::free(real);
            if (IsOwnDescriptorFolder(folder) && IsNumber(base)) {
                const int fd = std::atoi(base.c_str());
                return ::fcntl(fd, F_GETFD) >= 0 ? fd : -1;
            }
            current = (folder == "/" ? folder : folder + "/") + base;
        }
        struct stat link;
        if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return -1;
        std::string named(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), named.data(), named.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= named.size()) return -1;
        named.resize(static_cast<std::size_t>(n));
        current = named[0] == '/' ? named : FolderOf(current) + "/" + named;
    }
    return -1;
}

std::string AtomicTemporaryPrefix(const std::string& file)
{
    return "." + BaseOf(file) + ".";
}

bool IsAtomicTemporaryOf(const std::string& name, const std::string& file)
{
    const std::string prefix = AtomicTemporaryPrefix(file);
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

bool WriteFileAtomically(const std::string& givenPath, const std::string& text)
{
    std::string unused;
    return WriteFileAtomically(givenPath, text, unused);
}

bool WriteFileAtomically(const std::string& givenPath, const std::string& text, std::string& error)
{
    AtomicFile file;
    if (!file.Open(givenPath, error)) return false;
    errno = 0;
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file.Stream()) != text.size()) {
        error = "cannot write \"" + givenPath + "\": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    return file.Commit(error);
}

AtomicFile::~AtomicFile() { Discard(); }

namespace {

// Whether the file carries an access control list, which a new file would
// not have.
bool HasAccessList(const std::string& path)
{
    return ::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) >= 0;
}

// Whether no file can be made in the folder at all, as opposed to a
// failure a plain open would meet as well.
bool FolderRefusesNewFiles(int error) { return error == EACCES || error == EPERM || error == EROFS; }

}  // namespace

bool AtomicFile::Open(const std::string& givenPath, std::string& error, mode_t newFileMode, bool applyUmask,
                      bool keepUntilWritten)
{
    Discard();
    error.clear();
    keptUntilWritten_ = false;
    if (givenPath.empty() || givenPath.back() == '/') {
        error = "\"" + givenPath + "\" is no file name";
        return false;
    }
    // A name of an open descriptor (/dev/stdout, /dev/fd/5) is written there,
    // as a stream, not replaced: it stands for the file or pipe the
    // descriptor is open on, at its own position.
    if (const int descriptor = DescriptorNamedBy(givenPath); descriptor >= 0) {
        const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
        stream_ = copy >= 0 ? ::fdopen(copy, "w") : nullptr;
        if (!stream_) {
            error = "cannot write \"" + givenPath + "\": " + std::strerror(errno);
            if (copy >= 0) ::close(copy);
            return false;
        }
        given_ = target_ = givenPath;
        temp_.clear();
        way_ = Way::Direct;
        return true;
    }
    const std::string path = ReplacedFileOf(givenPath);
    struct stat old;
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) {
        // A loop of links, a folder in the path that is a file, ...
        error = "cannot write \"" + givenPath + "\": " + std::strerror(errno);
        return false;
    }
    if (exists && !S_ISREG(old.st_mode)) {
        error = "\"" + givenPath + "\" is not a regular file; it was kept as it is";
        return false;
    }
    // The permissions of the file decide, as for a plain open: a rename
    // asks only the folder.
    if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        error = "cannot write \"" + givenPath + "\": " + std::strerror(errno);
        return false;
    }
    const std::string folder = FolderOf(path);
    std::string temp = (path.find('/') == std::string::npos ? std::string() : folder + "/") +
                       AtomicTemporaryPrefix(path) + "XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd >= 0) {
        // Held while the file is written: a temporary without the lock was
        // left by a save that was killed, and the next save removes it.
        ::flock(fd, LOCK_EX | LOCK_NB);
        RemoveLeftTemporaries(folder, path, temp);
    }
    Way way = Way::Rename;
    if (fd < 0) {
        const int why = errno;
        if (!exists || !FolderRefusesNewFiles(why)) {
            error = "cannot create a file in \"" + folder + "\": " + std::strerror(why);
            return false;
        }
        // A writable file in a folder that takes no new file: written in
        // place, as a plain open writes it (emptied only once the writer
        // begins, when asked to keep it until then).
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | (keepUntilWritten ? 0 : O_TRUNC));
        if (fd < 0) {
            error = "cannot write \"" + givenPath + "\": " + std::strerror(errno);
            return false;
        }
        temp.clear();
        way = Way::Direct;
    } else if (exists) {
        // A rename would drop the other links and the access list; the
        // owner and group are given to the new file where the process may.
        struct stat made;
        const bool ownerKept = (::fstat(fd, &made) == 0 && made.st_uid == old.st_uid && made.st_gid == old.st_gid) ||
                               ::fchown(fd, old.st_uid, old.st_gid) == 0;
        if (old.st_nlink > 1 || !ownerKept || HasAccessList(path)) way = Way::CopyIn;
        // After the owner: a change of owner clears the set-id bits.
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        mode_t mode = newFileMode;
        if (applyUmask) mode &= ~ProcessUmask();
        if (mode != 0600) ::fchmod(fd, mode);
    }
    stream_ = ::fdopen(fd, "w");
    if (!stream_) {
        error = "cannot write \"" + givenPath + "\": " + std::strerror(errno);
        ::close(fd);
        if (!temp.empty()) ::unlink(temp.c_str());
        return false;
    }
    given_ = givenPath;
    target_ = path;
    temp_ = temp;
    slot_ = HoldTemporary(temp_);
    way_ = way;
    keptUntilWritten_ = keepUntilWritten && way == Way::Direct;
    return true;
}

bool AtomicFile::BeginWriting(std::string& error)
{
    error.clear();
    if (!stream_ || !keptUntilWritten_) return true;
    errno = 0;
    if (std::fflush(stream_) != 0 || ::ftruncate(fileno(stream_), 0) != 0 || std::fseek(stream_, 0, SEEK_SET) != 0) {
        error = "cannot write \"" + given_ + "\": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    keptUntilWritten_ = false;
    return true;
}

bool AtomicFile::CopyIntoTarget(std::string& error)
{
    const int from = fileno(stream_);
    const int to = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (to < 0) {
        error = "cannot write \"" + given_ + "\": " + std::strerror(errno);
        return false;
    }
    char buffer[1 << 16];
    off_t at = 0;
    bool ok = true;
    for (;;) {
        const ssize_t got = ::pread(from, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t put = 0; put < got && ok;) {
            const ssize_t n = ::write(to, buffer + put, static_cast<std::size_t>(got - put));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ok = false;
            else put += n;
        }
        if (!ok) break;
        at += got;
    }
    if (ok && ::fsync(to) != 0 && errno != EINVAL) ok = false;
    int code = errno;
    if (::close(to) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (!ok)
        error = "cannot write \"" + given_ + "\" (it is left partly written): " + std::strerror(code ? code : EIO);
    return ok;
}

bool AtomicFile::Complete(std::string& error)
{
    error.clear();
    if (completed_) return true;
    if (!stream_) {
        error = "cannot write \"" + given_ + "\": it is not open";
        return false;
    }
    errno = 0;
    bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_) &&
              (::fsync(fileno(stream_)) == 0 || (way_ == Way::Direct && errno == EINVAL));
    if (!ok) error = "cannot write \"" + given_ + "\": " + std::strerror(errno ? errno : EIO);
    // A device or pipe put in the target's place meanwhile is kept too
    // (looked at again by Commit).
    struct stat now;
    if (ok && way_ != Way::Direct && ::stat(target_.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
        error = "\"" + given_ + "\" is not a regular file; it was kept as it is";
        ok = false;
    }
    if (ok && way_ == Way::Rename) {
        // Only the rename is left.
        const bool closed = std::fclose(stream_) == 0;
        stream_ = nullptr;
        if (!closed) {
            error = "cannot write \"" + given_ + "\": " + std::strerror(errno);
            ok = false;
        }
    }
    if (!ok) {
        Discard();
        return false;
    }
    completed_ = true;
    return true;
}

bool AtomicFile::Commit(std::string& error, bool syncFolder)
{
    error.clear();
    if (!Complete(error)) return false;
    bool ok = true;
    // Checked again just before the file is put in place.
    struct stat now;
    if (way_ != Way::Direct && ::stat(target_.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
        error = "\"" + given_ + "\" is not a regular file; it was kept as it is";
        ok = false;
    }
    if (ok && way_ == Way::CopyIn) ok = CopyIntoTarget(error);
    if (stream_ && std::fclose(stream_) != 0 && ok) {
        error = "cannot write \"" + given_ + "\": " + std::strerror(errno);
        ok = false;
    }
    stream_ = nullptr;
    completed_ = false;
    if (ok && way_ == Way::Rename && ::rename(temp_.c_str(), target_.c_str()) != 0) {
        error = "cannot replace \"" + given_ + "\": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        Discard();
        return false;
    }
    if (way_ == Way::CopyIn) ::unlink(temp_.c_str());
    temp_.clear();
    ReleaseTemporary(slot_);
    if (way_ == Way::Rename && syncFolder) SyncFolder(FolderOf(target_));
    return true;
}

void SyncFolder(const std::string& folder)
{
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

std::string FolderOfFile(const std::string& path) { return FolderOf(path); }

void AtomicFile::Discard()
{
    keptUntilWritten_ = false;
    completed_ = false;
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    ReleaseTemporary(slot_);
}

}  // namespace platform
