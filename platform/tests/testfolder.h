#pragma once
// A fixture whose tests each get a folder of their own, named after the
// test, made before it and removed after it.

#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

namespace platform {

class TestFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = std::filesystem::temp_directory_path() / (std::string(test->test_suite_name()) + "_" +
                                                           test->name() + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
};

}  // namespace platform
