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

bool WriteAll(int fd, const std::string& text)
{
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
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
    if (exists) ::fchmod(fd, old.st_mode & 07777);
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    if (!ok) error = "cannot write \"" + givenPath + "\": " + std::strerror(errno);
    if (::close(fd) != 0 && ok) {
        error = "cannot write \"" + givenPath + "\": " + std::strerror(errno);
        ok = false;
    }
    // Checked again just before the rename: a device or pipe put there
    // meanwhile is kept too.
    struct stat now;
    if (ok && ::stat(path.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
        error = "\"" + givenPath + "\" is not a regular file; it was kept as it is";
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot replace \"" + givenPath + "\": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // Some file systems cannot sync a folder; the file itself is safe then.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace platform
