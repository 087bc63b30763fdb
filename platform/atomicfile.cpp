#include "platform/atomicfile.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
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

}  // namespace

std::string ReplacedFileOf(const std::string& path)
{
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;  // a dangling link is replaced itself
    std::string resolved(real);
    std::free(real);
    return resolved;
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

bool AtomicFile::Open(const std::string& givenPath, std::string& error, mode_t newFileMode, bool applyUmask)
{
    Discard();
    error.clear();
    if (givenPath.empty() || givenPath.back() == '/') {
        error = "\"" + givenPath + "\" is no file name";
        return false;
    }
    const std::string path = ReplacedFileOf(givenPath);
    struct stat old;
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        error = "\"" + givenPath + "\" is not a regular file; it was kept as it is";
        return false;
    }
    const std::string folder = FolderOf(path);
    std::string temp = (path.find('/') == std::string::npos ? std::string() : folder + "/") +
                       AtomicTemporaryPrefix(path) + "XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = "cannot create a file in \"" + folder + "\": " + std::strerror(errno);
        return false;
    }
    mode_t mode = exists ? old.st_mode & 07777 : newFileMode;
    if (!exists && applyUmask) mode &= ~ProcessUmask();
    if (exists || mode != 0600) ::fchmod(fd, mode);
    stream_ = ::fdopen(fd, "w");
    if (!stream_) {
        error = "cannot write \"" + givenPath + "\": " + std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    given_ = givenPath;
    target_ = path;
    temp_ = temp;
    return true;
}

bool AtomicFile::Commit(std::string& error)
{
    error.clear();
    if (!stream_) {
        error = "cannot write \"" + given_ + "\": it is not open";
        return false;
    }
    errno = 0;
    bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_) && ::fsync(fileno(stream_)) == 0;
    if (!ok) error = "cannot write \"" + given_ + "\": " + std::strerror(errno ? errno : EIO);
    if (std::fclose(stream_) != 0 && ok) {
        error = "cannot write \"" + given_ + "\": " + std::strerror(errno);
        ok = false;
    }
    stream_ = nullptr;
    // Checked again just before the rename: a device or pipe put there
    // meanwhile is kept too.
    struct stat now;
    if (ok && ::stat(target_.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
        error = "\"" + given_ + "\" is not a regular file; it was kept as it is";
        ok = false;
    }
    if (ok && ::rename(temp_.c_str(), target_.c_str()) != 0) {
        error = "cannot replace \"" + given_ + "\": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        Discard();
        return false;
    }
    temp_.clear();
    // Some file systems cannot sync a folder; the file itself is safe then.
    const int dirFd = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void AtomicFile::Discard()
{
    if (stream_) std::fclose(stream_);
    stream_ = nullptr;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

}  // namespace platform
