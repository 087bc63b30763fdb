#pragma once
// Files that belong together (the sources of one generated program, the
// files of one unpacked archive) replaced as a set: each is written into a
// temporary file beside it (platform/atomicfile.h), and none takes its
// place until every one of them is complete on disk. A failure, or a set
// given up, leaves every old file as it was and no temporary behind. Two
// sets committed at once into the same folders leave the whole set of one
// of them (the folders are locked while a set takes its places).

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/atomicfile.h"
#include "platform/export.h"

namespace platform {

// Completes the renames of a set killed among them in `folder` (its
// journal), then removes the journal; nothing when there is none. Called
// by AtomicFileSet::Open for each folder, under the folder's lock.
KVX_PLATFORM_API void CompleteInterruptedFileSet(const std::string& folder);

class KVX_PLATFORM_API AtomicFileSet {
public:
    AtomicFileSet() = default;
    ~AtomicFileSet();
    AtomicFileSet(const AtomicFileSet&) = delete;
    AtomicFileSet& operator=(const AtomicFileSet&) = delete;

    // Starts one file of the set: the stream to write it through, or null
    // with the reason in `error`. A file named twice is written anew.
    std::FILE* Open(const std::string& path, std::string& error);
    // Syncs and closes every file, then puts them in place one straight
    // after another and syncs each folder once; false with the reason in
    // `error` when any could not be completed, every old file then kept.
    // (Should a rename itself fail after others were made, those stay
    // replaced and the error says which one is not.) `stopped`, asked
    // before each file is synced, gives the set up with the error
    // kStoppedText. The renames are one step against a stop from outside:
    // a SIGTERM, SIGINT or SIGHUP that would end the process meanwhile is
    // held until the last is made (platform/deferredsignals.h), so such a
    // kill leaves the old set (and temporaries, which the next write of
    // these files removes) or the new one. SIGKILL cannot be held: the
    // renames are journalled (a small file in the first folder, written
    // before the first rename and removed after the last), and a set
    // killed among them is completed by the next set opened in that folder
    // (CompleteInterruptedFileSet); until then the folder holds a mix.
    bool Commit(std::string& error, const std::function<bool()>& stopped = {});
    static constexpr const char* kStoppedText = "stopped before the files were put in place";
    // Removes every temporary file; the old files stay.
    void Discard();
    std::size_t Size() const { return files_.size(); }

private:
    std::vector<std::pair<std::string, std::unique_ptr<AtomicFile>>> files_;
    std::set<std::string> completedFolders_;  // looked at for a set cut short
};

}  // namespace platform
