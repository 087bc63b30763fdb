// The 3D animation window driven as a person would: the scene object tree,
// the commands that build a scene (insert, rename, copy, paste, cut, delete,
// save and load), the placement panel, the object property sheet and its
// pages, and the general 3D properties; the scene and its scenery file
// must hold the edits. Pictures of the window and pages go to the build's
// pictures folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>

#include "platform/profile.h"
#include "platform/scene3d/tests/centroid.h"
#include "platform/windows.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/driver.h"
#include "platform/ui/palette.h"
#include "platform/ui/propertysheet.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/tabctrl.h"
#include "simulator/app/messagelog.h"
#include "simulator/dialogs/d3dgeneraldialog.h"
#include "simulator/dialogs/d3dpages.h"
#include "simulator/dialogs/d3dplotdialog.h"
#include "simulator/dialogs/d3dpropertysheet.h"
#include "simulator/model/model.h"
#include "simulator/model/modelcommandexports.h"
#include "simulator/model/modelexports.h"
#include "simulator/model/tables.h"
#include "simulator/scene3d/d3dcamera.h"
#include "simulator/scene3d/d3dlight.h"
#include "simulator/scene3d/d3dplot.h"
#include "simulator/scene3d/d3dplotexports.h"
#include "simulator/scene3d/d3dshapes.h"
#include "simulator/scene3d/d3dvectorarrow.h"
#include "simulator/scene3d/d3dxfile.h"
#include "simulator/scene3d/modeld3dexports.h"
#include "imagelisttest.h"
#include "plottest.h"
#include "simulatortest.h"

