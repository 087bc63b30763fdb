#pragma once
// Shared set-up of the library's tests: a private profile file and empty
// simulator and method tables around each test.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "simulator/simulatorexports.h"

namespace simtest {

// Points the profile at a file of the test's own, once per process.
inline void UsePrivateProfile()
{
    static const bool done = [] {
        std::string path = ::testing::TempDir() + "simulator_tests_profile.ini";
        setenv("KORVEX_PROFILE", path.c_str(), 1);
        return true;
    }();
    (void)done;
}

class TablesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UsePrivateProfile();
        ClearAllIntegrationMethods();
        ClearAllSimulators();
    }
    void TearDown() override
    {
        ClearAllIntegrationMethods();
        ClearAllSimulators();
    }
};

}  // namespace simtest
