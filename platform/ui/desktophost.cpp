#include "platform/ui/desktophost.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace {

// The desktop library's entry: starts GTK on the calling thread and
// installs the host; false with the reason written into error.
using StartFunction = int (*)(char* error, unsigned long size);

std::mutex hostMutex;
bool started = false;
std::string lastError;

// The folder this library was loaded from: the desktop library sits
// beside it, in the build as when installed.
std::string OwnFolder()
{
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&UseDesktopUiHost), &info) || !info.dli_fname) return {};
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

extern "C" {

int UseDesktopUiHost(void)
{
    std::lock_guard<std::mutex> lock(hostMutex);
    if (started) return 1;
    lastError.clear();
    const std::string path = OwnFolder() + "libkorvexuigtk.so";
    // Never closed: GTK cannot be unloaded from a running process.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        lastError = "The desktop host cannot be loaded: " + std::string(why ? why : path.c_str());
        return 0;
    }
    auto start = reinterpret_cast<StartFunction>(::dlsym(library, "KorvexUiGtkStart"));
    if (!start) {
        lastError = "The desktop host library " + path + " has no entry point.";
        return 0;
    }
    char error[512] = {};
    if (!start(error, sizeof error)) {
        lastError = error[0] ? error : "The desktop host cannot start.";
        return 0;
    }
    started = true;
    return 1;
}

const char* DesktopUiHostError(void)
{
    std::lock_guard<std::mutex> lock(hostMutex);
    // Kept for the caller until the next call.
    thread_local std::string copy;
    copy = lastError;
    return copy.c_str();
}
}
