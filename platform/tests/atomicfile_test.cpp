/*
 * Checks that replacing a file as a whole keeps what a plain write would have kept: permissions,
 * owner, links and, after a failure, the old text. The tests work in a folder of their own and
 * count its entries to catch temporaries left behind. A table of cases covers replacement under
 * different owners and links; each case makes its files, writes as root or as an ordinary user,
 * then compares the result with the state before. The last tests cover the names of temporaries
 * and names that stand for open descriptors.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <functional>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
        // A file that cannot be opened reads as empty text, so a missing target fails the
        // comparison with its expected text instead of stopping the test.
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
    // The file now has a mode set by hand, which the second write has to carry over to the new
    // text.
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
    // The expected name is fully resolved, so links in the path of the test folder itself are gone
    // from it too.
    EXPECT_EQ(platform::ReplacedFileOf(link.string()), fs::canonical(target).string());
}

TEST_F(AtomicFileTest, AFailedWriteLeavesTheOldFileAndNoTemporary)
{
    // Three targets that cannot be written: one in a folder that does not exist, an empty name,
    // and a folder's name with a trailing slash. The count of zero afterwards also shows that the
    // missing folder was not created.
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
    // The link is refused for what it leads to, the pipe. Nothing reads from that pipe, so an
    // ordinary blocking open for writing would hang the test instead of failing.
    for (const fs::path& target : {fifo, sub, linkToFifo}) {
        std::string error;
        EXPECT_FALSE(platform::WriteFileAtomically(target.string(), "text", error)) << target;
        EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
        // The overload without a reason must refuse the same targets.
        EXPECT_FALSE(platform::WriteFileAtomically(target.string(), "text")) << target;
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(sub));
    EXPECT_TRUE(fs::is_symlink(linkToFifo));
    // The pipe, the folder and the link, and nothing added by the six refused writes.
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
            // Pushes the text out of the stream's buffer, so that the next check shows new text
            // kept away from the target and not merely text still in memory.
            std::fflush(out.Stream());
            EXPECT_EQ(Read(file), "old\n");
            // The target and the temporary that holds the new text.
            EXPECT_EQ(Entries(), 2);
            if (ending == 0) {
                ASSERT_TRUE(out.Commit(error)) << error;
                EXPECT_EQ(Read(file), "new\n");
                // Puts the old text back so that the checks after the block fit all three endings.
                // The committed object is destroyed only after this, so they also show that its
                // destructor leaves the target alone.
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
    // The umask belongs to the whole process, so the former one is kept for the end of the test.
    // With 027 in force, 0666 loses group write and all rights of others, which gives 0640.
    const mode_t mask = ::umask(027);
    for (const bool applyUmask : {false, true}) {
        const fs::path file = folder / (applyUmask ? "masked" : "plain");
        platform::AtomicFile out;
        std::string error;
        // Without applyUmask the file must end up with the full 0666 although the umask is still
        // 027, so the mode given at creation is not enough.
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
    // These four bytes normally still sit in the stream's buffer when the descriptor beneath it is
    // closed, so the failure comes out when the commit tries to write them.
    std::fputs("new\n", out.Stream());
    // A stream whose write failed is refused at the commit.
    std::FILE* stream = out.Stream();
    ::close(fileno(stream));
    EXPECT_FALSE(out.Commit(error));
    // The reason has to name the target, which is what the user knows, and not just the system's
    // error.
    EXPECT_NE(error.find("big.csv"), std::string::npos) << error;
    EXPECT_EQ(Read(file), "old\n");
    EXPECT_EQ(Entries(), 1);
}

// Replacing keeps what writing the file in place would keep. Run as root,
// the cases of an ordinary user write from a child process that has become
// the user "nobody".
constexpr uid_t kOtherUser = 65534;
constexpr gid_t kOtherGroup = 65534;

struct Owner {
    uid_t uid;
    gid_t gid;
};

// Writes the text as WriteFileAtomically does, as an ordinary user when
// asked (this process, unless it is root); the reason of a failure in
// `error`.
bool WriteAs(bool ordinaryUser, const fs::path& file, std::string& error)
{
    // A process that is not root already is the ordinary user, so only root needs the child.
    if (!ordinaryUser || ::geteuid() != 0) return platform::WriteFileAtomically(file.string(), "new\n", error);
    // The child has its own copy of memory, so the reason comes back through a pipe and the result
    // as the exit status.
    int ends[2];
    if (::pipe(ends) != 0) return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        // The order matters: once the user id is given up, the process may no longer change its
        // groups. The supplementary groups are emptied so that none of root's groups grants
        // access. Status 3 sets a failed switch apart from the write's own 0 and 1.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kOtherGroup) != 0 || ::setuid(kOtherUser) != 0) ::_exit(3);
        std::string why;
        // The child ends with _exit, so the test framework's cleanup and the stream buffers copied
        // from the parent do not run a second time.
        const bool ok = platform::WriteFileAtomically(file.string(), "new\n", why);
        (void)!::write(ends[1], why.data(), why.size());
        ::_exit(ok ? 0 : 1);
    }
    ::close(ends[1]);
    char buffer[512];
    error.clear();
    // The parent has closed its own writing end, so the read returns 0 once the child is gone.
    // Reading before waiting keeps a long reason from blocking the child on a full pipe.
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        error.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Only 0 and 1 are outcomes of the write; status 3 or a death by signal means that the case
    // was not tried at all.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << "the child could not become an ordinary user";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Uses lstat, so a link is described itself and not followed. If nothing has that name, ok stays
// false.
struct StatOf {
    explicit StatOf(const fs::path& p) { ok = ::lstat(p.c_str(), &st) == 0; }
    struct stat st {};
    bool ok = false;
};

// The stream creates the file under the current umask, so the mode is set explicitly afterwards. A
// failed assertion returns from this helper only; the calling case goes on.
void MakeFile(const fs::path& file, const std::string& text, mode_t mode, Owner owner)
{
    std::ofstream(file, std::ios::binary) << text;
    ASSERT_EQ(::chown(file.c_str(), owner.uid, owner.gid), 0);
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
}

// One row of the table below. make runs with the rights of the test process, the write with those
// that ordinaryUser asks for, and check again with those of the test process.
struct ReplaceCase {
    const char* name;
    bool ordinaryUser;  // written as an ordinary user
    bool needsRoot;     // its files belong to another user
    // Makes the files in the folder (owned by `user`) and returns the name
    // to write.
    std::function<fs::path(const fs::path& folder, Owner user)> make;
    bool written;
    const char* error;  // part of the reason of a refusal
    // What must hold afterwards; `before` is the target as it was.
    std::function<void(const fs::path& folder, const StatOf& before)> check;
};

TEST_F(AtomicFileTest, ReplacingKeepsWhatWritingInPlaceWouldKeep)
{
    const bool root = ::geteuid() == 0;
    // As root, the files are given to the user that the child becomes, so that the child writes
    // files of its own.
    const Owner user = root ? Owner{kOtherUser, kOtherGroup} : Owner{::geteuid(), ::getegid()};
    auto text = [](const fs::path& p) { return Read(p); };
    const ReplaceCase cases[] = {
        {"read-only file of an ordinary user", true, false,
         [](const fs::path& f, Owner u) {
             // A rename needs write permission on the folder only, so it would replace this
             // read-only file without complaint. Writing in place would be refused, and so must
             // this be.
             MakeFile(f / "a.csv", "old\n", 0444, u);
             return f / "a.csv";
         },
         false, "Permission denied",
         [&](const fs::path& f, const StatOf& before) {
             EXPECT_EQ(text(f / "a.csv"), "old\n");
             // The same inode shows that the file itself stayed, not a copy with equal text.
             EXPECT_EQ(StatOf(f / "a.csv").st.st_ino, before.st.st_ino);
         }},
        {"file with a second hard link", false, false,
         [](const fs::path& f, Owner u) {
             // A rename would give only a.csv the new text and leave b.csv with the old. Both
             // names must go on sharing one file, so the text has to go into the existing inode.
             MakeFile(f / "a.csv", "old\n", 0644, u);
             fs::create_hard_link(f / "a.csv", f / "b.csv");
             return f / "a.csv";
         },
         true, "",
         [&](const fs::path& f, const StatOf& before) {
             EXPECT_EQ(text(f / "a.csv"), "new\n");
             EXPECT_EQ(text(f / "b.csv"), "new\n");
             EXPECT_EQ(StatOf(f / "a.csv").st.st_ino, before.st.st_ino);
             EXPECT_EQ(StatOf(f / "b.csv").st.st_nlink, 2u);
         }},
        {"another user's file replaced by root", false, true,
         [](const fs::path& f, Owner) {
             // A new file made by root would belong to root, so owner, group and mode must all be
             // brought over. The inode may change here and is not compared.
             MakeFile(f / "a.csv", "old\n", 0640, {kOtherUser, kOtherGroup});
             return f / "a.csv";
         },
         true, "",
         [&](const fs::path& f, const StatOf&) {
             const StatOf now(f / "a.csv");
             EXPECT_EQ(text(f / "a.csv"), "new\n");
             EXPECT_EQ(now.st.st_uid, kOtherUser);
             EXPECT_EQ(now.st.st_gid, kOtherGroup);
             EXPECT_EQ(now.st.st_mode & 07777, 0640u);
         }},
        {"another user's file that an ordinary user may write", true, true,
         [](const fs::path& f, Owner) {
             // An ordinary user may write into root's file but cannot give a new file to root.
             // Keeping the owner therefore means keeping the inode.
             MakeFile(f / "a.csv", "old\n", 0666, {0, 0});
             return f / "a.csv";
         },
         true, "",
         [&](const fs::path& f, const StatOf& before) {
             const StatOf now(f / "a.csv");
             EXPECT_EQ(text(f / "a.csv"), "new\n");
             EXPECT_EQ(now.st.st_uid, 0u);
             EXPECT_EQ(now.st.st_mode & 07777, 0666u);
             EXPECT_EQ(now.st.st_ino, before.st.st_ino);
         }},
        {"link to a file", false, false,
         [](const fs::path& f, Owner u) {
             MakeFile(f / "real.csv", "old\n", 0600, u);
             // The link's text is relative, so it counts from the folder of the link and not from
             // the current directory of the process.
             fs::create_symlink("real.csv", f / "a.csv");
             return f / "a.csv";
         },
         true, "",
         [&](const fs::path& f, const StatOf&) {
             EXPECT_TRUE(fs::is_symlink(f / "a.csv"));
             EXPECT_EQ(text(f / "real.csv"), "new\n");
         }},
        {"dangling link", false, false,
         [](const fs::path& f, Owner) {
             // Nothing exists under the link's target yet: the write has to create made.csv and
             // leave the link a link.
             fs::create_symlink("made.csv", f / "a.csv");
             return f / "a.csv";
         },
         true, "",
         [&](const fs::path& f, const StatOf&) {
             EXPECT_TRUE(fs::is_symlink(f / "a.csv"));
             EXPECT_EQ(text(f / "made.csv"), "new\n");
         }},
        {"chain of links ending nowhere", false, false,
         [](const fs::path& f, Owner) {
             fs::create_directory(f / "sub");
             // Each link counts from its own folder: a.csv leads to sub/b.csv, whose end.csv means
             // sub/end.csv. Resolved from the top folder, the text would land in the wrong place.
             fs::create_symlink("sub/b.csv", f / "a.csv");
             fs::create_symlink("end.csv", f / "sub" / "b.csv");
             return f / "a.csv";
         },
         true, "",
         [&](const fs::path& f, const StatOf&) {
             EXPECT_TRUE(fs::is_symlink(f / "a.csv"));
             EXPECT_TRUE(fs::is_symlink(f / "sub" / "b.csv"));
             EXPECT_EQ(text(f / "sub" / "end.csv"), "new\n");
         }},
        {"writable file in a folder that takes no new file", true, false,
         [](const fs::path& f, Owner u) {
             fs::create_directory(f / "sub");
             // The file is made before the folder loses its write permission, since an ordinary
             // user could not create it afterwards. With mode 0555 no temporary can be made beside
             // it, which leaves writing in place.
             MakeFile(f / "sub" / "a.csv", "old\n", 0644, u);
             EXPECT_EQ(::chown((f / "sub").c_str(), u.uid, u.gid), 0);
             EXPECT_EQ(::chmod((f / "sub").c_str(), 0555), 0);
             return f / "sub" / "a.csv";
         },
         true, "",
         [&](const fs::path& f, const StatOf& before) {
             EXPECT_EQ(text(f / "sub" / "a.csv"), "new\n");
             EXPECT_EQ(StatOf(f / "sub" / "a.csv").st.st_ino, before.st.st_ino);
             // Only a.csv is there. The folder then gets its write permission back, without which
             // an ordinary user could not remove the file in it.
             EXPECT_EQ(std::distance(fs::directory_iterator(f / "sub"), {}), 1);
             ::chmod((f / "sub").c_str(), 0755);
         }},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !root) {
            std::printf("skipped \"%s\": only root can make another user's file\n", c.name);
            continue;
        }
        // A folder for each case, numbered by its place in the table from case0 to case7, so that
        // the files named a.csv do not meet.
        const fs::path own = folder / (std::string("case") + std::to_string(&c - cases));
        fs::create_directory(own);
        // The ordinary user needs to own the folder to create a temporary in it.
        ASSERT_EQ(::chown(own.c_str(), user.uid, user.gid), 0);
        const fs::path target = c.make(own, user);
        // Taken before the write and of the file behind any links, since that is the inode to
        // compare. The dangling links have no such file yet, and their checks ignore this.
        const StatOf before(platform::ReplacedFileOf(target.string()));
        std::string error;
        EXPECT_EQ(WriteAs(c.ordinaryUser, target, error), c.written) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // The scan that follows goes into subfolders too. A temporary made for a link's target,
        // such as real.csv, does not match a.csv, so any name that starts with a dot counts as
        // one.
        c.check(own, before);
        // No temporary is left beside the target.
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(own))
            EXPECT_FALSE(platform::IsAtomicTemporaryOf(e.path().filename().string(), "a.csv") ||
                         e.path().filename().string().rfind(".", 0) == 0)
                << e.path();
    }
}

TEST(AtomicTemporaryNames, MatchOnlyTheSixCharacterPattern)
{
    // The second argument is a path, but only its last part is compared. Five characters at the
    // end, a '-' among the six, or another file's name each break the match.
    EXPECT_TRUE(platform::IsAtomicTemporaryOf(".a.ini.Xy12Z9", "/some/a.ini"));
    EXPECT_FALSE(platform::IsAtomicTemporaryOf(".a.ini.Xy12Z", "/some/a.ini"));
    EXPECT_FALSE(platform::IsAtomicTemporaryOf(".a.ini.Xy1-Z9", "/some/a.ini"));
    EXPECT_FALSE(platform::IsAtomicTemporaryOf(".b.ini.Xy12Z9", "/some/a.ini"));
}

}  // namespace

namespace {

// The names of an open descriptor, however spelt, stand for it; other
// names stand for none.
TEST_F(AtomicFileTest, NamesOfAnOpenDescriptorAreToldAndWrittenThrough)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const fs::path link = folder / "to-stdout";
    // A link of the user's own that leads to a descriptor's name must be followed to descriptor 1.
    fs::create_symlink("/dev/stdout", link);
    const fs::path plain = folder / "plain.txt";
    ASSERT_TRUE(platform::WriteFileAtomically(plain.string(), "x"));
    // The number is known only at run time: if the writing end is 5, the name is /dev/fd/5.
    const std::string pipeName = "/dev/fd/" + std::to_string(fds[1]);
    // The value -1 means that the name stands for no descriptor. That holds for a device such as
    // /dev/null, for ordinary and missing files, and for a descriptor number that is not open.
    const struct {
        std::string name;
        int fd;
    } cases[] = {
        {"/dev/stdout", 1},        {"/dev/fd/1", 1},      {"/proc/self/fd/2", 2},
        {link.string(), 1},        {pipeName, fds[1]},    {"/dev/null", -1},
        {plain.string(), -1},      {"/dev/fd/9999", -1},  {(folder / "missing").string(), -1},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::DescriptorNamedBy(c.name), c.fd) << c.name;
    // Written through the descriptor as a stream: the pipe gets the text.
    std::string error;
    // A pipe in the file system is refused as a target, but one named as an open descriptor is
    // written to. The text is short enough for the pipe to hold, so the write ends before anyone
    // reads.
    ASSERT_TRUE(platform::WriteFileAtomically(pipeName, "through the pipe", error)) << error;
    ::close(fds[1]);
    char buffer[64] = {};
    // The text has 16 bytes. One byte fewer than the zeroed buffer is asked for, so the result
    // stays terminated for the comparison.
    EXPECT_EQ(::read(fds[0], buffer, sizeof buffer - 1), 16);
    EXPECT_STREQ(buffer, "through the pipe");
    ::close(fds[0]);
    // The link and plain.txt: writing through the descriptor left no file in the folder.
    EXPECT_EQ(Entries(), 2);
}

}  // namespace
