// A set of files killed at random moments while it is committed again and
// again (SIGTERM, SIGINT, SIGHUP, as a closed terminal or a stop sends
// them): every file of the set is always of one generation, and the
// temporaries a kill leaves are removed by the next set written there.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "childprocess.h"
#include "platform/atomicfileset.h"
#include "testfolder.h"

namespace {

using AtomicFileSetKills = platform::TestFolderTest;

constexpr int kFiles = 12;

// The generation each file of the set says; empty for a missing file.
std::vector<std::string> Generations(const std::filesystem::path& folder)
{
    std::vector<std::string> seen;
    for (int i = 0; i < kFiles; ++i) {
        std::ifstream in(folder / ("file" + std::to_string(i) + ".c"));
        std::string line;
        seen.push_back(in && std::getline(in, line) ? line : "");
    }
    return seen;
}

std::vector<std::string> Temporaries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string()[0] == '.') names.push_back(entry.path().filename().string());
    return names;
}

// Waits (bounded) for the child to say "ready"; false when it does not.
bool WaitForReady(testchild::Child& child)
{
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (said.find("ready\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{child.output, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            char buffer[256];
            const ssize_t n = ::read(child.output, buffer, sizeof buffer);
            if (n <= 0) return false;
            said.append(buffer, static_cast<std::size_t>(n));
        }
    }
    return said.find("ready\n") != std::string::npos;
}

TEST_F(AtomicFileSetKills, AKillAtAnyMomentLeavesOneWholeGeneration)
{
    // make test runs a few dozen; KVX_SET_KILLS asks for more.
    const char* asked = std::getenv("KVX_SET_KILLS");
    const int trials = asked ? std::atoi(asked) : 40;
    std::mt19937 random(std::random_device{}());
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    int mixedSets = 0, endedBySignal = 0;
    for (int trial = 0; trial < trials; ++trial) {
        testchild::Child child =
            testchild::Spawn({KVX_COMMIT_SETS, folder.string(), std::to_string(kFiles)});
        ASSERT_GE(child.pid, 0) << child.error;
        ASSERT_TRUE(WaitForReady(child)) << "the committer never put its first set in place";
        // A set takes from a few to some hundred milliseconds (each file and
        // each rename is synced): a moment in the next 300 ms falls anywhere
        // in one of them.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 300000)(random)));
        const int signal = signals[trial % 3];
        ::kill(child.pid, signal);
        int status = 0;
        ::close(child.output);
        ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
        if (WIFSIGNALED(status) && WTERMSIG(status) == signal) ++endedBySignal;
        const std::vector<std::string> seen = Generations(folder);
        const std::set<std::string> distinct(seen.begin(), seen.end());
        if (distinct.size() != 1 || seen[0].empty()) {
            ++mixedSets;
            ADD_FAILURE() << "trial " << trial << ": file0 says \"" << seen[0] << "\", the set holds "
                          << distinct.size() << " generations";
        }
    }
    EXPECT_EQ(mixedSets, 0);
    // The held signal ends the process as it would have: no program ended
    // any other way.
    EXPECT_EQ(endedBySignal, trials);

    // What the kills left: temporaries only, which the next set written
    // there removes once they are older than a save could be.
    const std::vector<std::string> left = Temporaries(folder);
    for (const std::string& name : left) {
        const std::string path = (folder / name).string();
        timeval old[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
        ASSERT_EQ(::utimes(path.c_str(), old), 0);
    }
    const testchild::Result again = testchild::Run({KVX_COMMIT_SETS, folder.string(), std::to_string(kFiles), "1"}, 60);
    ASSERT_TRUE(again.finished);
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(Temporaries(folder), std::vector<std::string>());
    const std::vector<std::string> seen = Generations(folder);
    EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()), std::set<std::string>{"generation 1"});
}

