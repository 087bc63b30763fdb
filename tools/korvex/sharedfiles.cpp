#include "tools/korvex/sharedfiles.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include "platform/atomicfile.h"

namespace {

struct Identity {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;  // in the folder of device and inode, for a file still to be made
    std::string spelled;  // the plain absolute path, when nothing of it is there
};

Identity IdentityOf(const DriverFile& file)
{
    Identity id;
    if (file.opened) {
        id.known = true;
        id.device = file.opened->device;
        id.inode = file.opened->inode;
        return id;
    }
    const std::string& given = file.file;
    // A link names the file it leads to, even one still to be made.
    const std::string path = platform::ReplacedFileOf(given);
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        id.known = true;
        id.device = info.st_dev;
        id.inode = info.st_ino;
        return id;
    }
    const std::filesystem::path p(path);
    const std::filesystem::path folder = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
    if (p.has_filename() && ::stat(folder.c_str(), &info) == 0) {
        id.known = true;
        id.device = info.st_dev;
        id.inode = info.st_ino;
        id.name = p.filename().string();
        return id;
    }
    std::error_code error;
    id.spelled = std::filesystem::absolute(p, error).lexically_normal().string();
    if (error) id.spelled = p.lexically_normal().string();
    return id;
}

bool IsNullDevice(const Identity& id)
{
    struct stat info;
    return id.known && id.name.empty() && ::stat("/dev/null", &info) == 0 && info.st_dev == id.device &&
           info.st_ino == id.inode;
}

bool Same(const Identity& a, const Identity& b)
{
    if (a.known != b.known) return false;
    if (!a.known) return a.spelled == b.spelled;
    return a.device == b.device && a.inode == b.inode && a.name == b.name && !IsNullDevice(a);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// "--csv \"out.csv\"", or "standard error".
std::string Shown(const DriverFile& f) { return f.opened ? f.what : f.what + " " + Quoted(f.file); }

}  // namespace

std::string SharedFileError(const std::vector<DriverFile>& files)
{
    std::vector<Identity> ids;
    for (const DriverFile& f : files) ids.push_back(IdentityOf(f));
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i].output) continue;
        for (std::size_t j = 0; j < files.size(); ++j) {
            if (i == j || (files[j].output && j > i) || files[i].mayReplace == files[j].what ||
                (files[i].opened && files[j].opened) || !Same(ids[i], ids[j]))
                continue;
            if (files[j].output) return Shown(files[j]) + " and " + Shown(files[i]) + " name the same file";
            return Shown(files[i]) + " is " + files[j].what +
                   (files[j].file == files[i].file ? "" : " " + Quoted(files[j].file));
        }
    }
    return std::string();
}
