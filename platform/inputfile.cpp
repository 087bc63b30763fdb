#include "platform/inputfile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string SizeText(std::size_t bytes)
{
    if (bytes % (std::size_t(1) << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& error,
                     bool* opened)
{
    text.clear();
    error.clear();
    if (opened) *opened = false;
    // Opened without blocking: opening a pipe without a writer waits
    // otherwise. The type is told from the open file, not from the name.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = "\"" + path + "\" cannot be opened: " + std::strerror(errno);
        return false;
    }
    if (opened) *opened = true;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0;
    if (ok && !S_ISREG(info.st_mode)) {
        error = "\"" + path + "\" is not a regular file";
        ok = false;
    } else if (ok && static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        error = "\"" + path + "\" is larger than " + SizeText(maxBytes);
        ok = false;
    }
    if (ok) text.reserve(static_cast<std::size_t>(info.st_size));
    char block[65536];
    while (ok) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = "\"" + path + "\" cannot be read: " + std::strerror(errno);
            ok = false;
            break;
        }
        // A file that grows while it is read is held to the same bound.
        if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
            error = "\"" + path + "\" is larger than " + SizeText(maxBytes);
            ok = false;
            break;
        }
        text.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok) {
        text.clear();
        text.shrink_to_fit();
    }
    return ok;
}

}  // namespace platform