// SIGKILL cannot be held: a kill among the renames may leave a mix, but
// the journal written before them lets the next set in the folder
// complete the one cut short, so the folder then holds one generation.
// Half the kills come the moment the first file of a set is seen replaced
// (inotify), in the renames themselves; the others at random moments.
TEST_F(AtomicFileSetKills, ASigkillAtAnyMomentIsCompletedByTheNextSetInTheFolder)
{
    const char* asked = std::getenv("KVX_SET_KILLS");
    const int trials = asked ? std::atoi(asked) : 40;
    std::mt19937 random(std::random_device{}());
    int cutShort = 0;
    for (int trial = 0; trial < trials; ++trial) {
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO), 0);
        testchild::Child child =
            testchild::Spawn({KVX_COMMIT_SETS, folder.string(), std::to_string(kFiles)});
        ASSERT_GE(child.pid, 0) << child.error;
        ASSERT_TRUE(WaitForReady(child)) << "the committer never put its first set in place";
        if (trial % 2 == 0) {
            // What the first set's renames said is passed over; the next
            // rename is the first of a set being put in place.
            char events[4096];
            while (::read(watch, events, sizeof events) > 0) {
            }
            pollfd p{watch, POLLIN, 0};
            ASSERT_EQ(::poll(&p, 1, 60000), 1) << "no file was replaced";
        } else {
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<int>(0, 300000)(random)));
        }
        ::kill(child.pid, SIGKILL);
        ::close(watch);
        int status = 0;
        ::close(child.output);
        ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
        if (std::filesystem::exists(folder / ".korvex-fileset.journal")) ++cutShort;
        platform::CompleteInterruptedFileSet(folder.string());
        const std::vector<std::string> seen = Generations(folder);
        const std::set<std::string> distinct(seen.begin(), seen.end());
        EXPECT_TRUE(distinct.size() == 1 && !seen[0].empty())
            << "trial " << trial << ": file0 says \"" << seen[0] << "\", the set holds " << distinct.size()
            << " generations";
        EXPECT_FALSE(std::filesystem::exists(folder / ".korvex-fileset.journal")) << "trial " << trial;
    }
    std::printf("%d of %d kills came while a set's renames were journalled\n", cutShort, trials);
}

// A journal is read from a folder others may write to: only the renames a
// set of the user's could have made are made (a save's temporary of the
// target, in the target's folder, a file of the user's), and only from a
// journal of the user's that nobody else could write; the files named
// otherwise stay where they are.
TEST_F(AtomicFileSetKills, AJournalNamingOtherRenamesMovesNothing)
{
    namespace fs = std::filesystem;
    const fs::path other = folder / "other";
    fs::create_directories(other);
    auto put = [](const fs::path& path, const std::string& text) { std::ofstream(path) << text; };
    const std::string journal = (folder / ".korvex-fileset.journal").string();
    struct Case {
        const char* what;
        std::string from, to;
        fs::perms journalMode;
        bool renamed;
    };
    const std::string sound = (folder / ".keep.c.Ab12Cd").string();
    const Case cases[] = {
        {"a sound journal of the user's", sound, (folder / "keep.c").string(), fs::perms(0600), true},
        {"a file that is no temporary", (folder / "secret.txt").string(), (folder / "keep.c").string(),
         fs::perms(0600), false},
        {"a temporary of another target", (folder / ".other.c.Ab12Cd").string(), (folder / "keep.c").string(),
         fs::perms(0600), false},
        {"a rename into another folder", (other / ".keep.c.Ab12Cd").string(), (folder / "keep.c").string(),
         fs::perms(0600), false},
        {"a relative path", ".keep.c.Ab12Cd", "keep.c", fs::perms(0600), false},
        {"a journal others may write", sound, (folder / "keep.c").string(), fs::perms(0622), false},
    };
    for (const Case& c : cases) {
        fs::remove(folder / "keep.c");
        put(folder / "keep.c", "old\n");
        put(c.from[0] == '/' ? fs::path(c.from) : folder / c.from, "new\n");
        put(journal, c.from + "\t" + c.to + "\n");
        fs::permissions(journal, c.journalMode);
        platform::CompleteInterruptedFileSet(folder.string());
        std::ifstream in(folder / "keep.c");
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, c.renamed ? "new" : "old") << c.what;
        EXPECT_EQ(fs::exists(c.from[0] == '/' ? fs::path(c.from) : folder / c.from), !c.renamed) << c.what;
        fs::remove(c.from[0] == '/' ? fs::path(c.from) : folder / c.from);
        fs::remove(journal);
    }
    // A journal that is a link is not followed.
    const fs::path elsewhere = other / "journal";
    put(elsewhere, sound + "\t" + (folder / "keep.c").string() + "\n");
    put(sound, "new\n");
    fs::create_symlink(elsewhere, journal);
    platform::CompleteInterruptedFileSet(folder.string());
    std::ifstream in(folder / "keep.c");
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "old") << "a journal that is a link";
}

}  // namespace
