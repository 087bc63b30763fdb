/*
 * Tests the translation of stored Windows-style paths to native ones and the choice of the folders
 * the program uses. The folder functions follow the environment as it is at the call, so one test
 * can step through several settings with nested ScopedEnv objects.
 */
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "testenv.h"

namespace platform {
namespace {

struct PathCase {
    const char* stored;
    const char* native;
    bool absolute;
    int drive;
};

TEST(PathsTest, StoredNames)
{
    // A drive is one letter and a colon, so "1:x" and ":x" have none. "a:b" counts as absolute by
    // its drive alone, without a separator after it. The drive stays in the native path; just the
    // backslashes change.
    const PathCase cases[] = {
        {"c:\\models\\a.exp", "c:/models/a.exp", true, 2},
        {"Z:", "Z:", true, 2},
        {"\\\\server\\share", "//server/share", true, 0},
        {"/usr/lib", "/usr/lib", true, 0},
        {"models\\a.exp", "models/a.exp", false, 0},
        {"a:b", "a:b", true, 2},
        {"1:x", "1:x", false, 0},
        {":x", ":x", false, 0},
        {"", "", false, 0},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(ToNativePath(c.stored), c.native) << c.stored;
        EXPECT_EQ(IsAbsoluteStoredPath(c.stored), c.absolute) << c.stored;
        EXPECT_EQ(DrivePrefixLength(c.stored), c.drive) << c.stored;
    }
    EXPECT_EQ(ToNativePath(nullptr), "");
    EXPECT_FALSE(IsAbsoluteStoredPath(nullptr));
    EXPECT_EQ(DrivePrefixLength(nullptr), 0);
    EXPECT_TRUE(IsPathSeparator('\\'));
    EXPECT_TRUE(IsPathSeparator('/'));
    EXPECT_FALSE(IsPathSeparator(':'));
}

TEST(PathsTest, TemporaryFolderFollowsTmpdir)
{
    {
        ScopedEnv env("TMPDIR", "/var/tmp/kvx");
        EXPECT_EQ(TemporaryFolder(), "/var/tmp/kvx");
    }
    ScopedEnv env("TMPDIR", nullptr);
    EXPECT_EQ(TemporaryFolder(), "/tmp");
}

TEST(PathsTest, WindowsFolderPrecedence)
{
    // The variables are taken away one at a time, from the strongest to the weakest:
    // KORVEX_WINDOWS_FOLDER is used as it stands, XDG_CONFIG_HOME gets "/Korvex" added, and HOME
    // gets "/.config/Korvex".
    ScopedEnv home("HOME", "/home/someone");
    ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
    {
        ScopedEnv windows("KORVEX_WINDOWS_FOLDER", "/opt/windows");
        EXPECT_EQ(WindowsFolder(), "/opt/windows");
    }
    ScopedEnv windows("KORVEX_WINDOWS_FOLDER", nullptr);
    EXPECT_EQ(WindowsFolder(), "/cfg/Korvex");
    ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(WindowsFolder(), "/home/someone/.config/Korvex");
}

TEST(PathsTest, StateFolderFollowsTheBaseDirectories)
{
    ScopedEnv home("HOME", "/home/someone");
    {
        ScopedEnv state("XDG_STATE_HOME", "/st");
        EXPECT_EQ(StateFolder(), "/st/korvex");
    }
    {
        // A relative folder is ignored, as the base directories say.
        ScopedEnv state("XDG_STATE_HOME", "st");
        EXPECT_EQ(StateFolder(), "/home/someone/.local/state/korvex");
    }
    ScopedEnv state("XDG_STATE_HOME", nullptr);
    EXPECT_EQ(StateFolder(), "/home/someone/.local/state/korvex");
    // The second argument is the path below HOME that serves when the variable is unset.
    EXPECT_EQ(XdgFolder("XDG_STATE_HOME", "/.local/state"), "/home/someone/.local/state");
}

}  // namespace
}  // namespace platform
