/*
 * Runs the path, search-folder, module-folder, folder-browser and clipboard helpers over tables of
 * inputs and compares both the return code and the text left in the output argument. Expected
 * values come from small POSIX helpers, so a helper is not checked against itself. The file system
 * tests work in a temporary tree and change the current directory, which belongs to the whole
 * process; their fixture saves it before a test and puts it back after. The UI host and the
 * clipboard are shared in the same way, and are restored by a destructor and by a TearDown. One
 * test copies this program into differently named folders and runs a disabled test in the copy,
 * reading the answer from its standard output.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filehelpers.h"
#include "platform/clipboard.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "platform/tests/testenv.h"
#include "platform/uihost.h"

namespace {

using platform::ScopedEnv;

// A list of search directories that owns its strings.
class SearchList {
public:
    SearchList(std::initializer_list<std::string> directories)
    {
        // The array holds pointers, so each directory gets a MyCString of its own on the heap; the
        // destructor deletes them.
        for (const std::string& d : directories) list.Add(new MyCString(d.c_str()));
    }
    ~SearchList() { list.DeleteAll(); }
    MyCArray<MyCString*> list;
};

std::string Str(const MyCString& s) { return std::string(static_cast<const char*>(s)); }

// Resolves symbolic links and "..", and gives an empty string when the path does not exist.
// realpath needs a buffer of PATH_MAX bytes.
std::string RealPath(const std::string& path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// getcwd gives a path without symbolic links, so expected folders have to be resolved before they
// are compared with it.
std::string CurrentDirectory()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// Cuts at the last '/': "/a/b" gives "/a" and "/a" gives "". Without a '/' the whole path comes
// back, as find_last_of then gives npos.
std::string ParentOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

// Takes its argument by value and changes the copy, so tests can write one path in both spellings.
std::string Backslashed(std::string path)
{
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// Deletes a folder with all it holds, or a single entry. A path that does not exist is passed over
// silently, and errors of the delete calls are ignored.
void RemoveTree(const std::string& path)
{
    // lstat does not follow a symbolic link, so a link is unlinked itself and the folder it points
    // to keeps its contents.
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        if (DIR* dir = ::opendir(path.c_str())) {
            // Names are gathered first, since deleting entries while readdir walks the folder
            // could make it skip some. The folder is also closed before the recursion, so nested
            // levels do not pile up open handles.
            std::vector<std::string> names;
            while (dirent* e = ::readdir(dir)) {
                std::string name = e->d_name;
                // Without this test the recursion would enter the folder itself and its parent.
                if (name != "." && name != "..") names.push_back(name);
            }
            ::closedir(dir);
            for (const std::string& name : names) RemoveTree(path + "/" + name);
        }
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

// ---------------------------------------------------------------------------
// Pure string helpers.

TEST(FileHelpersTest, StripQuotes)
{
    // Quotes go only as a pair at both ends. A lone quote counts as both and leaves an empty text;
    // one at a single end or inside stays.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"\"c:\\my models\\a.exp\"", "c:\\my models\\a.exp"},
        {"\"\"", ""},
        {"\"", ""},
        {"\"only at the start", "\"only at the start"},
        {"only at the end\"", "only at the end\""},
        {"in \"the\" middle", "in \"the\" middle"},
        {"", ""},
    };
    for (const auto& c : cases) {
        MyCString text(c.in);
        StripQuotes(text);
        EXPECT_EQ(Str(text), c.out) << c.in;
    }
}

// The return code and the text are kept apart because they can differ in meaning: "name." has an
// extension that is empty (1, ""), while "file" has none (0, and the output is not written).
struct PartResult {
    int result;
    const char* text;  // what the output holds afterwards
};

// One path with the expected outcome of the four helpers, in the order the test calls them.
struct PartsCase {
    const char* path;
    PartResult directory, fileName, baseName, extension;
};

// Both kinds of slash separate folders, and the last one decides: "mixed\a/b\c.txt" splits into
// "mixed\a/b" and "c.txt". The base name ends at the last dot, so "archive.tar.gz" gives
// "archive.tar". For "\root.txt" the directory is empty but the result is 1, which tells it from a
// name with no folder.
TEST(FileHelpersTest, PartsOfAPath)
{
    // Outputs start as "unchanged": a 0 result leaves them so, except the
    // directory part, which becomes empty.
    const PartsCase cases[] = {
        {"c:\\models\\pendulum.exp", {1, "c:\\models"}, {1, "pendulum.exp"}, {1, "pendulum"}, {1, "exp"}},
        {"/home/u/models/pendulum.exp", {1, "/home/u/models"}, {1, "pendulum.exp"}, {1, "pendulum"}, {1, "exp"}},
        {"mixed\\a/b\\c.txt", {1, "mixed\\a/b"}, {1, "c.txt"}, {1, "c"}, {1, "txt"}},
        {"c:\\pendulum.exp", {1, "c:"}, {1, "pendulum.exp"}, {1, "pendulum"}, {1, "exp"}},
        {"pendulum.exp", {0, ""}, {1, "pendulum.exp"}, {1, "pendulum"}, {1, "exp"}},
        {"archive.tar.gz", {0, ""}, {1, "archive.tar.gz"}, {1, "archive.tar"}, {1, "gz"}},
        // A dot in a folder name is no extension.
        {"c:\\my.dir\\file", {1, "c:\\my.dir"}, {1, "file"}, {1, "file"}, {0, "unchanged"}},
        {"/my.dir/file", {1, "/my.dir"}, {1, "file"}, {1, "file"}, {0, "unchanged"}},
        {"models\\sub/", {1, "models\\sub"}, {1, ""}, {1, ""}, {0, "unchanged"}},
        {"\\root.txt", {1, ""}, {1, "root.txt"}, {1, "root"}, {1, "txt"}},
        {".profile", {0, ""}, {1, ".profile"}, {1, ""}, {1, "profile"}},
        {"name.", {0, ""}, {1, "name."}, {1, "name"}, {1, ""}},
        {"", {0, ""}, {0, "unchanged"}, {0, "unchanged"}, {0, "unchanged"}},
    };
    for (const PartsCase& c : cases) {
        MyCString path(c.path);
        // Made anew for each case: text left from the case before could hide an output that was
        // not written.
        MyCString directory("unchanged"), fileName("unchanged"), baseName("unchanged"),
            extension("unchanged");
        EXPECT_EQ(GetDirectoryPart(path, directory), c.directory.result) << c.path;
        EXPECT_EQ(Str(directory), c.directory.text) << c.path;
        EXPECT_EQ(GetFileNamePart(path, fileName), c.fileName.result) << c.path;
        EXPECT_EQ(Str(fileName), c.fileName.text) << c.path;
        EXPECT_EQ(GetBaseName(path, baseName), c.baseName.result) << c.path;
        EXPECT_EQ(Str(baseName), c.baseName.text) << c.path;
        EXPECT_EQ(GetExtension(path, extension), c.extension.result) << c.path;
        EXPECT_EQ(Str(extension), c.extension.text) << c.path;
    }
}

// Passes one string as both input and output. A helper that cleared its output before reading the
// input would fail here. The path is set again before each call because the call before replaced
// it.
TEST(FileHelpersTest, PartsMayReplaceTheirOwnInput)
{
    MyCString path("c:\\models\\pendulum.exp");
    ASSERT_EQ(GetDirectoryPart(path, path), 1);
    EXPECT_EQ(Str(path), "c:\\models");
    path = "c:\\models\\pendulum.exp";
    ASSERT_EQ(GetBaseName(path, path), 1);
    EXPECT_EQ(Str(path), "pendulum");
    path = "c:\\models\\pendulum.exp";
    ASSERT_EQ(GetExtension(path, path), 1);
    EXPECT_EQ(Str(path), "exp");
    path = "c:\\models\\pendulum.exp";
    ASSERT_EQ(GetFileNamePart(path, path), 1);
    EXPECT_EQ(Str(path), "pendulum.exp");
    // The overload with one argument returns the base name, and an empty one for an empty path.
    EXPECT_EQ(Str(GetBaseName("d:/runs/step.response.csv")), "step.response");
    EXPECT_EQ(Str(GetBaseName("")), "");
}

struct StripCase {
    const char* path;
    const char* stripped;
};

// Case and kind of slash do not matter in the comparison, but the folder must end at a separator:
// "c:\models2" does not match "c:\Models". A folder name further inside the path is left alone,
// and so is a path that is just the folder.
TEST(FileHelpersTest, StripSearchDirectoryRemovesALeadingFolderOnly)
{
    SearchList folders{"c:\\Models", "d:/data/", "", "c:\\models\\sub"};
    // A null entry in the list has to be passed over, as the empty one above is.
    folders.list.Add(nullptr);
    const StripCase cases[] = {
        {"C:\\models\\pendulum.exp", "pendulum.exp"},
        {"c:/MODELS/sub/x.exp", "sub/x.exp"},  // the first folder in the list decides
        {"c:\\models2\\x.exp", "c:\\models2\\x.exp"},
        {"e:\\backup\\c:\\models\\x.exp", "e:\\backup\\c:\\models\\x.exp"},
        {"d:\\data\\y.txt", "y.txt"},
        {"c:\\models", "c:\\models"},
        {"x.exp", "x.exp"},
        {"", ""},
    };
    for (const StripCase& c : cases) {
        MyCString path(c.path);
        StripSearchDirectory(path, folders.list);
        EXPECT_EQ(Str(path), c.stripped) << c.path;
    }
}

// The first name is found and called to prove that the address is the right one. The second is
// reached through the fallback, and a name that fails both ways gives a null pointer.
TEST(FileHelpersTest, GetProcAddressOrUnderscoreTriesTheUnderscoredName)
{
    std::string error;
    platform::LibraryHandle library = platform::LoadLibrary(KVX_TEST_PLUGIN, &error);
    ASSERT_NE(library, nullptr) << error;

    auto answer = reinterpret_cast<int (*)()>(GetProcAddressOrUnderscore(library, "TestPluginAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    auto underscored = reinterpret_cast<int (*)()>(GetProcAddressOrUnderscore(library, "UnderscoreOnly"));
    ASSERT_NE(underscored, nullptr);
    EXPECT_EQ(underscored(), 7);
    EXPECT_EQ(GetProcAddressOrUnderscore(library, "NotThere"), nullptr);
    // A null name or a null library gives a null pointer, with no crash.
    EXPECT_EQ(GetProcAddressOrUnderscore(library, nullptr), nullptr);
    EXPECT_EQ(GetProcAddressOrUnderscore(nullptr, "TestPluginAnswer"), nullptr);
    // Comes last, since the function pointers taken above lead into the loaded library.
    platform::FreeLibrary(library);
}

// ---------------------------------------------------------------------------
// Helpers that reach the file system: a temporary tree, and the current
// directory restored afterwards.
//
//   <root>/a.txt        5 bytes
//   <root>/empty.txt    0 bytes
//   <root>/sub/b.dat
//   <root>/sub/a.txt
//   <root>/fifo         neither file nor directory

class FileHelpersFileSystemTest : public testing::Test {
protected:
    // Builds the tree above. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        // Taken before a test can change the directory; TearDown needs it.
        saved_ = CurrentDirectory();
        std::string pattern = platform::TemporaryFolder() + "/kvxfiles.XXXXXX";
        // mkdtemp writes the unique name over the X characters of its argument, so it gets the
        // string's own buffer.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        // The temporary folder may be reached through a symbolic link. The resolved form is what
        // CurrentDirectory returns, so comparisons with At() hold.
        root_ = RealPath(pattern);
        // The unnamed stream is closed at the end of the statement, so the five bytes are in the
        // file before its length is asked for.
        std::ofstream(root_ + "/a.txt") << "12345";
        std::ofstream(root_ + "/empty.txt");
        ASSERT_EQ(::mkdir((root_ + "/sub").c_str(), 0777), 0);
        std::ofstream(root_ + "/sub/b.dat") << "b";
        std::ofstream(root_ + "/sub/a.txt") << "a";
        // A named pipe gives a path that exists but is neither a regular file nor a folder.
        ASSERT_EQ(::mkfifo((root_ + "/fifo").c_str(), 0600), 0);
    }
    void TearDown() override
    {
        // Done first, so that the process does not stay in a folder that is about to go and the
        // next test starts where this one did.
        EXPECT_EQ(::chdir(saved_.c_str()), 0);
        // If SetUp failed before root_ was set, the path is empty, lstat fails and nothing is
        // deleted.
        RemoveTree(root_);
    }
    std::string At(const char* relative) const { return root_ + "/" + relative; }

    std::string saved_;
    std::string root_;
};

// The pipe separates the helpers: it exists (1), yet is no file or directory (0) and has length 0.
// A missing path and an empty one give length -1, which an empty file, with 0, does not.
TEST_F(FileHelpersFileSystemTest, FileTests)
{
    // A directory's size is whatever its file system says.
    const std::int64_t kAnyLength = -2;
    const struct {
        std::string path;
        int exists, directory, fileOrDirectory;
        std::int64_t length;
    } cases[] = {
        {At("a.txt"), 1, 0, 1, 5},
        {Backslashed(At("a.txt")), 1, 0, 1, 5},
        {At("empty.txt"), 1, 0, 1, 0},
        {At("sub"), 1, 1, 1, kAnyLength},
        {Backslashed(At("sub")) + "\\", 1, 1, 1, kAnyLength},
        {At("fifo"), 1, 0, 0, 0},
        {At("missing.txt"), 0, 0, 0, -1},
        {"", 0, 0, 0, -1},
    };
    for (const auto& c : cases) {
        MyCString path(c.path.c_str());
        EXPECT_EQ(FileExists(path), c.exists) << c.path;
        EXPECT_EQ(IsDirectory(path), c.directory) << c.path;
        EXPECT_EQ(IsFileOrDirectory(path), c.fileOrDirectory) << c.path;
        // -2 marks a length that is not checked; -1 would not do, because it is the expected
        // result for a missing path.
        if (c.length != kAnyLength) {
            EXPECT_EQ(GetFileLength(path), c.length) << c.path;
        }
    }
}

// The two helpers report differently: ChangeDirectory gives 0 for success and -1 for failure,
// ChangeToDirectoryOf gives 1 when it changed and 0 when the path has no folder part. After a
// failure the current directory must be the old one.
TEST_F(FileHelpersFileSystemTest, ChangingTheCurrentDirectory)
{
    EXPECT_EQ(ChangeDirectory(Backslashed(root_).c_str()), 0);
    EXPECT_EQ(CurrentDirectory(), root_);
    EXPECT_EQ(ChangeDirectory(At("missing").c_str()), -1);
    EXPECT_EQ(CurrentDirectory(), root_);

    EXPECT_EQ(ChangeToDirectoryOf((Backslashed(At("sub")) + "\\b.dat").c_str()), 1);
    EXPECT_EQ(CurrentDirectory(), At("sub"));
    EXPECT_EQ(ChangeToDirectoryOf("b.dat"), 0);  // no folder part
    EXPECT_EQ(CurrentDirectory(), At("sub"));
    // The part before the only slash is empty, yet the target is the root folder.
    EXPECT_EQ(ChangeToDirectoryOf("/etc.conf"), 1);
    EXPECT_EQ(CurrentDirectory(), "/");
}

TEST_F(FileHelpersFileSystemTest, ChangeToSearchDirectory)
{
    SearchList folders{At("missing"), root_, Backslashed(At("sub"))};
    const struct {
        std::string name;
        std::string current;  // afterwards
    } cases[] = {
        // An existing folder: its folder part (the folder itself with a
        // trailing separator).
        {At("sub") + "/", At("sub")},
        {Backslashed(At("sub")), root_},
        // A file: the folder of the first candidate that exists.
        {"a.txt", root_},
        {"b.dat", At("sub")},
        // No name: the first search folder that exists.
        {"", root_},
    };
    // Starts each case from "/", which is none of the expected folders, so a call that changes
    // nothing is noticed.
    for (const auto& c : cases) {
        ASSERT_EQ(::chdir("/"), 0);
        ChangeToSearchDirectory(c.name.c_str(), folders.list);
        EXPECT_EQ(CurrentDirectory(), c.current) << "name " << c.name;
    }

    // When no candidate exists the current directory stays as it was. The same goes for an empty
    // name when no search folder exists.
    ASSERT_EQ(::chdir("/"), 0);
    ChangeToSearchDirectory("nowhere.txt", folders.list);
    EXPECT_EQ(CurrentDirectory(), "/");
    SearchList none{At("missing")};
    ChangeToSearchDirectory("", none.list);
    EXPECT_EQ(CurrentDirectory(), "/");
}

// A plain name is trimmed and looked up in the search folders, then in the current directory. A
// name with a slash, backslash or colon is trimmed and returned with no search. When nothing is
// found the text comes back untouched, blanks included: "nowhere.txt " keeps its last space, while
// "  \abs\x.exp " loses its spaces.
TEST_F(FileHelpersFileSystemTest, FindFileInSearchPath)
{
    SearchList folders{At("missing"), At("sub")};
    // The current directory is root_, which has an a.txt too, so the first case shows which place
    // is searched first.
    ASSERT_EQ(::chdir(root_.c_str()), 0);
    const struct {
        const char* name;
        std::string found;
    } cases[] = {
        {"a.txt", At("sub") + "/a.txt"},  // search folders before the current one
        {" \tempty.txt\r\n", At("empty.txt")},
        {"  \\abs\\x.exp ", "\\abs\\x.exp"},
        {"/abs/x.exp", "/abs/x.exp"},
        {" c:\\x.exp", "c:\\x.exp"},
        {"dir:x.exp", "dir:x.exp"},
        {"nowhere.txt ", "nowhere.txt "},
        {"fifo", "fifo"},  // exists as it stands
        {" fifo ", At("fifo")},  // only after trimming: the current directory
        {"   ", "   "},
        {"", ""},
    };
    for (const auto& c : cases) {
        MyCString name(c.name);
        FindFileInSearchPath(name, folders.list);
        EXPECT_EQ(Str(name), c.found) << "name '" << c.name << "'";
    }

    // The first folder that has it.
    SearchList ordered{root_, At("sub")};
    MyCString first("a.txt");
    FindFileInSearchPath(first, ordered.list);
    EXPECT_EQ(Str(first), At("a.txt"));

    // A search folder that ends in a separator gets no second one, and the result keeps the
    // folder's backslashes.
    SearchList backslashed{Backslashed(At("sub")) + "\\"};
    MyCString name("b.dat");
    FindFileInSearchPath(name, backslashed.list);
    EXPECT_EQ(Str(name), Backslashed(At("sub")) + "\\b.dat");
}

// Makes missing parents too. The result is 1 when the last folder was made and 0 otherwise, so 0
// can also mean that it was there already; a caller that must know has to ask IsDirectory.
TEST_F(FileHelpersFileSystemTest, CreateDirectoryPath)
{
    EXPECT_EQ(CreateDirectoryPath(At("n1/n2").c_str()), 1);
    EXPECT_EQ(IsDirectory(At("n1").c_str()), 1);
    EXPECT_EQ(IsDirectory(At("n1/n2").c_str()), 1);
    EXPECT_EQ(CreateDirectoryPath(At("n1/n2").c_str()), 0);  // exists already

    // A stored path may mix slashes and end in a separator; neither adds a level.
    std::string stored = Backslashed(At("m1")) + "\\m2\\m3\\";
    EXPECT_EQ(CreateDirectoryPath(stored.c_str()), 1);
    EXPECT_EQ(IsDirectory(At("m1/m2/m3").c_str()), 1);

    EXPECT_EQ(CreateDirectoryPath(At("a.txt/x/y").c_str()), 0);  // under a file
    EXPECT_EQ(IsDirectory(At("a.txt/x").c_str()), 0);

    // A name without a folder part is made in the current directory.
    ASSERT_EQ(::chdir(root_.c_str()), 0);
    EXPECT_EQ(CreateDirectoryPath("solo"), 1);
    EXPECT_EQ(IsDirectory(At("solo").c_str()), 1);
    EXPECT_EQ(CreateDirectoryPath("solo"), 0);
}

// ---------------------------------------------------------------------------
// Module and installation directory.

TEST(FileHelpersTest, ModuleDirectoryIsTheFolderOfThisProgram)
{
    // The expected folder comes from the system's link to the running program, resolved and cut at
    // the last slash.
    MyCString module("unchanged");
    EXPECT_EQ(GetModuleDirectory(module), 1);
    std::string program = RealPath("/proc/self/exe");
    EXPECT_EQ(Str(module), ParentOf(program));
}

// Run only by InstallDirectoryCutsBinOrLib, in a copy of this program: prints
// the copy's installation folder.
TEST(FileHelpersTest, DISABLED_PrintInstallDirectory)
{
    MyCString install;
    GetInstallDirectory(install);
    // The brackets mark where the path ends. Without them a wrong "inst/tools" would pass for an
    // expected "inst", since the parent test looks for a substring.
    std::printf("install=[%s]\n", static_cast<const char*>(install));
}

// The installation folder depends on where the program file lies, so the test runs a real copy in
// each folder. "bin" and "lib" are cut in upper or lower case, giving <root>/inst; "tools" and
// "binaries" stay, which shows that the whole folder name is compared and not its start.
TEST_F(FileHelpersFileSystemTest, InstallDirectoryCutsBinOrLib)
{
    std::string program = RealPath("/proc/self/exe");
    for (const char* folder : {"BIN", "lib", "bin", "tools", "binaries"}) {
        std::string copyFolder = At("inst/") + folder;
        ASSERT_EQ(CreateDirectoryPath(copyFolder.c_str()), 1);
        std::string copy = copyFolder + "/foundation_tests";
        {
            // The block ends the life of both streams before the copy is started: buffered bytes
            // must reach the file, and the system refuses to run a file still open for writing.
            std::ifstream in(program, std::ios::binary);
            std::ofstream out(copy, std::ios::binary);
            out << in.rdbuf();
        }
        // A file made by ofstream has no execute permission.
        ASSERT_EQ(::chmod(copy.c_str(), 0755), 0);
        std::string command = "'" + copy +
                              "' --gtest_also_run_disabled_tests"
                              " --gtest_filter=FileHelpersTest.DISABLED_PrintInstallDirectory 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        // Reads to the end of the output before pclose, which then waits for the child to finish.
        // Output longer than the buffer arrives in pieces and is joined.
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        ::pclose(pipe);

        // Works out the expectation in lower case, so "BIN" is treated like "bin".
        std::string lower = folder;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string expected = (lower == "bin" || lower == "lib") ? At("inst") : copyFolder;
        EXPECT_NE(output.find("install=[" + expected + "]"), std::string::npos)
            << folder << ": " << output;
        ::unlink(copy.c_str());
    }
}

// The build decides which folder this program is in, so the expected value is chosen from the
// folder's last part at run time.
TEST(FileHelpersTest, InstallDirectoryOfThisProgram)
{
    MyCString module, install;
    GetModuleDirectory(module);
    GetInstallDirectory(install);
    std::string folder = Str(module);
    std::string last = folder.substr(folder.find_last_of('/') + 1);
    if (last == "bin" || last == "lib")
        EXPECT_EQ(Str(install), ParentOf(folder));
    else
        EXPECT_EQ(Str(install), folder);
}

TEST(FileHelpersTest, WindowsFolderComesFromThePlatform)
{
    // The test creates no such folder: the text of the variable is passed on as it is.
    ScopedEnv env("KORVEX_WINDOWS_FOLDER", "/opt/korvex/windows");
    MyCString folder;
    EXPECT_EQ(GetWindowsFolder(folder), 1);
    EXPECT_EQ(Str(folder), "/opt/korvex/windows");
}

// ---------------------------------------------------------------------------
// Folder browser and clipboard.

class ScriptedBrowser : public platform::UiHost {
public:
    // Puts itself in place of the current UI host for as long as it lives. The destructor puts the
    // former host back, so nested browsers have to end in reverse order.
    ScriptedBrowser() { previous_ = platform::SetUiHost(this); }
    ~ScriptedBrowser() override { platform::SetUiHost(previous_); }
    bool BrowseForFolder(const platform::FolderBrowserRequest& request, std::string& chosen) override
    {
        // Keeps a copy of the request for the test to look at. The answer is written even when
        // accept is false, so a helper that took the text of a cancelled dialog would be caught.
        requests.push_back(request);
        chosen = answer;
        return accept;
    }
    std::vector<platform::FolderBrowserRequest> requests;
    std::string answer = "/data/models";
    bool accept = true;

private:
    platform::UiHost* previous_ = nullptr;
};

TEST(FileHelpersTest, BrowseForFolderAsksTheUiHost)
{
    ScriptedBrowser browser;
    MyCString folder("unchanged");
    EXPECT_EQ(BrowseForFolder(folder, "c:\\models"), 1);
    EXPECT_EQ(Str(folder), "/data/models");
    ASSERT_EQ(browser.requests.size(), 1u);
    // Refers to an element of the vector, and a later call can move the elements. It is therefore
    // not used after the next BrowseForFolder; the checks below ask for back() again.
    const platform::FolderBrowserRequest& request = browser.requests[0];
    EXPECT_EQ(request.title, "Select a Folder");
    EXPECT_EQ(request.caption, "Korvex Browse For Folder");
    EXPECT_EQ(request.initialFolder, "c:\\models");
    EXPECT_TRUE(request.fileSystemOnly);
    EXPECT_TRUE(request.topmost);

    // The shared buffer holds at most 260 characters.
    std::string longFolder(300, 'x');
    BrowseForFolder(folder, longFolder.c_str());
    EXPECT_EQ(browser.requests.back().initialFolder, longFolder.substr(0, 260));
    BrowseForFolder(folder, "");
    EXPECT_EQ(browser.requests.back().initialFolder, "");

    // Set back by hand, as the first call stored a folder here. An accepted but empty answer and a
    // cancelled one with text must both give 0 and leave it alone.
    folder = "unchanged";
    browser.answer = "";  // no file-system folder
    EXPECT_EQ(BrowseForFolder(folder, "c:\\"), 0);
    browser.accept = false;
    browser.answer = "/ignored";
    EXPECT_EQ(BrowseForFolder(folder, "c:\\"), 0);
    EXPECT_EQ(Str(folder), "unchanged");
}

// This test installs no browser of its own; the host then in place must answer as if the dialog
// had been cancelled.
TEST(FileHelpersTest, BrowseForFolderWithoutAPersonIsCancelled)
{
    MyCString folder("unchanged");
    EXPECT_EQ(BrowseForFolder(folder, "/tmp"), 0);
    EXPECT_EQ(Str(folder), "unchanged");
}

// The clipboard and its injected failure outlive a test, so TearDown resets both. The tests may
// therefore end with the clipboard open.
class FileHelpersClipboardTest : public testing::Test {
protected:
    void TearDown() override
    {
        platform::InjectClipboardFailure(platform::ClipboardFailure::None);
        platform::CloseClipboard();
    }
    // Only the addresses of these two matter: they stand for two different window handles.
    int window_ = 0;
    int other_ = 0;
};

// The literal is split before the C because a hex escape takes in all hex digits that follow, and
// C is one. Both clipboard formats must return the same bytes.
TEST_F(FileHelpersClipboardTest, CopyTextToClipboardPutsTheTextUnchanged)
{
    // Non-ASCII text arrives as it was given.
    const char* text = "x = 1.5 \xC2\xB0" "C\r\nAmplitude \xC3\xA4";
    MyCString error;
    ASSERT_EQ(CopyTextToClipboard(&window_, text, error), 1);
    std::string data;
    ASSERT_TRUE(platform::GetClipboardData(platform::CF_TEXT, data));
    EXPECT_EQ(data, text);
    ASSERT_TRUE(platform::GetClipboardData(platform::CF_UNICODETEXT, data));
    EXPECT_EQ(data, text);
    EXPECT_EQ(platform::GetClipboardOwner(), &window_);
    // Closed again: another owner can open it.
    EXPECT_TRUE(platform::OpenClipboard(&other_));
}

TEST_F(FileHelpersClipboardTest, CopyTextToClipboardFailures)
{
    MyCString error;
    platform::InjectClipboardFailure(platform::ClipboardFailure::Open);
    EXPECT_EQ(CopyTextToClipboard(&window_, "text", error), 0);
    EXPECT_EQ(Str(error), "Cannot open the Clipboard");

    // This failure comes after the clipboard was opened, so the helper has to close it on the way
    // out; the lines below check that it did.
    platform::InjectClipboardFailure(platform::ClipboardFailure::Empty);
    EXPECT_EQ(CopyTextToClipboard(&window_, "text", error), 0);
    EXPECT_EQ(Str(error), "Cannot empty the Clipboard");

    // The failed copy did not leave the clipboard open.
    platform::InjectClipboardFailure(platform::ClipboardFailure::None);
    EXPECT_TRUE(platform::OpenClipboard(&other_));
    // Must be closed again, or the last copy could not open the clipboard for window_.
    EXPECT_TRUE(platform::CloseClipboard());
    EXPECT_EQ(CopyTextToClipboard(&window_, "text", error), 1);
}

}  // namespace
