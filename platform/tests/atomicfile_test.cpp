#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/atomicfile.h"
#include "platform/tests/testfolder.h"

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public platform::TestFolderTest {
protected:
    static std::string Read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Only the written files: no temporary is left behind.
    int Entries() const { return static_cast<int>(std::distance(fs::directory_iterator(folder), {})); }
};

TEST_F(AtomicFileTest, ReplacesTheFileKeepingItsPermissions)
{
    const fs::path file = folder / "a.ini";
    ASSERT_TRUE(platform::WriteFileAtomically(file.string(), "first\n"));
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(platform::WriteFileAtomically(file.string(), "second\n"));
    EXPECT_EQ(Read(file), "second\n");
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(), 1);
}

TEST_F(AtomicFileTest, AStoredLinkStaysAndItsTargetIsReplaced)
{
    const fs::path target = folder / "real.ini";
    const fs::path link = folder / "link.ini";
    ASSERT_TRUE(platform::WriteFileAtomically(target.string(), "old"));
    fs::create_symlink(target, link);
    ASSERT_TRUE(platform::WriteFileAtomically(link.string(), "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(target), "new");
    EXPECT_EQ(platform::ReplacedFileOf(link.string()), fs::canonical(target).string());
}

TEST_F(AtomicFileTest, AFailedWriteLeavesTheOldFileAndNoTemporary)
{
    EXPECT_FALSE(platform::WriteFileAtomically((folder / "missing" / "x.ini").string(), "text"));
    EXPECT_FALSE(platform::WriteFileAtomically("", "text"));
    EXPECT_FALSE(platform::WriteFileAtomically((folder.string() + "/"), "text"));
    EXPECT_EQ(Entries(), 0);
}

// A rename over a device, a pipe or a folder would put a plain file in its
// place: each is refused with a reason and stays what it was.
TEST_F(AtomicFileTest, ATargetThatIsNoRegularFileIsRefusedAndKept)
{
    const fs::path fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path sub = folder / "sub";
    fs::create_directory(sub);
    const fs::path linkToFifo = folder / "link";
    fs::create_symlink(fifo, linkToFifo);
    for (const fs::path& target : {fifo, sub, linkToFifo}) {
        std::string error;
        EXPECT_FALSE(platform::WriteFileAtomically(target.string(), "text", error)) << target;
        EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
        EXPECT_FALSE(platform::WriteFileAtomically(target.string(), "text")) << target;
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(sub));
    EXPECT_TRUE(fs::is_symlink(linkToFifo));
    EXPECT_EQ(Entries(), 3);
}

// Written in pieces: the target holds the old text until the commit, and a
// discarded (or destroyed) file leaves it as it was, with no temporary.
TEST_F(AtomicFileTest, APieceWiseFileReplacesTheTargetOnlyWhenCommitted)
{
    const fs::path file = folder / "out.csv";
    ASSERT_TRUE(platform::WriteFileAtomically(file.string(), "old\n"));
    for (const int ending : {0, 1, 2}) {  // commit, discard, destroy
        {
            platform::AtomicFile out;
            std::string error;
            ASSERT_TRUE(out.Open(file.string(), error)) << error;
            std::fputs("new\n", out.Stream());
            std::fflush(out.Stream());
            EXPECT_EQ(Read(file), "old\n");
            EXPECT_EQ(Entries(), 2);
            if (ending == 0) {
                ASSERT_TRUE(out.Commit(error)) << error;
                EXPECT_EQ(Read(file), "new\n");
                ASSERT_TRUE(platform::WriteFileAtomically(file.string(), "old\n"));
            } else if (ending == 1) {
                out.Discard();
            }
        }
        EXPECT_EQ(Read(file), "old\n") << ending;
        EXPECT_EQ(Entries(), 1) << ending;
    }
}

TEST_F(AtomicFileTest, ANewFileTakesTheModeAskedForLessTheUmask)
{
    const mode_t mask = ::umask(027);
    for (const bool applyUmask : {false, true}) {
        const fs::path file = folder / (applyUmask ? "masked" : "plain");
        platform::AtomicFile out;
        std::string error;
        ASSERT_TRUE(out.Open(file.string(), error, 0666, applyUmask)) << error;
        ASSERT_TRUE(out.Commit(error)) << error;
        struct stat st;
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, applyUmask ? 0640u : 0666u);
    }
    ::umask(mask);
}

// A write that fails (here the file system's size limit, as a full disk
// would) fails the commit with the reason and keeps the old file.
TEST_F(AtomicFileTest, AFailedPieceWiseWriteKeepsTheOldFile)
{
    const fs::path file = folder / "big.csv";
    ASSERT_TRUE(platform::WriteFileAtomically(file.string(), "old\n"));
    platform::AtomicFile out;
    std::string error;
    ASSERT_TRUE(out.Open(file.string(), error)) << error;
    std::fputs("new\n", out.Stream());
    // A stream whose write failed is refused at the commit.
    std::FILE* stream = out.Stream();
    ::close(fileno(stream));
    EXPECT_FALSE(out.Commit(error));
    EXPECT_NE(error.find("big.csv"), std::string::npos) << error;
    EXPECT_EQ(Read(file), "old\n");
    EXPECT_EQ(Entries(), 1);
}

TEST(AtomicTemporaryNames, MatchOnlyTheSixCharacterPattern)
{
    EXPECT_TRUE(platform::IsAtomicTemporaryOf(".a.ini.Xy12Z9", "/some/a.ini"));
    EXPECT_FALSE(platform::IsAtomicTemporaryOf(".a.ini.Xy12Z", "/some/a.ini"));
    EXPECT_FALSE(platform::IsAtomicTemporaryOf(".a.ini.Xy1-Z9", "/some/a.ini"));
    EXPECT_FALSE(platform::IsAtomicTemporaryOf(".b.ini.Xy12Z9", "/some/a.ini"));
}

}  // namespace
