/*
 * Checks how sectioned text is split and where a file name is looked for. The splitting tests
 * write bytes to a file in a temporary folder, run SectionFile over it and compare plain copies of
 * the sections. The search tests redirect the user folder through an environment variable and
 * change the current folder, both by guard objects that live as long as the test body. The last
 * group compares data folders for given module folders and touches no file.
 */
#include "unitseditor/database/sectionfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/tests/testenv.h"
#include "unitseditor/database/tests/unitstestfiles.h"

namespace {

using unitstest::TempFolder;
using unitstest::WriteFile;

struct ReadSection {
    std::string name;
    std::vector<std::string> lines;
};

// Copies the sections into standard types, so that the result outlives the SectionFile and whole
// files compare with one EXPECT_EQ. The inner loop ends when GetLine returns 0 past the last line.
std::vector<ReadSection> Sections(const SectionFile& file)
{
    std::vector<ReadSection> out;
    for (int i = 0; i < file.sections.GetSize(); ++i) {
        ReadSection s{static_cast<const char*>(file.sections[i]->name), {}};
        MyCString line;
        for (int k = 0; SectionFile::GetLine(file.sections[i], k, line); ++k) s.lines.push_back(static_cast<const char*>(line));
        out.push_back(s);
    }
    return out;
}

class SectionFileTest : public ::testing::Test {
protected:
    // Reads the bytes as a file; the sections, or none when Read refused.
    std::vector<ReadSection> ReadBytes(const std::string& bytes, int* result = nullptr)
    {
        // The same file is written anew by each call, so one test can read several texts in a row.
        WriteFile(folder.At("f.ini"), bytes);
        SectionFile file(folder.At("f.ini").c_str());
        int r = file.Read();
        if (result) *result = r;
        return Sections(file);
    }

    TempFolder folder;
};

// Comparing vectors of ReadSection in EXPECT_EQ needs this operator for their elements.
bool operator==(const ReadSection& a, const ReadSection& b)
{
    return a.name == b.name && a.lines == b.lines;
}

// googletest finds this function through the namespace of the type and uses it to show sections
// readably when a comparison fails.
void PrintTo(const ReadSection& s, std::ostream* os)
{
    *os << "[" << s.name << "]";
    for (const auto& l : s.lines) *os << " '" << l << "'";
}

TEST_F(SectionFileTest, SectionsCommentsAndBlanks)
{
    int result = 0;
    // The line before the first header and the header without "]" appear in no section, and "c=d"
    // after that broken header still lands in the second one. "[]" opens a section with an empty
    // name.
    auto sections = ReadBytes(
        "before=dropped\n"
        "[First]\n"
        "  key = value  \n"
        "; a comment\n"
        "   ; an indented comment\n"
        "\n"
        " \t \n"
        "\tindented=1\n"
        "  [ Second ]  tail \n"
        "a=b\n"
        "[no close\n"
        "c=d\n"
        "[]\n"
        "e\n",
        &result);
    EXPECT_EQ(result, 1);
    std::vector<ReadSection> expected = {
        {"First", {"key = value  ", "indented=1"}},
        // Text behind the "]" becomes part of the name.
        {"Second    tail", {"a=b", "c=d"}},
        {"", {"e"}},
    };
    EXPECT_EQ(sections, expected);
}

TEST_F(SectionFileTest, CrLfAndCtrlZ)
{
    // The Ctrl-Z after the last line end adds no line, and the blank before the CR in "x=1 " stays
    // because just the CR is taken off.
    auto sections = ReadBytes("[A]\r\nx=1 \r\n\r\ny=2\r\n\x1A");
    std::vector<ReadSection> expected = {{"A", {"x=1 ", "y=2"}}};
    EXPECT_EQ(sections, expected);
    // Ctrl-Z ends the text wherever it stands.
    sections = ReadBytes("[A]\nx=1\n\x1A[B]\ny=2\n");
    expected = {{"A", {"x=1"}}};
    EXPECT_EQ(sections, expected);
}

TEST_F(SectionFileTest, LastLineWithoutLineEndIsLikeAnyOther)
{
    // The end of the file closes a line as a line feed does, whether the line is content, a header
    // or a comment. A header at the very end yields a section without lines.
    std::vector<ReadSection> expected = {{"A", {"x=1"}}, {"B", {}}};
    EXPECT_EQ(ReadBytes("[A]\nx=1\n[B]"), expected);
    expected = {{"A", {"x=1", "y=2"}}};
    EXPECT_EQ(ReadBytes("[A]\nx=1\ny=2"), expected);
    expected = {{"A", {}}};
    EXPECT_EQ(ReadBytes("[A]"), expected);
    expected = {{"A", {}}};
    EXPECT_EQ(ReadBytes("[A]\n;comment"), expected);
}

TEST_F(SectionFileTest, LineLimit)
{
    // Two characters are left for "k=", so the line has exactly 2047, and the CR behind it must
    // not count.
    const std::string longest(SectionFile::kMaxLineLength - 2, 'x');
    int result = 0;
    auto sections = ReadBytes("[A]\nk=" + longest + "\r\n", &result);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].lines[0].size(), static_cast<std::size_t>(SectionFile::kMaxLineLength));

    // With the "y" the line has 2048 characters, one too many with either line end. In the last
    // case "[B]" joins the same line, which makes it longer still.
    for (const char* end : {"\n", "\r\n", ""}) {
        sections = ReadBytes("[A]\nk=" + longest + "y" + end + "[B]\n", &result);
        EXPECT_EQ(result, 0) << "line end '" << end << "'";
        EXPECT_TRUE(sections.empty());
    }
    // A huge line is refused without being held.
    sections = ReadBytes("[A]\n" + std::string(1 << 20, 'z') + "\n", &result);
    EXPECT_EQ(result, 0);
}

