// The window, dialog and font services: their rules on tables of cases, and
// the dialogs answered by the scripted person.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/draw/gdi.h"
#include "platform/profile.h"
#include "platform/tests/privateprofile.h"
#include "platform/ui/scriptedui.h"
#include "platform/windows.h"
#include "shellkit/canvasstate.h"
#include "shellkit/fontservices.h"
#include "shellkit/windowservices.h"

namespace {

namespace fs = std::filesystem;

// Gives each test an empty-handed start: a temporary folder, a private profile and a scripted
// person. The profile and the person are members, so they exist before SetUp runs and last for one
// test only; answers queued in one test cannot reach the next.
class WindowServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        folder = fs::path(::testing::TempDir()) / ("shellkit_services_" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    platform::ScopedPrivateProfile profile{"shellkit_services_profile"};
    fs::path folder;
    ui::ScriptedUi person;
};

// Spelled out again instead of shared with the code under test, so renaming the section there
// shows up as a failure in the confirmed case below.
constexpr char kColours[] = "tools\\graph editor\\colors";

TEST_F(WindowServices, ChooseColorCancelledReturnsItsArgumentAndWritesNothing)
{
    // An answer of nullopt stands for a cancelled dialog. The custom colours are still read before
    // the dialog opens, which is why the request can be checked while the profile stays empty.
    person.AnswerNextColor(std::nullopt);
    EXPECT_EQ(MyChooseColor(0x123456), 0x123456u);
    EXPECT_TRUE(platform::GetProfileKeys(kColours).empty());
    ASSERT_EQ(person.ColorRequests().size(), 1u);
    EXPECT_EQ(person.ColorRequests()[0].custom[15], 16777215u);  // white until stored
}

TEST_F(WindowServices, ChooseColorConfirmedStoresAllSixteenCustomColours)
{
    // One slot is seeded so that a stored colour can be followed into the request and back out to
    // the profile.
    platform::WriteProfileInt(kColours, "color3", 255);
    // The list replaces slots 0 and 1 only. Slot 1 therefore comes back as 2, slot 3 keeps its
    // seeded 255, and the untouched slot 15 is written with the white default, which makes 16 keys
    // in all.
    person.AnswerNextColor(0x00FF00, {1, 2});
    EXPECT_EQ(MyChooseColor(0), 0x00FF00u);
    EXPECT_EQ(person.ColorRequests()[0].custom[3], 255u);
    EXPECT_EQ(platform::GetProfileKeys(kColours).size(), 16u);
    EXPECT_EQ(platform::GetProfileInt(kColours, "color1", -1), 2);
    EXPECT_EQ(platform::GetProfileInt(kColours, "color3", -1), 255);
    EXPECT_EQ(platform::GetProfileInt(kColours, "color15", -1), 16777215);
}

TEST_F(WindowServices, FileDialogsGiveThePathAndTheFilterIndex)
{
    person.AnswerNextFile({"/models/a.emf"}, 2);
    int index = 1;
    // The filter text is pairs of description and pattern split by bars and closed by two bars, so
    // this one yields two filters. The index goes in as 1 and must come back as the 2 that the
    // person picked.
    const char* path = FileOpenDialog("Open", "", "/models", "emf", "Models (*.emf)|*.emf|All files (*.*)|*.*||", &index);
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path, "/models/a.emf");
    EXPECT_EQ(index, 2);
    const ui::FileDialogRequest asked = person.FileRequests().at(0);
    EXPECT_EQ(asked.filters.size(), 2u);
    EXPECT_EQ(asked.initialFolder, "/models");
    EXPECT_EQ(asked.title, "Open");
    // No answer is queued for this second dialog. The null folder, extension and filter must be
    // taken as empty texts, and the null index must not be written through.
    EXPECT_EQ(FileSaveDialog("Save", "x", nullptr, nullptr, nullptr, nullptr), nullptr);  // cancelled
}

