#pragma once
// Shared by the engine link's tests: a private profile per test process and
// whether GNU Octave is there to test against.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/tests/privateprofile.h"

namespace matlinktest {

inline void UsePrivateProfile() { platform::UsePrivateProfile("matlink_tests_profile"); }

// The octave-cli found on PATH, or "".
inline std::string OctaveProgram()
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    std::size_t start = 0;
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        std::string candidate = folders.substr(start, end - start) + "/octave-cli";
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

inline bool OctaveInstalled() { return !OctaveProgram().empty(); }

#define MATLINK_REQUIRE_OCTAVE()                                                                               \
    do {                                                                                                       \
        if (!matlinktest::OctaveInstalled())                                                                   \
            GTEST_FAIL() << "GNU Octave (octave-cli) is not installed: install the Debian package octave";   \
    } while (0)

}  // namespace matlinktest
