// The common dialogs behind the chooser host: what they ask and what they
// give back, the overwrite question, and the cancelling default host.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/commondialogs.h"
#include "platform/ui/scriptedui.h"

namespace {

using namespace ui;

// No ScriptedUi is alive here, so the default host answers. A cancelled colour dialog must still
// give the colour it started with.
TEST(CommonDialogs, WithoutAHostEverythingIsCancelled)
{
    CFileDialog open(true);
    EXPECT_EQ(open.DoModal(), IDCANCEL);
    CColorDialog colour(RGB(1, 2, 3));
    EXPECT_EQ(colour.DoModal(), IDCANCEL);
    EXPECT_EQ(colour.GetColor(), RGB(1, 2, 3));
    CFontDialog font;
    EXPECT_EQ(font.DoModal(), IDCANCEL);
    CPrintDialog print;
    EXPECT_EQ(print.DoModal(), IDCANCEL);
}

TEST(CommonDialogs, FileOpenGivesThePathsAndTheFilterChosen)
{
    // The person must exist before DoModal and outlive it, as its destructor takes the hosts away
    // again.
    ScriptedUi person;
    person.AnswerNextFile({"/data/a.txt", "/data/b.txt"}, 2);
    CFileDialog open(true, "txt", "", OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST,
                     "Text files (*.txt)|*.txt|All files (*.*)|*.*||");
    open.Request().title = "Load";
    ASSERT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(open.GetPathNames(), (std::vector<std::string>{"/data/a.txt", "/data/b.txt"}));
    EXPECT_EQ(open.FilterIndex(), 2);
    EXPECT_EQ(open.GetFileName(), "a.txt");
    EXPECT_EQ(open.GetFileExt(), "txt");
    // A copy, because FileRequests() returns a temporary and a reference to its element would
    // dangle after this line.
    const FileDialogRequest asked = person.FileRequests().at(0);
    EXPECT_EQ(asked.title, "Load");
    // The closing || of the filter string must not count as a third, empty filter.
    ASSERT_EQ(asked.filters.size(), 2u);
    EXPECT_EQ(asked.filters[1], (std::pair<std::string, std::string>{"All files (*.*)", "*.*"}));
}

TEST(CommonDialogs, SavingOverAFileAsksAndNoLetsThePersonChooseAgain)
{
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "ui_save_test";
    std::filesystem::create_directories(folder);
    const std::string existing = (folder / "old.dat").string();
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // dialog looks for it.
    std::ofstream(existing) << "x";
    ScriptedUi person;
    person.AnswerNextFile({existing});
    // The answers are used in turn: the existing file raises the question, No brings the file
    // dialog back, and the second path ends it. new.dat does not exist, so no second question is
    // asked and one message is recorded.
    person.AnswerNextMessage(IDNO);
    person.AnswerNextFile({(folder / "new").string()});
    CFileDialog save(false, "dat");
    ASSERT_EQ(save.DoModal(), IDOK);
    EXPECT_EQ(save.GetPathName(), (folder / "new.dat").string());  // the default extension is added
    ASSERT_EQ(person.Messages().size(), 1u);
    EXPECT_EQ(person.Messages()[0].text, existing + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(person.Messages()[0].style & platform::MB_TYPEMASK, platform::MB_YESNO);
    std::filesystem::remove_all(folder);
}

TEST(CommonDialogs, ColourKeepsSixteenCustomColours)
{
    ScriptedUi person;
    person.AnswerNextColor(RGB(10, 20, 30), {RGB(1, 1, 1), RGB(2, 2, 2)});
    CColorDialog colour(RGB(255, 255, 255), CC_FULLOPEN);
    // All sixteen start white, so that the two answered colours stand out: slot 1 must change and
    // slot 15 must not.
    for (int i = 0; i < 16; ++i) colour.CustomColors()[i] = RGB(255, 255, 255);
    ASSERT_EQ(colour.DoModal(), IDOK);
    EXPECT_EQ(colour.GetColor(), RGB(10, 20, 30));
    EXPECT_EQ(colour.CustomColors()[1], RGB(2, 2, 2));
    EXPECT_EQ(colour.CustomColors()[15], RGB(255, 255, 255));
    EXPECT_EQ(person.ColorRequests().at(0).initial, RGB(255, 255, 255));
}

TEST(CommonDialogs, FontSizesAreInTenthsOfAPointAt96Dpi)
{
    ScriptedUi person;
    LOGFONT chosen;
    // At 96 dpi a pixel is 7.5 tenths of a point, so 16 pixels give 120. The 13 pixels of the
    // start font give 97.5, which is rounded up to 98.
    chosen.lfHeight = -16;  // 12 points
    chosen.lfWeight = FW_BOLD;
    chosen.SetFaceName("Times New Roman");
    person.AnswerNextFont(chosen, RGB(0, 0, 255));
    LOGFONT start;
    start.lfHeight = -13;
    CFontDialog font(&start);
    EXPECT_EQ(font.GetSize(), 98);  // 13 pixels: 9.75 points
    ASSERT_EQ(font.DoModal(), IDOK);
    EXPECT_EQ(font.GetSize(), 120);
    EXPECT_EQ(font.GetFaceName(), "Times New Roman");
    EXPECT_EQ(font.GetColor(), RGB(0, 0, 255));
}

TEST(CommonDialogs, PrintOffersTheSelectionOnlyWhenAsked)
{
    ScriptedUi person;
    PrintRequest answer;
    answer.flags = PD_SELECTION;
    answer.printerName = "pdf";
    // A copy count of 0 must come back from the dialog as 1.
    answer.copies = 0;
    // The same answer serves both dialogs, so the differing PrintSelection() results can come only
    // from the flags each dialog was made with.
    person.AnswerNextPrint(answer);
    person.AnswerNextPrint(answer);
    CPrintDialog without;  // PD_NOSELECTION
    ASSERT_EQ(without.DoModal(), IDOK);
    EXPECT_FALSE(without.PrintSelection());
    EXPECT_EQ(without.Request().copies, 1);
    CPrintDialog with(0);
    ASSERT_EQ(with.DoModal(), IDOK);
    EXPECT_TRUE(with.PrintSelection());
}

TEST(CommonDialogs, FolderBrowsingGoesToThePlatformHost)
{
    ScriptedUi person;
    person.AnswerNextFolder(std::string("/models"));
    platform::FolderBrowserRequest request;
    request.title = "Select a Folder";
    std::string chosen;
    EXPECT_TRUE(platform::CurrentUiHost().BrowseForFolder(request, chosen));
    EXPECT_EQ(chosen, "/models");
    // The queue is empty by now, which counts as a cancel, yet this request is recorded too.
    EXPECT_FALSE(platform::CurrentUiHost().BrowseForFolder(request, chosen));
    EXPECT_EQ(person.FolderRequests().size(), 2u);
}

}  // namespace
