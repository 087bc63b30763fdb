// The exported functions: conversion from the clipboard and from a chosen
// file, the clipboard test and copy, and the file dialogs.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "fixtures.h"
#include "metafile/filedialogs.h"
#include "metafile/metafile.h"
#include "platform/clipboard.h"
#include "platform/testhosts.h"

namespace metafile {
namespace {

using namespace metafile::testing;

// Answers dialogs from a preset path and keeps what was asked. It installs itself for its lifetime
// and then puts back the earlier host; null there means the default one. Several of these must be
// destroyed in reverse order of creation.
class ScriptedDialogs : public FileDialogHost {
public:
    ScriptedDialogs() { previous_ = SetFileDialogHost(this); }
    ~ScriptedDialogs() override { SetFileDialogHost(previous_); }
    bool ShowFileDialog(const FileDialogRequest& request, std::string& chosen) override
    {
        // Stored before the answer is looked at, so cancelled dialogs can be examined too.
        requests.push_back(request);
        if (answer.empty()) return false;
        chosen = answer;
        return true;
    }
    std::string answer;  // empty: cancel
    std::vector<FileDialogRequest> requests;

private:
    FileDialogHost* previous_;
};

// Global because the callback has no context argument; SetUp resets it for each test.
int g_rectangles = 0;
void CountRectangle(double, double, double, double) { ++g_rectangles; }

class ExportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_rectangles = 0;
        SetRectangleBlock(CountRectangle);
        // The process id keeps test programs running at the same time from sharing a file.
        path_ = (std::filesystem::temp_directory_path() / ("kvxmeta-" + std::to_string(::getpid()) + ".emf")).string();
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before a test reads it.
        std::ofstream(path_, std::ios::binary) << File(Take(U_EMRRECTANGLE_set(U_RECTL{0, 0, 5, 5})));
        // The clipboard outlives a test, so it is emptied here; otherwise a metafile left by an
        // earlier test would be found.
        ASSERT_TRUE(platform::OpenClipboard(this));
        ASSERT_TRUE(platform::EmptyClipboard());
        ASSERT_TRUE(platform::CloseClipboard());
    }
    void TearDown() override
    {
        SetRectangleBlock(nullptr);
        // Cleared here as well, because a failed ASSERT can leave a test while the failure is
        // still injected.
        platform::InjectClipboardFailure(platform::ClipboardFailure::None);
        std::filesystem::remove(path_);
    }
    std::string path_;
    platform::RecordingMessageHost messages_;
    ScriptedDialogs dialogs_;
};

TEST_F(ExportsTest, RegistrationReturnsTheCallback)
{
    EXPECT_EQ(SetRectangleBlock(CountRectangle), CountRectangle);
    EXPECT_EQ(SetLineBlock(nullptr), nullptr);
}

TEST_F(ExportsTest, ConvertsTheClipboardsMetafile)
{
    // Tested while the clipboard is empty, so the 1 further down can only come from the data put
    // there.
    EXPECT_EQ(HasMetaFileOnClipboard(), 0);
    std::ifstream in(path_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(platform::OpenClipboard(this));
    ASSERT_TRUE(platform::SetClipboardData(platform::CF_ENHMETAFILE, bytes));
    ASSERT_TRUE(platform::CloseClipboard());
    EXPECT_EQ(HasMetaFileOnClipboard(), 1);
    EXPECT_EQ(MakeMetaFile(), 1);
    EXPECT_EQ(g_rectangles, 1);
    // The clipboard was closed again: another owner can open it.
    int other = 0;
    // The owner's address differs from the fixture's, so this open would fail if MakeMetaFile had
    // kept the clipboard.
    EXPECT_TRUE(platform::OpenClipboard(&other));
    platform::CloseClipboard();
}

TEST_F(ExportsTest, ClipboardFailuresAreReported)
{
    // The clipboard opens but holds nothing; the next call cannot open it at all. The two reasons
    // give different messages, in this order.
    EXPECT_EQ(MakeMetaFile(), 0);
    platform::InjectClipboardFailure(platform::ClipboardFailure::Open);
    EXPECT_EQ(MakeMetaFile(), 0);
    platform::InjectClipboardFailure(platform::ClipboardFailure::None);
    const auto shown = messages_.Messages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, "Could not find metafile on the clipboard");
    EXPECT_EQ(shown[1].text, "Could not open the clipboard");
    EXPECT_EQ(shown[1].caption, "error");
}