TEST_F(WindowServices, SelectFolderAsksAsTheFolderBrowser)
{
    person.AnswerNextFolder(folder.string());
    const char* chosen = SelectFolder("/start");
    ASSERT_NE(chosen, nullptr);
    // One side is a std::string, so this compares the characters and not the pointers.
    EXPECT_EQ(chosen, folder.string());
    const auto request = person.FolderRequests().at(0);
    EXPECT_EQ(request.title, "Select a Folder");
    EXPECT_EQ(request.caption, "Korvex Browse For Folder");
    EXPECT_EQ(request.initialFolder, "/start");
    EXPECT_TRUE(request.topmost);
    EXPECT_EQ(SelectFolder(nullptr), nullptr);  // no answer: cancelled
}

TEST_F(WindowServices, TheLibraryBrowserGetsTheFolderAsOneArgument)
{
    std::vector<std::vector<std::string>> started;
    // The fake starter records the call before it answers, so the count is 1 on the first call,
    // which succeeds, and 2 on the second, which reports failure and must raise the message.
    auto previous = shellkit::SetProgramStarter([&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return started.size() == 1;
    });
    // Quotes, a space, a comma and something like a switch would all be altered or split if a
    // command line were built from the folder.
    const std::string odd = "/tmp/a \"b\",/e,c";
    EXPECT_EQ(ShowLibraryBrowser(nullptr, nullptr, nullptr, nullptr, nullptr, odd.c_str()), 0);
    EXPECT_EQ(ShowLibraryBrowser(nullptr, nullptr, nullptr, nullptr, nullptr, "/x"), 0);
    // Put back before the ASSERT lines, because a failed ASSERT leaves the test at once and the
    // lambda refers to the local list.
    shellkit::SetProgramStarter(previous);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", odd}));
    ASSERT_EQ(person.Messages().size(), 1u);
    EXPECT_EQ(person.Messages()[0].text, "failed to start explorer");
    EXPECT_EQ(person.Messages()[0].caption, "/x");
}

TEST_F(WindowServices, DirectoriesAndLinks)
{
    // The current directory belongs to the whole process, so it is remembered here and restored
    // before the folder is removed.
    const fs::path before = fs::current_path();
    EXPECT_EQ(ChangeDirectory(folder.c_str()), 0);
    char buffer[4096];
    ASSERT_NE(GetDirectory(buffer, sizeof buffer), nullptr);
    // The system reports the directory with links resolved, while the temporary folder's path may
    // go through one, hence the canonical form.
    EXPECT_EQ(fs::path(buffer), fs::canonical(folder));
    // Two bytes hold just "/" and its terminator, so the longer folder path cannot fit.
    char tiny[2];
    EXPECT_EQ(GetDirectory(tiny, sizeof tiny), nullptr);
    EXPECT_EQ(ChangeDirectory((folder / "missing").c_str()), -1);
    EXPECT_EQ(ChangeDirectory(nullptr), -1);
    fs::current_path(before);

    const fs::path plain = folder / "plain.txt";
    std::ofstream(plain) << "x";
    fs::create_symlink(plain, folder / "link.txt");
    // Nothing exists under this name; the text must come back as it was, not made absolute.
    const std::string relative = "some/relative/file";
    EXPECT_EQ(std::string(ResolveIt(relative.c_str())), relative);  // no link: the path itself
    EXPECT_EQ(std::string(ResolveIt(plain.c_str())), plain.string());
    // A link is resolved along its whole path, so the expected text is canonical, whereas the
    // plain file above is expected exactly as it was passed in.
    EXPECT_EQ(std::string(ResolveIt((folder / "link.txt").c_str())), fs::canonical(plain).string());
    EXPECT_EQ(ResolveIt(nullptr), nullptr);
}

// One row of the table: the value and precision to format and the exact text expected. The name
// becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct NumberCase {
    const char* name;
    double value;
    int precision;
    const char* text;
};

// The case's name, so that the test names ctest shows stay the same.
void PrintTo(const NumberCase& c, std::ostream* out) { *out << c.name; }

class DisplayString : public ::testing::TestWithParam<NumberCase> {};

TEST_P(DisplayString, FormatsLikePercentStarG)
{
    EXPECT_STREQ(DisplayStringForDouble(GetParam().value, GetParam().precision), GetParam().text);
}

