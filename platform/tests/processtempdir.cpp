// Every test program works in a temporary folder of its own: TMPDIR points,
// for the whole process, to "<TMPDIR>/<program>-<process id>", emptied
// before the first test and removed when the process ends. ctest runs the
// tests of a program as parallel processes, and a program may run twice at
// once, so files a test names with a fixed name in the temporary folder
// would otherwise be written and read by several processes together.
//
// The process also has a home, a configuration folder and a profile of its
// own inside that folder (HOME, the XDG base folders, KORVEX_PROFILE), so
// that no test reads the settings of the user who runs the suite (a slip
// in them would move what a test sees) or writes into them; the programs a
// test starts inherit them.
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
    // A test program that a test starts (with the environment the test
    // gives it) keeps the home and profile it was given: its parent's are
    // private already.
    if (std::getenv("KORVEX_TEST_OWN_HOME")) return;
    const std::filesystem::path home = std::filesystem::path(folder) / "home";
    const struct {
        const char* name;
        std::filesystem::path path;
    } own[] = {{"HOME", home},
               {"XDG_CONFIG_HOME", home / ".config"},
               {"XDG_DATA_HOME", home / ".local/share"},
               {"XDG_STATE_HOME", home / ".local/state"},
               {"XDG_CACHE_HOME", home / ".cache"}};
    for (const auto& [name, path] : own) {
        std::filesystem::create_directories(path, error);
        ::setenv(name, path.c_str(), 1);
    }
    ::setenv("KORVEX_PROFILE", (home / ".config/korvex-test-profile.ini").c_str(), 1);
    ::setenv("KORVEX_TEST_OWN_HOME", home.c_str(), 1);
}

}  // namespace
