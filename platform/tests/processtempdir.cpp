// Every test program works in a temporary folder of its own: TMPDIR points,
// for the whole process, to "<TMPDIR>/<program>-<process id>", emptied
// before the first test and removed when the process ends. ctest runs the
// tests of a program as parallel processes, and a program may run twice at
// once, so files a test names with a fixed name in the temporary folder
// would otherwise be written and read by several processes together.
//
// Linked into every test program (korvex_add_test). It runs before the
// program's static objects are made, so that none of them sees the shared
// folder.

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

pid_t owner = 0;
char folder[4096];

void RemoveFolder()
{
    // A forked child that calls exit() leaves the folder to its parent.
    if (::getpid() != owner) return;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

__attribute__((constructor(101))) void UseOwnTemporaryFolder()
{
    const char* base = std::getenv("TMPDIR");
    if (!base || !*base) base = "/tmp";
    const int n = std::snprintf(folder, sizeof folder, "%s/%s-%ld", base, program_invocation_short_name,
                                static_cast<long>(::getpid()));
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof folder) return;
    // Process ids come round again: a folder left by a killed process of
    // the same id starts empty.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (!std::filesystem::create_directories(folder, error) || error) return;
    owner = ::getpid();
    ::setenv("TMPDIR", folder, 1);
    std::atexit(RemoveFolder);
}

}  // namespace
