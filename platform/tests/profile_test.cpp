/*
 * Tests the profile, an ini file of sections and keys whose path comes from the environment. The
 * fixture gives a test its own folder and points KORVEX_PROFILE at path_ through env_. Writes go
 * through the Write functions and are checked both by reading back and by comparing the exact
 * bytes of the file. Later tests cover what is kept in memory between reads, and saves made at
 * once by several threads or processes, which must neither lose keys nor leave temporary files.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/tests/filesizelimit.h"
#include "platform/tests/profilefixture.h"
#include "childprocess.h"
#include "testenv.h"

namespace platform {
namespace {

class ProfileTest : public ProfileFileTest {};

TEST_F(ProfileTest, PathComesFromTheEnvironment)
{
    EXPECT_EQ(ProfilePath(), path_);
    // Hides the fixture's path, so that the fallbacks to XDG_CONFIG_HOME and then HOME come into
    // play.
    ScopedEnv profile("KORVEX_PROFILE", nullptr);
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/somewhere/config");
        EXPECT_EQ(ProfilePath(), "/somewhere/config/Korvex/version 3.3.ini");
    }
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(ProfilePath(), "/home/someone/.config/Korvex/version 3.3.ini");
}

// A write that fails says why; one that succeeds clears the reason.
TEST_F(ProfileTest, AFailedWriteSaysWhy)
{
    // This key has to survive the failed writes below, in memory and in the file.
    ASSERT_TRUE(WriteProfileInt("Section", "kept", 1));
    EXPECT_EQ(ProfileWriteError(), "");
    const struct {
        const char* name;
        bool fullDisk;
        const char* value;
        std::string reason;
    } cases[] = {
        {"FullDisk", true, "a value long enough to pass the limit", "cannot write \"" + path_ + "\": File too large"},
        {"LineBreak", false, "two\nlines", "an empty name, or a name or value that cannot be stored in one line"},
    };
    for (const auto& c : cases) {
        // Optional, so that the limit exists for the full-disk case alone and can be lifted before
        // the round ends.
        std::optional<FileSizeLimit> limit;
        // The file so far, "[Section]" and "kept=1" with their line ends, takes 17 bytes and fits
        // into 24; the added line does not.
        if (c.fullDisk) limit.emplace(24);
        EXPECT_FALSE(WriteProfileString("Section", "key", c.value)) << c.name;
        // The limit holds for the whole process, so it must be gone before the write below, which
        // has to succeed.
        limit.reset();
        EXPECT_EQ(ProfileWriteError(), c.reason) << c.name;
        EXPECT_EQ(GetProfileInt("Section", "kept", 0), 1) << c.name;
        ASSERT_TRUE(WriteProfileInt("Section", "kept", 1));
        EXPECT_EQ(ProfileWriteError(), "") << c.name;
    }
}

TEST_F(ProfileTest, MissingFileGivesTheDefaults)
{
    EXPECT_EQ(GetProfileInt("GenSimProps", "UpdateAfterNPoints", 15), 15);
    EXPECT_EQ(GetProfileString("tools\\simulator", "matlabPath", "none"), "none");
    // A null default counts as an empty string.
    EXPECT_EQ(GetProfileString("tools\\simulator", "matlabPath", nullptr), "");
    EXPECT_TRUE(GetProfileKeys("GenSimProps").empty());
}

TEST_F(ProfileTest, ValuesRoundTripVerbatimThroughTheFile)
{
    const char* section = "tools\\graph editor\\colors";
    // The blanks at both ends and the further '=' signs must survive: a line is split at its first
    // '=' and the value is not trimmed.
    const char* value = " c:\\Program Files\\matlab\\bin =x= y ";
    ASSERT_TRUE(WriteProfileString(section, "matlabPath", value));
    ASSERT_TRUE(WriteProfileInt(section, "Color1", -16777216));
    ASSERT_TRUE(WriteProfileInt("GenSimProps", "UpdateAfterNPoints", 25));

    EXPECT_EQ(ReadFile(path_),
              "[tools\\graph editor\\colors]\n"
              "matlabPath= c:\\Program Files\\matlab\\bin =x= y \n"
              "Color1=-16777216\n"
              "\n"
              "[GenSimProps]\n"
              "UpdateAfterNPoints=25\n");

    // Makes the reads below depend on what the file holds, not on what the writes left in memory.
    ReloadProfile();
    EXPECT_EQ(GetProfileString(section, "matlabPath", ""), value);
    EXPECT_EQ(GetProfileInt(section, "Color1", 0), -16777216);
    EXPECT_EQ(GetProfileInt("GenSimProps", "UpdateAfterNPoints", 15), 25);
    EXPECT_EQ(GetProfileKeys(section), (std::vector<std::string>{"matlabPath", "Color1"}));
}

TEST_F(ProfileTest, RewritingReplacesTheValueInPlace)
{
    ASSERT_TRUE(WriteProfileString("S", "a", "1"));
    ASSERT_TRUE(WriteProfileString("S", "b", "2"));
    ASSERT_TRUE(WriteProfileString("S", "a", "3"));
    // The rewritten key keeps its place before b instead of moving to the end.
    EXPECT_EQ(ReadFile(path_), "[S]\na=3\nb=2\n");
}

TEST_F(ProfileTest, NamesCompareWithoutRegardToCase)
{
    ASSERT_TRUE(WriteProfileString("DialogProps", "SetAsDefault", "1"));
    ASSERT_TRUE(WriteProfileString("dialogprops", "SETASDEFAULT", "0"));
    EXPECT_EQ(GetProfileInt("DIALOGPROPS", "setasdefault", 7), 0);
    // The spelling of the first write stays for both section and key; the second write changes the
    // value alone.
    EXPECT_EQ(ReadFile(path_), "[DialogProps]\nSetAsDefault=0\n");
}

TEST_F(ProfileTest, NullValueDeletesTheKeyAndNullKeyTheSection)
{
    ASSERT_TRUE(WriteProfileString("A", "x", "1"));
    ASSERT_TRUE(WriteProfileString("A", "y", "2"));
    ASSERT_TRUE(WriteProfileString("B", "z", "3"));

    ASSERT_TRUE(WriteProfileString("A", "x", nullptr));
    EXPECT_EQ(GetProfileString("A", "x", "gone"), "gone");
    EXPECT_EQ(GetProfileKeys("A"), std::vector<std::string>{"y"});

    ASSERT_TRUE(WriteProfileString("A", nullptr, nullptr));
    EXPECT_TRUE(GetProfileKeys("A").empty());
    // The section's header goes with its keys, and no blank line stays behind.
    EXPECT_EQ(ReadFile(path_), "[B]\nz=3\n");

    // Deleting what is not there succeeds and changes nothing.
    EXPECT_TRUE(WriteProfileString("A", "x", nullptr));
    EXPECT_TRUE(WriteProfileString("C", nullptr, nullptr));
    EXPECT_EQ(ReadFile(path_), "[B]\nz=3\n");
}

TEST_F(ProfileTest, IntegersFallBackToTheDefaultWhenNotANumber)
{
    // A blank before the number is allowed, and an empty value counts as no number. 4294967295 is
    // 2^32 - 1, all 32 bits set, which as an int is -1.
    WriteFile(path_, "[N]\nplain=42\nsigned= -7\nword=abc\nempty=\nwide=4294967295\n");
    EXPECT_EQ(GetProfileInt("N", "plain", 0), 42);
    EXPECT_EQ(GetProfileInt("N", "signed", 0), -7);
    EXPECT_EQ(GetProfileInt("N", "word", 5), 5);
    EXPECT_EQ(GetProfileInt("N", "empty", 5), 5);
    EXPECT_EQ(GetProfileInt("N", "wide", 0), -1);  // a 32-bit value read as int
}

TEST_F(ProfileTest, HandWrittenFileWithCrLfIsRead)
{
    // The file begins with a UTF-8 byte order mark; if it were not skipped, the first line would
    // not start with '[' and its section would be lost.
    WriteFile(path_,
              "\xEF\xBB\xBF[GenSimProps]\r\n"
              "MaximumLagTimeMs=500\r\n"
              "\r\n"
              "[tools\\simulator]\r\n"
              "matlabArgs=-nosplash -r x=1\r\n"
              "noequals line\r\n"
              "matlabPath=c:\\matlab\r\n");
    EXPECT_EQ(GetProfileInt("GenSimProps", "MaximumLagTimeMs", 0), 500);
    EXPECT_EQ(GetProfileString("tools\\simulator", "matlabArgs", ""), "-nosplash -r x=1");
    EXPECT_EQ(GetProfileString("tools\\simulator", "matlabPath", ""), "c:\\matlab");
    EXPECT_EQ(GetProfileKeys("tools\\simulator"),
              (std::vector<std::string>{"matlabArgs", "matlabPath"}));

    // A write keeps what was read, and the line it could not read, and
    // stores plain line ends.
    ASSERT_TRUE(WriteProfileInt("GenSimProps", "LoopReplay", 1));
    // The new key joins the end of its section, ahead of the blank line, and the byte order mark
    // is not written back.
    EXPECT_EQ(ReadFile(path_),
              "[GenSimProps]\nMaximumLagTimeMs=500\nLoopReplay=1\n\n"
              "[tools\\simulator]\nmatlabArgs=-nosplash -r x=1\nnoequals line\nmatlabPath=c:\\matlab\n");
}

TEST_F(ProfileTest, WritesLeaveNoTemporaryFileBehind)
{
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(WriteProfileInt("S", ("k" + std::to_string(i)).c_str(), i));
    // The exact listing would reveal a temporary file under whatever name.
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"profile.ini"});
}

TEST_F(ProfileTest, WriteCreatesMissingFolders)
{
    std::string deep = folder_ + "/Korvex/nested/version 3.3.ini";
    env_.Set(deep);
    ASSERT_TRUE(WriteProfileString("S", "k", "v"));
    EXPECT_EQ(ReadFile(deep), "[S]\nk=v\n");
}

TEST_F(ProfileTest, FileIsReadAgainWhenThePathOrTheFileChanges)
{
    ASSERT_TRUE(WriteProfileString("S", "k", "first"));
    std::string other = folder_ + "/other.ini";
    WriteFile(other, "[S]\nk=second\n");
    env_.Set(other);
    // Nothing is reloaded by hand here: the changed path alone must make the read turn to the
    // other file.
    EXPECT_EQ(GetProfileString("S", "k", ""), "second");
    env_.Set(path_);
    EXPECT_EQ(GetProfileString("S", "k", ""), "first");

    // Changed by someone else behind our back.
    WriteFile(path_, "[S]\nk=edited by hand\n");
    EXPECT_EQ(GetProfileString("S", "k", ""), "edited by hand");
}

TEST_F(ProfileTest, ABatchOfReadsLooksAtTheFileOnce)
{
    WriteFile(path_, "[S]\na=1\nb=2\n");
    {
        // While a batch is open, reads on its thread are answered from the state found at its
        // start, so values read together belong together.
        ProfileReadBatch batch;
        EXPECT_EQ(GetProfileInt("S", "a", 0), 1);
        // Changed behind our back halfway through: the batch reads on from
        // what it found at its start.
        WriteFile(path_, "[S]\na=10\nb=20\nc=30\n");
        EXPECT_EQ(GetProfileInt("S", "b", 0), 2);
        EXPECT_EQ(GetProfileString("S", "c", "none"), "none");
        {
            // An inner batch neither looks at the file again nor ends the outer one when it goes:
            // the key count after it is still 2, though the file now has 3 keys.
            ProfileReadBatch inner;
            EXPECT_EQ(GetProfileInt("S", "b", 0), 2);
        }
        EXPECT_EQ(GetProfileKeys("S").size(), 2u);
        // Its own writes read the file first and are seen at once.
        ASSERT_TRUE(WriteProfileInt("S", "d", 4));
        // The value 30 shows that the write took in the changed file before adding d. Saving from
        // the batch's older state would have lost c and put back a=1.
        EXPECT_EQ(GetProfileInt("S", "c", 0), 30);
        EXPECT_EQ(GetProfileInt("S", "d", 0), 4);
    }
    // The next read outside a batch sees a change again.
    WriteFile(path_, "[S]\na=100\n");
    EXPECT_EQ(GetProfileInt("S", "a", 0), 100);
    // A batch on another thread does not hold this one's reads.
    ProfileReadBatch batch;
    EXPECT_EQ(GetProfileInt("S", "a", 0), 100);
    // The other thread has no batch, so it must see the new file while this thread's batch is
    // still open.
    std::thread other([&] {
        WriteFile(path_, "[S]\na=2000\n");
        EXPECT_EQ(GetProfileInt("S", "a", 0), 2000);
    });
    other.join();
}

TEST_F(ProfileTest, FailedSaveChangesNothing)
{
    ASSERT_TRUE(WriteProfileString("S", "k", "v"));
    // A folder that cannot exist: its parent is a regular file.
    env_.Set(path_ + "/sub/profile.ini");
    EXPECT_FALSE(WriteProfileString("S", "k", "w"));
    // The default comes back, so the value that could not be saved was not kept in memory either.
    EXPECT_EQ(GetProfileString("S", "k", "missing"), "missing");
    env_.Set(path_);
    EXPECT_EQ(GetProfileString("S", "k", ""), "v");
}

TEST_F(ProfileTest, ConcurrentWritersLoseNoKey)
{
    // The 4 threads write 25 keys each into one section, 100 in all. A save that started from an
    // outdated state would drop keys of the other threads.
    const int threads = 4;
    const int perThread = 25;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i) {
                std::string key = "t" + std::to_string(t) + "k" + std::to_string(i);
                // The value tells thread and key apart: thread 2 writes 2007 under t2k7, so a
                // mix-up shows in the check below.
                WriteProfileInt("Threads", key.c_str(), t * 1000 + i);
                // The result is not needed; the read sets readers against the other threads'
                // saves.
                GetProfileInt("Threads", key.c_str(), -1);
            }
        });
    }
    for (std::thread& w : workers) w.join();
    ReloadProfile();
    for (int t = 0; t < threads; ++t)
        for (int i = 0; i < perThread; ++i) {
            std::string key = "t" + std::to_string(t) + "k" + std::to_string(i);
            EXPECT_EQ(GetProfileInt("Threads", key.c_str(), -1), t * 1000 + i) << key;
        }
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"profile.ini"});
}

TEST_F(ProfileTest, ASaveRemovesTheTemporaryFilesOfInterruptedSaves)
{
    ASSERT_TRUE(WriteProfileString("S", "k", "v"));
    // What a process killed between creating and renaming its file leaves.
    WriteFile(folder_ + "/.profile.ini.Ab3xY9", "[S]\nk=half");
    // This file shares the prefix but not the kind of ending a save gives its temporary files, and
    // the next belongs to another profile; both must stay.
    WriteFile(folder_ + "/.profile.ini.keep", "not ours");
    WriteFile(folder_ + "/.other.ini.Ab3xY9", "another file's");
    ASSERT_TRUE(WriteProfileString("S", "k", "w"));
    auto entries = FolderEntries(folder_);
    // Sorted so that the comparison does not depend on the order of the listing.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{".other.ini.Ab3xY9", ".profile.ini.keep", "profile.ini"}));
    EXPECT_EQ(ReadFile(path_), "[S]\nk=w\n");
}

// Run by the test below in processes of their own: writes 100 keys into the
// section named by KORVEX_PROFILE_WRITER.
TEST(ProfileWriterProcess, DISABLED_WritesItsKeys)
{
    // The DISABLED_ prefix keeps this out of ordinary runs; the parent test turns it on by a flag
    // and names the section.
    const char* section = std::getenv("KORVEX_PROFILE_WRITER");
    ASSERT_NE(section, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(WriteProfileInt(section, ("k" + std::to_string(i)).c_str(), i));
}

TEST_F(ProfileTest, TwoProcessesSavingAtOnceLoseNoKey)
{
    // Both writers start from a file that already has a key, and that key has to survive their
    // saves too.
    ASSERT_TRUE(WriteProfileString("Start", "k", "v"));
    const std::vector<std::string> sections{"First", "Second"};
    std::vector<testchild::Child> writers;
    // /proc/self/exe is this test program itself, started again with a filter that runs the writer
    // alone. Both children are started before either is waited for, so that their saves overlap.
    for (const std::string& section : sections)
        writers.push_back(testchild::Spawn({"/proc/self/exe", "--gtest_also_run_disabled_tests",
                                            "--gtest_filter=ProfileWriterProcess.DISABLED_WritesItsKeys"},
                                           {"KORVEX_PROFILE=" + path_, "KORVEX_PROFILE_WRITER=" + section}));
    for (testchild::Child& writer : writers) {
        const testchild::Result r = testchild::Wait(writer, 120);
        ASSERT_TRUE(r.finished) << r.output;
        EXPECT_EQ(r.exitCode, 0) << r.output;
    }
    // This process last wrote the file before the children ran, so it has to read their keys
    // afresh.
    ReloadProfile();
    EXPECT_EQ(GetProfileString("Start", "k", ""), "v");
    for (const std::string& section : sections) {
        // Fewer than 100 keys would mean that one process saved over what the other had just
        // added.
        EXPECT_EQ(GetProfileKeys(section.c_str()).size(), 100u) << section;
        EXPECT_EQ(GetProfileInt(section.c_str(), "k99", -1), 99) << section;
    }
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"profile.ini"});
}

}  // namespace
}  // namespace platform
