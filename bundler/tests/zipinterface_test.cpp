// ZipInterface: archives that other unpackers read, and crafted archives
// that must not write outside the chosen folder.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bundler/zipinterface.h"

namespace {

namespace fs = std::filesystem;

// Owns one folder per test below gtest's temporary directory and removes it when the test ends.
// Its subfolder "inside" is where the tests unpack, so a file that escapes still lands in the
// scratch folder, where the test can see it.
class Scratch {
public:
    // The process id keeps two runs going at the same time out of each other's folder.
    explicit Scratch(const std::string& name)
        : path_(fs::path(::testing::TempDir()) / ("bundler_" + name + "_" + std::to_string(::getpid())))
    {
        // A crashed run with the same process id may have left files behind, and those would be
        // counted as unpacked ones.
        fs::remove_all(path_);
        fs::create_directories(path_ / "inside");
    }
    ~Scratch() { fs::remove_all(path_); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    std::string Path() const { return path_.string(); }

private:
    fs::path path_;
};

// Binary mode keeps NUL and line-end bytes as given, and an existing file is replaced.
void Write(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, so comparing the result with non-empty
// text also proves that the file exists.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The exit status of a shell line (the test's own commands, fixed texts).
int Shell(const std::string& line)
{
    // std::system gives a wait status, not an exit code. A shell ended by a signal has no exit
    // code and comes back as -1, which equals none of the codes the tests expect.
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveProgram(const char* name) { return Shell(std::string("command -v ") + name + " >/dev/null 2>&1") == 0; }

// Writes an archive with libzip directly: names exactly as given; a name
// ending in "@" becomes a symbolic link to "/tmp".
void Craft(const std::string& archive, const std::vector<std::string>& names)
{
    int code = 0;
    // ZIP_TRUNCATE ignores the content of an archive already at that path, so the result holds the
    // given names and nothing else.
    zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr);
    for (std::string name : names) {
        // "link@" is stored as the entry "link" whose data is the link target "/tmp", which is how
        // zip archives represent a symbolic link.
        const bool link = name.back() == '@';
        if (link) name.pop_back();
        const char* data = link ? "/tmp" : "crafted";
        // The last argument 0 tells libzip not to free the buffer. It reads the buffer only in
        // zip_close, so the data must live until then, as string literals do.
        zip_source_t* src = zip_source_buffer(z, data, std::strlen(data), 0);
        const zip_int64_t i = zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_RAW);
        ASSERT_GE(i, 0) << name;
        // Unix archives keep the file mode in the upper 16 bits of the external attributes.
        // WriteEntry looks at these very bits to recognise a link.
        if (link)
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    // The archive file is written here; until this call the entries exist only in libzip's
    // structures.
    ASSERT_EQ(zip_close(z), 0);
}

// Every file below `root` (relative names).
std::vector<std::string> FilesBelow(const std::string& root)
{
    // The iterator does not descend into linked folders, and is_directory() follows links, so a
    // link to a folder is neither entered nor listed. Sorting makes up for the unspecified order
    // in which a folder is read.
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

// Pins down the rule on which both packing and unpacking rely: what is stored is a relative path
// with forward slashes.
TEST(ZipInterfaceTest, NamesAreStoredWithSlashesAndNoRoot)
{
    struct Case {
        const char* given;
        const char* stored;  // null: refused
    };
    // ".." is refused and never resolved, so even "a/../b", which would stay inside the folder,
    // has no stored form. A drive, a leading slash and "." parts are dropped instead, and a name
    // of which nothing is left is refused.
    const Case cases[] = {{"a.txt", "a.txt"},       {"sub\\b.txt", "sub/b.txt"},   {"C:\\m\\x.kv", "m/x.kv"},
                          {"/abs/y.n", "abs/y.n"}, {"./d/./e", "d/e"},            {"../up.txt", nullptr},
                          {"a/../b", nullptr},     {"a\\..\\..\\b", nullptr},     {"", nullptr},
                          {"/", nullptr}};
    for (const Case& c : cases) {
        std::string stored;
        EXPECT_EQ(ZipInterface::NormalizeEntryName(c.given, stored), c.stored != nullptr) << c.given;
        if (c.stored) {
            EXPECT_EQ(stored, c.stored) << c.given;
        }
    }
}

// Gives each test a fresh archive of two entries, written by ZipInterface itself, to be read back
// by different readers.
class WrittenArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Write(dir / "src/model.kv", "model text\n");
        // The length is given because the text holds a NUL, at which a plain literal would end: 6
        // + 1 + 4 + 2 = 13 bytes.
        Write(dir / "src/data/run.n", std::string("binary\0data\r\n", 13));
        ZipInterface zip;
        zip.SetZipFileName(archive.c_str());
        ASSERT_EQ(zip.OpenZipFile(0), 1) << zip.GetLastError();
        ASSERT_EQ(zip.AddToFile((dir / "src/model.kv").c_str(), "model.kv", "the model"), 1) << zip.GetLastError();
        ASSERT_EQ(zip.AddToFile((dir / "src/data/run.n").c_str(), "data\\run.n", ""), 1) << zip.GetLastError();
        // A refused file must not spoil the archive: this call and the one with "..\evil" fail,
        // yet closing succeeds and the tests find just the two good entries.
        EXPECT_EQ(zip.AddToFile((dir / "src/missing").c_str(), "missing", ""), 0);
        EXPECT_NE(zip.GetLastError().find("missing"), std::string::npos);
        EXPECT_EQ(zip.AddToFile((dir / "src/model.kv").c_str(), "..\\evil", ""), 0);
        ASSERT_EQ(zip.CloseZipFile(), 1) << zip.GetLastError();
    }
    // Must be declared before `archive`, whose initialiser uses it; members are initialised in the
    // order of declaration.
    Scratch dir{"written"};
    std::string archive = dir / "pack.kvz";
};

TEST_F(WrittenArchiveTest, ListsAndExtractsWithItsOwnReader)
{
    ZipInterface zip;
    zip.SetZipFileName(archive.c_str());
    ZipInterface::NameList names;
    ASSERT_EQ(zip.GetContentsOfFile(names), 1);
    // Entries are listed in the order in which they were added, under their stored names, so the
    // backslash given in SetUp has become a slash.
    ASSERT_EQ(names.GetSize(), 2);
    EXPECT_STREQ(*names[0], "model.kv");
    EXPECT_STREQ(*names[1], "data/run.n");
    ASSERT_EQ(zip.ExtractAllFilesToPath(names, (dir / "inside").c_str(), 1), 1) << zip.GetLastError();
    EXPECT_EQ(Read(dir / "inside/data/run.n"), std::string("binary\0data\r\n", 13));
    ASSERT_EQ(zip.ExtractFileToPath("data\\run.n", (dir / "flat").c_str(), 0), 0);  // no such folder
    fs::create_directories(dir / "flat");
    // The backslash name is not in the archive as such; LocateFile finds it on its second try,
    // with the normalised "data/run.n". The last argument 0 drops "data/", which leaves
    // "flat/run.n".
    ASSERT_EQ(zip.ExtractFileToPath("data\\run.n", (dir / "flat").c_str(), 0), 1) << zip.GetLastError();
    EXPECT_TRUE(fs::exists(dir / "flat/run.n"));
    // The list holds strings allocated with new in AllocateCStringToList, so each test hands it
    // back this way.
    ZipInterface::CleanStringArray(names);
}

// The base ConfirmOverwrite answers 0, which keeps the file and still counts as success. A result
// of 1 therefore does not prove that anything was written.
TEST_F(WrittenArchiveTest, ExistingFilesAreKeptByTheBase)
{
    Write(dir / "inside/model.kv", "mine");
    ZipInterface zip;
    zip.SetZipFileName(archive.c_str());
    EXPECT_EQ(zip.ExtractFileToPath("model.kv", (dir / "inside").c_str(), 1), 1);
    EXPECT_EQ(Read(dir / "inside/model.kv"), "mine");
}

TEST_F(WrittenArchiveTest, InfoZipListsAndExtracts)
{
    if (!HaveProgram("unzip")) GTEST_FAIL() << "Info-ZIP unzip is not installed: install the Debian package unzip";
    // The -t option unpacks in memory and compares the CRCs without writing any files.
    EXPECT_EQ(Shell("unzip -tq '" + archive + "' >/dev/null"), 0);
    EXPECT_EQ(Shell("cd '" + dir.Path() + "' && mkdir -p byunzip && cd byunzip && unzip -q ../pack.kvz"), 0);
    EXPECT_EQ(Read(dir / "byunzip/model.kv"), "model text\n");
    EXPECT_EQ(Read(dir / "byunzip/data/run.n"), std::string("binary\0data\r\n", 13));
    // The status of a pipeline is that of its last command, so this is 0 only when grep finds the
    // name.
    EXPECT_EQ(Shell("unzip -l '" + archive + "' | grep -q 'data/run.n'"), 0);
}

TEST_F(WrittenArchiveTest, PythonZipfileListsAndExtracts)
{
#ifndef KVX_PYTHON
    GTEST_FAIL() << "no Python interpreter was found at configure time: install the Debian package python3";
#else
    // testzip() reads each entry and returns None when all CRCs agree. The script also checks the
    // order of the names and the comment given in SetUp; a failed assert ends Python with a
    // non-zero status.
    const std::string script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "assert z.namelist() == ['model.kv', 'data/run.n'], z.namelist()\n"
        "assert z.getinfo('model.kv').comment == b'the model'\n"
        "z.extractall(sys.argv[2])\n";
    Write(dir / "check.py", script);
    EXPECT_EQ(Shell(std::string(KVX_PYTHON) + " '" + (dir / "check.py") + "' '" + archive + "' '" + (dir / "bypython") + "'"),
              0);
    EXPECT_EQ(Read(dir / "bypython/data/run.n"), std::string("binary\0data\r\n", 13));
#endif
}

struct CraftedCase {
    const char* name;
    std::vector<std::string> entries;
    // False for "linked/evil.txt": without its folder the name is just "evil.txt", which may
    // rightly be placed in the target folder.
    bool flatRefused = true;  // also refused by file name alone
};

// gtest calls this to show a parameter, which would otherwise be printed as raw bytes.
void PrintTo(const CraftedCase& c, std::ostream* os) { *os << c.name; }

class CraftedArchiveTest : public ::testing::TestWithParam<CraftedCase> {};

TEST_P(CraftedArchiveTest, IsRefusedAndWritesNothingOutside)
{
    Scratch dir(std::string("crafted_") + GetParam().name);
    const std::string archive = dir / "evil.kvz";
    Craft(archive, GetParam().entries);
    fs::create_directories(dir / "outside");
    // The link lies inside the target folder and leads out of it, so the entry "linked/evil.txt"
    // would reach "outside" if unpacking followed it.
    fs::create_symlink(dir / "outside", dir / "inside/linked");
    // `keep` is passed as keepRelativePaths. Both values are tried unless the flat form is
    // legitimate, in which case the loop starts at 1.
    for (int keep = GetParam().flatRefused ? 0 : 1; keep <= 1; ++keep) {
        ZipInterface zip;
        zip.SetZipFileName(archive.c_str());
        ZipInterface::NameList names;
        ASSERT_EQ(zip.GetContentsOfFile(names), 1);
        // Names with ".." are refused with keep 0 as well, because the whole stored name is
        // normalised before its folders are cut off.
        EXPECT_EQ(zip.ExtractAllFilesToPath(names, (dir / "inside").c_str(), keep), 0);
        EXPECT_FALSE(zip.GetLastError().empty());
        ZipInterface::CleanStringArray(names);
    }
    EXPECT_TRUE(FilesBelow(dir / "outside").empty());
    // Only the archive and files below "inside" may exist; rfind with position 0 is a test for the
    // prefix.
    for (const std::string& file : FilesBelow(dir.Path()))
        EXPECT_TRUE(file == "evil.kvz" || file.rfind("inside/", 0) == 0) << file;
}

// The names become part of the test names, so they have to be distinct and made of letters and
// digits.
const CraftedCase kCrafted[] = {
    {"DotDot", {"../evil.txt"}},
    {"DeepDotDot", {"a/../../evil.txt"}},
    {"BackslashDotDot", {"a\\..\\..\\evil.txt"}},
    {"SymbolicLink", {"link@"}},
    {"ThroughExistingLink", {"linked/evil.txt"}, false},
};

INSTANTIATE_TEST_SUITE_P(Archives, CraftedArchiveTest, ::testing::ValuesIn(kCrafted),
                         [](const ::testing::TestParamInfo<CraftedCase>& info) { return info.param.name; });

TEST(ZipInterfaceTest, AbsoluteNamesStayInsideTheFolder)
{
    Scratch dir("absolute");
    // The entry's name is the full path of a file beside "inside". Unpacked literally it would
    // land there, whereas with its folders dropped it becomes "inside/outside.txt".
    Craft(dir / "abs.kvz", {dir / "outside.txt"});
    ZipInterface zip;
    zip.SetZipFileName((dir / "abs.kvz").c_str());
    ZipInterface::NameList names;
    ASSERT_EQ(zip.GetContentsOfFile(names), 1);
    ASSERT_EQ(zip.ExtractAllFilesToPath(names, (dir / "inside").c_str(), 0), 1) << zip.GetLastError();
    EXPECT_FALSE(fs::exists(dir / "outside.txt"));
    EXPECT_TRUE(fs::exists(dir / "inside/outside.txt"));
    ZipInterface::CleanStringArray(names);
}

TEST(ZipInterfaceTest, DamagedArchiveIsRefused)
{
    Scratch dir("damaged");
    Write(dir / "src.txt", std::string(5000, 'x'));
    ZipInterface zip;
    zip.SetZipFileName((dir / "d.kvz").c_str());
    ASSERT_EQ(zip.OpenZipFile(0), 1);
    ASSERT_EQ(zip.AddToFile((dir / "src.txt").c_str(), "src.txt", ""), 1);
    ASSERT_EQ(zip.CloseZipFile(), 1);
    const std::string bytes = Read(dir / "d.kvz");
    // The end record, from which a reader finds the directory, is at the very end, so half the
    // file has lost it.
    Write(dir / "d.kvz", bytes.substr(0, bytes.size() / 2));
    ZipInterface::NameList names;
    EXPECT_EQ(zip.GetContentsOfFile(names), 0);
    EXPECT_NE(zip.GetLastError().find("cannot open"), std::string::npos);
    Write(dir / "notzip.kvz", "plain text");
    zip.SetZipFileName((dir / "notzip.kvz").c_str());
    EXPECT_EQ(zip.OpenZipFile(1), 0);
}

// An archive beyond the bounds of entries or unpacked bytes is refused as a
// whole when it is opened: nothing of it is written. The sizes are those
// the archive declares; one declaring more than its data inflates to is
// caught by the same bound.
TEST(ZipInterfaceTest, ArchivesBeyondTheBoundsAreRefusedWhole)
{
    Scratch dir("bounds");
    std::vector<std::string> many;
    // The loop includes the bound itself, so the archive holds one entry too many: f0 to f10000
    // are 10001 names.
    for (int i = 0; i <= ZipInterface::kDefaultMaxEntries; ++i) many.push_back("f" + std::to_string(i));
    ASSERT_NO_FATAL_FAILURE(Craft(dir / "many.kvz", many));
    ASSERT_NO_FATAL_FAILURE(Craft(dir / "few.kvz", {"a", "b", "c"}));
    // A small entry whose local and directory records claim 3 GiB (records
    // that disagree are refused as inconsistent before the bounds count).
    ASSERT_NO_FATAL_FAILURE(Craft(dir / "claims.kvz", {"big"}));
    std::string bytes = Read(dir / "claims.kvz");
    // The signature of a directory record. The unpacked size is at offset 24 of that record and at
    // offset 22 of the local record, which starts the file.
    const std::size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    // 3221225472 bytes: above the default bound of 2147483648, yet it still fits the 32-bit size
    // field.
    const std::uint32_t claimed = 0xC0000000u;
    std::memcpy(&bytes[central + 24], &claimed, 4);
    ASSERT_EQ(bytes.compare(0, 4, "PK\x03\x04"), 0);
    std::memcpy(&bytes[22], &claimed, 4);
    Write(dir / "claims.kvz", bytes);

    struct Case {
        std::string archive;
        long long maxEntries, maxBytes;
        std::string error;
    };
    // Each crafted entry holds the 7 bytes of "crafted", so the three in few.kvz unpack to 21, one
    // more than the bound of 20 in the last case.
    const Case cases[] = {
        {dir / "many.kvz", ZipInterface::kDefaultMaxEntries, ZipInterface::kDefaultMaxUnpackedBytes,
         "holds 10001 entries, more than the 10000 an archive may hold; nothing was unpacked"},
        {dir / "claims.kvz", ZipInterface::kDefaultMaxEntries, ZipInterface::kDefaultMaxUnpackedBytes,
         "would unpack to more than 2147483648 bytes; nothing was unpacked"},
        {dir / "few.kvz", 2, 1000, "holds 3 entries, more than the 2 an archive may hold"},
        {dir / "few.kvz", 3, 20, "would unpack to more than 20 bytes"},
    };
    for (const Case& c : cases) {
        ZipInterface zip;
        // The bounds are applied when the archive is opened, so they have to be set before the
        // first reading call.
        zip.SetUnpackBounds(c.maxEntries, c.maxBytes);
        zip.SetZipFileName(c.archive.c_str());
        ZipInterface::NameList names;
        EXPECT_EQ(zip.GetContentsOfFile(names), 0) << c.archive;
        EXPECT_NE(zip.GetLastError().find(c.error), std::string::npos) << zip.GetLastError();
        // The refused listing left the list empty, and unpacking an empty list would succeed. With
        // one name in it, the extraction tries to open the archive again and meets the same bound.
        ZipInterface::AllocateCStringToList(names, "a");
        EXPECT_EQ(zip.ExtractAllFilesToPath(names, (dir / "inside").c_str(), 1), 0);
        EXPECT_TRUE(FilesBelow(dir / "inside").empty()) << c.archive;
        ZipInterface::CleanStringArray(names);
    }
    // Within the bounds all is unpacked.
    ZipInterface zip;
    // Exactly 3 entries and 21 bytes: reaching a bound is allowed, only exceeding it is refused.
    zip.SetUnpackBounds(3, 21);
    zip.SetZipFileName((dir / "few.kvz").c_str());
    ZipInterface::NameList names;
    ASSERT_EQ(zip.GetContentsOfFile(names), 1);
    EXPECT_EQ(zip.ExtractAllFilesToPath(names, (dir / "inside").c_str(), 1), 1) << zip.GetLastError();
    EXPECT_EQ(FilesBelow(dir / "inside"), (std::vector<std::string>{"a", "b", "c"}));
    ZipInterface::CleanStringArray(names);
}

}  // namespace
