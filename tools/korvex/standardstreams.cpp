/*
 * Keeps the device and inode that descriptors 1 and 2 had when noted, so that names can still be
 * matched after a redirection.
 */
#include "tools/korvex/standardstreams.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomicfile.h"

namespace {

std::optional<FileIdentity> noted[2];

std::optional<FileIdentity> IdentityOfDescriptor(int fd)
{
    struct stat info;
    if (::fstat(fd, &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

}  // namespace

void NoteStandardStreams()
{
    noted[0] = IdentityOfDescriptor(STDOUT_FILENO);
    noted[1] = IdentityOfDescriptor(STDERR_FILENO);
}

std::optional<FileIdentity> StandardOutputFile() { return noted[0]; }
std::optional<FileIdentity> StandardErrorFile() { return noted[1]; }

bool IsStandardOutputName(const std::string& file)
{
    // Without the noted[0] test, a name that leads to nothing would match a closed descriptor, as
    // two empty optionals compare equal.
    return file.empty() || file == "-" || platform::DescriptorNamedBy(file) == STDOUT_FILENO ||
           (noted[0] && FileIdentityOf(file) == noted[0]);
}
