// The 3D animation window and its dialogs on a desktop: the window with
// each tab of its panel, the object property sheet of every object kind
// with each page, and the general 3D properties, each pictured beside its
// headless picture and closed with Escape; the scene is as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "platform/profile.h"
#include "simulator/dialogs/d3dgeneraldialog.h"
#include "simulator/dialogs/d3dplotdialog.h"
#include "simulator/dialogs/d3dpropertysheet.h"
#include "simulator/model/model.h"
#include "simulator/model/tables.h"
#include "simulator/scene3d/d3dcamera.h"
#include "simulator/scene3d/d3dlight.h"
#include "simulator/scene3d/d3dplot.h"
#include "simulator/scene3d/d3dplotexports.h"
#include "simulator/scene3d/d3dshapes.h"
#include "simulator/scene3d/d3dvectorarrow.h"
#include "simulator/scene3d/d3dxfile.h"
#include "simulator/scene3d/modeld3dexports.h"
#include "simulator/scene3d/sceneryio.h"
#include "simulator/tests/desktop/gallery/shortlink.h"
#include "simulator/tests/simulatortest.h"

// Last: the X headers it brings define names (Complex, None) that the
// library's headers use.
#include "platform/ui/gtk/tests/walk.h"

namespace {

struct ObjectCase {
    const char* name;
    // Makes the object under the scenery frame (or gives that frame).
    D3DBasicObject* (*make)(D3DScene& scene, D3DBasicObject* scenery);
};

template <typename T>
D3DBasicObject* Make(D3DScene& scene, D3DBasicObject* scenery)
{
    return new T(&scene, scenery);
}

// The sheet shows the file's whole path in a label of fixed width, so the
// fixture is reached through a short link.
std::string XFileFixture()
{
    static const std::string folder =
        gallery::ShortLink("kvx3d", std::string(KORVEX_TEST_DATA_DIR) + "/scene3d/xfiles");
    return folder + "/threeframes.x";
}

D3DBasicObject* XFile(D3DScene& scene, D3DBasicObject* scenery)
{
    auto* file = new D3DXFile(&scene, scenery, XFileFixture());
    EXPECT_EQ(file->CreateVisual(), 1);
    return file;
}

// A spot light's page shows both its groups (an ambient light's none).
D3DBasicObject* SpotLight(D3DScene& scene, D3DBasicObject* scenery)
{
    auto* light = new D3DLight(&scene, scenery);
    light->SetType(2);
    return light;
}

D3DBasicObject* XFileChild(D3DScene& scene, D3DBasicObject* scenery)
{
    auto* file = new D3DXFile(&scene, scenery, XFileFixture());
    file->AsOneObject = 0;
    EXPECT_EQ(file->CreateVisual(), 1);
    return file->SubObjects().size() > 1 ? file->SubObjects()[1] : nullptr;
}

class Desktop3D : public simtest::EulerModelTest {
protected:
    void SetUp() override
    {
        const std::string why = desktop::Start();
        if (!why.empty()) GTEST_FAIL() << "no desktop: " << why;
        simtest::EulerModelTest::SetUp();
        for (const char* key : {"XLeft", "XRight", "YTop", "YBottom"})
            platform::WriteProfileInt("DialogProps", (std::string("D3DPlotDialog") + key).c_str(), -1);
        plotIndex = CreateD3DPlot(model);
        ASSERT_GE(plotIndex, 0);
        plot = D3DPlotFromIndex(plotIndex);
        ASSERT_NE(plot, nullptr);
        ASSERT_EQ(plot->GetScene().EnsureScene(), 1);
    }
    void TearDown() override
    {
        if (plot) CloseD3DPlotDialog(M(), nullptr);
        simtest::EulerModelTest::TearDown();
    }
    Model& M() { return *ModelFromIndex(model); }
    D3DScene& Scene() { return plot->GetScene(); }
    D3DBasicObject* Scenery() { return Scene().GetRoot()->Children()[1]; }
    std::string Scenery3D()
    {
        std::ostringstream out;
        SceneryWriter writer(out);
        Scene().WriteScenery(writer);
        return out.str();
    }

