// dlopen_probe: loads shared libraries at run time, as a front end or a
// plug-in host does, in a process that links none of them.
//
//   dlopen_probe [--lazy] [--call SYMBOL] [--unmapped TEXT] LIBRARY...
//
// Each library is opened (RTLD_NOW, or RTLD_LAZY with --lazy), SYMBOL (an
// `int (void)` export) is called when given, no mapped file of the process
// may have TEXT in its path (--unmapped, repeatable), and the library is
// closed again. Exit code 0 when every step worked, 1 otherwise, 2 for a usage
// error. The test that runs it kills it when it does not end in time.

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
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
        if (dlclose(handle) != 0) {
            std::fprintf(stderr, "dlclose %s: %s\n", argv[i], dlerror());
            return 1;
        }
    }
    return 0;
}
