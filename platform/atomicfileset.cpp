#include "platform/atomicfileset.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/deferredsignals.h"
#include "platform/folderlock.h"

namespace platform {

namespace {

// The journal of a set being put in place, in the first of its folders:
// one line "temporary<TAB>target" for each rename, written (and synced)
// before the first rename and removed after the last. A set whose process
// was killed among its renames (SIGKILL cannot be held) leaves it, and the
// next set that writes into that folder makes the renames left (every
// temporary named was complete on disk before the journal was written).
constexpr const char* kJournalName = ".korvex-fileset.journal";

std::string JournalOf(const std::string& folder) { return folder + "/" + kJournalName; }

std::string Absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/') return path;
    char here[4096];
    return ::getcwd(here, sizeof here) ? std::string(here) + "/" + path : path;
}

bool WriteAll(int fd, const std::string& text)
{
    for (std::size_t put = 0; put < text.size();) {
        const ssize_t n = ::write(fd, text.data() + put, text.size() - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        put += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the journal of the renames; false (no journal) when it cannot be
// written: the set is then put in place without one.
bool WriteJournal(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& renames)
{
    std::string text;
    for (const auto& [from, to] : renames) {
        if (from.find_first_of("\t\n") != std::string::npos || to.find_first_of("\t\n") != std::string::npos)
            return false;
        text += from + "\t" + to + "\n";
    }
    const std::string journal = JournalOf(folder), written = journal + ".new";
    const int fd = ::open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok || ::rename(written.c_str(), journal.c_str()) != 0) {
        ::unlink(written.c_str());
        return false;
    }
    SyncFolder(folder);
    return true;
}

}  // namespace

namespace {

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a journal's line names a rename a set of this user's could have
// made: a regular file of the user's, named as a save's temporary of the
// target, into the target's own folder. A journal is read from a folder
// others may write to: no other rename is made for it.
bool JournalRenameSound(const std::string& from, const std::string& to)
{
    if (from.empty() || to.empty() || from[0] != '/' || to[0] != '/') return false;
    if (FolderOfFile(from) != FolderOfFile(to) || !IsAtomicTemporaryOf(BaseName(from), to)) return false;
    struct stat info;
    return ::lstat(from.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

}  // namespace

void CompleteInterruptedFileSet(const std::string& folder)
{
    const std::string journal = JournalOf(folder);
    ::unlink((journal + ".new").c_str());
    // Only a journal of the user's own that nobody else could have written.
    const int fd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(fd);
        return;
    }
    std::FILE* in = ::fdopen(fd, "r");
    if (!in) {
        ::close(fd);
        return;
    }
    std::set<std::string> folders{folder};
    char line[2 * 4096 + 4];
    while (std::fgets(line, sizeof line, in)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        const std::size_t tab = text.find('\t');
        if (tab == std::string::npos) continue;
        const std::string from = text.substr(0, tab), to = text.substr(tab + 1);
        // A temporary gone was put in place before the kill.
        if (JournalRenameSound(from, to) && ::rename(from.c_str(), to.c_str()) == 0)
            folders.insert(FolderOfFile(to));
    }
    std::fclose(in);
    for (const std::string& f : folders) SyncFolder(f);
    ::unlink(journal.c_str());
}

AtomicFileSet::~AtomicFileSet() { Discard(); }

std::FILE* AtomicFileSet::Open(const std::string& path, std::string& error)
{
    // A set killed among its renames into this folder is completed first
    // (before its temporaries could be taken for debris).
    const std::string folder = FolderOfFile(ReplacedFileOf(path));
    if (completedFolders_.insert(folder).second) {
        FolderLock lock(folder);
        CompleteInterruptedFileSet(folder);
    }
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
        if (!file->Complete(error)) {
            Discard();
            return false;
        }
    }
    // The files take their places as one step against another set's commit
    // into the same folders (two code generations at once): each folder is
    // locked meanwhile, in the order of their names so that two sets never
    // wait for each other.
    std::set<std::string> folders;
    for (auto& [path, file] : files_) folders.insert(FolderOfFile(file->TargetPath()));
    std::vector<std::unique_ptr<FolderLock>> locks;
    for (const std::string& folder : folders) locks.push_back(std::make_unique<FolderLock>(folder));
    // A stop from outside waits until every file is in place: the renames
    // take moments, and a set cut in two would mix old and new files.
    const DeferredTerminationSignals defer;
    // SIGKILL cannot be held: the renames come one straight after another,
    // and the journal lets the next set complete those a kill cut short.
    std::vector<std::pair<std::string, std::string>> renames;
    for (auto& [path, file] : files_)
        if (file->Renames()) renames.emplace_back(Absolute(file->TemporaryPath()), Absolute(file->TargetPath()));
    const std::string journalFolder = folders.empty() ? std::string(".") : *folders.begin();
    const bool journaled = !renames.empty() && WriteJournal(journalFolder, renames);
    for (auto& [path, file] : files_) {
        if (!file->Commit(error, false)) {
            Discard();
            for (const std::string& folder : folders) SyncFolder(folder);
            if (journaled) ::unlink(JournalOf(journalFolder).c_str());
            return false;
        }
    }
    for (const std::string& folder : folders) SyncFolder(folder);
    if (journaled) ::unlink(JournalOf(journalFolder).c_str());
    files_.clear();
    return true;
}

void AtomicFileSet::Discard()
{
    for (auto& entry : files_) entry.second->Discard();
    files_.clear();
}

}  // namespace platform