TEST_F(SectionFileTest, ZeroByteIsNoText)
{
    int result = 1;
    // The length 10 is given because a plain C string would end at the zero byte: four bytes for
    // each of the first two lines, then the zero byte and its line feed.
    auto sections = ReadBytes(std::string("[A]\nx=1\n\0\n", 10), &result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(sections.empty());
}

TEST_F(SectionFileTest, FindSectionAndGetLine)
{
    WriteFile(folder.At("f.ini"), "[Units]\na\n[units]\nb\n[Units]\nc\n");
    SectionFile file(folder.At("f.ini").c_str());
    ASSERT_EQ(file.Read(), 1);
    const SectionFile::Section* units = file.FindSection("Units");
    ASSERT_NE(units, nullptr);
    // The old text shows that the first GetLine writes to `line`; the failed calls after it must
    // leave "a" standing.
    MyCString line("old");
    EXPECT_EQ(SectionFile::GetLine(units, 0, line), 1);
    EXPECT_STREQ(line, "a");  // the first of that exact name
    EXPECT_EQ(SectionFile::GetLine(units, 1, line), 0);
    EXPECT_EQ(SectionFile::GetLine(units, -1, line), 0);
    EXPECT_EQ(SectionFile::GetLine(nullptr, 0, line), 0);
    EXPECT_STREQ(line, "a");
    EXPECT_EQ(file.FindSection("UNITS"), nullptr);
    EXPECT_EQ(file.FindSection(nullptr), nullptr);
}

TEST_F(SectionFileTest, WhatCannotBeReadGivesZero)
{
    ASSERT_EQ(::mkdir(folder.At("dir.ini").c_str(), 0700), 0);
    // A pipe without a writer would hold up a blocking open for good, so this case also proves
    // that Read opens without waiting.
    ASSERT_EQ(::mkfifo(folder.At("fifo.ini").c_str(), 0600), 0);
    for (std::string name : {folder.At("missing.ini"), folder.At("dir.ini"), folder.At("fifo.ini"), std::string(),
                             std::string("   ")}) {
        SectionFile file(name.c_str());
        EXPECT_EQ(file.Read(), 0) << name;
    }
    // Nothing is created by reading.
    EXPECT_NE(::access(folder.At("missing.ini").c_str(), F_OK), 0);
}

TEST_F(SectionFileTest, AbsoluteNamesAreTakenAsTheyAre)
{
    WriteFile(folder.At("abs.ini"), "[S]\nx\n");
    SectionFile file(("  " + folder.At("abs.ini") + " ").c_str());
    EXPECT_EQ(file.Read(), 1);
    EXPECT_STREQ(SectionFile::ResolvePath(("  " + folder.At("abs.ini")).c_str()), folder.At("abs.ini").c_str());
    // A path with a drive counts as rooted and is returned unchanged, although no such file exists
    // here.
    EXPECT_STREQ(SectionFile::ResolvePath("c:\\units\\x.ini"), "c:\\units\\x.ini");
}

// Changes the current folder for the length of a scope. The current folder belongs to the whole
// process, so it has to be put back before another test runs.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& path)
    {
        char buffer[4096];
        if (::getcwd(buffer, sizeof buffer)) saved_ = buffer;
        ok_ = ::chdir(path.c_str()) == 0;
    }
    ~CurrentFolder()
    {
        // Stopping the program is better than running the following tests in the wrong folder. If
        // the old folder could not be read, saved_ is empty and no way back is tried.
        if (!saved_.empty() && ::chdir(saved_.c_str()) != 0) std::abort();
    }
    bool Ok() const { return ok_; }

private:
    std::string saved_;
    bool ok_ = false;
};

