// dlopen_probe: loads shared libraries at run time, as a front end or a
// plug-in host does, in a process that links none of them.
//
//   dlopen_probe [--lazy] [--call SYMBOL] LIBRARY...
//
// Each library is opened (RTLD_NOW, or RTLD_LAZY with --lazy), SYMBOL (an
// `int (void)` export) is called when given, and the library is closed
// again. Exit code 0 when every step worked, 1 otherwise, 2 for a usage
// error. The test that runs it kills it when it does not end in time.

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    int mode = RTLD_NOW;
    const char* symbol = nullptr;
    int first = 1;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (std::strcmp(argv[first], "--lazy") == 0) {
            mode = RTLD_LAZY;
        } else if (std::strcmp(argv[first], "--call") == 0 && first + 1 < argc) {
            symbol = argv[++first];
        } else {
            std::fprintf(stderr, "usage: dlopen_probe [--lazy] [--call SYMBOL] LIBRARY...\n");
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
        if (dlclose(handle) != 0) {
            std::fprintf(stderr, "dlclose %s: %s\n", argv[i], dlerror());
            return 1;
        }
    }
    return 0;
}
