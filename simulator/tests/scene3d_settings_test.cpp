// The scene's profile section "D3DPlot" and its lookup of the files that
// objects name: document folder first, then the installation's folder of
// the kind, either separator accepted.

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "simulator/scene3d/d3dscene.h"
#include "simulatortest.h"

namespace {

namespace fs = std::filesystem;

// The profile is filled before a scene exists because the constructor reads it. WriteDefaults then
// stores the changed settings, and a second scene shows that they come back.
TEST(SceneSettings, ProfileKeysReadAndWrite)
{
    simtest::UsePrivateProfile();
    platform::WriteProfileString("D3DPlot", "ObjectMovement", "absolute");  // exact case only
    // Times and fog distances are kept as whole thousandths: 25000 stands for 25.0 and 2500 for
    // 2.5.
    platform::WriteProfileInt("D3DPlot", "CameraTransitionTime", 25000);
    platform::WriteProfileInt("D3DPlot", "TextureQuality", 7);
    platform::WriteProfileInt("D3DPlot", "FogParamStart", 2500);
    {
        D3DScene scene;
        // The lowercase word matches no movement, so the scene has RelativeToCamera.
        EXPECT_EQ(scene.GetObjectMovement(), D3DScene::RelativeToCamera);
        EXPECT_FLOAT_EQ(scene.GetTransitionTime(), 10.0f);  // bounded when made
        scene.ReadTransitionTime();
        EXPECT_FLOAT_EQ(scene.GetTransitionTime(), 25.0f);  // not when read again
        EXPECT_EQ(scene.GetTextureQuality(), 1);
        float start = 0, end = 0;
        scene.GetFogParams(start, end);
        EXPECT_FLOAT_EQ(start, 2.5f);
        EXPECT_FLOAT_EQ(end, 100.0f);
        scene.SetObjectMovement(D3DScene::Absolute);
        // 0.0015 becomes 1.5 thousandths and is cut to 1, not rounded to 2, while 42.25 becomes
        // exactly 42250; the checks after the block expect both.
        scene.SetFogParams(0.0015f, 42.25f);
        scene.SetBackgroundColor(0xFF000032);
        scene.WriteDefaults();
    }
    EXPECT_EQ(platform::GetProfileString("D3DPlot", "ObjectMovement", ""), "Absolute");
    EXPECT_EQ(platform::GetProfileInt("D3DPlot", "FogParamStart", 0), 1);
    EXPECT_EQ(platform::GetProfileInt("D3DPlot", "FogParamEnd", 0), 42250);
    // The colour's top bit is set, so it is stored as a negative int and the expected value needs
    // the same cast.
    EXPECT_EQ(platform::GetProfileInt("D3DPlot", "BackGroundColor", 0), int(0xFF000032));
    // ReadTransitionTime replaced the bounded 10 by 25, so the full 25000 is written back.
    EXPECT_EQ(platform::GetProfileInt("D3DPlot", "CameraTransitionTime", 0), 25000);
    D3DScene again;
    EXPECT_EQ(again.GetObjectMovement(), D3DScene::Absolute);
    // The profile outlives both scenes, so the keys are reset lest scenes made later in this
    // process start with these settings.
    for (const char* key : {"ObjectMovement", "CameraTransitionTime", "TextureQuality", "FogParamStart", "FogParamEnd",
                            "BackGroundColor", "RenderQuality", "ApplyBackGroundImage", "BackGroundImageFileName",
                            "EnableFogging", "FoggingColor"})
        platform::WriteProfileString("D3DPlot", key, nullptr);
}

class SceneFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's
        // folders; a leftover tree with the same id is removed first.
        root = fs::path(::testing::TempDir()) / ("scene3d_files_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "document");
        fs::create_directories(root / "install" / "textures");
        fs::create_directories(root / "install" / "xfiles");
        Touch(root / "document" / "near.bmp");
        Touch(root / "install" / "textures" / "shipped.bmp");
        Touch(root / "install" / "xfiles" / "robot.x");
        // The install directory belongs to the class, not to one scene, so TearDown has to reset
        // it for later tests.
        D3DScene::SetInstallDirectory((root / "install").string());
        // run.exp itself is never created; only its folder matters to the search.
        scene.SetDocumentPath((root / "document" / "run.exp").string());
    }
    void TearDown() override
    {
        D3DScene::SetInstallDirectory("");
        fs::remove_all(root);
    }
    static void Touch(const fs::path& p) { std::ofstream(p) << "x"; }
    std::string Found(const std::string& name, int folder) const
    {
        std::string n = name;
        scene.FindFile(n, folder);
        return n;
    }
    fs::path root;
    D3DScene scene;
};

TEST_F(SceneFiles, FindFileLooksInTheDocumentThenTheInstallationFolder)
{
    const std::string document = (root / "document").string() + "/";
    const std::string install = (root / "install").string() + "/";
    EXPECT_EQ(Found("near.bmp", D3DScene::Textures), document + "near.bmp");
    // Of a path from elsewhere only the last part, near.bmp, is looked for in the document folder.
    EXPECT_EQ(Found("C:\\old\\place\\near.bmp", D3DScene::Textures), document + "near.bmp");
    EXPECT_EQ(Found("shipped.bmp", D3DScene::Textures), install + "textures/shipped.bmp");
    EXPECT_EQ(Found("robot.x", D3DScene::XFiles), install + "xfiles/robot.x");
    // robot.x lies only under xfiles, so a search among the textures leaves the name unchanged.
    EXPECT_EQ(Found("robot.x", D3DScene::Textures), "robot.x");
    EXPECT_EQ(Found("/nowhere/missing.bmp", D3DScene::Textures), "/nowhere/missing.bmp");
    const std::string full = document + "near.bmp";
    EXPECT_EQ(Found(full, D3DScene::Textures), full);

    std::string shortened = full;
    // Shortening undoes the search: a path in the document folder loses that folder, and one
    // outside stays whole.
    scene.ShortenFileName(shortened, D3DScene::Textures);
    EXPECT_EQ(shortened, "near.bmp");
    std::string elsewhere = "/nowhere/near2.bmp";
    scene.ShortenFileName(elsewhere, D3DScene::Textures);
    EXPECT_EQ(elsewhere, "/nowhere/near2.bmp");
}

}  // namespace