// The rows cover both ends of the precision rule: 1000 is held to 17 digits and -1 is read as 6.
// The last row, at 24 characters, is as long as a 17-digit result gets.
const NumberCase kNumbers[] = {
    {"Tenth", 0.1, 3, "0.1"},
    {"Exponent", 1.5e-12, 4, "1.5e-12"},
    {"Rounded", 2.0 / 3.0, 2, "0.67"},
    {"PrecisionHeldAt17", 0.1, 1000, "0.10000000000000001"},
    {"NegativePrecisionIsSix", 3.14159265, -1, "3.14159"},
    {"Huge", -1.7976931348623157e308, 17, "-1.7976931348623157e+308"},
};
INSTANTIATE_TEST_SUITE_P(WindowServices, DisplayString, ::testing::ValuesIn(kNumbers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowServices, FramesAreChildrenOfTheirParent)
{
    platform::WindowDesc desc;
    desc.className = "KorvexMain";
    const platform::HWND main = platform::CreateWindow(desc);
    // The last two arguments are edges, not sizes: 110 - 10 gives the width 100 and 220 - 20 the
    // height 200 checked below.
    const KvxWindowHandle frame = CreateFrame(main, 10, 20, 110, 220);
    ASSERT_NE(frame, 0u);
    EXPECT_EQ(platform::GetClassName(frame), "mdiclient");
    EXPECT_EQ(platform::GetDlgCtrlID(frame), 59648);
    platform::Rect r;
    platform::GetWindowRect(frame, r);
    EXPECT_EQ(r.Width(), 100);
    EXPECT_EQ(r.Height(), 200);
    EXPECT_EQ(SetWindowToFront(frame), 1);
    // The right edge 5 lies left of x = 10, so the rectangle is empty; the next line has a valid
    // rectangle but no parent.
    EXPECT_EQ(CreateFrame(main, 10, 10, 5, 20), 0u);
    EXPECT_EQ(CreateFrame(0, 0, 0, 5, 5), 0u);
    EXPECT_EQ(DefaultWindowProc(frame, 0x0010, 0, 0), 0);  // WM_CLOSE
    EXPECT_FALSE(platform::IsWindow(frame));
    // A zero handle must be accepted and do nothing.
    DestroyFrame(0);
    platform::DestroyWindow(main);
    EXPECT_EQ(IsPlatformWindowsNT(), 0);
}

// A height as kept in lfHeight, where a negative number is a character height and a positive one a
// cell height, with the point size expected for it.
struct SizeCase {
    const char* name;
    int height;
    int points;
};

// The case's name, so that the test names ctest shows stay the same.
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.name; }

class FontSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FontSizes, FollowTheCharacterOrCellHeight)
{
    // The size functions take no arguments and are steered through the shared description, so the
    // height is placed there first. FontSizeOrg must give it back with its sign.
    shellkit::SharedFontDescription().lfHeight = GetParam().height;
    EXPECT_EQ(FontSize(), GetParam().points);
    EXPECT_EQ(GetFontSize(), GetParam().points);
    EXPECT_EQ(FontSizeOrg(), GetParam().height);
}

// The sign matters: -16 gives 12 points but 16 gives 8.
const SizeCase kSizes[] = {
    {"CharacterHeight13", -13, 9}, {"CellHeight16", 16, 8}, {"CharacterHeight16", -16, 12}, {"Zero", 0, 0}};
INSTANTIATE_TEST_SUITE_P(WindowServices, FontSizes, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::string(info.param.name); });

struct AttributeCase {
    const char* name;
    int weight;
    int italic, underline, strikeOut;
    int charSet;
    int bits;
};

// The case's name, so that the test names ctest shows stay the same.
void PrintTo(const AttributeCase& c, std::ostream* out) { *out << c.name; }

