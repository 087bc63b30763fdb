/*
 * Opens a folder and holds an exclusive flock on it for the object's lifetime.
 */
#include "platform/folderlock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

FolderLock::FolderLock(const std::string& folder)
{
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    int result;
    do {
        result = ::flock(fd_, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    locked_ = result == 0;
}

FolderLock::~FolderLock()
{
    // Closing the descriptor also gives up the lock.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
