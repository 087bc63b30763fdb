#pragma once
// A profile file of the test process's own. ctest runs the tests as parallel
// processes, so each needs its own file; process ids come round again, so
// the file starts empty, or one left by an earlier run under the same id
// would hand this one its settings.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "platform/profile.h"
#include "platform/tests/testenv.h"

namespace platform {

// "<temporary folder><prefix>_<process id>.ini", removed.
inline std::string EmptyPrivateProfile(const std::string& prefix)
{
    const std::string path = ::testing::TempDir() + prefix + "_" + std::to_string(::getpid()) + ".ini";
    std::remove(path.c_str());
    return path;
}

// Empties the profile file before every test (every repetition too), so
// that no test starts from what an earlier test of the process wrote.
class EmptyProfileBeforeEachTest : public ::testing::EmptyTestEventListener {
public:
    explicit EmptyProfileBeforeEachTest(std::string path) : path_(std::move(path)) {}
    void OnTestStart(const ::testing::TestInfo&) override
    {
        std::remove(path_.c_str());
        ReloadProfile();
    }

private:
    std::string path_;
};

// Points the profile at the process's own file for the rest of the process,
// emptied before each test; calls after the first change nothing.
inline void UsePrivateProfile(const std::string& prefix)
{
    static const bool done = [&] {
        const std::string path = EmptyPrivateProfile(prefix);
        ::setenv("KORVEX_PROFILE", path.c_str(), 1);
        ::testing::UnitTest::GetInstance()->listeners().Append(new EmptyProfileBeforeEachTest(path));
        return true;
    }();
    (void)done;
}

// Points the profile at the process's own empty file while the object
// lasts, and back where it pointed before afterwards.
class ScopedPrivateProfile {
public:
    explicit ScopedPrivateProfile(const std::string& prefix)
        : path_(EmptyPrivateProfile(prefix)), env_("KORVEX_PROFILE", path_.c_str())
    {
        ReloadProfile();
    }
    ~ScopedPrivateProfile() { std::remove(path_.c_str()); }
    ScopedPrivateProfile(const ScopedPrivateProfile&) = delete;
    ScopedPrivateProfile& operator=(const ScopedPrivateProfile&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    ScopedEnv env_;
};

}  // namespace platform
