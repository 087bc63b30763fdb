/*
 * Works on path strings alone, except for the one mkdir in CreateParentFolder. ResolvePath and
 * MakeRelativePath both take the reference's folder from Folder, so a name the second has
 * shortened is built up again by the first. Both separators are accepted, and ResolvePath gives
 * slashes only.
 */
#include "simulator/datafiles/datafilepath.h"

#include <cerrno>
#include <cctype>

#include <sys/stat.h>

namespace datafiles {
namespace {

std::size_t LastSeparator(const std::string& path)
{
    const std::size_t a = path.rfind('\\'), b = path.rfind('/');
    if (a == std::string::npos) return b;
    if (b == std::string::npos) return a;
    return a > b ? a : b;
}

bool HasDriveLetter(const std::string& name)
{
    return name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':';
}

std::string ToSlashes(std::string name)
{
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

// The trailing separator stays, so a name can be appended directly: "exp/m.x" gives "exp/", and
// "m.x" gives an empty folder.
std::string Folder(const std::string& reference)
{
    const std::size_t sep = LastSeparator(reference);
    return sep == std::string::npos ? std::string() : reference.substr(0, sep + 1);
}

}  // namespace

std::string ResolvePath(const std::string& name, const std::string& reference)
{
    if (name.empty()) return name;
    if (HasDriveLetter(name)) return ToSlashes(name.substr(2));
    if (name[0] == '/' || name[0] == '\\') return ToSlashes(name);
    std::string folder = Folder(reference);
    // The reference may carry a drive letter too: "C:\exp\m.x" with "out.n" becomes "/exp/out.n".
    if (HasDriveLetter(folder)) folder = folder.substr(2);
    return ToSlashes(folder + name);
}

std::string MakeRelativePath(const std::string& name, const std::string& reference)
{
    const std::size_t sep = LastSeparator(name);
    if (sep == std::string::npos) return name;
    const std::string last = name.substr(sep + 1);
    const std::string folder = Folder(reference);
    if (folder.empty()) return name;
    // Compared in slash form, so "exp\a.n" beside "exp/m.x" still shortens to "a.n".
    return ToSlashes(folder + last) == ToSlashes(name) ? last : name;
}

int CreateParentFolder(const std::string& resolved)
{
    const std::size_t sep = LastSeparator(resolved);
    // A separator at index 0 means the root folder, which needs no creating.
    if (sep == std::string::npos || sep == 0) return 1;
    const std::string folder = resolved.substr(0, sep);
    if (::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST) return 1;
    return 0;
}

std::string DefaultWriteFileName(const std::string& experiment)
{
    // Only the last component has an extension: "my.dir/model" is no "my.n".
    const std::size_t sep = LastSeparator(experiment);
    const std::size_t dot = experiment.rfind('.');
    // Only the last extension goes: "run.v2.x" becomes "run.v2.n".
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return experiment + ".n";
    return experiment.substr(0, dot) + ".n";
}

}  // namespace datafiles
