#pragma once
// Whether two of the driver's files are one: an output written over an
// input, or over another output, loses one of them. Names are compared by
// the file they lead to (device and inode of the file, or of its folder
// with the name in it for a file still to be made; links followed), not by
// spelling. The null device is never shared: it keeps nothing to lose.

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The file a name leads to (links followed); none when nothing is there.
std::optional<FileIdentity> FileIdentityOf(const std::string& path);

struct DriverFile {
    std::string what;  // "--csv", "the model file", "standard error", ...
    std::string file;  // empty for a standard stream
    bool output = false;
    std::string mayReplace;  // the `what` of an input this output may be written over
    // A standard stream: the file it was open on. Two standard streams are
    // never compared with each other (2>&1 is the user's choice).
    std::optional<FileIdentity> opened;
};

// What is wrong when an output leads to the same file as an input or
// another output (the first such pair); empty when none does.
std::string SharedFileError(const std::vector<DriverFile>& files);
