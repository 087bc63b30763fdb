#include "platform/dynlib.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace platform {

namespace {

bool EndsWithDll(const std::string& name)
{
    if (name.size() < 4) return false;
    const char* tail = name.c_str() + name.size() - 4;
    return tail[0] == '.' && (tail[1] == 'd' || tail[1] == 'D') &&
           (tail[2] == 'l' || tail[2] == 'L') && (tail[3] == 'l' || tail[3] == 'L');
}

// Whether a failed candidate was found at all, so that its loader text
// (missing dependency, undefined symbol) is the one worth reporting.
bool CandidateExists(const std::string& candidate, const char* error)
{
    if (candidate.find('/') != std::string::npos) return ::access(candidate.c_str(), F_OK) == 0;
    return error && !std::strstr(error, "No such file or directory");
}

}  // namespace

std::vector<std::string> LibraryNameCandidates(const char* name)
{
    std::vector<std::string> candidates;
    if (!name || !*name) return candidates;
    std::string path = name;
    for (char& c : path)
        if (c == '\\') c = '/';
    std::size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);

    if (EndsWithDll(path)) {
        std::string stem = file.substr(0, file.size() - 4);
        candidates.push_back(folder + stem + ".so");
        candidates.push_back(folder + "lib" + stem + ".so");
        candidates.push_back(path);
    } else if (!file.empty() && file.find('.') == std::string::npos) {
        // A name without extension: Windows would have added ".dll".
        candidates.push_back(path);
        candidates.push_back(path + ".so");
        candidates.push_back(folder + "lib" + file + ".so");
    } else {
        candidates.push_back(path);
    }
    return candidates;
}

LibraryHandle LoadLibrary(const char* name, std::string* error)
{
    std::string firstExisting;
    std::string last;
    bool haveExisting = false;
    for (const std::string& candidate : LibraryNameCandidates(name)) {
        if (void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
        const char* text = ::dlerror();
        last = text ? text : ("cannot open " + candidate);
        if (!haveExisting && CandidateExists(candidate, text)) {
            firstExisting = last;
            haveExisting = true;
        }
    }
    if (error) {
        if (haveExisting)
            *error = firstExisting;
        else if (!last.empty())
            *error = last;
        else
            *error = "no library name given";
    }
    return nullptr;
}

bool FreeLibrary(LibraryHandle library)
{
    return library && ::dlclose(library) == 0;
}

void* GetProcAddress(LibraryHandle library, const char* name)
{
    // A null handle would make dlsym search the whole process.
    if (!library || !name) return nullptr;
    return ::dlsym(library, name);
}

std::string ModuleFileName(const void* address)
{
    Dl_info info;
    struct link_map* map = nullptr;
    if (!address || ::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
        return std::string();
    if (map && (!map->l_name || !*map->l_name)) {
        // The main program: the loader only knows argv[0], the kernel knows
        // the file.
        char buffer[PATH_MAX];
        ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n > 0) return std::string(buffer, static_cast<std::size_t>(n));
    }
    if (!info.dli_fname || !*info.dli_fname) return std::string();
    // The loader keeps the name it was given, which may be relative.
    if (char* full = ::realpath(info.dli_fname, nullptr)) {
        std::string result = full;
        std::free(full);
        return result;
    }
    return info.dli_fname;
}

LibraryHandle ModuleHandle(const void* address)
{
    Dl_info info;
    struct link_map* map = nullptr;
    if (!address || ::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return nullptr;
    const bool mainProgram = map && (!map->l_name || !*map->l_name);
    if (!mainProgram && (!info.dli_fname || !*info.dli_fname)) return nullptr;
    // RTLD_NOLOAD finds the module already there; the reference it adds is
    // given back at once, the module staying loaded by its own loading.
    void* handle = ::dlopen(mainProgram ? nullptr : info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return handle;
}

}  // namespace platform