    int plotIndex = -1;
    D3DPlot* plot = nullptr;
};

class Desktop3DSheets : public Desktop3D, public ::testing::WithParamInterface<ObjectCase> {};

TEST_P(Desktop3DSheets, EveryPageOfTheObjectsSheetPicturedAndEscapeChangesNothing)
{
    D3DBasicObject* object = GetParam().make(Scene(), Scenery());
    ASSERT_NE(object, nullptr);
    const std::string before = Scenery3D();
    CD3DObjectPropertySheet sheet;
    ASSERT_EQ(sheet.AddPagesForObject(object, plot, &M()), 1);
    std::vector<std::string> titles;
    for (int i = 0; i < sheet.GetPageCount(); ++i) titles.push_back(sheet.GetPage(i)->Title());
    ASSERT_FALSE(titles.empty());
    int result = -1;
    const desktop::Walked walked = desktop::LookThroughModal(
        "Visual Object Properties", std::string("d3dsheet_") + GetParam().name, [&] { result = sheet.DoModal(); });
    EXPECT_TRUE(walked.closed);
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_EQ(walked.pages, titles);
    for (int i = 0; i < static_cast<int>(walked.active.size()); ++i) EXPECT_EQ(walked.active[i], i);
    EXPECT_EQ(Scenery3D(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Objects, Desktop3DSheets,
    ::testing::Values(ObjectCase{"frame", [](D3DScene&, D3DBasicObject* scenery) { return scenery; }},
                      ObjectCase{"cube", &Make<D3DCube>}, ObjectCase{"cylinder", &Make<D3DCilinder>},
                      ObjectCase{"cone", &Make<D3DCone>}, ObjectCase{"sphere", &Make<D3DSphere>},
                      ObjectCase{"square", &Make<D3DSquare>}, ObjectCase{"circle", &Make<D3DCircle>},
                      ObjectCase{"spiral", &Make<D3DSpiral>}, ObjectCase{"torus", &Make<D3DTorus>},
                      ObjectCase{"line", &Make<D3DLine>}, ObjectCase{"vector", &Make<D3DVectorArrow>},
                      ObjectCase{"camera", &Make<D3DCamera>}, ObjectCase{"light", &Make<D3DLight>},
                      ObjectCase{"spot_light", &SpotLight},
                      ObjectCase{"xfile", &XFile}, ObjectCase{"xfile_child", &XFileChild}),
    [](const ::testing::TestParamInfo<ObjectCase>& info) { return std::string(info.param.name); });

TEST_F(Desktop3D, TheGeneralPropertiesPicturedAndEscapeChangesNothing)
{
    const std::string before = Scenery3D();
    CD3DGeneralPropertiesDialog dialog(&M(), plot);
    int result = -1;
    const desktop::Walked walked =
        desktop::LookThroughModal("General 3D Properties", "d3d_general", [&] { result = dialog.DoModal(); });
    EXPECT_TRUE(walked.closed);
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_EQ(Scenery3D(), before);
}

// The window is modeless: the desktop's loop turns while the person looks.
TEST_F(Desktop3D, TheAnimationWindowWithEachTabPicturedAndEscapeChangesNothing)
{
    const std::string before = Scenery3D();
    desktop::Walked walked;
    desktop::Person person([&] {
        walked = desktop::LookThrough("3D Animation Properties", "d3d_window", {CD3DPlotDialog::kMainTabId});
    });
    GetD3DPlotProperties(plotIndex, model);
    person.Join();
    EXPECT_TRUE(walked.closed);
    EXPECT_EQ(Scenery3D(), before);
}

// The axis tab (direction or up) is shown on the orientation page only for
// an object turned by direction and up.
TEST_F(Desktop3D, TheAnimationWindowsAxisTabPicturedAndEscapeChangesNothing)
{
    D3DBasicObject* scenery = Scenery();
    scenery->orientation.SetOrientationType(D3DOrientation::DirectX);
    const std::string before = Scenery3D();
    desktop::Walked walked;
    desktop::Person person([&] {
        const std::string title = "3D Animation Properties";
        if (!desktop::WaitForWindow(title)) return;
        EXPECT_TRUE(desktop::ClickAt(desktop::TabSpot(title, CD3DPlotDialog::kMainTabId, 1)));
        // The orientation page is shown once the layer has taken the click.
        const auto page = [title] {
            return desktop::OnDesktop<int>([title] {
                ui::CDialog* shown = ui::FindDialog(title);
                auto* tabs = shown ? dynamic_cast<ui::CTabCtrl*>(shown->GetDlgItem(CD3DPlotDialog::kMainTabId)) : nullptr;
                return tabs ? tabs->GetCurSel() : -1;
            });
        };
        for (int wait = 0; wait < 40 && page() != 1; ++wait) desktop::Settle();
        EXPECT_EQ(page(), 1);
        walked = desktop::LookThrough(title, "d3d_window_orientation", {CD3DPlotDialog::kAxisTabId});
    });
    GetD3DPlotProperties(plotIndex, model);
    person.Join();
    EXPECT_TRUE(walked.closed);
    EXPECT_EQ(scenery->orientation.GetOrientationType(), D3DOrientation::DirectX);
    EXPECT_EQ(Scenery3D(), before);
}

// With "Manipulate" on, Alt and the right arrow turn the selected frame
// (the scenery), as the window's keyboard manipulation has it.
TEST_F(Desktop3D, TheArrowKeysTurnTheSelectedObjectWhileManipulating)
{
    Scene().SetObjectMovement(D3DScene::RelativeToParent);
    const std::string title = "3D Animation Properties";
    const auto angle = [this] { return desktop::OnDesktop<float>([this] { return Scenery()->orientation.Angles().Y().Get(); }); };
    bool turned = false;
    desktop::Person person([&] {
        if (!desktop::WaitForWindow(title)) return;
        EXPECT_TRUE(desktop::Click(title, CD3DPlotDialog::kManipulateId));
        EXPECT_TRUE(desktop::WaitUntil([&] {
            return desktop::OnDesktop<bool>([] {
                auto* w = dynamic_cast<CD3DPlotDialog*>(ui::FindDialog("3D Animation Properties"));
                return w && w->manipulate == 1;
            });
        }));
        desktop::Key("alt+Right");
        desktop::Key("alt+Right");
        turned = desktop::WaitUntil([&] { return std::fabs(angle() - 2 * D3DBasicObject::kAngleStep) < 1e-6; });
        desktop::Key("Escape", desktop::WindowId(title));
        desktop::WaitUntilGone(title);
    });
    GetD3DPlotProperties(plotIndex, model);
    person.Join();
    EXPECT_TRUE(turned) << "the angle is " << angle();
    EXPECT_NEAR(Scenery()->orientation.Angles().Y().Get(), 2 * D3DBasicObject::kAngleStep, 1e-6);
}

// The window's menu bar: "Properties | General Properties" opens the
// general 3D properties, "Edit | Insert Object | Cube" inserts a cube.
TEST_F(Desktop3D, TheMenuBarsCommandsRunOnTheDesktop)
{
    const std::string title = "3D Animation Properties";
    bool general = false, sheet = false;
    desktop::Person person([&] {
        const unsigned long window = desktop::WaitForWindow(title);
        if (!window) return;
        desktop::Key("alt+p", window);
        desktop::Key("g");
        if (const unsigned long shown = desktop::WaitForWindow("General 3D Properties")) {
            general = true;
            desktop::Key("Escape", shown);
            desktop::WaitUntilGone("General 3D Properties");
        }
        desktop::Key("alt+e", desktop::WindowId(title));
        desktop::Key("i");
        desktop::Key("c");
        if (const unsigned long shown = desktop::WaitForWindow("Visual Object Properties")) {
            sheet = true;
            desktop::Key("Escape", shown);
            desktop::WaitUntilGone("Visual Object Properties");
        }
        desktop::Key("Escape", desktop::WindowId(title));
        desktop::WaitUntilGone(title);
    });
    GetD3DPlotProperties(plotIndex, model);
    person.Join();
    EXPECT_TRUE(general);
    EXPECT_TRUE(sheet);
    ASSERT_EQ(Scenery()->Children().size(), 1u);
    EXPECT_NE(dynamic_cast<D3DCube*>(Scenery()->Children()[0]), nullptr);
}

}  // namespace
