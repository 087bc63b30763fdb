// An error thrown inside an export stays inside the library: it is shown in
// the library's warning box and the export gives its neutral result.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "metafile/filedialogs.h"
#include "metafile/metafile.h"
#include "platform/clipboard.h"
#include "platform/testhosts.h"

namespace metafile {
namespace {

class FailingDialogs : public FileDialogHost {
public:
    FailingDialogs() { previous_ = SetFileDialogHost(this); }
    ~FailingDialogs() override { SetFileDialogHost(previous_); }
    bool ShowFileDialog(const FileDialogRequest&, std::string&) override
    {
        throw std::runtime_error("the dialog could not be shown");
    }

private:
    FileDialogHost* previous_;
};

TEST(MetafileExportGuard, AThrowingDialogGivesTheNeutralResultAndAWarning)
{
    platform::RecordingMessageHost messages;
    FailingDialogs dialogs;
    EXPECT_EQ(MakeMetaFileFromFile(), 0);
    EXPECT_EQ(FileOpenDialog("Open", nullptr, nullptr, nullptr), nullptr);
    const auto shown = messages.Messages();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& message : shown) {
        EXPECT_EQ(message.text, "the dialog could not be shown");
        EXPECT_EQ(message.caption, "error");
    }
}

TEST(MetafileExportGuard, TheClipboardIsClosedAgainWhenAnErrorIsThrown)
{
    int owner = 0;
    ASSERT_TRUE(platform::OpenClipboard(&owner));
    ASSERT_TRUE(platform::EmptyClipboard());
    ASSERT_TRUE(platform::SetClipboardData(platform::CF_ENHMETAFILE, std::string("not read")));
    ASSERT_TRUE(platform::CloseClipboard());
    platform::RecordingMessageHost messages;
    FailingDialogs dialogs;
    EXPECT_EQ(CopyMetaFileFromClipboard(), 0);
    ASSERT_EQ(messages.Messages().size(), 1u);
    // Another user of the clipboard can open it.
    EXPECT_TRUE(platform::OpenClipboard(&owner));
    EXPECT_TRUE(platform::CloseClipboard());
}

}  // namespace
}  // namespace metafile
