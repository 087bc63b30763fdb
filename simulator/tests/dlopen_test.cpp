// Loading the project's libraries at run time, as a front end, a script or a
// plug-in host does: each in a fresh process that links none of them, under
// a time limit, since a library whose start-up waits for another thread
// hangs inside dlopen.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <glob.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/tests/childprocess.h"
#include "kernel/tests/testdata.h"

namespace {

constexpr int kTimeLimitSeconds = 60;

// Every shared library the build put beside the test programs.
std::vector<std::string> BuiltLibraries()
{
    std::vector<std::string> libraries;
    for (const char* pattern : {"/*.so", "/*.so.*"}) {
        const std::string full = testchild::ProgramFolder() + pattern;
        glob_t found{};
        if (::glob(full.c_str(), 0, nullptr, &found) == 0)
            for (std::size_t i = 0; i < found.gl_pathc; ++i) libraries.push_back(found.gl_pathv[i]);
        ::globfree(&found);
    }
    return libraries;
}

std::string Probe() { return testchild::ProgramFolder() + "/dlopen_probe"; }

std::string SourceFile(const std::string& relative) { return (testdata::Folder("..") / relative).string(); }

bool OnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (std::size_t from = 0; from <= folders.size();) {
        std::size_t end = folders.find(':', from);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = folders.substr(from, end - from) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        from = end + 1;
    }
    return false;
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" void __asan_init();

// The environment of the children in a sanitizer build. A program built
// without the address sanitizer (the interpreter) loads our instrumented
// libraries only with the sanitizer's runtime loaded first. Leaks are not
// checked here: what a library keeps for the whole process on purpose (its
// registries) shows as leaked once the library is unloaded, and every other
// test program checks leaks.
std::vector<std::string> ChildEnvironment()
{
    const char* options = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> env{std::string("ASAN_OPTIONS=") + (options ? options : "") + ":detect_leaks=0"};
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&__asan_init), &info) && info.dli_fname)
        env.push_back(std::string("LD_PRELOAD=") + info.dli_fname);
    return env;
}
#else
std::vector<std::string> ChildEnvironment() { return {}; }
#endif

TEST(RunTimeLoading, EveryLibraryLoadsAndUnloadsInAFreshProcess)
{
    const std::vector<std::string> libraries = BuiltLibraries();
    bool sawMainLibrary = false;
    for (const std::string& library : libraries) {
        sawMainLibrary = sawMainLibrary || library.ends_with("/libsimulator.so");
        for (const char* mode : {"--now", "--lazy"}) {
            std::vector<std::string> argv{Probe(), library};
            if (std::string(mode) == "--lazy") argv.insert(argv.begin() + 1, mode);
            const testchild::Result r = testchild::Run(argv, kTimeLimitSeconds, ChildEnvironment());
            EXPECT_TRUE(r.started) << r.output;
            EXPECT_TRUE(r.finished) << library << " " << mode << ": still loading after " << kTimeLimitSeconds
                                    << " s";
            EXPECT_EQ(r.exitCode, 0) << library << " " << mode << ": " << r.output;
        }
    }
    EXPECT_TRUE(sawMainLibrary) << "no libsimulator.so in " << testchild::ProgramFolder();
}

TEST(RunTimeLoading, TheMainLibraryShowsItsLogAndUnloads)
{
    // The first use of the log starts its thread; unloading ends it.
    const testchild::Result r = testchild::Run(
        {Probe(), "--call", "ShowLogWindow", testchild::ProgramFolder() + "/libsimulator.so"}, kTimeLimitSeconds,
        ChildEnvironment());
    ASSERT_TRUE(r.finished) << "still running after " << kTimeLimitSeconds << " s";
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("ShowLogWindow() = 1"), std::string::npos) << r.output;
}

TEST(RunTimeLoading, APlatformThreadRunsWhileALibraryLoads)
{
    // The library's start-up waits (at most 10 s) for a thread it starts.
    const testchild::Result r = testchild::Run({Probe(), "--call", "ThreadAnsweredDuringLoad",
                                                testchild::ProgramFolder() + "/libkvxstartthread.so"},
                                               kTimeLimitSeconds, ChildEnvironment());
    ASSERT_TRUE(r.finished) << "still running after " << kTimeLimitSeconds << " s";
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("ThreadAnsweredDuringLoad() = 1"), std::string::npos) << r.output;
}

TEST(RunTimeLoading, PythonRunsAModelThroughTheExports)
{
    if (!OnPath("python3")) GTEST_FAIL() << "python3 is not installed (the ctypes check needs it): install the Debian package python3";
    std::vector<std::string> env = ChildEnvironment();
    env.push_back("KORVEX_PROFILE=" + ::testing::TempDir() + "ctypes_run_profile.ini");
    const testchild::Result r = testchild::Run(
        {"python3", SourceFile("simulator/tests/ctypes_run.py"), testchild::ProgramFolder() + "/libsimulator.so",
         SourceFile("examples/massspring.l")},
        kTimeLimitSeconds * 2, env);
    ASSERT_TRUE(r.finished) << "python3 still running after " << 2 * kTimeLimitSeconds << " s:\n" << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
}

}  // namespace
