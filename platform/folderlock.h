#pragma once
// An advisory lock on a folder (flock on the folder itself), held while
// files in it are read and replaced together: writers that take it take
// turns, in this process (each lock opens the folder anew) and between
// processes. Best effort: a folder that cannot be opened or locked is
// written without it, and the writer reports its own failure.

#include <string>

namespace platform {

class FolderLock {
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool Locked() const { return locked_; }

private:
    int fd_ = -1;
    bool locked_ = false;
};

}  // namespace platform
