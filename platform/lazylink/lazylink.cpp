// Resolves the import stubs of a library whose large dependencies are opened
// on first use instead of at start-up (cmake/KorvexLazyLink.cmake): the first
// call of a function opens the library that defines it and fills the stub's
// slot, so later calls go straight to it.

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

// The tables of the generated lazyimports.S of this library.
extern "C" {
extern void* kvx_lazy_slots[];
extern const char kvx_lazy_names[];
extern const int kvx_lazy_name_offsets[];
extern const unsigned char kvx_lazy_library_of[];
extern const char kvx_lazy_library_names[];
extern const int kvx_lazy_library_offsets[];
void* kvx_lazy_resolve(unsigned index);
// Defined, if at all, by the library that links lazily: told the name of
// each of its libraries just opened, before the call that opened it goes on,
// so that it can hand that library what it would have at start-up.
void kvx_lazy_opened(const char* library) __attribute__((weak, visibility("hidden")));
}

namespace {

constexpr int kMaxLibraries = 256;
std::atomic<void*> handles[kMaxLibraries];

// A library that cannot be found or lacks the function ends the process as
// the loader would have at start-up: nothing sensible can follow the call.
[[noreturn]] void Fail(const char* what, const char* name, const char* library)
{
    Dl_info self{};
    dladdr(reinterpret_cast<void*>(&kvx_lazy_resolve), &self);
    const char* reason = dlerror();
    std::fprintf(stderr, "%s: %s %s (for %s): %s\n", self.dli_fname ? self.dli_fname : "korvex", what, library, name,
                 reason ? reason : "unknown reason");
    std::fflush(stderr);
    _exit(127);
}

// The library's run path names its own folder, but a dlopen that a tool
// interposes (a sanitizer's) searches on the tool's behalf, without it.
void* OpenBesideThisLibrary(const char* libraryName)
{
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&kvx_lazy_resolve), &self) || !self.dli_fname) return nullptr;
    std::string path = self.dli_fname;
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return nullptr;
    path.replace(slash + 1, std::string::npos, libraryName);
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

extern "C" void* kvx_lazy_resolve(unsigned index)
{
    const char* name = kvx_lazy_names + kvx_lazy_name_offsets[index];
    const unsigned library = kvx_lazy_library_of[index];
    const char* libraryName = kvx_lazy_library_names + kvx_lazy_library_offsets[library];
    void* handle = handles[library].load(std::memory_order_acquire);
    if (!handle) {
        // Opening twice from two threads only counts the library twice; it
        // is never closed, as a library linked at start-up never is.
        handle = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
        if (!handle && !std::strchr(libraryName, '/')) handle = OpenBesideThisLibrary(libraryName);
        if (!handle) Fail("cannot load", name, libraryName);
        handles[library].store(handle, std::memory_order_release);
        if (kvx_lazy_opened) kvx_lazy_opened(libraryName);
    }
    dlerror();
    void* function = dlsym(handle, name);
    if (!function) Fail("cannot find the function in", name, libraryName);
    __atomic_store_n(&kvx_lazy_slots[index], function, __ATOMIC_RELEASE);
    return function;
}
