#pragma once
// A fuzz target's own folder, on a memory file system where there is one.
// The writers save atomically (the data and the folder synced before the
// save succeeds): on a disk that costs some 15 ms a save and held targets
// that save an input or two to a few dozen inputs a second, while on
// /dev/shm a sync costs nothing. Elsewhere the folder lies in TMPDIR (or
// /tmp). Aborts when it cannot be made.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// `name`: the folder's name, to which six random characters are added.
inline std::string MakeFuzzFolder(const std::string& name)
{
    std::string base = "/dev/shm";
    struct stat info;
    if (::stat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || ::access(base.c_str(), W_OK) != 0) {
        const char* tmp = std::getenv("TMPDIR");
        base = tmp && *tmp ? tmp : "/tmp";
    }
    std::string folder = base + "/" + name + "_XXXXXX";
    if (!::mkdtemp(folder.data())) std::abort();
    return folder;
}
