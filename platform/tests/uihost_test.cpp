/*
 * Checks who answers a folder request: with no host installed the default one reports a cancel and
 * leaves the path alone, and an installed host gets the request until it is removed.
 * ScriptedUiHost replaces a real dialog by keeping the request and returning a fixed path.
 */
#include <string>

#include <gtest/gtest.h>

#include "platform/uihost.h"

namespace platform {
namespace {

class ScriptedUiHost : public UiHost {
public:
    bool BrowseForFolder(const FolderBrowserRequest& request, std::string& chosen) override
    {
        seen = request;
        chosen = "/chosen";
        return true;
    }
    FolderBrowserRequest seen;
};

TEST(UiHostTest, DefaultHostCancelsTheFolderBrowser)
{
    std::string chosen = "unchanged";
    FolderBrowserRequest request;
    request.initialFolder = "/tmp";
    EXPECT_FALSE(CurrentUiHost().BrowseForFolder(request, chosen));
    EXPECT_EQ(chosen, "unchanged");
}

TEST(UiHostTest, InstalledHostAnswersUntilRemoved)
{
    ScriptedUiHost host;
    EXPECT_EQ(SetUiHost(&host), nullptr);
    EXPECT_EQ(&CurrentUiHost(), &host);

    FolderBrowserRequest request;
    request.title = "t";
    request.topmost = true;
    std::string chosen;
    EXPECT_TRUE(CurrentUiHost().BrowseForFolder(request, chosen));
    EXPECT_EQ(chosen, "/chosen");
    EXPECT_EQ(host.seen.title, "t");
    EXPECT_TRUE(host.seen.topmost);

    // Installing took only the address of a local, so it is removed before host goes out of scope.
    EXPECT_EQ(SetUiHost(nullptr), &host);
    EXPECT_NE(&CurrentUiHost(), &host);
    EXPECT_FALSE(CurrentUiHost().BrowseForFolder(request, chosen));
}

}  // namespace
}  // namespace platform
