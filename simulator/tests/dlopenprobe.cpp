// dlopen_probe: loads shared libraries at run time, as a front end or a
// plug-in host does, in a process that links none of them.
//
//   dlopen_probe [--lazy] [--call SYMBOL] [--unmapped TEXT] LIBRARY...
//
// Each library is opened (RTLD_NOW, or RTLD_LAZY with --lazy), SYMBOL (an
// `int (void)` export) is called when given, no mapped file of the process
// may have TEXT in its path (--unmapped, repeatable); the libraries are
// closed again at the end. Exit code 0 when every step worked, 1 otherwise, 2
// for a usage error. The test that runs it kills it when it does not end in
// time.
//
// In a sanitizer build the leak check runs before the libraries are closed:
// what system libraries they load keep for the whole process (pixman's
// implementations, made at its load) is still reachable then, and a real
// leak is reported with the frames of a library that is still mapped.

#include <dlfcn.h>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv)
{
    int mode = RTLD_NOW;
    const char* symbol = nullptr;
    std::vector<std::string> unmapped;
    int first = 1;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (std::strcmp(argv[first], "--lazy") == 0) {
            mode = RTLD_LAZY;
        } else if (std::strcmp(argv[first], "--call") == 0 && first + 1 < argc) {
            symbol = argv[++first];
        } else if (std::strcmp(argv[first], "--unmapped") == 0 && first + 1 < argc) {
            unmapped.push_back(argv[++first]);
        } else {
            std::fprintf(stderr, "usage: dlopen_probe [--lazy] [--call SYMBOL] [--unmapped TEXT] LIBRARY...\n");
            return 2;
        }
    }
    if (first >= argc) return 2;
    std::vector<std::pair<void*, const char*>> opened;
    for (int i = first; i < argc; ++i) {
        void* handle = dlopen(argv[i], mode | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "dlopen %s: %s\n", argv[i], dlerror());
            return 1;
        }
        if (symbol) {
            auto* call = reinterpret_cast<int (*)()>(dlsym(handle, symbol));
            if (!call) {
                std::fprintf(stderr, "%s: no symbol %s\n", argv[i], symbol);
                dlclose(handle);
                return 1;
            }
            std::printf("%s: %s() = %d\n", argv[i], symbol, call());
        }
        if (!unmapped.empty()) {
            std::ifstream maps("/proc/self/maps");
            std::string line;
            bool clean = true;
            while (std::getline(maps, line))
                for (const std::string& text : unmapped)
                    if (line.find(text) != std::string::npos) {
                        std::fprintf(stderr, "%s maps %s\n", argv[i], line.c_str());
                        clean = false;
                    }
            if (!clean) return 1;
        }
        opened.emplace_back(handle, argv[i]);
    }
#ifdef __SANITIZE_ADDRESS__
    __lsan_do_leak_check();
#endif
    for (auto it = opened.rbegin(); it != opened.rend(); ++it)
        if (dlclose(it->first) != 0) {
            std::fprintf(stderr, "dlclose %s: %s\n", it->second, dlerror());
            return 1;
        }
    return 0;
}