class FontAttributes : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(FontAttributes, AreBits)
{
    // Each field that counts towards the bits is set for each row, since the description is shared
    // and would otherwise carry values over from an earlier test.
    draw::LOGFONT& f = shellkit::SharedFontDescription();
    const AttributeCase& c = GetParam();
    f.lfWeight = c.weight;
    f.lfItalic = static_cast<std::uint8_t>(c.italic);
    f.lfUnderline = static_cast<std::uint8_t>(c.underline);
    f.lfStrikeOut = static_cast<std::uint8_t>(c.strikeOut);
    f.lfCharSet = static_cast<std::uint8_t>(c.charSet);
    EXPECT_EQ(GetFontAttributes(), c.bits);
}

// The expected sums show the bits: 19 is bold 1 + italic 2 + character set 2 as 16, and 44 is
// underline 4 + strike-out 8 + character set 255 as 32. Weight 400 is not bold but 401 is, and
// character set 1 adds nothing.
const AttributeCase kAttributes[] = {
    {"BoldItalicSymbol", 700, 1, 0, 0, 2, 19},
    {"Plain", 400, 0, 0, 0, 0, 0},
    {"UnderlinedStruckOem", 400, 0, 1, 1, 255, 44},
    {"SemiBold", 401, 0, 0, 0, 1, 1},
};
INSTANTIATE_TEST_SUITE_P(WindowServices, FontAttributes, ::testing::ValuesIn(kAttributes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowServices, FontNamesFillTheSharedDescription)
{
    // Each query must overwrite the shared description, so the returned name is compared with it
    // before the next query runs.
    for (auto query : {CaptionFontName, SmallCaptionFontName, MenuFontName, StatusFontName, MessageFontName,
                       GUIFontName, SystemFontName, IconFontName}) {
        const char* name = query();
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, shellkit::SharedFontDescription().lfFaceName);
        EXPECT_NE(std::string(name), "");
    }
    // Asked again because the loop ended on the icon font; the bold check on the next line reads
    // the description this call leaves behind.
    EXPECT_EQ(CaptionFontName(), std::string("Arial"));
    EXPECT_EQ(GetFontAttributes() & 1, 1);  // the caption font is bold
    EXPECT_NE(GetSystemFont(), nullptr);
    EXPECT_EQ(GetSystemFont(), GetSystemFont());
    EXPECT_EQ(MenuHeight(), 16);
    EXPECT_NE(ToolTipBackground(), ToolTipForeground());
}

TEST_F(WindowServices, TheFontDialogEditsTheSharedDescriptionAndColour)
{
    draw::LOGFONT& shared = shellkit::SharedFontDescription();
    // Cleared first, so that nothing left by another test reaches the dialog's request.
    shared = draw::LOGFONT();
    shared.lfHeight = -13;
    shellkit::SharedDrawSettings().currentColour = 0x0000FF;
    ui::LOGFONT chosen;
    chosen.lfHeight = -16;
    chosen.lfItalic = 1;
    chosen.SetFaceName("Courier New");
    person.AnswerNextFont(chosen, 0x00FF00);
    // The name passed in replaces the face shown by the dialog, while the result is the face
    // chosen in it.
    EXPECT_STREQ(GetFontName("Times New Roman"), "Courier New");
    const ui::FontRequest asked = person.FontRequests().at(0);
    EXPECT_EQ(asked.font.FaceName(), "Times New Roman");
    EXPECT_EQ(asked.colour, 0x0000FFu);
    EXPECT_EQ(shared.lfHeight, -16);
    EXPECT_EQ(GetFontColor(), 0x00FF00u);
    EXPECT_EQ(FontSize(), 12);

    chosen.lfCharSet = 77;  // a character set the system does not keep
    // The refused font is replaced by Arial at height -10, yet the colour 0 chosen with it is
    // kept, as the last check shows.
    person.AnswerNextFont(chosen, 0);
    EXPECT_STREQ(GetFontName(nullptr), "Arial");
    EXPECT_EQ(shared.lfHeight, -10);

    // Cancelling yields an empty text here, not null as the file and folder dialogs do.
    person.AnswerNextFont(std::nullopt);
    EXPECT_STREQ(GetFontName(nullptr), "");
    EXPECT_EQ(GetFontColor(), 0u);  // unchanged by the cancelled dialog
}

}  // namespace
