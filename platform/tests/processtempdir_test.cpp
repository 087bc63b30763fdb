// The temporary folder of a test process is its own: named after the
// program and the process, existing, and what the test helpers hand out.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/profile.h"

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

namespace {

// The home, the configuration folders and the profile lie in that folder,
// whatever the user who runs the tests has: a test never reads the user's
// settings or writes them. The profile path is where the profile reader
// looks.
TEST(ProcessTempDir, EachTestProcessHasAHomeAndAProfileOfItsOwn)
{
    const std::filesystem::path folder(std::getenv("TMPDIR"));
    const std::filesystem::path home = folder / "home";
    const struct {
        const char* name;
        std::filesystem::path path;
        bool isFolder;
    } rows[] = {{"HOME", home, true},
                {"XDG_CONFIG_HOME", home / ".config", true},
                {"XDG_DATA_HOME", home / ".local/share", true},
                {"XDG_STATE_HOME", home / ".local/state", true},
                {"XDG_CACHE_HOME", home / ".cache", true},
                {"KORVEX_PROFILE", home / ".config/korvex-test-profile.ini", false}};
    for (const auto& row : rows) {
        const char* value = std::getenv(row.name);
        ASSERT_NE(value, nullptr) << row.name;
        EXPECT_EQ(std::filesystem::path(value), row.path) << row.name;
        if (row.isFolder) {
            EXPECT_TRUE(std::filesystem::is_directory(row.path)) << row.name;
        }
    }
    EXPECT_EQ(platform::ProfilePath(), (home / ".config/korvex-test-profile.ini").string());
}

}  // namespace
