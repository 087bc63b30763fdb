// The temporary folder of a test process is its own: named after the
// program and the process, existing, and what the test helpers hand out.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(ProcessTempDir, EachTestProcessWorksInAFolderOfItsOwn)
{
    const char* tmp = std::getenv("TMPDIR");
    ASSERT_NE(tmp, nullptr);
    const std::filesystem::path folder(tmp);
    EXPECT_EQ(folder.filename().string(), "platform_tests-" + std::to_string(::getpid()));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(std::filesystem::temp_directory_path(), folder);
    EXPECT_EQ(::testing::TempDir(), folder.string() + "/");
}

}  // namespace
