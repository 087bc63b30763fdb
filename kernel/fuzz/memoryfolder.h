#pragma once
// A fuzz target's own folder, on a memory file system where there is one.
// The writers save atomically (the data and the folder synced before the
// save succeeds): on a disk that costs some 15 ms a save and held targets
// that save an input or two to a few dozen inputs a second, while on
// /dev/shm a sync costs nothing. Elsewhere the folder lies in TMPDIR (or
// /tmp). Aborts when it cannot be made. The folders are removed when the
// run ends normally; one that ends in a finding leaves its folder behind.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

inline std::vector<std::string>& FuzzFolders()
{
    static std::vector<std::string> folders;
    return folders;
}

inline void RemoveFuzzFolders()
{
    for (const std::string& folder : FuzzFolders()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

// `name`: the folder's name, to which six random characters are added.
inline std::string MakeFuzzFolder(const std::string& name)
{
    // The list is made before the removal is registered, so it is still
    // there when the removal runs at exit.
    static const bool removedAtExit = (FuzzFolders(), std::atexit(RemoveFuzzFolders) == 0);
    (void)removedAtExit;
    std::string base = "/dev/shm";
    struct stat info;
    if (::stat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || ::access(base.c_str(), W_OK) != 0) {
        const char* tmp = std::getenv("TMPDIR");
        base = tmp && *tmp ? tmp : "/tmp";
    }
    std::string folder = base + "/" + name + "_XXXXXX";
    if (!::mkdtemp(folder.data())) std::abort();
    FuzzFolders().push_back(folder);
    return folder;
}