TEST_F(SectionFileTest, BareNameIsNeverTakenFromTheCurrentFolder)
{
    // The user folder is pointed elsewhere, or the search could find the file there and the test
    // would prove nothing about the current folder.
    platform::ScopedEnv user("KORVEX_WINDOWS_FOLDER", folder.At("user").c_str());
    WriteFile(folder.At("planted-units.ini"), "[Units]\n");
    CurrentFolder here(folder.Path());
    ASSERT_TRUE(here.Ok());
    EXPECT_TRUE(SectionFile::ResolvePath("planted-units.ini").IsEmpty());
    SectionFile file("planted-units.ini");
    EXPECT_EQ(file.Read(), 0);
    // A path with a folder part is the caller's choice.
    EXPECT_STREQ(SectionFile::ResolvePath("./planted-units.ini"), "./planted-units.ini");
    SectionFile explicitPath("./planted-units.ini");
    EXPECT_EQ(explicitPath.Read(), 1);
}

TEST_F(SectionFileTest, BareNameIsFoundInTheUserFolder)
{
    platform::ScopedEnv user("KORVEX_WINDOWS_FOLDER", folder.Path().c_str());
    WriteFile(folder.At("only-in-user-folder.ini"), "[S]\nx\n");
    EXPECT_STREQ(SectionFile::ResolvePath("only-in-user-folder.ini"), folder.At("only-in-user-folder.ini").c_str());
    MyCArray<MyCString*> folders;
    SectionFile::GetSearchFolders(folders);
    // Checked first, because the next line takes the last entry by its index. The user folder is
    // expected at the end of the search order.
    ASSERT_GE(folders.GetSize(), 1);
    EXPECT_STREQ(*folders[folders.GetSize() - 1], folder.Path().c_str());
    folders.DeleteAll();
}

TEST_F(SectionFileTest, ShippedUnitsFileIsFoundBesideTheLibraries)
{
    // The build keeps it in share/korvex beside bin/, as an installation does.
    MyCString found = SectionFile::ResolvePath("QuantitiesAndUnits.ini");
    ASSERT_FALSE(found.IsEmpty());
    EXPECT_NE(std::string(static_cast<const char*>(found)).find("/share/korvex/QuantitiesAndUnits.ini"), std::string::npos)
        << found;
}

}  // namespace

namespace {

TEST(SectionFileSearch, DataFolderBesideTheInstallation)
{
    // "/usr/BIN" shows that case is ignored, "/lib/korvex" that nothing may be left in front of
    // the tail, and "/srv/library" that a tail counts just at the end of the path.
    const struct {
        const char* module;
        const char* data;
    } cases[] = {
        {"/opt/korvex/lib/korvex", "/opt/korvex/share/korvex"},
        {"/home/u/src/build/bin", "/home/u/src/build/share/korvex"},
        {"/usr/lib", "/usr/share/korvex"},
        {"/usr/BIN", "/usr/share/korvex"},
        {"/lib/korvex", "/share/korvex"},
        {"/srv/tools", "/srv/tools/share/korvex"},
        {"/srv/library", "/srv/library/share/korvex"},
    };
    for (const auto& c : cases) EXPECT_STREQ(SectionFile::DataFolderFor(c.module), c.data) << c.module;
}

}  // namespace