TEST_F(ExportsTest, ConvertsAChosenFile)
{
    dialogs_.answer = path_;
    EXPECT_EQ(MakeMetaFileFromFile(), 1);
    EXPECT_EQ(g_rectangles, 1);
    ASSERT_EQ(dialogs_.requests.size(), 1u);
    EXPECT_EQ(dialogs_.requests[0].title, "Open a metafile from disk");
    EXPECT_EQ(dialogs_.requests[0].filters.size(), 2u);
    // The path is chosen but the file does not exist, which is a failure with a message, unlike
    // the cancel below.
    dialogs_.answer = path_ + ".missing";
    EXPECT_EQ(MakeMetaFileFromFile(), 0);
    ASSERT_EQ(messages_.Messages().size(), 1u);
    EXPECT_EQ(messages_.Messages()[0].text, "Could not open the metafile " + path_ + ".missing");
    dialogs_.answer.clear();
    EXPECT_EQ(MakeMetaFileFromFile(), 0);
    EXPECT_EQ(messages_.Messages().size(), 1u);  // cancel shows nothing
}

// A pipe chosen as the file is refused at once: opening it for reading
// would wait for a writer for ever.
TEST_F(ExportsTest, RefusesAChosenPipe)
{
    const std::string pipe = path_ + ".pipe";
    // A pipe left by an interrupted run would make mkfifo fail.
    std::filesystem::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    dialogs_.answer = pipe;
    EXPECT_EQ(MakeMetaFileFromFile(), 0);
    ASSERT_EQ(messages_.Messages().size(), 1u);
    EXPECT_EQ(messages_.Messages()[0].text, "Could not open the metafile " + pipe);
    EXPECT_EQ(g_rectangles, 0);
    std::filesystem::remove(pipe);
}

TEST_F(ExportsTest, CopiesTheClipboardsMetafileToAFile)
{
    EXPECT_EQ(CopyMetaFileFromClipboard(), 0);  // none there
    ASSERT_TRUE(platform::OpenClipboard(this));
    // These bytes are no valid metafile: copying writes them as they are and does not check them.
    ASSERT_TRUE(platform::SetClipboardData(platform::CF_ENHMETAFILE, "EMF bytes"));
    ASSERT_TRUE(platform::CloseClipboard());
    const std::string copy = path_ + ".copy";
    dialogs_.answer = copy;
    EXPECT_EQ(CopyMetaFileFromClipboard(), 1);
    // The newest request belongs to the copy just made, whatever earlier calls asked.
    EXPECT_EQ(dialogs_.requests.back().title, "Save clipboard contents to metafile");
    EXPECT_TRUE(dialogs_.requests.back().save);
    std::ifstream in(copy, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "EMF bytes");
    std::filesystem::remove(copy);
}

TEST_F(ExportsTest, FileDialogsLeaveTheCallersFilterAlone)
{
    // A literal: writing into it would crash.
    const char* filter = "Meta files (*.emf)|*.emf|";
    dialogs_.answer = "/tmp/chosen.emf";
    // The result points into the library's buffer, so it is compared before the next dialog is
    // shown.
    char* chosen = FileOpenDialog("Open", "/tmp", "start.emf", filter);
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(chosen, "/tmp/chosen.emf");
    EXPECT_STREQ(filter, "Meta files (*.emf)|*.emf|");
    const FileDialogRequest& open = dialogs_.requests.back();
    EXPECT_FALSE(open.save);
    EXPECT_TRUE(open.mustExist);
    // The filter ends with a separator, which must not add a second, empty pair.
    ASSERT_EQ(open.filters.size(), 1u);
    EXPECT_EQ(open.filters[0].second, "*.emf");
    EXPECT_EQ(open.initialFile, "start.emf");
    dialogs_.answer.clear();
    // Null folder, file and filter are accepted, and a cancel gives null.
    EXPECT_EQ(FileSaveDialog("Save", nullptr, nullptr, nullptr), nullptr);
    EXPECT_TRUE(dialogs_.requests.back().save);
    EXPECT_FALSE(dialogs_.requests.back().mustExist);
}

TEST(FilterTest, SplitsPairs)
{
    EXPECT_EQ(SplitFilter("A|*.a|B|*.b"), (std::vector<std::pair<std::string, std::string>>{{"A", "*.a"}, {"B", "*.b"}}));
    // The fields are A, *.a and two empty ones; the empty pair is dropped. A lone field such as
    // "odd" has no pattern and gives no pair.
    EXPECT_EQ(SplitFilter("A|*.a||"), (std::vector<std::pair<std::string, std::string>>{{"A", "*.a"}}));
    EXPECT_TRUE(SplitFilter("").empty());
    EXPECT_TRUE(SplitFilter("odd").empty());
}

}  // namespace
}  // namespace metafile
