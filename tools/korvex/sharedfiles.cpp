#include "tools/korvex/sharedfiles.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include "platform/atomicfile.h"

namespace {

struct Identity {
    std::optional<FileIdentity> file;  // the file, or for a file still to be made its folder
    std::string name;  // in that folder, for a file still to be made
    std::string spelled;  // the plain absolute path, when nothing of it is there
};

Identity IdentityOf(const DriverFile& file)
{
    Identity id;
    if (file.opened) {
        id.file = file.opened;
        return id;
    }
    // A name of something that is there is that thing (a descriptor's name,
    // /dev/fd/N, leads to its pipe); a link names the file it leads to,
    // even one still to be made.
    if ((id.file = FileIdentityOf(file.file))) return id;
    const std::string path = platform::ReplacedFileOf(file.file);
    if ((id.file = FileIdentityOf(path))) return id;
    const std::filesystem::path p(path);
    const std::filesystem::path folder = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
    if (p.has_filename() && (id.file = FileIdentityOf(folder.string()))) {
        id.name = p.filename().string();
        return id;
    }
    std::error_code error;
    id.spelled = std::filesystem::absolute(p, error).lexically_normal().string();
    if (error) id.spelled = p.lexically_normal().string();
    return id;
}

bool IsNullDevice(const Identity& id) { return id.file && id.name.empty() && id.file == FileIdentityOf("/dev/null"); }

bool Same(const Identity& a, const Identity& b)
{
    if (a.file.has_value() != b.file.has_value()) return false;
    if (!a.file) return a.spelled == b.spelled;
    return a.file == b.file && a.name == b.name && !IsNullDevice(a);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// "--csv \"out.csv\"", or "standard error".
std::string Shown(const DriverFile& f) { return f.opened ? f.what : f.what + " " + Quoted(f.file); }

}  // namespace

std::optional<FileIdentity> FileIdentityOf(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino};
}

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
