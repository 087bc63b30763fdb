#pragma once
// A profile file of the test process's own. ctest runs the tests as parallel
// processes, so each needs its own file; process ids come round again, so
// the file starts empty, or one left by an earlier run under the same id
// would hand this one its settings.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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

// Points the profile at the process's own file for the rest of the process;
// calls after the first change nothing.
inline void UsePrivateProfile(const std::string& prefix)
{
    static const bool done = [&] {
        ::setenv("KORVEX_PROFILE", EmptyPrivateProfile(prefix).c_str(), 1);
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
