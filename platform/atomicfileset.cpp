#include "platform/atomicfileset.h"

#include <cerrno>
#include <cstring>
#include <set>

#include <unistd.h>

#include "platform/deferredsignals.h"
#include "platform/folderlock.h"

namespace platform {

AtomicFileSet::~AtomicFileSet() { Discard(); }

std::FILE* AtomicFileSet::Open(const std::string& path, std::string& error)
{
    for (auto it = files_.begin(); it != files_.end(); ++it)
        if (it->first == path) {
            files_.erase(it);
            break;
        }
    auto file = std::make_unique<AtomicFile>();
    if (!file->Open(path, error)) return nullptr;
    std::FILE* stream = file->Stream();
    files_.emplace_back(path, std::move(file));
    return stream;
}

bool AtomicFileSet::Commit(std::string& error, const std::function<bool()>& stopped)
{
    error.clear();
    // Every file complete on disk before the first one replaces anything.
    for (auto& [path, file] : files_) {
        if (stopped && stopped()) {
            error = kStoppedText;
            Discard();
            return false;
        }
        errno = 0;
        std::FILE* stream = file->Stream();
        const bool written = stream && std::fflush(stream) == 0 && !std::ferror(stream) &&
                             (::fsync(fileno(stream)) == 0 || (file->WritesInPlace() && errno == EINVAL));
        if (!written) {
            error = "cannot write \"" + path + "\": " + std::strerror(errno ? errno : EIO);
            Discard();
            return false;
        }
    }
    // The files take their places as one step against another set's commit
    // into the same folders (two code generations at once): each folder is
    // locked meanwhile, in the order of their names so that two sets never
    // wait for each other.
    std::set<std::string> folders;
    for (auto& [path, file] : files_) {
        const std::string target = ReplacedFileOf(path);
        const std::size_t slash = target.find_last_of('/');
        folders.insert(slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash));
    }
    std::vector<std::unique_ptr<FolderLock>> locks;
    for (const std::string& folder : folders) locks.push_back(std::make_unique<FolderLock>(folder));
    // A stop from outside waits until every file is in place: the renames
    // take moments, and a set cut in two would mix old and new files.
    const DeferredTerminationSignals defer;
    for (auto& [path, file] : files_) {
        if (!file->Commit(error)) {
            Discard();
            return false;
        }
    }
    files_.clear();
    return true;
}

void AtomicFileSet::Discard()
{
    for (auto& entry : files_) entry.second->Discard();
    files_.clear();
}

}  // namespace platform
