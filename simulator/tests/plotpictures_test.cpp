// The plot tests' pictures go where KVX_PICTURE_DIR says, so that a
// read-only or shared build tree can be tested.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "plottest.h"
#include "simulatortest.h"

namespace {

TEST(PlotPictures, GoWhereTheEnvironmentSays)
{
    simtest::UsePrivateProfile();
    const char* before = std::getenv("KVX_PICTURE_DIR");
    const std::string kept = before ? before : "";
    const std::filesystem::path chosen = std::filesystem::temp_directory_path() / "chosen pictures";
    ::setenv("KVX_PICTURE_DIR", chosen.c_str(), 1);
    PlotManager manager;
    plottest::SavePicture(*manager.CreateGraphPlot(), "plot_pictures_chosen.png");
    const std::string folder = plottest::PictureDir();
    if (before)
        ::setenv("KVX_PICTURE_DIR", kept.c_str(), 1);
    else
        ::unsetenv("KVX_PICTURE_DIR");
    EXPECT_EQ(folder, chosen.string());
    EXPECT_TRUE(std::filesystem::is_regular_file(chosen / "plot_pictures_chosen.png"));
    std::filesystem::remove_all(chosen);
}

}  // namespace
