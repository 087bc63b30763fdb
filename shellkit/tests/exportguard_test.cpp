// An error thrown inside an export stays inside the library: it is shown in
// a warning box and the export gives its neutral result.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/testhosts.h"
#include "platform/uihost.h"
#include "shellkit/windowservices.h"

namespace {

class FailingFolderBrowser : public platform::UiHost {
public:
    FailingFolderBrowser() { previous_ = platform::SetUiHost(this); }
    ~FailingFolderBrowser() override { platform::SetUiHost(previous_); }
    bool BrowseForFolder(const platform::FolderBrowserRequest&, std::string&) override
    {
        throw std::runtime_error("no folder browser");
    }

private:
    platform::UiHost* previous_;
};

TEST(ShellkitExportGuard, AThrowingFolderBrowserGivesNullAndAWarning)
{
    platform::RecordingMessageHost messages;
    FailingFolderBrowser browser;
    EXPECT_EQ(SelectFolder("/start"), nullptr);
    const auto shown = messages.Messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "no folder browser");
    EXPECT_EQ(shown[0].caption, "error");
}

}  // namespace
