/*
 * Tests ReadRegularFile, which fills a string with a whole file up to a byte bound, or returns
 * false with an empty text and a reason in error.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/inputfile.h"
#include "platform/tests/testfolder.h"

namespace fs = std::filesystem;

namespace {

using InputFileTest = platform::TestFolderTest;

TEST_F(InputFileTest, ReadsARegularFileUpToItsBound)
{
    const fs::path file = folder / "a.txt";
    // The explicit length 5 keeps the zero byte; without it the string would end after "ab".
    std::ofstream(file, std::ios::binary) << std::string("ab\0cd", 5);
    std::string text, error;
    ASSERT_TRUE(platform::ReadRegularFile(file.string(), 5, text, error)) << error;
    EXPECT_EQ(text, std::string("ab\0cd", 5));
    EXPECT_TRUE(error.empty());
    // The bound is inclusive: 5 bytes pass a bound of 5 and fail one of 4. The refusal must also
    // clear the text left by the read before.
    EXPECT_FALSE(platform::ReadRegularFile(file.string(), 4, text, error));
    EXPECT_TRUE(text.empty());
    EXPECT_NE(error.find("is larger than 4 bytes"), std::string::npos) << error;
}

// Endless devices, a pipe without a writer (which would block an ordinary
// open) and a folder are refused at once, as is a missing file.
TEST_F(InputFileTest, RefusesWhatIsNotARegularFile)
{
    const fs::path fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo.string(), std::string("/dev/zero"), std::string("/dev/null"), folder.string()}) {
        // The old content shows whether a refusal empties the text, which an initially empty
        // string could not.
        std::string text = "old", error;
        EXPECT_FALSE(platform::ReadRegularFile(path, 1 << 20, text, error)) << path;
        EXPECT_TRUE(text.empty());
        EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
    }
    std::string text, error;
    EXPECT_FALSE(platform::ReadRegularFile((folder / "missing").string(), 10, text, error));
    EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
}

}  // namespace
