// The C-code generation dialog walked through the user-interface layer, and
// the icon file reader against icon files written here byte by byte.

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/wnd.h"
#include "simulator/codegen/ccodegenerator.h"
#include "simulator/codegen/iconfilereader.h"
#include "simulator/dialogs/ccodegenerationdialog.h"
#include "simulator/tests/codegentest.h"
#include "simulator/tests/simulatortest.h"

namespace {

using codegentest::ScratchFolder;
using codegentest::WriteFile;

// Little-endian icon file bytes, as the published layout has them.
struct IcoBuilder {
    std::string bytes;
    void U16(unsigned v) { bytes += {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
    void U32(unsigned v)
    {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
};

// One 16x16, 32-bit image: the 40-byte bitmap header and its pixels.
std::string IconFileBytes(unsigned type = 1, unsigned reserved = 0)
{
    IcoBuilder image;
    image.U32(40);
    image.U32(16);
    image.U32(32);  // colour and mask bitmaps
    image.U16(1);
    image.U16(32);
    image.bytes += std::string(24, '\0');        // the rest of the header
    image.bytes += std::string(16 * 16 * 4 + 64, '\x7f');  // pixels and mask
    IcoBuilder file;
    file.U16(reserved);
    file.U16(type);
    file.U16(1);
    file.bytes += {16, 16, 0, 0};
    file.U16(1);
    file.U16(32);
    file.U32(static_cast<unsigned>(image.bytes.size()));
    file.U32(6 + 16);
    return file.bytes + image.bytes;
}

struct IcoCase {
    const char* name;
    std::string bytes;
    const char* error;  // null: read
};

void PrintTo(const IcoCase& c, std::ostream* os) { *os << c.name; }

class IconFileReaderTest : public ::testing::TestWithParam<IcoCase> {};

TEST_P(IconFileReaderTest, ReadsOrRefusesWithItsMessage)
{
    ScratchFolder dir(std::string("ico_") + GetParam().name);
    const std::string path = dir / "target.ico";
    WriteFile(path, GetParam().bytes);
    ui::ScriptedUi person;
    std::unique_ptr<IconFile> file = IconFileReader(path);
    if (!GetParam().error) {
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(file->images.size(), 1u);
        std::unique_ptr<IconPicture> icon = CreateIconFromImage(&file->images[0]);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->width, 16);
        EXPECT_EQ(icon->height, 16);
        EXPECT_EQ(icon->colourBits, 32);
        EXPECT_TRUE(person.Messages().empty());
        return;
    }
    EXPECT_EQ(file, nullptr);
    ASSERT_EQ(person.Messages().size(), 1u);
    EXPECT_EQ(person.Messages()[0].text, GetParam().error);
    EXPECT_EQ(person.Messages()[0].caption, path);
}

std::string WithU32(std::string bytes, std::size_t at, unsigned value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

const IcoCase kIcoCases[] = {
    {"Valid", IconFileBytes(), nullptr},
    {"TypeTwo", IconFileBytes(2), "Error Reading File Header"},
    {"ReservedSet", IconFileBytes(1, 1), "Error Reading File Header"},
    {"ShortHeader", std::string("\0\0\1", 3), "Error Reading File Header"},
    {"TruncatedDirectory", IconFileBytes().substr(0, 12), "Error Reading File"},
    {"TruncatedImage", IconFileBytes().substr(0, 100), "Error Reading File"},
    {"OffsetBeyondFile", WithU32(IconFileBytes(), 18, 0x7FFFFFF0u), "Error Seeking in File"},
    {"HugeSize", WithU32(IconFileBytes(), 14, 0xFFFFFFF0u), "Error Reading File"},
    {"PngPayload", WithU32(IconFileBytes(), 22, 0x474E5089u), "Error Converting to Internal Format"},
};

INSTANTIATE_TEST_SUITE_P(Files, IconFileReaderTest, ::testing::ValuesIn(kIcoCases),
                         [](const ::testing::TestParamInfo<IcoCase>& info) { return info.param.name; });

TEST(IconFileReaderTest, MissingFile)
{
    ui::ScriptedUi person;
    EXPECT_EQ(IconFileReader("/nonexistent/korvex.ico"), nullptr);
    ASSERT_EQ(person.Messages().size(), 1u);
    EXPECT_EQ(person.Messages()[0].text, "Error Opening File for Reading");
}

// Two targets: "Embedded" wants a submodel and writes to a folder with a
// token; "Plain" needs none and has an icon.
class CCodeDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        simtest::UsePrivateProfile();
        platform::WriteProfileString("CCodeDialog", nullptr, nullptr);
        platform::WriteProfileString("tools\\code generation", nullptr, nullptr);
        WriteFile(dir / "targets.ini",
                  "[targets]\nEmbedded\nPlain\n"
                  "[Embedded]\ndescription = For the board\ntargetDirectory = %BASE%/board\n"
                  "[Plain]\nSubmodelSelection = false\niconFile = plain.ico\n");
        WriteFile(dir / "plain.ico", IconFileBytes());
        generator.SetErrorSink([](const std::string&) {});
        ASSERT_EQ(generator.LoadTargetsFile(dir / "targets.ini"), 1);
        generator.SetToken("BASE", "/work");
    }
    CCodeGenerationDialog* MakeDialog()
    {
        dialog = std::make_unique<CCodeGenerationDialog>(nullptr, generator);
        return dialog.get();
    }
    static ui::CListCtrl* List(ui::DialogDriver& d)
    {
        return dynamic_cast<ui::CListCtrl*>(d.Control(CCodeGenerationDialog::kTargetListId));
    }

    ScratchFolder dir{"dialog"};
    CCodeGenerator generator;
    std::unique_ptr<CCodeGenerationDialog> dialog;
};

TEST_F(CCodeDialogTest, WalkChoosesTargetFolderAndKeepsTheSettings)
{
    ui::ScriptedUi person;
    bool walked = false;
    person.OnModal("C-Code Generation", [&](ui::DialogDriver& d) {
        walked = true;
        ui::CListCtrl* list = List(d);
        ASSERT_EQ(list->GetItemCount(), 2);
        EXPECT_EQ(list->GetItemText(1, 0), "Plain");
        EXPECT_EQ(list->GetNextItem(-1, ui::LVNI_SELECTED), 0);
        EXPECT_EQ(d.Dialog().GetDlgItemText(CCodeGenerationDialog::kDescriptionId), "For the board");
        EXPECT_EQ(d.Dialog().GetDlgItemText(CCodeGenerationDialog::kConvertedId), "/work/board");
        EXPECT_TRUE(d.Control(CCodeGenerationDialog::kConvertedLabelId)->IsWindowVisible());
        EXPECT_TRUE(d.Control(CCodeGenerationDialog::kSelectId)->IsWindowEnabled());
        // The submodel comes from the chooser.
        ASSERT_TRUE(d.Click(CCodeGenerationDialog::kSelectId));
        EXPECT_EQ(d.Dialog().GetDlgItemText(CCodeGenerationDialog::kSubmodelId), "plant.arm");
        // Switching rows keeps the first target's fields.
        ASSERT_TRUE(list->Click(1));
        EXPECT_EQ(d.Dialog().GetDlgItemText(CCodeGenerationDialog::kDescriptionId), "No Description");
        EXPECT_FALSE(d.Control(CCodeGenerationDialog::kSelectId)->IsWindowEnabled());
        EXPECT_FALSE(d.Control(CCodeGenerationDialog::kConvertedLabelId)->IsWindowVisible());
        ASSERT_TRUE(d.Click(ui::IDOK));  // no folder yet: a warning, still open
        EXPECT_FALSE(d.Dialog().HasEnded());
        ASSERT_TRUE(list->Click(0));
        EXPECT_EQ(d.Dialog().GetDlgItemText(CCodeGenerationDialog::kSubmodelId), "plant.arm");
        ASSERT_TRUE(d.Enter(CCodeGenerationDialog::kFolderId, "/out/%BASE%"));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    MakeDialog()->chooseSubmodel = [](const std::string&, std::string& chosen) {
        chosen = "plant.arm";
        return true;
    };
    EXPECT_EQ(dialog->DoModal(), ui::IDOK);
    ASSERT_TRUE(walked);
    EXPECT_EQ(person.MessageTexts(), std::vector<std::string>{"Target Directory is not specified"});
    ASSERT_NE(generator.GetSelectedTarget(), nullptr);
    EXPECT_EQ(generator.GetSelectedIndex(), 0);
    EXPECT_EQ(generator.GetTarget(0)->GetTargetDirectory(), "/out/%BASE%");
    EXPECT_EQ(generator.GetTarget(0)->GetSubmodelName(), "plant.arm");
    EXPECT_EQ(generator.GetTokens().Find("SUBMODEL_NAME")->value, "plant.arm");
    EXPECT_EQ(platform::GetProfileString("CCodeDialog", "TargetName", ""), "Embedded");
    EXPECT_EQ(platform::GetProfileString("CCodeDialog", "SubmodelName", ""), "plant.arm");
    // Pictures: the icon of "Plain", the default for "Embedded", 32 pixels.
    ASSERT_EQ(dialog->Pictures().size(), 2u);
    EXPECT_EQ(dialog->Pictures()[0].icon, nullptr);
    ASSERT_NE(dialog->Pictures()[1].icon, nullptr);
    EXPECT_EQ(dialog->Pictures()[1].size, 32);
}

TEST_F(CCodeDialogTest, CancelChangesNothing)
{
    ui::ScriptedUi person;
    person.OnModal("C-Code Generation", [&](ui::DialogDriver& d) {
        ASSERT_TRUE(d.Enter(CCodeGenerationDialog::kFolderId, "/elsewhere"));
        ASSERT_TRUE(List(d)->Click(1));
        d.PressEscape();
    });
    EXPECT_EQ(MakeDialog()->DoModal(), ui::IDCANCEL);
    EXPECT_EQ(generator.GetSelectedTarget(), nullptr);
    EXPECT_EQ(generator.GetTarget(0)->GetTargetDirectory(), "%BASE%/board");
    EXPECT_EQ(platform::GetProfileString("CCodeDialog", "TargetName", "none"), "none");
}

TEST_F(CCodeDialogTest, RestoresTheTargetAndUsesSmallIcons)
{
    platform::WriteProfileString("CCodeDialog", "TargetName", "plain");
    platform::WriteProfileInt("tools\\code generation", "smallIcons", 1);
    ui::ScriptedUi person;
    person.OnModal("C-Code Generation", [&](ui::DialogDriver& d) {
        EXPECT_EQ(List(d)->GetNextItem(-1, ui::LVNI_SELECTED), 1);
        EXPECT_EQ(d.Dialog().GetDlgItemText(CCodeGenerationDialog::kSubmodelId), "");
        ASSERT_TRUE(d.Enter(CCodeGenerationDialog::kFolderId, "/plain"));
        ASSERT_TRUE(d.Click(ui::IDOK));  // no submodel needed
    });
    EXPECT_EQ(MakeDialog()->DoModal(), ui::IDOK);
    EXPECT_EQ(generator.GetSelectedIndex(), 1);
    EXPECT_EQ(generator.GetTarget(1)->GetTargetDirectory(), "/plain");
    EXPECT_EQ(dialog->Pictures()[1].size, 16);
}

TEST_F(CCodeDialogTest, NoTargetsLeavesOkWithoutEffect)
{
    WriteFile(dir / "empty.ini", "[targets]\n");
    generator.DeleteTargets();
    ASSERT_EQ(generator.LoadTargetsFile(dir / "empty.ini"), 1);
    ui::ScriptedUi person;
    person.OnModal("C-Code Generation", [&](ui::DialogDriver& d) {
        EXPECT_FALSE(d.Control(CCodeGenerationDialog::kSelectId)->IsWindowEnabled());
        EXPECT_FALSE(d.Control(CCodeGenerationDialog::kBrowseId)->IsWindowEnabled());
        ASSERT_TRUE(d.Click(ui::IDOK));
        EXPECT_FALSE(d.Dialog().HasEnded());
    });
    EXPECT_EQ(MakeDialog()->DoModal(), ui::IDCANCEL);
    EXPECT_TRUE(person.MessageTexts().empty());
}

}  // namespace