namespace {

using W = CD3DPlotDialog;

// The folder is shared by the tests and outlives a run, so a file of the same name may still be
// there from before; tests that check a save remove the file first.
std::string TempFile(const std::string& name)
{
    const auto dir = std::filesystem::temp_directory_path() / "d3dplotdialog_test";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

std::string ReadText(const std::string& path)
{
    // Binary mode keeps tabs and line ends as written, so two saved scenes can be compared byte
    // for byte.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The tree as text: one line per item, two blanks per level.
std::string TreeText(const CD3DTreeCtrl& tree)
{
    std::string out;
    // The lambda goes through std::function because it has to call itself by name. Siblings are
    // taken in the loop and children by recursion, which gives pre-order; an item of 0 ends a
    // level. The root is level 0, the scenery frame level 1, and objects in that frame start with
    // four blanks.
    std::function<void(ui::HTREEITEM, int)> walk = [&](ui::HTREEITEM item, int level) {
        for (; item; item = tree.GetNextSiblingItem(item)) {
            out += std::string(2 * level, ' ') + tree.GetItemText(item) + "\n";
            walk(tree.GetChildItem(item), level + 1);
        }
    };
    walk(tree.GetRootItem(), 0);
    return out;
}

// The variable the fake chooser answers with.
struct Choice {
    std::string name;
    // A column vector of three elements is 3 by 1, while the test that picks a single element such
    // as "v[2]" leaves both numbers at 0.
    int rows = 0, columns = 0;
    bool ok = true;
};
// The chooser is a plain function pointer and can carry no state of its own, so its answer travels
// through this global. It keeps its value from one click to the next, hence tests set it just
// before the click that asks for a variable.
Choice nextChoice;
bool FakeChooser(Model&, const std::string&, std::string& chosen, int& rows, int& columns)
{
    chosen = nextChoice.name;
    rows = nextChoice.rows;
    columns = nextChoice.columns;
    return nextChoice.ok;
}

// Fixture for one model with one 3D plot whose scene exists already. Tests open the window with
// Open(), act through its commands or a DialogDriver, and let the scripted person answer whatever
// message, file, menu or modal dialog appears. Answers and handlers must be set up before the
// command that asks for them, since that command returns after the dialog has closed.
class D3DWindowTest : public simtest::EulerModelTest {
protected:
    void SetUp() override
    {
        // The base class comes first because it provides the model that the plot is created in.
        simtest::EulerModelTest::SetUp();
        // These four profile values are overwritten before a window can open, so that whatever an
        // earlier window stored there does not carry over into this test.
        for (const char* key : {"XLeft", "XRight", "YTop", "YBottom"})
            platform::WriteProfileInt("DialogProps", (std::string("D3DPlotDialog") + key).c_str(), -1);
        plotIndex = CreateD3DPlot(model);
        ASSERT_GE(plotIndex, 0);
        plot = D3DPlotFromIndex(plotIndex);
        ASSERT_NE(plot, nullptr);
        // The scene must exist before a test body runs, because Scenery() indexes straight into
        // the children of its root.
        ASSERT_EQ(plot->GetScene().EnsureScene(), 1);
        previousChooser = SetD3DVariableChooser(&FakeChooser);
    }
    void TearDown() override
    {
        // The chooser is set for the whole program rather than for this window, so the former one
        // is put back for other tests. The window is closed while the model still exists, before
        // the base class takes it down.
        SetD3DVariableChooser(previousChooser);
        CloseD3DPlotDialog(M(), nullptr);
        simtest::EulerModelTest::TearDown();
    }
    Model& M() { return *ModelFromIndex(model); }
    D3DScene& Scene() { return plot->GetScene(); }
    // Relies on a new scene having at least two children below its root, the second being the
    // frame "Scenery". That frame starts without children, so tests can count what they put into
    // it from zero.
    D3DBasicObject* Scenery() { return Scene().GetRoot()->Children()[1]; }

    // Opens the window the way the front end does, through the exported function, and then looks
    // it up by its model. Calling it again after the window was closed with OK shows it again with
    // the selection the model kept.
    W& Open()
    {
        GetD3DPlotProperties(plotIndex, model);
        W* window = FindD3DPlotDialog(M());
        EXPECT_NE(window, nullptr);
        return *window;
    }
    void Select(W& w, const D3DBasicObject* object) { w.Tree().SelectObject(object); }

    int plotIndex = -1;
    D3DPlot* plot = nullptr;
    D3DVariableChooser previousChooser = nullptr;
    // Stands in for the person at the screen for the life of one test: it records messages, menus,
    // file requests and captions of modal dialogs, and hands out the answers queued for them.
    ui::ScriptedUi person;
};

// ---- The tree ----

TEST(D3DTreeImages, ImagePairsByClass)
{
    D3DScene scene;
    ASSERT_EQ(scene.EnsureScene(), 1);
    D3DBasicObject* parent = scene.GetRoot();
    // The constructor itself hangs the object under the parent it is given. Image numbers come in
    // pairs, an even one for the normal state and the next one for the selected state, so a cube
    // shows 8 and, when selected, 9. The pair 6 and 7 belongs to none of the classes in this
    // table.
    const struct {
        D3DBasicObject* object;
        int image;
    } cases[] = {
        {new D3DFrame(&scene, parent), 0},        {new D3DCube(&scene, parent), 8},
        {new D3DCilinder(&scene, parent), 10},    {new D3DCone(&scene, parent), 12},
        {new D3DSquare(&scene, parent), 14},      {new D3DCircle(&scene, parent), 16},
        {new D3DSphere(&scene, parent), 18},      {new D3DTorus(&scene, parent), 20},
        {new D3DSpiral(&scene, parent), 22},      {new D3DLine(&scene, parent), 24},
        {new D3DVectorArrow(&scene, parent), 26}, {new D3DCamera(&scene, parent), 4},
        {new D3DLight(&scene, parent), 2},
    };
    for (const auto& c : cases) {
        int image = -1, selected = -1;
        CD3DTreeCtrl::ImagesOf(*c.object, image, selected);
        EXPECT_EQ(image, c.image) << c.object->GetName();
        EXPECT_EQ(selected, c.image + 1) << c.object->GetName();
    }
}

TEST(D3DValueRows, ShowANegativeZeroAsZero)
{
    // The five control numbers are arbitrary: no dialog is attached, and the test looks at the
    // members that Fill sets.
    D3DValueGroup row(1, 2, 3, 4, 5);
    for (const float v : {-0.0f, 0.0f, -1.5f}) {
        D3DValue value(v);
        row.Fill(value);
        EXPECT_EQ(row.mode, 1);
        EXPECT_EQ(row.value, v);
        // Comparing values cannot tell -0.0 from 0.0, as they are equal, so the sign bit is looked
        // at. For -0.0 the condition v < 0 is false, hence the bit must have been cleared, while
        // -1.5 has to keep its sign.
        EXPECT_EQ(std::signbit(row.value), v < 0) << v;
    }
}

TEST_F(D3DWindowTest, TreeShowsEveryClassWithItsPictures)
{
    D3DBasicObject* parent = Scenery();
    D3DBasicObject* objects[] = {
        new D3DCube(&Scene(), parent),   new D3DCilinder(&Scene(), parent), new D3DCone(&Scene(), parent),
        new D3DSquare(&Scene(), parent), new D3DCircle(&Scene(), parent),   new D3DSphere(&Scene(), parent),
        new D3DTorus(&Scene(), parent),  new D3DSpiral(&Scene(), parent),   new D3DLine(&Scene(), parent),
        new D3DVectorArrow(&Scene(), parent), new D3DCamera(&Scene(), parent), new D3DLight(&Scene(), parent),
    };
    // The visuals are made before the window opens, so the tree is built from a scene that is
    // complete.
    for (D3DBasicObject* object : objects) object->CreateVisual();
    W& w = Open();
    CD3DTreeCtrl& tree = w.Tree();
    // Image n is the n-th bitmap of the window's list.
    EXPECT_TRUE(imagelisttest::HoldsBitmaps(tree.GetImageList(ui::TVSIL_NORMAL),
                                            {160, 161, 143, 138, 156, 157, 158, 159, 162, 163, 164, 165, 166, 167,
                                             168, 169, 170, 171, 172, 173, 198, 199, 196, 197, 174, 175, 200, 201}));
    for (D3DBasicObject* object : objects) {
        const ui::HTREEITEM item = tree.FindItemByObject(0, object);
        // An item of 0 means that the object is not in the tree; the test stops here, as the image
        // query below needs a real item.
        ASSERT_NE(item, 0u) << object->GetName();
        int image = -1, selected = -1, expected = -1, expectedSelected = -1;
        ASSERT_TRUE(tree.GetItemImage(item, image, selected));
        CD3DTreeCtrl::ImagesOf(*object, expected, expectedSelected);
        EXPECT_EQ(image, expected) << object->GetName();
        EXPECT_EQ(selected, expectedSelected) << object->GetName();
    }
    tree.SelectObject(objects[5]);
    EXPECT_TRUE(ui::SaveWindowPng(w, plottest::PictureDir() + "/d3d_window_object_tree.png"));
    // The picture is there for a person to look at. What the test can decide by itself is that no
    // text of the window was reported as cut off.
    EXPECT_EQ(ui::CutListTexts(w), std::vector<std::string>{});
}

TEST_F(D3DWindowTest, TreeListsStoredObjectsOnceAndFindsInPreOrder)
{
    // A vector arrow (whose shaft and head are not stored) and a cube with
    // duplicates (whose copies are not stored) each show as one item.
    auto* arrow = new D3DVectorArrow(&Scene(), Scenery());
    // Creating the visual gives the arrow its shaft and head as further objects, which is what
    // makes the check for a single childless item meaningful.
    arrow->CreateVisual();
    auto* cube = new D3DCube(&Scene(), Scenery());
    cube->SetName("Scenery");  // a second object of that name, later in pre-order
    cube->HasDuplicates = 1;
    cube->NrDuplicates = 3;
    cube->CreateVisual();
    // The copies asked for by NrDuplicates wait until this call. It has to run before the window
    // opens, otherwise the tree would be built without any copies in the scene and the count below
    // would prove nothing.
    Scene().MakePendingDuplicates();
    W& w = Open();
    CD3DTreeCtrl& tree = w.Tree();
    const std::string text = TreeText(tree);
    EXPECT_NE(text.find("    Vector\n"), std::string::npos) << text;
    EXPECT_EQ(tree.ItemHasChildren(tree.FindItemByObject(0, arrow)), false);
    // Twice "Scenery": the frame and the renamed cube, nothing more.
    int count = 0;
    // The search text has no leading blanks, so items match at any level; the newline keeps names
    // that merely begin with the word from counting.
    for (std::size_t at = text.find("Scenery\n"); at != std::string::npos; at = text.find("Scenery\n", at + 1)) ++count;
    EXPECT_EQ(count, 2) << text;
    // The window starts on the first "Scenery" in pre-order: the frame.
    EXPECT_EQ(w.GetSelectedObject(), Scenery());
    // Two objects answer to this name. The frame comes before the cube it contains in pre-order,
    // so the frame has to be the one selected.
    tree.SelectByName("Scenery");
    EXPECT_EQ(tree.GetSelectedObject(), Scenery());
}

TEST_F(D3DWindowTest, DeleteRefusesRootAndKeepsSiblingOrder)
{
    W& w = Open();
    CD3DTreeCtrl& tree = w.Tree();
    // These objects are put into the scene behind the window's back. The tree learns of them at
    // RebuildTree(), and not before that can they be selected as items.
    auto* a = new D3DCube(&Scene(), Scenery());
    a->SetName("a");
    auto* b = new D3DSphere(&Scene(), Scenery());
    b->SetName("b");
    auto* c = new D3DCone(&Scene(), Scenery());
    c->SetName("c");
    w.RebuildTree();
    Select(w, Scene().GetRoot());
    // Deleting with the root selected must end in a message and nothing else; the single message
    // also shows that the root was refused before anything else could complain.
    w.RunCommand(W::kDeleteCmd);
    ASSERT_EQ(person.MessageTexts().size(), 1u);
    EXPECT_EQ(person.MessageTexts()[0], "Cannot delete the top frame");
    Select(w, b);
    w.RunCommand(W::kDeleteCmd);
    // After a deletion the selection moves to the parent, so a following command still has an
    // object to act on. The middle one of three siblings was taken, so both the scene and the tree
    // must close the gap with "a" still before "c".
    EXPECT_EQ(w.GetSelectedObject(), Scenery());
    ASSERT_EQ(Scenery()->Children().size(), 2u);
    EXPECT_EQ(Scenery()->Children()[0], a);
    EXPECT_EQ(Scenery()->Children()[1], c);
    const ui::HTREEITEM scenery = tree.FindItemByObject(0, Scenery());
    EXPECT_EQ(tree.GetItemText(tree.GetChildItem(scenery)), "a");
    EXPECT_EQ(tree.GetItemText(tree.GetNextSiblingItem(tree.GetChildItem(scenery))), "c");
}

// ---- Pages by class ----

TEST_F(D3DWindowTest, SheetPagesFollowTheObjectsClass)
{
    D3DBasicObject* parent = Scenery();
    auto* arrow = new D3DVectorArrow(&Scene(), parent);
    // Titles are compared in order because other tests select pages by position. For a cube, page
    // 1 is scaling, 2 the colour, 4 the texture, 5 the material and 6 the duplication; for a light
    // or a camera, page 1 is the second of its own short list. A page put in between would shift
    // those numbers.
    const struct {
        D3DBasicObject* object;
        std::vector<std::string> titles;
    } cases[] = {
        {Scene().GetRoot(), {}},
        {parent, {"Scaling Values", "Duplication Properties"}},
        {new D3DCube(&Scene(), parent),
         {"Cube Properties", "Scaling Values", "Color", "Mesh", "Texture", "Material", "Duplication Properties"}},
        {new D3DLine(&Scene(), parent),
         {"Line Properties", "Color", "Mesh", "Texture", "Material", "Duplication Properties"}},
        {arrow, {"Vector Properties", "Cylinder Color", "Cone Color", "Duplication Properties"}},
        {new D3DCamera(&Scene(), parent), {"Camera Properties", "LookAt Properties"}},
        {new D3DLight(&Scene(), parent), {"Color", "Light Properties", "Duplication Properties"}},
        {new D3DTorus(&Scene(), parent),
         {"Torus Properties", "Scaling Values", "Color", "Mesh", "Texture", "Material", "Duplication Properties"}},
    };
    for (const auto& c : cases) {
        // A fresh sheet per object, because pages are added to those a sheet already has.
        CD3DObjectPropertySheet sheet;
        // The call succeeds for the root too, although the root gets no pages: 1 does not mean
        // that there is something to show.
        EXPECT_EQ(sheet.AddPagesForObject(c.object, plot, &M()), 1);
        std::vector<std::string> titles;
        for (int i = 0; i < sheet.GetPageCount(); ++i) titles.push_back(sheet.GetPage(i)->Title());
        EXPECT_EQ(titles, c.titles) << c.object->GetName();
    }
}

// ---- Building a scene through the window ----

TEST_F(D3DWindowTest, BuildsEditsSavesAndLoadsAScene)
{
    W& w = Open();
    ASSERT_EQ(w.GetSelectedObject(), Scenery());
    EXPECT_EQ(w.GetWindowText(), "3D Animation Properties");

    // Insert a cube: its sheet opens at once; the person edits the cube
    // page and presses OK.
    person.OnModal("Visual Object Properties", [&](ui::DialogDriver& d) {
        EXPECT_EQ(d.PageTitles().front(), "Cube Properties");
        EXPECT_TRUE(d.Enter(1458, "2.5"));  // rib length, applied on leaving the field
        EXPECT_TRUE(d.Click(1656));         // "Center"
        // The driver hands out the dialog by its base type, and OK belongs to the sheet around the
        // pages. A cast of a reference throws if the dialog is not a sheet, so a wrong dialog
        // cannot pass unnoticed.
        auto& sheet = dynamic_cast<ui::CPropertySheet&>(d.Dialog());
        EXPECT_TRUE(sheet.PressButton(ui::PSBTN_OK));
    });
    // The command inserts the cube, selects it and runs the sheet, and it returns once the handler
    // above has pressed OK. The edits are therefore in the cube when the next lines read it.
    w.RunCommand(W::kInsertCubeCmd);
    ASSERT_EQ(Scenery()->Children().size(), 1u);
    auto* cube = dynamic_cast<D3DCube*>(Scenery()->Children()[0]);
    ASSERT_NE(cube, nullptr);
    EXPECT_FLOAT_EQ(cube->RibLength, 2.5f);
    EXPECT_EQ(cube->CubeCenter, 2);
    EXPECT_EQ(w.GetSelectedObject(), cube);

    // Rename through the tree's label editing; cancelling keeps the name.
    w.RunCommand(W::kRenameCmd);
    const std::string name = "Box";
    // A pointer to a text accepts the new name, and a null pointer, as used further down, stands
    // for an edit that was cancelled.
    EXPECT_TRUE(w.Tree().EndLabelEdit(&name));
    EXPECT_EQ(cube->GetName(), "Box");
    EXPECT_EQ(w.Tree().GetItemText(w.Tree().GetSelectedItem()), "Box");
    w.RunCommand(W::kRenameCmd);
    EXPECT_TRUE(w.Tree().EndLabelEdit(nullptr));
    EXPECT_EQ(cube->GetName(), "Box");

    // The position row X: typed and left for another field.
    ui::DialogDriver d(w);
    EXPECT_TRUE(d.SetText(1198, "1.5"));
    // Typing alone stores nothing in the object here; moving the focus to another control is what
    // makes the panel take over the value.
    EXPECT_TRUE(d.Focus(1210));
    EXPECT_FLOAT_EQ(cube->position.X().Get(), 1.5f);

    // A cube is no frame: nothing is inserted under it.
    person.ClearMessages();
    // The cube is still selected from the insertion above. Earlier messages were cleared, so
    // exactly one may be present now, and no sheet handler is needed because nothing gets
    // inserted.
    w.RunCommand(W::kInsertSphereCmd);
    ASSERT_EQ(person.Messages().size(), 1u);
    EXPECT_EQ(person.Messages()[0].text, "Can only insert objects in reference frames");
    EXPECT_EQ(person.Messages()[0].caption, "Warning");
    EXPECT_TRUE(cube->Children().empty());

    // Paste before any copy adds nothing; copy the scenery frame and paste
    // it into itself twice.
    Select(w, Scenery());
    // The window's clipboard is still empty at this point, so the scenery frame keeps its one
    // child.
    w.RunCommand(W::kPasteCmd);
    EXPECT_EQ(Scenery()->Children().size(), 1u);
    // Copying turns the selected frame and what is below it into text at once. The paste that
    // follows reads this text, so the new frame holds a "Box" of its own but not a further copy of
    // itself.
    w.RunCommand(W::kCopyCmd);
    EXPECT_NE(w.ClipboardText().find("Box"), std::string::npos);
    w.RunCommand(W::kPasteCmd);
    ASSERT_EQ(Scenery()->Children().size(), 2u);
    D3DBasicObject* copy = Scenery()->Children()[1];
    EXPECT_EQ(copy->GetName(), "Scenery");
    ASSERT_EQ(copy->Children().size(), 1u);
    EXPECT_EQ(copy->Children()[0]->GetName(), "Box");
    EXPECT_FLOAT_EQ(static_cast<D3DCube*>(copy->Children()[0])->RibLength, 2.5f);
    // Pasting selects the new object, which is why the cut below needs no selection first and
    // removes the copy rather than the original.
    EXPECT_EQ(w.GetSelectedObject(), copy);

    // Cut the copy: gone from scene and tree.
    w.RunCommand(W::kCutCmd);
    EXPECT_EQ(Scenery()->Children().size(), 1u);
    EXPECT_EQ(w.GetSelectedObject(), Scenery());

    // Save with the root selected: the file holds the whole scene.
    const std::string file = TempFile("built.scn");
    // Without this a file from an earlier run could satisfy the checks even if the save wrote
    // nothing.
    std::filesystem::remove(file);
    Select(w, Scene().GetRoot());
    // The answer is queued before the command, since the file dialog asks for it while the command
    // runs.
    person.AnswerNextFile({file});
    w.RunCommand(W::kSaveCmd);
    const std::string saved = ReadText(file);
    EXPECT_NE(saved.find("\"Box\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("RibLength\t2.5"), std::string::npos) << saved;
    EXPECT_NE(saved.find("CubeCenter\t2"), std::string::npos) << saved;

    // Load it below the cube's frame: a copy of the whole scene nests there.
    Select(w, Scenery());
    person.AnswerNextFile({file});
    w.RunCommand(W::kLoadCmd);
    ASSERT_EQ(Scenery()->Children().size(), 2u);
    // New objects are appended, so the loaded root becomes the second child after "Box". It must
    // have as many children as the root it was saved from.
    D3DBasicObject* nested = Scenery()->Children()[1];
    EXPECT_EQ(nested->Children().size(), Scene().GetRoot()->Children().size() - 0);
    // Saving the nested copy gives the same text as the first save.
    const std::string again = TempFile("again.scn");
    std::filesystem::remove(again);
    // No selection is made before this save: loading left the new frame selected, and saving
    // writes the selected object. Equal text shows that a save and a load lose nothing that the
    // file holds.
    person.AnswerNextFile({again});
    w.RunCommand(W::kSaveCmd);
    EXPECT_EQ(ReadText(again), saved);

    // A saved file with a line damaged adds nothing and says where.
    const std::string damaged = TempFile("damaged.scn");
    std::string text = saved;
    const std::size_t rib = text.find("RibLength\t2.5");
    // The decimal point becomes a comma. Both texts have the same length, so the position in rib
    // stays right for counting lines afterwards.
    text.replace(rib, std::string("RibLength\t2.5").size(), "RibLength\t2,5");
    std::ofstream(damaged, std::ios::binary) << text;
    // Lines count from 1, so the number is one more than the line ends in front of the damaged
    // key. The message has to name this very line.
    const long ribLine = 1 + std::count(text.begin(), text.begin() + static_cast<long>(rib), '\n');
    const std::size_t before = Scenery()->Children().size();
    {
        // The capture lives in a block of its own, so the errors it counts are those of this one
        // load.
        LogErrorCapture capture;
        person.AnswerNextFile({damaged});
        w.RunCommand(W::kLoadCmd);
        ASSERT_EQ(capture.Errors().size(), 1u);
        EXPECT_EQ(capture.Errors()[0], "Error reading the scenery file \"" + damaged + "\" at line " +
                                           std::to_string(ribLine) + ": \"RibLength\t2,5\" is no key of the block before CubeEnd with its value");
    }
    EXPECT_EQ(Scenery()->Children().size(), before);

    EXPECT_TRUE(ui::SaveWindowPng(w, plottest::PictureDir() + "/d3d_window_position.png"));
    EXPECT_EQ(ui::CutListTexts(w), std::vector<std::string>{});
    d.Choose(W::kMainTabId, 2);
    EXPECT_TRUE(ui::SaveWindowPng(w, plottest::PictureDir() + "/d3d_window_properties.png"));
    EXPECT_EQ(ui::CutListTexts(w), std::vector<std::string>{});
}

// Every read of scenery into a model's scene binds the model's variables
// only: a value bound to a name the model lacks fails the block, with its
// line, whether the text comes from a scenery file, from the window's copy
// taken before the model changed, or from the settings kept of the 3D plot
// cleared last (the experiment's own read is held to it by the slip tests).
TEST_F(D3DWindowTest, EveryReadOfSceneryRefusesAValueBoundToANameTheModelLacks)
{
    // The variables are given the addresses of these cells. In a full run "gone" is removed by the
    // paste and "v" near the end, so the model has let go of both names before the array goes out
    // of scope.
    double cells[2] = {4, 5};
    ASSERT_NE(AddVariable(model, "v", 'V', 0, &cells[0], 0, nullptr, nullptr), nullptr);
    ASSERT_NE(AddVariable(model, "gone", 'V', 0, &cells[1], 0, nullptr, nullptr), nullptr);
    W& w = Open();
    Select(w, Scenery());
    w.RunCommand(W::kCopyCmd);
    // The text of the still empty scenery frame serves as a template: a valid block in which one
    // line can be replaced.
    const std::string frame = w.ClipboardText();
    // The block with its position's X bound to name; the line number of the
    // binding.
    auto bound = [&](const std::string& name, long* line = nullptr) {
        std::string text = frame;
        // The leading line end makes sure that a whole line reads "Position" and not the tail of
        // another key.
        const std::size_t position = text.find("\nPosition\n");
        EXPECT_NE(position, std::string::npos) << text;
        // From the character after the found line end, the next line end closes the key's own
        // line; one further is the start of the first value line, which holds X.
        const std::size_t value = text.find('\n', position + 1) + 1;
        text.replace(value, text.find('\n', value) - value, "variable\t\"" + name + "\"\t2");
        // Counts the line ends before the replaced value, so the number is that of the value's
        // line and not of the key above it.
        if (line) *line = 1 + std::count(text.begin(), text.begin() + static_cast<long>(value), '\n');
        return text;
    };
    // Writes the text to a file and loads it under the scenery frame. The returned text is the
    // beginning of the error that a failed read would log; the caller adds the line and the
    // reason.
    auto load = [&](const std::string& text) {
        const std::string file = TempFile("bound.scn");
        std::ofstream(file, std::ios::binary) << text;
        Select(w, Scenery());
        person.AnswerNextFile({file});
        w.RunCommand(W::kLoadCmd);
        return "Error reading the scenery file \"" + file + "\" at ";
    };
    // The window's copy of a frame bound to "gone", pasted after the model
    // let "gone" go.
    auto paste = [&](const std::string& text) {
        // The order matters. The block is loaded while "gone" still exists, so it is accepted; it
        // is copied and then cut, so the child count is back where it started. After that the
        // variable is removed, and the paste alone meets a name that the model lacks.
        load(text);
        Select(w, Scenery()->Children().back());
        w.RunCommand(W::kCopyCmd);
        w.RunCommand(W::kCutCmd);
        M().RemoveVariable("gone");
        Select(w, Scenery());
        w.RunCommand(W::kPasteCmd);
        return std::string("Error reading the pasted objects at ");
    };
    // Loading comes first because pasting removes "gone" from the model for good. Each row names a
    // variable that is absent at the moment its text is read.
    const struct {
        const char* path;
        std::function<std::string(const std::string&)> read;  // the error's start
        const char* lacked;  // a name the model lacks when the text is read
    } paths[] = {
        {"Load Scene", load, "nosuch"},
        {"Paste", paste, "gone"},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.path);
        const std::size_t before = Scenery()->Children().size();
        long line = 0;
        // Set up before the read, so in the paste case it covers the first load as well. A single
        // error in total therefore shows that this load went through and that the paste was what
        // failed.
        LogErrorCapture capture;
        const std::string start = p.read(bound(p.lacked, &line));
        ASSERT_EQ(capture.Errors().size(), 1u);
        // In the paste case the block has been loaded and copied again on the way, so the line
        // number also requires that the text written by the window has the binding on the same
        // line as the template.
        EXPECT_EQ(capture.Errors()[0], start + "line " + std::to_string(line) + ": variable \"" + p.lacked +
                                           "\" names no variable of the model");
        // A refused block must leave nothing behind: not even a frame without the value that could
        // not be bound.
        EXPECT_EQ(Scenery()->Children().size(), before);
    }
    // A name the model has is taken.
    {
        LogErrorCapture capture;
        const std::size_t before = Scenery()->Children().size();
        load(bound("v"));
        EXPECT_TRUE(capture.Errors().empty());
        ASSERT_EQ(Scenery()->Children().size(), before + 1);
        // X() returns a general value. The cast yields null for a plain number, so it tells a
        // binding from a constant that happens to be in its place.
        auto* variable = dynamic_cast<D3DVariable*>(&Scenery()->Children().back()->position.X());
        ASSERT_NE(variable, nullptr);
        EXPECT_EQ(variable->GetName(), "v");
    }
    // The settings of a cleared 3D plot go to the next one made: not when
    // the model has lost a name they bind.
    CloseD3DPlotDialog(M(), nullptr);
    // Clearing keeps the plot's settings as text for the next one made. The loaded frame bound to
    // "v" is part of them, so removing "v" afterwards makes them unreadable.
    ClearD3DPlot(model, plotIndex);
    // The plot is gone, so the pointer is dropped at once and is set again from the new index at
    // the end.
    plot = nullptr;
    M().RemoveVariable("v");
    LogErrorCapture capture;
    plotIndex = CreateD3DPlot(model);
    // Settings that cannot be read do not stop the new plot from being made; they are reported as
    // one error.
    ASSERT_GE(plotIndex, 0);
    ASSERT_EQ(capture.Errors().size(), 1u);
    // A search from position 0 that answers 0 means that the error starts with this text. The line
    // number is left open, because the test does not have the settings text to count in.
    EXPECT_EQ(capture.Errors()[0].rfind("Error reading the settings of the 3D plot cleared last at line ", 0), 0u)
        << capture.Errors()[0];
    EXPECT_NE(capture.Errors()[0].find(": variable \"v\" names no variable of the model"), std::string::npos)
        << capture.Errors()[0];
    plot = D3DPlotFromIndex(plotIndex);
}

TEST_F(D3DWindowTest, ThePictureShowsTheMenuBarBetweenTheTitleAndTheBody)
{
    W& w = Open();
    ASSERT_EQ(ui::NonClientHeight(w), ui::kTitleHeight + ui::kMenuBarHeight);
    ui::RecordingDC dc;
    // Painting into a recording context turns the window into a list of drawing calls, so the menu
    // bar can be checked as text without comparing pixels.
    ui::PaintWindow(w, dc);
    std::vector<std::string> bar;
    for (const std::string& call : dc.Calls()) {
        int x = 0, y = 0;
        char text[32] = {};
        // A text call has the form "text x y #colour words". The colour is skipped and not
        // counted, so three conversions make a match, and 31 characters leave room for the closing
        // zero in the buffer. The limits on y keep what is drawn below the title and above the
        // body.
        if (std::sscanf(call.c_str(), "text %d %d #%*6x %31[^\n]", &x, &y, text) == 3 && y >= ui::kTitleHeight &&
            y < ui::kTitleHeight + ui::kMenuBarHeight)
            bar.push_back(text);
    }
    EXPECT_EQ(bar, (std::vector<std::string>{"File", "Edit", "Properties"}));
}

TEST_F(D3DWindowTest, ClosingAndReopeningKeepsTheSelection)
{
    W& w = Open();
    // The first frame is chosen because a window opens with the second one selected: if the
    // selection were lost, the default would show up instead.
    D3DBasicObject* frame = Scene().GetRoot()->Children()[0];
    Select(w, frame);
    w.RunCommand(ui::IDOK);
    // OK hides the window and leaves the object alive, so the reference can still be asked. The
    // selection moves into the model, from where the next opening takes it.
    EXPECT_FALSE(w.IsWindowVisible());
    EXPECT_EQ(M().GetD3DDialogSelection(), frame);
    W& again = Open();
    EXPECT_EQ(again.GetSelectedObject(), frame);
}

// ---- The placement panel ----

struct SpinCase {
    float from;
    int delta;
    float to;
};

TEST_F(D3DWindowTest, SpinStepsTheSelectedRow)
{
    W& w = Open();
    ui::DialogDriver d(w);
    // The step follows the size of the number. From 0.5 a press moves by 0.1, to 0.6 or 0.4, while
    // from 0 and from 1234 it moves by 1.
    const SpinCase cases[] = {{0, 1, 1},     {0, -1, -1},       {0.5f, 1, 0.6f},
                              {0.5f, -1, 0.4f}, {1234, 1, 1235}, {1234, -1, 1233}};
    for (const SpinCase& c : cases) {
        // The number is typed without leaving the field, so the spin has to start from the text
        // that is shown and not from the value stored last.
        EXPECT_TRUE(d.SetText(1198, std::to_string(c.from)));
        EXPECT_TRUE(d.Spin(1485, c.delta));
        EXPECT_NEAR(Scenery()->position.X().Get(), c.to, 1e-5) << c.from << " " << c.delta;
    }
}

TEST_F(D3DWindowTest, ChosenVectorsBindThePositionRows)
{
    W& w = Open();
    ui::DialogDriver d(w);
    EXPECT_TRUE(d.Click(1197));  // X "Variable :"
    nextChoice = {"v", 3, 1};
    // Just the X row was switched to a variable, yet a column of three elements spreads over X, Y
    // and Z, one element for each row.
    EXPECT_TRUE(d.Click(1200));
    const char* names[3] = {"v[1]", "v[2]", "v[3]"};
    for (int i = 0; i < 3; ++i) {
        auto* variable = dynamic_cast<D3DVariable*>(&Scenery()->position[i]);
        ASSERT_NE(variable, nullptr) << i;
        EXPECT_EQ(variable->GetName(), names[i]);
    }
    // A row vector is refused; nothing changes.
    nextChoice = {"r", 1, 3};
    // The shape decides and not the number of elements: 1 by 3 is refused although it also has
    // three. X must still be bound to the first element of the earlier choice.
    EXPECT_TRUE(d.Click(1200));
    EXPECT_EQ(person.MessageTexts().back(), "Cannot select matrix or vector of incorrect size");
    EXPECT_EQ(static_cast<D3DVariable&>(Scenery()->position.X()).GetName(), "v[1]");
}

TEST_F(D3DWindowTest, RotationMatrixWithoutNameKeepsTheOrientation)
{
    W& w = Open();
    ui::DialogDriver d(w);
    d.Choose(W::kMainTabId, 1);
    EXPECT_TRUE(d.Click(1247));  // "Rotation Matrix"
    // The matrix way of giving the orientation is on, but no matrix has been named. Applying the
    // panel in this state must not replace the present direction and up vector, so both are noted
    // first.
    const scene3d::Vec3 dir = Scenery()->orientation.Direction().Get();
    const scene3d::Vec3 up = Scenery()->orientation.Up().Get();
    w.ApplyToObject();
    const scene3d::Vec3 dir2 = Scenery()->orientation.Direction().Get();
    const scene3d::Vec3 up2 = Scenery()->orientation.Up().Get();
    EXPECT_NEAR(dir2.z, dir.z, 1e-6);
    EXPECT_NEAR(up2.y, up.y, 1e-6);
    // A 4 x 4 matrix answered with Yes binds direction, up and position.
    nextChoice = {"T", 4, 4};
    person.AnswerNextMessage(platform::IDYES);
    EXPECT_TRUE(d.Click(W::kChooseMatrixId));
    // Element names are row and column, counted from 1. The direction is taken from the third
    // column, up from the second and the position from the fourth, so the Y of the direction is
    // T[2,3] and the Z of the position T[3,4].
    EXPECT_EQ(static_cast<D3DVariable&>(Scenery()->orientation.Direction().Y()).GetName(), "T[2,3]");
    EXPECT_EQ(static_cast<D3DVariable&>(Scenery()->orientation.Up().Z()).GetName(), "T[3,2]");
    EXPECT_EQ(static_cast<D3DVariable&>(Scenery()->position.Z()).GetName(), "T[3,4]");
    EXPECT_TRUE(ui::SaveWindowPng(w, plottest::PictureDir() + "/d3d_window_orientation.png"));
    EXPECT_EQ(ui::CutListTexts(w), std::vector<std::string>{});
}

// ---- Pages ----

TEST_F(D3DWindowTest, CylinderPageRefusesTooFewElements)
{
    auto* cylinder = new D3DCilinder(&Scene(), Scenery());
    CD3DObjectPropertySheet sheet;
    sheet.AddPagesForObject(cylinder, plot, &M());
    person.OnModal("Visual Object Properties", [&](ui::DialogDriver& d) {
        // Two elements cannot enclose an area. The click on another control ends the input, at
        // which point the number is refused with a message, and the cylinder keeps its 16
        // elements.
        EXPECT_TRUE(d.SetText(1333, "2"));
        EXPECT_TRUE(d.Click(1332));
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/d3d_page_cylinder.png"));
        EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
    });
    // Runs the sheet and the handler above to their end. The handler captures locals by reference,
    // which holds because it is called from within this call; what follows checks the object after
    // the sheet has closed.
    sheet.DoModal();
    EXPECT_EQ(person.MessageTexts().at(0), "Please enter an integer between 3 and 3600.");
    EXPECT_EQ(cylinder->CircleElements, 16);
    EXPECT_EQ(cylinder->ClosedCircle, 1);
}

TEST_F(D3DWindowTest, SpiralPageCorrectsBadNumbers)
{
    auto* spiral = new D3DSpiral(&Scene(), Scenery());
    CD3DObjectPropertySheet sheet;
    sheet.AddPagesForObject(spiral, plot, &M());
    person.OnModal("Visual Object Properties", [&](ui::DialogDriver& d) {
        // Three bad numbers are typed before any of them is taken over. Leaving the last field has
        // to put usable ones in their places: a radius of 0 becomes 0.05, one segment becomes 8
        // and zero turns become 5.
        EXPECT_TRUE(d.SetText(1540, "0"));
        EXPECT_TRUE(d.SetText(1542, "1"));
        EXPECT_TRUE(d.SetText(1541, "0"));  // no turns: no geometry
        EXPECT_TRUE(d.Focus(1538));
        EXPECT_EQ(d.Text(1540), "0.05");
        EXPECT_EQ(d.Text(1542), "8");
        EXPECT_EQ(d.Text(1541), "5");
    });
    sheet.DoModal();
    EXPECT_DOUBLE_EQ(spiral->TubeRadius, 0.05);
    EXPECT_EQ(spiral->SpiralSegments, 8);
    EXPECT_DOUBLE_EQ(spiral->NrTurns, 5);
}

TEST_F(D3DWindowTest, CameraProjectionKeepsTheViewSize)
{
    auto* camera = new D3DCamera(&Scene(), Scenery());
    // Distance 10, front plane 1 and field 0.5 are chosen to give round numbers: at the origin the
    // view reaches 0.5 · 10 / 1 = 5 to each side.
    camera->position.Set(0, 0, 10);
    camera->FrontPlane = 1;
    camera->PlaneField = 0.5f;
    CD3DObjectPropertySheet sheet;
    sheet.AddPagesForObject(camera, plot, &M());
    person.OnModal("Visual Object Properties", [&](ui::DialogDriver& d) {
        EXPECT_TRUE(d.Click(1298));  // "OrthoGraphic"
        EXPECT_EQ(d.Selection(CD3DCameraPropertyPage::kSliderId), 112);
        // An orthographic view has no distance to widen it, so the field must grow to about 5 to
        // show the same size. The angle with that tangent is 78.69 degrees; at 78.7 the field is
        // 5.005.
        EXPECT_NEAR(camera->PlaneField, std::tan(78.7 * M_PI / 180), 1e-4);
        EXPECT_EQ(camera->Perspective, 0);
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/d3d_page_camera.png"));
        EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
        EXPECT_TRUE(d.Click(1297));  // back to "Perspective"
        // Going back divides by the distance again: 5.005 / 10 is 0.5005, so the round trip
        // returns to the start except for the rounding of the angle, which the tolerance allows
        // for.
        EXPECT_NEAR(camera->PlaneField, 0.5, 0.01);
        EXPECT_TRUE(d.Scroll(CD3DCameraPropertyPage::kSliderId, ui::SB_BOTTOM));
        EXPECT_NEAR(camera->PlaneField, 0.0, 1e-9);
        // A front plane at 0 is refused.
        EXPECT_TRUE(d.Enter(1295, "0"));
        EXPECT_TRUE(d.Focus(1296));
    });
    sheet.DoModal();
    // The refused 0 must not reach the camera, whose front plane stays above zero.
    EXPECT_GT(camera->FrontPlane, 0.0f);
    EXPECT_EQ(person.MessageTexts().back(), "Please enter a number between 1e-06 and 1e+10.");
}

TEST_F(D3DWindowTest, ColourPageSwitchesRangeAndPaintsTheSwatch)
{
    auto* cube = new D3DCube(&Scene(), Scenery());
    // Range 0 means components from 0 to 255, so the cube starts as full red in that scale, with
    // the swatch to match.
    cube->Direct3DColorRange = 0;
    cube->MeshColor.Set(255, 0, 0);
    CD3DObjectPropertySheet sheet;
    sheet.AddPagesForObject(cube, plot, &M());
    person.OnModal("Visual Object Properties", [&](ui::DialogDriver& d) {
        ASSERT_TRUE(d.SelectPage(2));
        EXPECT_EQ(sheet.colorPage.swatch.GetColor(), ui::RGB(255, 0, 0));
        EXPECT_TRUE(d.Click(1290));  // "[0...1]"
        // Changing the range converts the numbers instead of reading them anew: 255 becomes 1, so
        // the colour stays the same while both the field and the stored value change.
        EXPECT_EQ(d.Text(1265), "1");
        EXPECT_EQ(cube->Direct3DColorRange, 1);
        EXPECT_NEAR(cube->MeshColor.X().Get(), 1.0, 1e-6);
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/d3d_page_color.png"));
        EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
    });
    sheet.DoModal();
}

TEST_F(D3DWindowTest, DirectionalLightPageHidesItsGroups)
{
    auto* light = new D3DLight(&Scene(), Scenery());
    // Type 3 is the directional light, for which attenuation and cone have no use; the controls
    // 1308 and 1311 must be hidden.
    light->SetType(3);
    CD3DObjectPropertySheet sheet;
    sheet.AddPagesForObject(light, plot, &M());
    person.OnModal("Visual Object Properties", [&](ui::DialogDriver& d) {
        ASSERT_TRUE(d.SelectPage(1));
        EXPECT_FALSE(d.Visible(1308));
        EXPECT_FALSE(d.Visible(1311));
    });
    sheet.DoModal();
    // The counterpart with type 2, a spot light, in a sheet of its own: here the groups are
    // visible, and a number typed into them has to arrive in the light.
    auto* spot = new D3DLight(&Scene(), Scenery());
    spot->SetType(2);
    CD3DObjectPropertySheet spotSheet;
    spotSheet.AddPagesForObject(spot, plot, &M());
    person.OnModal("Visual Object Properties", [&](ui::DialogDriver& d) {
        ASSERT_TRUE(d.SelectPage(1));
        EXPECT_TRUE(d.Visible(1308));
        EXPECT_TRUE(d.Visible(1313));
        EXPECT_TRUE(d.Enter(1309, "0.2"));
        EXPECT_TRUE(d.Focus(1310));
        // Read while the sheet is still open: leaving the field is enough to store the value, and
        // no OK is needed.
        EXPECT_FLOAT_EQ(spot->LightLinearAttenuation->Get(), 0.2f);
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/d3d_page_light.png"));
        EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
    });
    spotSheet.DoModal();
}

TEST_F(D3DWindowTest, DuplicationPageBoundsTheCount)
{
    auto* cube = new D3DCube(&Scene(), Scenery());
    CD3DObjectPropertySheet sheet;
    sheet.AddPagesForObject(cube, plot, &M());
    person.OnModal("Visual Object Properties", [&](ui::DialogDriver& d) {
        ASSERT_TRUE(d.SelectPage(6));
        // Far above the limit of 1000, which matters because a count asks for that many objects.
        // The cube still has its 4 when the next line looks, and the message is checked once the
        // sheet has closed.
        EXPECT_TRUE(d.Enter(1458, "100000"));
        EXPECT_EQ(cube->NrDuplicates, 4);
        EXPECT_TRUE(d.Enter(1458, "7"));
        EXPECT_TRUE(d.Enter(1673, "0.5"));
    });
    sheet.DoModal();
    EXPECT_EQ(person.MessageTexts().at(0), "Please enter an integer between 0 and 1000.");
    EXPECT_EQ(cube->NrDuplicates, 7);
    EXPECT_FLOAT_EQ(cube->DuplicatePositionOffset[0], 0.5f);
}

TEST_F(D3DWindowTest, LinePageStoresTheShownPointBeforeSwitching)
{
    auto* line = new D3DLine(&Scene(), Scenery());
    // The end point differs from the start in Z, so the fields show whether the page has really
    // switched points.
    line->EndPosition.Set(0, 0, 1);
    CD3DObjectPropertySheet sheet;
    sheet.AddPagesForObject(line, plot, &M());
    person.OnModal("Visual Object Properties", [&](ui::DialogDriver& d) {
        // The field is not left before the tab changes. The page must store the 2 in the start
        // point before it refills the same fields with the end point, or the input would be lost
        // or land in the wrong point.
        EXPECT_TRUE(d.SetText(1198, "2"));
        EXPECT_TRUE(d.Choose(CD3DLinePropertyPage::kTabId, 1));  // "End Position"
        EXPECT_EQ(d.Text(1198), "0");
        EXPECT_EQ(d.Text(1215), "1");
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/d3d_page_line.png"));
        EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
        EXPECT_TRUE(d.SetText(1215, "3"));
        EXPECT_TRUE(d.Focus(1056));
    });
    sheet.DoModal();
    EXPECT_FLOAT_EQ(line->position.X().Get(), 2.0f);
    EXPECT_FLOAT_EQ(line->EndPosition.Z().Get(), 3.0f);
    // Guards against the mix-up of the two points: the 2 typed for the start must not turn up in
    // the end point, which shares the fields.
    EXPECT_FLOAT_EQ(line->EndPosition.X().Get(), 0.0f);
}

TEST_F(D3DWindowTest, ScalingPageBindsAChosenVector)
{
    auto* cube = new D3DCube(&Scene(), Scenery());
    CD3DObjectPropertySheet sheet;
    sheet.AddPagesForObject(cube, plot, &M());
    person.OnModal("Visual Object Properties", [&](ui::DialogDriver& d) {
        ASSERT_TRUE(d.SelectPage(1));
        // One switch to a variable is enough: the vector chosen below fills all three scale
        // fields, as the names v[1] and v[3] show.
        EXPECT_TRUE(d.Click(1253));  // "Scale X" becomes a variable
        nextChoice = {"m", 2, 2};
        EXPECT_TRUE(d.Click(1257));
        EXPECT_EQ(person.MessageTexts().back(), "Cannot select matrix or vector of incorrect size");
        // The refused matrix leaves no trace in the fields, not even in those for which it had
        // elements.
        EXPECT_EQ(d.Text(1261), "");
        nextChoice = {"v", 3, 1};
        EXPECT_TRUE(d.Click(1257));
        EXPECT_EQ(d.Text(1255), "v[1]");
        EXPECT_EQ(d.Text(1266), "v[3]");
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/d3d_page_scaling.png"));
        EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
    });
    sheet.DoModal();
    const char* names[3] = {"v[1]", "v[2]", "v[3]"};
    for (int i = 0; i < 3; ++i) {
        auto* variable = dynamic_cast<D3DVariable*>(&cube->ScaleValue[i]);
        ASSERT_NE(variable, nullptr);
        EXPECT_EQ(variable->GetName(), names[i]);
    }
}

TEST_F(D3DWindowTest, MaterialSliderSetsTheOpacity)
{
    auto* sphere = new D3DSphere(&Scene(), Scenery());
    CD3DObjectPropertySheet sheet;
    sheet.AddPagesForObject(sphere, plot, &M());
    person.OnModal("Visual Object Properties", [&](ui::DialogDriver& d) {
        ASSERT_TRUE(d.SelectPage(5));
        // The slider counts in hundredths of the opacity and starts at 100. Position 50 gives 0.5,
        // and a page step of 5 leads to 55 and so to 0.55.
        EXPECT_EQ(d.Selection(CD3DMaterialPropertyPage::kSliderId), 100);
        EXPECT_TRUE(d.Scroll(CD3DMaterialPropertyPage::kSliderId, ui::SB_THUMBPOSITION, 50));
        EXPECT_FLOAT_EQ(sphere->Alpha->Get(), 0.5f);
        EXPECT_TRUE(d.Scroll(CD3DMaterialPropertyPage::kSliderId, ui::SB_PAGEDOWN));
        EXPECT_FLOAT_EQ(sphere->Alpha->Get(), 0.55f);
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/d3d_page_material.png"));
        EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
        ASSERT_TRUE(d.SelectPage(4));
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/d3d_page_texture.png"));
        EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
    });
    sheet.DoModal();
}

TEST_F(D3DWindowTest, LookAtPageNeverKeepsAZeroUpVector)
{
    auto* camera = new D3DCamera(&Scene(), Scenery());
    CD3DObjectPropertySheet sheet;
    sheet.AddPagesForObject(camera, plot, &M());
    person.OnModal("Visual Object Properties", [&](ui::DialogDriver& d) {
        ASSERT_TRUE(d.SelectPage(1));
        // The three zeros are typed one after another, so the vector is zero before the focus
        // leaves the group. Without a direction it cannot say where up is, and the page puts in
        // (0, 0, 1) instead.
        EXPECT_TRUE(d.SetText(1458, "0"));
        EXPECT_TRUE(d.SetText(1459, "0"));
        EXPECT_TRUE(d.SetText(1460, "0"));
        EXPECT_TRUE(d.Focus(1198));
        EXPECT_EQ(d.Text(1460), "1");
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/d3d_page_lookat.png"));
        EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
    });
    sheet.DoModal();
    EXPECT_EQ(camera->AlwaysLookUpVector.Z().Get(), 1.0f);
    EXPECT_EQ(camera->AlwaysLookUpVector.Y().Get(), 0.0f);
}

TEST_F(D3DWindowTest, VectorArrowPageTakesSingleElementsOnly)
{
    auto* arrow = new D3DVectorArrow(&Scene(), Scenery());
    CD3DObjectPropertySheet sheet;
    sheet.AddPagesForObject(arrow, plot, &M());
    person.OnModal("Visual Object Properties", [&](ui::DialogDriver& d) {
        EXPECT_TRUE(d.Click(1253));
        // The arrow's size is one number, so a vector is refused here even though the scaling page
        // accepts the same one. An element of it, answered without rows and columns, is taken.
        nextChoice = {"v", 3, 1};
        EXPECT_TRUE(d.Click(1257));
        EXPECT_EQ(person.MessageTexts().back(), "Cannot select matrix or vector of for the scaling size");
        nextChoice = {"v[2]", 0, 0};
        EXPECT_TRUE(d.Click(1257));
        // One above the limit of this page, which is 1000, whereas the cylinder page allows 3600.
        // The refused number is followed by a valid one, and 24 is what the arrow must hold in the
        // end.
        EXPECT_TRUE(d.SetText(1333, "1001"));
        EXPECT_TRUE(d.Focus(1336));
        EXPECT_EQ(person.MessageTexts().back(), "Please enter an integer between 3 and 1000.");
        EXPECT_TRUE(d.SetText(1333, "24"));
        EXPECT_TRUE(d.Focus(1336));
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/d3d_page_vector.png"));
        EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
    });
    sheet.DoModal();
    // The value sits behind a pointer because choosing a variable replaces the object that held
    // the constant.
    auto* variable = dynamic_cast<D3DVariable*>(arrow->VectorValue.get());
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(variable->GetName(), "v[2]");
    EXPECT_EQ(arrow->CircleElements, 24);
}

TEST_F(D3DWindowTest, KeysTurnTheSelectedObjectWhileManipulating)
{
    W& w = Open();
    ui::DialogDriver d(w);
    // The movement mode is fixed first, because the axis a key turns about depends on it and the
    // checks read the angles relative to the parent.
    Scene().SetObjectMovement(D3DScene::RelativeToParent);
    w.OnKeyDown(18, 1);  // Alt: turn
    // Alt counts as held from the key-down above until OnKeyUp(18), so the two presses of the
    // right arrow differ in just one thing, whether Manipulate is on.
    w.OnKeyDown(39, 3);  // three times right, Manipulate off
    EXPECT_EQ(Scenery()->orientation.Angles().Y().Get(), 0.0f);
    EXPECT_TRUE(d.Click(W::kManipulateId));
    w.OnKeyDown(39, 3);
    // The second argument of a key press is its repeat count, and each repeat is one step, so 3
    // turns the frame by three steps.
    EXPECT_NEAR(Scenery()->orientation.Angles().Y().Get(), 3 * D3DBasicObject::kAngleStep, 1e-6);
    w.OnKeyUp(18);
    // The panel shows the turned object.
    d.Choose(W::kMainTabId, 1);
    char shown[32];
    // Formats the stored angle with six significant digits, as the panel does, so that the
    // comparison of texts does not depend on the step's exact value.
    std::snprintf(shown, sizeof shown, "%.6g", static_cast<double>(Scenery()->orientation.Angles().Y().Get()));
    EXPECT_EQ(d.Text(1231), shown);  // orientation row 2, the Bryant angle about y
}

// The front end offers its messages to the model's windows: keys for the
// 3D window reach its keyboard manipulation.
TEST_F(D3DWindowTest, TheFrontEndsKeysReachTheWindow)
{
    W& w = Open();
    ui::DialogDriver d(w);
    Scene().SetObjectMovement(D3DScene::RelativeToParent);
    // Sends a message as the front end would. The answer 1 means that a window of the model has
    // taken the message, 0 that the front end should handle it itself.
    const auto key = [&](unsigned message, int code, int repeat) {
        return ModelCheckForDialogMessage(model, w.GetSafeHwnd(), message, static_cast<ui::WPARAM>(code), repeat, 0, 0, 0);
    };
    EXPECT_TRUE(d.Click(W::kManipulateId));
    EXPECT_EQ(key(ui::WM_KEYDOWN, ui::VK_MENU, 1), 1);  // Alt: turn
    // The Alt state was set by a message of its own before, so it has to live in the window
    // between two calls.
    EXPECT_EQ(key(ui::WM_KEYDOWN, ui::VK_RIGHT, 2), 1);
    EXPECT_NEAR(Scenery()->orientation.Angles().Y().Get(), 2 * D3DBasicObject::kAngleStep, 1e-6);
    EXPECT_EQ(key(ui::WM_KEYDOWN, ui::VK_UP, 1), 1);
    EXPECT_NEAR(Scenery()->orientation.Angles().X().Get(), -D3DBasicObject::kAngleStep, 1e-6);
    EXPECT_EQ(key(ui::WM_KEYUP, ui::VK_MENU, 1), 1);
    EXPECT_EQ(key(ui::WM_KEYDOWN, ui::VK_RIGHT, 1), 1);  // without Alt a move, not a turn
    EXPECT_NEAR(Scenery()->orientation.Angles().Y().Get(), 2 * D3DBasicObject::kAngleStep, 1e-6);
    // A message for no window of the model is the front end's.
    EXPECT_EQ(ModelCheckForDialogMessage(model, 0, ui::WM_KEYDOWN, ui::VK_RIGHT, 1, 0, 0, 0), 0);
    // A hidden window still exists but must not swallow keys, so the same message that was taken
    // before is now answered with 0.
    w.ShowWindow(false);
    EXPECT_EQ(key(ui::WM_KEYDOWN, ui::VK_RIGHT, 1), 0);
}

// The menu bar as the window has it: "Insert Object" is a sub-menu of
// "Edit", and the context menu's "Insert" one of the context menu; their
// commands run the window's handlers.
TEST_F(D3DWindowTest, TheMenuBarAndTheContextMenuHoldTheirSubMenus)
{
    W& w = Open();
    ui::DialogDriver d(w);
    const ui::CMenu* bar = w.GetMenu();
    ASSERT_NE(bar, nullptr);
    // Collects the texts of one menu level. Separators appear as empty texts and take up a place,
    // so the positions given to GetSubMenu count them too.
    const auto texts = [](const ui::CMenu& menu) {
        std::vector<std::string> out;
        for (const ui::CMenu::Item& item : menu.Items()) out.push_back(item.text);
        return out;
    };
    EXPECT_EQ(texts(*bar), (std::vector<std::string>{"&File", "&Edit", "&Properties"}));
    ASSERT_NE(bar->GetSubMenu(0), nullptr);
    EXPECT_EQ(texts(*bar->GetSubMenu(0)), (std::vector<std::string>{"&Load Scene", "&Save Scene", "Create AVI File"}));
    const ui::CMenu* edit = bar->GetSubMenu(1);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(texts(*edit), (std::vector<std::string>{"Cu&t", "&Copy", "&Paste", "", "&Object Attributes",
                                                      "&Insert Object", "", "&Rename", "&Delete Object", "",
                                                      "&Select Camera in Tree"}));
    // Position 5 follows from the list above: three commands, a separator at 3, the attributes at
    // 4 and then the insert menu. The context menu happens to have its insert entry at the same
    // place.
    const ui::CMenu* insert = edit->GetSubMenu(5);
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(insert->GetMenuItemCount(), 23);
    EXPECT_EQ(insert->GetMenuString(W::kInsertFileCmd, ui::MF_BYCOMMAND), "3D-File (.&x,.dxf,.stl)");
    ASSERT_NE(bar->GetSubMenu(2), nullptr);
    EXPECT_EQ(bar->GetSubMenu(2)->GetMenuItemID(0), W::kGeneralCmd);
    const ui::CMenu& context = w.ContextMenu();
    EXPECT_EQ(texts(context), (std::vector<std::string>{"Cut", "Copy", "Paste", "", "Attributes", "Insert", "",
                                                        "Rename", "Delete"}));
    ASSERT_NE(context.GetSubMenu(5), nullptr);
    EXPECT_EQ(context.GetSubMenu(5)->GetMenuString(W::kInsertParallelPointCmd, ui::MF_BYCOMMAND),
              "Parallel Point Light");

    // "Properties | General Properties" opens the general 3D properties.
    person.OnModal("General 3D Properties", [](ui::DialogDriver& g) { g.PressEscape(); });
    EXPECT_TRUE(d.ChooseMenu(W::kGeneralCmd));
    EXPECT_EQ(person.ModalCaptions().back(), "General 3D Properties");
    // "Edit | Insert Object | Cube" and the context menu's "Insert | Sphere"
    // insert under the selected frame.
    person.OnModal("Visual Object Properties", [](ui::DialogDriver& p) { p.PressEscape(); });
    EXPECT_TRUE(d.ChooseMenu(W::kInsertCubeCmd));
    // The sheet was dismissed with Escape, yet the cube is there: cancelling the sheet gives up
    // its edits and does not undo the insertion.
    ASSERT_EQ(Scenery()->Children().size(), 1u);
    EXPECT_NE(dynamic_cast<D3DCube*>(Scenery()->Children()[0]), nullptr);
    // The insertion left the cube selected, and nothing can be inserted under a cube, so the frame
    // has to be selected again before the next command.
    Select(w, Scenery());
    person.AnswerNextMenu(W::kInsertSphereCmd);
    EXPECT_TRUE(d.RightClickTreeItem(CD3DTreeCtrl::kControlId, w.Tree().FindItemByObject(0, Scenery())));
    ASSERT_EQ(Scenery()->Children().size(), 2u);
    EXPECT_NE(dynamic_cast<D3DSphere*>(Scenery()->Children()[1]), nullptr);
}

TEST_F(D3DWindowTest, SelectCameraWithoutCurrentCameraTellsSo)
{
    W& w = Open();
    // The plot has not been painted in this test, and no camera has been made the current one; the
    // command must say so instead of changing the selection.
    w.RunCommand(W::kSelectCameraCmd);
    ASSERT_FALSE(person.Messages().empty());
    EXPECT_EQ(person.Messages().back().text, "No selected camera found");
    EXPECT_EQ(person.Messages().back().caption, "Korvex Message");
}

TEST_F(D3DWindowTest, GeometryFilesAndTheirSubObjects)
{
    const std::string fixture = std::string(KORVEX_TEST_DATA_DIR) + "/scene3d/xfiles/threeframes.x";
    W& w = Open();
    // Inserted through the file dialog; its sheet starts with the file page.
    std::string firstPage;
    // Inserting a file brings up two dialogs in turn: first the one for the file name, answered
    // from the queue, and then the sheet of the new object, handled here.
    person.OnModal("Visual Object Properties", [&](ui::DialogDriver& d) {
        firstPage = d.PageTitles().front();
        EXPECT_EQ(d.Text(1248), fixture);
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/d3d_page_xfile.png"));
        EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
    });
    person.AnswerNextFile({fixture});
    w.RunCommand(W::kInsertFileCmd);
    EXPECT_EQ(firstPage, "X-File Properties");
    ASSERT_EQ(person.FileRequests().size(), 1u);
    EXPECT_EQ(person.FileRequests()[0].defaultExtension, "*.x");
    ASSERT_EQ(Scenery()->Children().size(), 1u);
    EXPECT_EQ(Scenery()->Children()[0]->GetKind(), D3DBasicObject::kXFile);

    // Its frames as sub-objects: listed, but neither deleted nor pasted into.
    auto* file = new D3DXFile(&Scene(), Scenery(), fixture);
    // Has to be cleared before CreateVisual(), which then gives each frame in the file an object
    // of its own; the test expects three of them.
    file->AsOneObject = 0;
    ASSERT_EQ(file->CreateVisual(), 1);
    w.RebuildTree();
    D3DXFileChildObject* arm = file->SubObjects()[1];
    Select(w, arm);
    ASSERT_EQ(w.GetSelectedObject(), arm);
    person.ClearMessages();
    // Three commands but two messages: deleting and pasting are refused aloud, while copying does
    // nothing and says nothing, which the empty clipboard confirms.
    w.RunCommand(W::kDeleteCmd);
    w.RunCommand(W::kCopyCmd);
    w.RunCommand(W::kPasteCmd);
    EXPECT_EQ(person.MessageTexts(),
              (std::vector<std::string>{"Cannot delete an x-file child object", "Cannot Paste Objects in X-file Childs"}));
    EXPECT_TRUE(w.ClipboardText().empty());
    EXPECT_EQ(file->SubObjects().size(), 3u);
}

TEST_F(D3DWindowTest, ContextMenuActsOnTheSelection)
{
    W& w = Open();
    ui::DialogDriver d(w);
    // A right click on another item keeps the selection; the menu's Copy
    // copies the selected frame.
    const auto other = w.Tree().FindItemByObject(0, Scene().GetRoot()->Children()[0]);
    person.AnswerNextMenu(W::kCopyCmd);
    EXPECT_TRUE(d.RightClickTreeItem(CD3DTreeCtrl::kControlId, other));
    // The clicked item and the selected one differ on purpose. The command has to go by the
    // selection, so the clipboard further down must contain the name of the scenery frame.
    EXPECT_EQ(w.GetSelectedObject(), Scenery());
    ASSERT_EQ(person.Menus().size(), 1u);
    const std::vector<std::string> items = person.Menus()[0];
    ASSERT_GE(items.size(), 5u);
    EXPECT_EQ(items[0], "Cut");
    EXPECT_EQ(items[4], "Attributes");
    EXPECT_EQ(items.back(), "Delete");
    EXPECT_NE(w.ClipboardText().find("\"Scenery\""), std::string::npos);
}

TEST_F(D3DWindowTest, ShowFrameWithCtrlHidesTheSubtreesAxes)
{
    auto* inner = new D3DFrame(&Scene(), Scenery());
    inner->CreateVisual();
    // Both frames start with their axes shown, so that hiding one and hiding both lead to
    // different results.
    Scenery()->ShowReferenceFrame();
    inner->ShowReferenceFrame();
    W& w = Open();
    ui::DialogDriver d(w);
    EXPECT_EQ(d.Checked(W::kShowFrameId), 1);
    // Key 17 is Ctrl, held while the box is cleared. It extends the change to the frames below;
    // after its release, ticking the box again affects the selected frame alone, and the inner one
    // stays hidden.
    w.OnKeyDown(17, 1);
    EXPECT_TRUE(d.Check(W::kShowFrameId, false));
    w.OnKeyUp(17);
    EXPECT_FALSE(Scenery()->IsReferenceFrameShown());
    EXPECT_FALSE(inner->IsReferenceFrameShown());
    EXPECT_TRUE(d.Check(W::kShowFrameId, true));
    EXPECT_TRUE(Scenery()->IsReferenceFrameShown());
    EXPECT_FALSE(inner->IsReferenceFrameShown());
}

// ---- General 3D properties ----

TEST_F(D3DWindowTest, GeneralPropertiesStoreDefaults)
{
    // The defaults of new 3D plots: none before, and none left behind for
    // the tests that follow in the same profile.
    struct Clean {
        // Clearing in both the constructor and the destructor covers leftovers from before as well
        // as a test that ends early at a failed assertion. A null key removes the whole section.
        Clean() { Clear(); }
        ~Clean() { Clear(); }
        static void Clear()
        {
            platform::WriteProfileString("D3DPlot", nullptr, nullptr);
            platform::WriteProfileString("D3DDialogProps", nullptr, nullptr);
        }
    } clean;
    // Starts from the other mode, so that the relative movement read at the end must have been set
    // by opening the window or the dialog.
    Scene().SetObjectMovement(D3DScene::Absolute);
    Scene().SetFogParams(2.5f, 40.0f);
    W& w = Open();
    person.OnModal("General 3D Properties", [&](ui::DialogDriver& d) {
        EXPECT_EQ(d.Checked(1554), 1);  // "Relative To Parent Frame"
        EXPECT_TRUE(d.Click(1325));     // "WireFrame", at once
        // Read before Enter is pressed: the drawing mode acts on the scene immediately, while the
        // profile is checked after the dialog has closed.
        EXPECT_EQ(Scene().GetStoredRenderQuality(), 64u);
        EXPECT_TRUE(d.Check(1082));
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), plottest::PictureDir() + "/d3d_general_properties.png"));
        // A dialog of its own, opened from the window: its title bar on
        // top and its face around the fog's swatch.
        const ui::WindowPicture picture = ui::PictureOfWindow(d.Dialog());
        const ui::Rect swatch = d.Dialog().GetDlgItem(CD3DGeneralPropertiesDialog::kFogSwatchId)->GetWindowRect();
        EXPECT_EQ(picture.Pixel(3, 3), ui::palette::kTitle);
        // The picture includes the title bar, but the swatch's rectangle is measured from below
        // it, so the title height is added. Two pixels to the left, at half its height, the
        // dialog's own face must show.
        EXPECT_EQ(picture.Pixel(swatch.left - 2, ui::kTitleHeight + (swatch.top + swatch.bottom) / 2), ui::palette::kFace);
        EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
        EXPECT_TRUE(d.PressEnter());
    });
    w.RunCommand(W::kGeneralCmd);
    EXPECT_EQ(Scene().GetObjectMovement(), D3DScene::RelativeToParent);
    EXPECT_EQ(platform::GetProfileInt("D3DDialogProps", "SetAsDefault", 0), 1);
    EXPECT_EQ(platform::GetProfileInt("D3DPlot", "RenderQuality", 0), 64);
    // The profile holds integers, so the fog distances are stored in thousandths: 2.5 becomes 2500
    // and 40 becomes 40000.
    EXPECT_EQ(platform::GetProfileInt("D3DPlot", "FogParamStart", 0), 2500);
    EXPECT_EQ(platform::GetProfileInt("D3DPlot", "FogParamEnd", 0), 40000);
}

TEST_F(D3DWindowTest, GeneralPropertiesUseDefaultAndCancelledColour)
{
    // Removes stored defaults, so that "Use Default" further down has to fall back on the built-in
    // colour.
    platform::WriteProfileString("D3DPlot", nullptr, nullptr);
    Scene().SetBackgroundColor(0xFF336699u);
    W& w = Open();
    person.OnModal("General 3D Properties", [&](ui::DialogDriver& d) {
        person.AnswerNextColor(std::nullopt);  // cancelled: nothing changes
        EXPECT_TRUE(d.Click(CD3DGeneralPropertiesDialog::kBackgroundColorId));
        EXPECT_EQ(Scene().GetSceneBackground(), 0xFF336699u);
        person.AnswerNextColor(ui::RGB(10, 20, 30));
        EXPECT_TRUE(d.Click(CD3DGeneralPropertiesDialog::kBackgroundColorId));
        // The dialog's colour has red in its lowest byte, the scene's has it above green and blue,
        // with full opacity on top. So 10, 20 and 30 must come out as 0A, 14 and 1E in that order.
        EXPECT_EQ(Scene().GetSceneBackground(), 0xFF0A141Eu);
        // "Use Default" without stored defaults: red 0, green 0, blue 50/255.
        EXPECT_TRUE(d.Click(CD3DGeneralPropertiesDialog::kUseDefaultId));
        EXPECT_EQ(Scene().GetSceneBackground(), 0xFF000032u);
        d.PressEscape();
    });
    w.RunCommand(W::kGeneralCmd);
    // One caption in the list shows that neither colour choice nor the default opened a further
    // modal sheet.
    EXPECT_EQ(person.ModalCaptions(), std::vector<std::string>{"General 3D Properties"});
}

// ---- The model's members and exports ----

TEST_F(D3DWindowTest, ExportsReachTheOpenWindow)
{
    // Without a window nothing happens.
    D3DPlotMoveScene(model, plotIndex, 1, 2, 0, 0);
    D3DPlotPick(model, plotIndex, 5, 5);
    // Asking for the next camera reports 0 when no window is open, and 1 once there is one, as
    // checked below.
    EXPECT_EQ(M().D3DDialogNextCamera(), 0);
    W& w = Open();
    ui::DialogDriver d(w);
    Scene().SetObjectMovement(D3DScene::RelativeToParent);
    // The same movement is sent twice, before and after Manipulate is switched on, so the change
    // of the angle can be put down to that switch. Ten units turn the frame by ten steps.
    D3DPlotMoveScene(model, plotIndex, 10, 0, 0, 1);  // Manipulate is off
    EXPECT_EQ(Scenery()->orientation.Angles().Y().Get(), 0.0f);
    EXPECT_TRUE(d.Click(W::kManipulateId));
    EXPECT_TRUE(d.Visible(W::kFirstLockId));
    D3DPlotMoveScene(model, plotIndex, 10, 0, 0, 1);  // turns about y, half a degree a unit
    EXPECT_NEAR(Scenery()->orientation.Angles().Y().Get(), 10 * D3DBasicObject::kAngleStep, 1e-6);
    EXPECT_EQ(M().D3DDialogNextCamera(), 1);
    // Clearing the plot closes its window.
    M().ClearD3DPlot(plotIndex);
    EXPECT_EQ(FindD3DPlotDialog(M()), nullptr);
    // An index or a model number that does not exist must be ignored quietly; the last check makes
    // sure that no window came up.
    GetD3DPlotProperties(-1, model);
    GetD3DPlotProperties(plotIndex, model + 100);
    EXPECT_EQ(FindD3DPlotDialog(M()), nullptr);
}

// ---- The exports on a rendered view ----

// The plot drawn through Mesa into a window of its own while the window is
// open: "Next Camera" through the model changes the picture as the cameras
// say, and a pick at a pixel of the rendered frame selects the object
// drawn there.
class D3DWindowRenderTest : public D3DWindowTest {
protected:
    // The view is square with 64 pixels from the centre to each edge, the factor used when points
    // are projected by hand below.
    static constexpr int kSize = 128;
    void SetUp() override
    {
        D3DWindowTest::SetUp();
        platform::WindowDesc desc;
        desc.rect = platform::Rect{0, 0, kSize, kSize};
        window = platform::CreateWindow(desc);
        ASSERT_NE(window, 0u);
        // With no transition time a camera change is complete in the very next picture, and not
        // somewhere on the way between two cameras.
        Scene().SetTransitionTime(0);
        plot->SetWindowHandle(window);
        plot->SetBounds(0, 0, kSize, kSize);
    }
    void TearDown() override
    {
        CloseD3DPlotDialog(M(), nullptr);
        // The plot lets go of the window before the window is destroyed, so that it does not draw
        // into a handle that no longer exists. The base class then takes down the model and the
        // plot.
        plot->SetWindowHandle(0);
        if (window) platform::DestroyWindow(window);
        D3DWindowTest::TearDown();
    }
    // The centroid of the pixels that are mostly red (or mostly blue).
    // Of the body: pixels whose four neighbours have its colour too, so the
    // scene's axis lines (a pixel or two across, red and blue) do not count.
    static bool Centroid(const scene3d::RenderImage& image, bool red, double& cx, double& cy)
    {
        const auto c = scene3d::testing::CentroidOfInterior(image.Width(), image.Height(), [&](int x, int y) {
            const scene3d::Argb p = image.Pixel(x, y);
            const unsigned r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            // The wanted channel may be well below full brightness, since shading darkens faces
            // turned from the light; the other two must stay low, which rules out grey and white.
            const unsigned on = red ? r : b, off = red ? b : r;
            return on > 60 && off < 40 && g < 40;
        });
        // A handful of pixels is no body. In that case cx and cy are left untouched, and the
        // caller has to look at the result first.
        if (c.count < 20) return false;
        cx = c.x;
        cy = c.y;
        return true;
    }
    // Stays 0 if the window could not be created, which TearDown checks before destroying it.
    platform::HWND window = 0;
};

TEST_F(D3DWindowRenderTest, NextCameraShowsTheSceneAsEachCameraSees)
{
    // A red cube whose box centre is at (2, 1, 0.5) in the world.
    auto* cube = new D3DCube(&Scene(), Scenery());
    cube->MeshColor.Set(1, 0, 0);
    cube->ScaleValue.Set(0.6f, 0.6f, 0.6f);
    ASSERT_EQ(cube->CreateVisual(), 1);
    const scene3d::Box box = cube->GetMeshBuilder()->GetBox();
    // The mesh need not be centred on the object's position. Its box centre is taken to world
    // coordinates while the cube is still where it was created; subtracting that offset from the
    // target puts the centre itself at (2, 1, 0.5).
    const scene3d::Vec3 offset = cube->GetVisualFrame()->World().TransformPoint((box.min + box.max) * 0.5);
    cube->position.Set(2 - offset.x, 1 - offset.y, 0.5 - offset.z);
    cube->ApplyValues(1);
    W& w = Open();
    // The first painting gives the plot its device; the camera changes below then have a picture
    // to renew.
    ASSERT_EQ(plot->Paint(), 1);

    // Each fixed camera stands 10 from the origin and looks at it with the
    // field 0.5 at its front plane 1 (64 pixels); right-handed, the screen's
    // right is direction × up. Closed form of where (2, 1, 0.5) shows.
    struct View {
        const char* name;
        scene3d::Vec3 eye, direction, up;
    };
    const View views[] = {{"Front(XY)-Camera", {0, 0, 10}, {0, 0, -1}, {0, 1, 0}},
                          {"Side(YZ)-Camera", {10, 0, 0}, {-1, 0, 0}, {0, 0, 1}},
                          {"Top(XZ)-Camera", {0, 10, 0}, {0, -1, 0}, {1, 0, 0}}};
    const scene3d::Vec3 target{2, 1, 0.5};
    std::set<std::string> seen;
    // Neither the number nor the order of the cameras is assumed. Cameras that are not in the
    // table are passed over, and eight changes are the limit should one of the three never come
    // up.
    for (int i = 0; i < 8 && seen.size() < 3; ++i) {
        ASSERT_EQ(M().D3DDialogNextCamera(), 1);
        const D3DCamera* camera = Scene().GetCurrentCamera();
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(w.GetSelectedObject(), camera);  // the window selects the camera it switched to
        for (const View& v : views) {
            if (camera->GetName() != v.name) continue;
            const scene3d::RenderImage& image = Scene().LastImage();
            ASSERT_TRUE(image.SavePng(plottest::PictureDir() + "/d3d_next_camera_" + v.name + ".png"));
            const scene3d::Vec3 right = scene3d::Cross(v.direction, v.up), d = target - v.eye;
            const double depth = scene3d::Dot(d, v.direction);
            // For the front camera the target is 9.5 away, 2 to the right and 1 up. That gives 64
            // + 2 / 9.5 / 0.5 · 64, about 90.9, across and 64 - 13.5, about 50.5, down; the minus
            // is there because rows count downwards.
            const double px = kSize / 2 + scene3d::Dot(d, right) / depth / 0.5 * (kSize / 2);
            const double py = kSize / 2 - scene3d::Dot(d, v.up) / depth / 0.5 * (kSize / 2);
            double cx = 0, cy = 0;
            ASSERT_TRUE(Centroid(image, true, cx, cy)) << v.name;
            // A cube's silhouette centroid lies within a pixel or so of its
            // projected centre at this distance.
            EXPECT_NEAR(cx, px, 1.5) << v.name;
            EXPECT_NEAR(cy, py, 1.5) << v.name;
            // Names go into a set, so a camera that comes round a second time is checked again but
            // not counted twice.
            seen.insert(v.name);
        }
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(D3DWindowRenderTest, PickSelectsTheObjectDrawnUnderThePixel)
{
    // Cube and sphere differ in colour and stand on opposite sides of the origin, so the test can
    // find each one in the picture by itself, without knowing how the camera projects.
    auto* cube = new D3DCube(&Scene(), Scenery());
    cube->SetName("RedCube");
    cube->MeshColor.Set(1, 0, 0);
    cube->position.Set(-2, 0, 0);
    ASSERT_EQ(cube->CreateVisual(), 1);
    auto* sphere = new D3DSphere(&Scene(), Scenery());
    sphere->SetName("BlueSphere");
    sphere->MeshColor.Set(0, 0, 1);
    sphere->position.Set(2, 0, 0);
    ASSERT_EQ(sphere->CreateVisual(), 1);
    // The window opens with "Scenery" selected before the plot has its
    // device: the device still looks through the first camera.
    W& w = Open();
    EXPECT_EQ(w.GetSelectedObject(), Scenery());
    ASSERT_EQ(plot->Paint(), 1);
    // A copy and not a reference: the later comparison of a background pixel needs the picture as
    // it was before the picks, whatever has been drawn since.
    const scene3d::RenderImage image = Scene().LastImage();
    ASSERT_TRUE(image.SavePng(plottest::PictureDir() + "/d3d_pick_view.png"));
    double rx = 0, ry = 0, bx = 0, by = 0;
    ASSERT_TRUE(Centroid(image, true, rx, ry));
    ASSERT_TRUE(Centroid(image, false, bx, by));
    EXPECT_LT(rx, bx);  // seen from the default camera the cube is on the left

    // The centre of a filled, convex outline lies inside it, so cutting the coordinates down to
    // whole pixels still hits the object. The sphere is picked first, then the cube, and each has
    // to replace the selection before it.
    D3DPlotPick(model, plotIndex, int(bx), int(by));
    EXPECT_EQ(w.GetSelectedObject(), sphere);
    EXPECT_EQ(M().GetD3DDialogSelection(), sphere);
    D3DPlotPick(model, plotIndex, int(rx), int(ry));
    EXPECT_EQ(w.GetSelectedObject(), cube);
    // A pixel of the background picks nothing and keeps the selection.
    ASSERT_EQ(image.Pixel(1, 1), Scene().LastImage().Pixel(1, 1));
    D3DPlotPick(model, plotIndex, 1, 1);
    // Missing an object is not the same as clearing the selection: the cube picked before must
    // stay selected, here for a background pixel and below for a point past the right edge.
    EXPECT_EQ(w.GetSelectedObject(), cube);
    // Outside the view: nothing either.
    D3DPlotPick(model, plotIndex, kSize + 5, 10);
    EXPECT_EQ(w.GetSelectedObject(), cube);
}

}  // namespace
