// The C-code generation dialog walked through the user-interface layer, and
// the icon file reader against icon files written here byte by byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/profile.h"
#include "platform/ui/bitmaps.h"
#include "platform/ui/dialogimage.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/scriptedui.h"
#include "platform/ui/wnd.h"
#include "simulator/codegen/ccodegenerator.h"
#include "simulator/codegen/iconfilereader.h"
#include "simulator/dialogs/ccodegenerationdialog.h"
#include "simulator/tests/codegentest.h"
#include "simulator/tests/plottest.h"
#include "simulator/tests/simulatortest.h"

namespace {

using codegentest::ScratchFolder;
using codegentest::WriteFile;

// Little-endian icon file bytes, as the published layout has them.
struct IcoBuilder {
    // Grows by appending alone, so its size at a given moment is the offset of the next field.
    std::string bytes;
    // The low byte goes out first: U16(0x0102) appends 02 and then 01. Bits above the lowest
    // sixteen are dropped.
    void U16(unsigned v) { bytes += {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
    void U32(unsigned v)
    {
        // The low half comes before the high half, which keeps all four bytes in little-endian
        // order: U32(40) gives 28 00 00 00 in hexadecimal.
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
};

// One 16x16, 32-bit image: the 40-byte bitmap header and its pixels.
std::string IconFileBytes(unsigned type = 1, unsigned reserved = 0)
{
    // The image is built before the file header because the directory entry has to state its size:
    // 40 bytes of header, 1024 of pixels and 64 of mask make 1128.
    IcoBuilder image;
    image.U32(40);
    image.U32(16);
    image.U32(32);  // colour and mask bitmaps
    image.U16(1);
    image.U16(32);
    // The fields above take 16 bytes, so 24 zeros fill the header to the 40 it declares. The
    // compression field is among them, and zero there means uncompressed.
    image.bytes += std::string(24, '\0');        // the rest of the header
    // 16 rows of 64 bytes hold the pixels. The mask needs 2 bytes a row, padded to 4, which gives
    // the further 64.
    image.bytes += std::string(16 * 16 * 4 + 64, '\x7f');  // pixels and mask
    IcoBuilder file;
    // The six-byte file header is the reserved word, the type and the number of images. The first
    // two come from the caller, so that a test can spoil them one at a time.
    file.U16(reserved);
    file.U16(type);
    file.U16(1);
    file.bytes += {16, 16, 0, 0};
    file.U16(1);
    file.U16(32);
    // Size and offset land at bytes 14 and 18 of the file, and the image starts at 22. The cases
    // that patch or cut these bytes count on those positions.
    file.U32(static_cast<unsigned>(image.bytes.size()));
    file.U32(6 + 16);
    return file.bytes + image.bytes;
}

// An icon file of one image drawn by the functions: the colour of a pixel
// (counted from the top row) and whether the mask leaves it out. Pixels are
// written bottom row first, each row padded to four bytes; images up to 8
// bits get a palette of the colours used.
struct IconSpec {
    int size = 32;
    // IconFileOf packs 1, 4 and 8 bits as palette indices, 16 bits as five per channel, and 24 and
    // 32 as whole bytes.
    int bits = 24;
    bool alpha = false;  // 32 bits: transparency in the alpha bytes, the mask all opaque
    // Asked more than once for the same pixel, so it must give the same answer every time.
    // Otherwise the palette collected in the first pass would not match the pixels written in the
    // second.
    std::function<ui::COLORREF(int x, int y)> colour;
    std::function<bool(int x, int y)> transparent;
};

// Works in two passes: the first collects the palette, the second fills the colour and mask
// bitmaps. The headers are put in front last, when the sizes are known.
std::string IconFileOf(const IconSpec& spec)
{
    const int w = spec.size, h = spec.size;
    std::vector<ui::COLORREF> palette;
    // Gives the colour's place in the palette and appends a colour not met before. The same
    // function therefore builds the palette and later looks pixels up in it.
    const auto index = [&](ui::COLORREF c) {
        for (std::size_t i = 0; i < palette.size(); ++i)
            if (palette[i] == c) return static_cast<unsigned>(i);
        palette.push_back(c);
        return static_cast<unsigned>(palette.size() - 1);
    };
    // Colours are numbered as they are met from the top-left pixel on, so the halves icon gets red
    // as 0 and green as 1.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) index(spec.colour(x, y));
    // Deeper images store the colours themselves. An empty palette also makes the header's colour
    // count zero and writes no entries before the pixels.
    if (spec.bits > 8) palette.clear();
    // Rows are rounded up to whole groups of 32 bits. At 16 pixels, 1 bit gives (16 + 31) / 32 * 4
    // = 4 bytes, and 24 bits give (384 + 31) / 32 * 4 = 48.
    const std::size_t stride = (static_cast<std::size_t>(w) * spec.bits + 31) / 32 * 4;
    // The mask has one bit per pixel whatever the colour depth, with the same padding, so it needs
    // its own row length.
    const std::size_t maskStride = (static_cast<std::size_t>(w) + 31) / 32 * 4;
    std::string colour(stride * h, '\0'), mask(maskStride * h, '\0');
    for (int y = 0; y < h; ++y) {
        // Turns the row counted from the top into its place in the bottom-up bitmap: y = 0 lands
        // in the last row.
        const std::size_t row = static_cast<std::size_t>(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            const ui::COLORREF c = spec.colour(x, y);
            // A COLORREF keeps red in its lowest byte, then green, then blue. The bitmap wants
            // blue first, so the channels are taken apart here.
            const unsigned r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
            const bool out = spec.transparent(x, y);
            if (spec.bits <= 8) {
                const std::size_t bit = static_cast<std::size_t>(x) * spec.bits;
                // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 0 is
                // shifted by 4 and x = 1 by 0, both in byte 0. The OR keeps the neighbours already
                // written there.
                colour[row + bit / 8] = char(colour[row + bit / 8] | (index(c) << (8 - spec.bits - bit % 8)));
            } else if (spec.bits == 16) {
                // Five bits for each channel with red on top and the highest bit unused: 248 >> 3
                // is 31, so the red of these icons becomes 0x7C00.
                const unsigned v = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
                colour[row + 2 * x] = char(v & 0xFF);
                colour[row + 2 * x + 1] = char(v >> 8);
            } else {
                const std::size_t at = row + static_cast<std::size_t>(x) * (spec.bits / 8);
                colour[at] = char(b);
                colour[at + 1] = char(g);
                colour[at + 2] = char(r);
                // Without spec.alpha every alpha byte is 0, also for pixels that must show. That
                // case therefore checks that an alpha channel of zeros leaves the decision to the
                // mask.
                if (spec.bits == 32) colour[at + 3] = char(spec.alpha && !out ? 255 : 0);
            }
            // With alpha in use the mask stays all zero, so a left-out pixel can be recognised by
            // its alpha byte alone.
            if (out && !spec.alpha) {
                const std::size_t at = static_cast<std::size_t>(h - 1 - y) * maskStride + x / 8;
                // A set bit leaves the pixel out, and the highest bit is the leftmost pixel: x = 9
                // sets 0x40 in the second byte of the row.
                mask[at] = char(mask[at] | (0x80 >> (x % 8)));
            }
        }
    }
    IcoBuilder image;
    image.U32(40);
    image.U32(static_cast<unsigned>(w));
    // The height in the bitmap header covers the colour bitmap and the mask stacked on it, so a
    // 32-pixel icon says 64 here. The directory entry below gives the plain height.
    image.U32(static_cast<unsigned>(2 * h));
    image.U16(1);
    image.U16(static_cast<unsigned>(spec.bits));
    image.U32(0);  // uncompressed
    image.U32(static_cast<unsigned>(colour.size() + mask.size()));
    image.U32(0);
    image.U32(0);
    // States how many palette entries follow the header, 2 for the halves icon at up to 8 bits. A
    // reader needs it to find where the pixels begin.
    image.U32(static_cast<unsigned>(palette.size()));
    image.U32(0);
    // Palette entries are stored as blue, green, red and a zero byte, the reverse of the order in
    // a COLORREF.
    for (ui::COLORREF c : palette) image.bytes += {char((c >> 16) & 0xFF), char((c >> 8) & 0xFF), char(c & 0xFF), 0};
    image.bytes += colour + mask;
    IcoBuilder file;
    file.U16(0);
    file.U16(1);
    file.U16(1);
    // Width and height have a single byte each in the directory, which is enough for the 16 and 32
    // pixels used here.
    file.bytes += {char(w), char(h), 0, 0};
    file.U16(1);
    file.U16(static_cast<unsigned>(spec.bits));
    file.U32(static_cast<unsigned>(image.bytes.size()));
    file.U32(6 + 16);
    return file.bytes + image.bytes;
}

constexpr ui::COLORREF kIconRed = ui::RGB(248, 0, 0);
constexpr ui::COLORREF kIconGreen = ui::RGB(0, 248, 0);

// Red on the left, green on the right, the top-left quarter left out.
IconSpec HalvesIcon(int bits, bool alpha = false, int size = 32)
{
    IconSpec spec;
    spec.size = size;
    spec.bits = bits;
    spec.alpha = alpha;
    // The size is captured by value because the function is stored in the spec and called after
    // HalvesIcon has returned.
    spec.colour = [size](int x, int) { return x < size / 2 ? kIconRed : kIconGreen; };
    // The left-out part is a quarter of each side: 4 by 4 pixels in a 16-pixel icon, 8 by 8 in a
    // 32-pixel one.
    spec.transparent = [size](int x, int y) { return x < size / 4 && y < size / 4; };
    return spec;
}

// The name becomes both the test's suffix and part of its scratch folder's name, so it has to be
// unique and made of letters and digits.
struct DecodeCase {
    const char* name;
    int bits;
    bool alpha;
};

// Carries the depth to test as its parameter. The plain TEST further down shares the suite's name
// but takes no parameter and does not use this class.
class IconDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// Draws the halves icon at the given depth, sends it through the file reader and the decoder, and
// compares every pixel with the functions that drew it.
TEST_P(IconDecodeTest, PixelsFollowTheColourAndTheMask)
{
    const DecodeCase& c = GetParam();
    ScratchFolder dir(std::string("decode_") + c.name);
    const IconSpec spec = HalvesIcon(c.bits, c.alpha, 16);
    WriteFile(dir / "icon.ico", IconFileOf(spec));
    // Has to exist before the file is read, so that a message from the reader would be recorded
    // and the check at the end would see it.
    ui::ScriptedUi person;
    std::unique_ptr<IconFile> file = IconFileReader(dir / "icon.ico");
    ASSERT_NE(file, nullptr);
    std::unique_ptr<IconPicture> icon = CreateIconFromImage(&file->images[0]);
    ASSERT_NE(icon, nullptr);
    // Makes sure of 16 * 16 pixels before the loops index into them.
    ASSERT_EQ(icon->pixels.size(), 256u);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // 5-bit channels keep 248 as 31, which comes back as 255.
            ui::COLORREF expected = spec.transparent(x, y) ? ui::CLR_NONE : spec.colour(x, y);
            if (c.bits == 16 && expected != ui::CLR_NONE) expected = expected == kIconRed ? ui::RGB(255, 0, 0) : ui::RGB(0, 255, 0);
            // Decoded pixels run from the top row down, although the file holds them bottom row
            // first. A missing flip would show as the left-out corner at the bottom.
            ASSERT_EQ(icon->pixels[static_cast<std::size_t>(y) * 16 + x], expected) << x << "," << y;
        }
    EXPECT_TRUE(person.Messages().empty());
}

// The two 32-bit cases share a depth and differ in where the transparency is kept, in the mask or
// in the alpha bytes.
INSTANTIATE_TEST_SUITE_P(Depths, IconDecodeTest,
                         ::testing::Values(DecodeCase{"Mono", 1, false}, DecodeCase{"Bits4", 4, false},
                                           DecodeCase{"Bits8", 8, false}, DecodeCase{"Bits16", 16, false},
                                           DecodeCase{"Bits24", 24, false}, DecodeCase{"Bits32Mask", 32, false},
                                           DecodeCase{"Bits32Alpha", 32, true}),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

// The reader refuses them, naming the image: no image that cannot give its
// picture is handed on as read.
TEST(IconDecodeTest, ShortOrCompressedImagesAreRefused)
{
    ScratchFolder dir("decode_refused");
    const std::string whole = IconFileOf(HalvesIcon(24));
    // Colour bitmap cut short (the directory's size shrunk to match).
    std::string cut = whole.substr(0, 6 + 16 + 40 + 100);
    // Writes 140, the header plus 100 bytes of pixels, into the size field at byte 14. Without
    // this the reader would run out of file first and give a different error from the one tested.
    for (int i = 0; i < 4; ++i) cut[14 + i] = char(((40 + 100) >> (8 * i)) & 0xFF);
    // Compression set to run-length.
    std::string compressed = whole;
    // The image starts at byte 22 and its compression field lies 16 bytes into the bitmap header,
    // so this is byte 38.
    compressed[6 + 16 + 16] = 1;
    // Each round overwrites the same file and makes a fresh ScriptedUi, so the count of one
    // message belongs to that round alone.
    for (const std::string& bytes : {cut, compressed}) {
        WriteFile(dir / "icon.ico", bytes);
        ui::ScriptedUi person;
        EXPECT_EQ(IconFileReader(dir / "icon.ico"), nullptr);
        ASSERT_EQ(person.Messages().size(), 1u);
        EXPECT_EQ(person.Messages()[0].text.rfind("Error Converting to Internal Format (image 1 ", 0), 0u)
            << person.Messages()[0].text;
    }
    // An image whose data are cut, read directly: no icon.
    IconFileImage cutImage;
    // Holds 40 bytes of header and 100 of pixels, while 32 by 32 at 24 bits needs 32 rows of 96
    // bytes, 3072 in all, before the mask. The fields set below still claim the full picture.
    cutImage.data.assign(whole.begin() + 6 + 16, whole.begin() + 6 + 16 + 140);
    cutImage.width = 32;
    cutImage.height = 32;
    cutImage.colourBits = 24;
    EXPECT_EQ(CreateIconFromImage(&cutImage), nullptr);
}

// One icon file and what the reader should make of it. The error is the message without the
// position that follows it in brackets.
struct IcoCase {
    const char* name;
    std::string bytes;
    const char* error;  // null: read
};

// GoogleTest finds this by the argument's type and prints the name, where it would otherwise dump
// the object with all its file bytes.
void PrintTo(const IcoCase& c, std::ostream* os) { *os << c.name; }

class IconFileReaderTest : public ::testing::TestWithParam<IcoCase> {};

// A good file must give one image that decodes without a message. A bad one must give no file and
// exactly one message, whose text starts with the case's error.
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
    // The reader's message, then where the file went wrong.
    const std::string text = person.Messages()[0].text;
    // The message is cut at the first " (" and the part before it compared exactly. If there were
    // no bracket, find would return npos and the whole text would be compared, so the next check
    // asks for the bracket separately.
    EXPECT_EQ(text.substr(0, text.find(" (")), GetParam().error);
    EXPECT_NE(text.find(" ("), std::string::npos) << text;
    EXPECT_EQ(person.Messages()[0].caption, path);
}

// Takes the bytes by value and returns the changed copy, so each case can start from a good file
// and damage one field. The four bytes at `at` must already exist.
std::string WithU32(std::string bytes, std::size_t at, unsigned value)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

// The good file is 1150 bytes: 6 of header, 16 of directory, 1128 of image. Cutting at 3, 12 and
// 100 therefore ends it inside each of these parts in turn. The patches go to the image's size at
// 14, its offset at 18 and its first bytes at 22. ShortHeader gives its length explicitly because
// a C string would end at the first zero.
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

// Stands apart from the cases above because those write their file first. The text is compared
// whole: with nothing opened, there is no position to report.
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
        // Comes before the profile is touched, so that the settings written by these tests stay
        // away from the user's own.
        simtest::UsePrivateProfile();
        // Both sections are cleared before each test. The tests count on starting without a
        // remembered target, submodel or icon size, and some of them write these settings.
        platform::WriteProfileString("CCodeDialog", nullptr, nullptr);
        platform::WriteProfileString("tools\\code generation", nullptr, nullptr);
        WriteFile(dir / "targets.ini",
                  "[targets]\nEmbedded\nPlain\n"
                  "[Embedded]\ndescription = For the board\ntargetDirectory = %BASE%/board\n"
                  "[Plain]\nSubmodelSelection = false\niconFile = plain.ico\n");
        WriteFile(dir / "plain.ico", IconFileBytes());
        // Swallows the generator's error texts; the tests judge by return values and by the
        // dialog's state.
        generator.SetErrorSink([](const std::string&) {});
        ASSERT_EQ(generator.LoadTargetsFile(dir / "targets.ini"), 1);
        // With this token the first target's folder %BASE%/board is shown converted as
        // /work/board.
        generator.SetToken("BASE", "/work");
    }
    // The fixture keeps the dialog, so a test can still look at its pictures after DoModal has
    // returned.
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
    // Declared before the dialog, which is given a reference to it. Members are destroyed in
    // reverse order, so the dialog goes first.
    CCodeGenerator generator;
    std::unique_ptr<CCodeGenerationDialog> dialog;
};

// The script given to OnModal plays the user while DoModal runs. What was stored in the generator
// and the profile is checked after the dialog has closed.
TEST_F(CCodeDialogTest, WalkChoosesTargetFolderAndKeepsTheSettings)
{
    ui::ScriptedUi person;
    bool walked = false;
    person.OnModal("C-Code Generation", [&](ui::DialogDriver& d) {
        // A failed ASSERT inside the lambda leaves just the lambda, and a script that never ran
        // would check nothing. The flag lets the test notice the second case.
        walked = true;
        ui::CListCtrl* list = List(d);
        ASSERT_EQ(list->GetItemCount(), 2);
        EXPECT_EQ(list->GetItemText(1, 0), "Plain");
        // Starting from -1 searches from the first row on. With no remembered target, the first
        // one is selected.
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
        // "Plain" has no description in the targets file, so the dialog shows its substitute text.
        EXPECT_EQ(d.Dialog().GetDlgItemText(CCodeGenerationDialog::kDescriptionId), "No Description");
        EXPECT_FALSE(d.Control(CCodeGenerationDialog::kSelectId)->IsWindowEnabled());
        EXPECT_FALSE(d.Control(CCodeGenerationDialog::kConvertedLabelId)->IsWindowVisible());
        ASSERT_TRUE(d.Click(ui::IDOK));  // no folder yet: a warning, still open
        EXPECT_FALSE(d.Dialog().HasEnded());
        // Going back proves that the submodel chosen earlier was kept for the first target and not
        // lost with the change of row.
        ASSERT_TRUE(list->Click(0));
        EXPECT_EQ(d.Dialog().GetDlgItemText(CCodeGenerationDialog::kSubmodelId), "plant.arm");
        ASSERT_TRUE(d.Enter(CCodeGenerationDialog::kFolderId, "/out/%BASE%"));
        ASSERT_TRUE(d.Click(ui::IDOK));
    });
    // The chooser is set before DoModal, since the script's click on Select calls it. Returning
    // true means that a submodel was chosen.
    MakeDialog()->chooseSubmodel = [](const std::string&, std::string& chosen) {
        chosen = "plant.arm";
        return true;
    };
    EXPECT_EQ(dialog->DoModal(), ui::IDOK);
    ASSERT_TRUE(walked);
    // The first click on OK gave this one warning; the second, after the folder was entered, gave
    // none.
    EXPECT_EQ(person.MessageTexts(), std::vector<std::string>{"Target Directory is not specified"});
    ASSERT_NE(generator.GetSelectedTarget(), nullptr);
    EXPECT_EQ(generator.GetSelectedIndex(), 0);
    // The folder is stored as typed, with its token. Only the converted line in the dialog shows
    // it expanded.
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

// Edits a folder, changes rows so that the dialog has to keep the edit, and then escapes. Neither
// the targets nor the profile may have taken anything over.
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
    // "none" is the default passed in, so getting it back shows that no target name was written.
    EXPECT_EQ(platform::GetProfileString("CCodeDialog", "TargetName", "none"), "none");
}

TEST_F(CCodeDialogTest, RestoresTheTargetAndUsesSmallIcons)
{
    // Written in lower case while the target is called "Plain": the remembered name is matched
    // without regard to case.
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
    // Removes the two targets loaded by SetUp, so that the list is really empty when the dialog
    // opens.
    generator.DeleteTargets();
    ASSERT_EQ(generator.LoadTargetsFile(dir / "empty.ini"), 1);
    ui::ScriptedUi person;
    person.OnModal("C-Code Generation", [&](ui::DialogDriver& d) {
        EXPECT_FALSE(d.Control(CCodeGenerationDialog::kSelectId)->IsWindowEnabled());
        EXPECT_FALSE(d.Control(CCodeGenerationDialog::kBrowseId)->IsWindowEnabled());
        ASSERT_TRUE(d.Click(ui::IDOK));
        // OK neither closes the dialog nor gives a message. The script then returns with the
        // dialog still open, and DoModal reports IDCANCEL.
        EXPECT_FALSE(d.Dialog().HasEnded());
    });
    EXPECT_EQ(MakeDialog()->DoModal(), ui::IDCANCEL);
    EXPECT_TRUE(person.MessageTexts().empty());
}

// Each row shows its target's picture: the icon file's image, or icon 190
// when the file is missing or damaged (after the reader's message).
class CCodeDialogPictureTest : public ::testing::TestWithParam<int> {};

TEST_P(CCodeDialogPictureTest, RowsShowTheTargetsIcons)
{
    const int size = GetParam();
    simtest::UsePrivateProfile();
    platform::WriteProfileString("CCodeDialog", nullptr, nullptr);
    // The setting decides between the two sizes, so the dialog must be made and run after it is
    // written.
    platform::WriteProfileInt("tools\\code generation", "smallIcons", size == 16 ? 1 : 0);
    ScratchFolder dir("icons" + std::to_string(size));
    WriteFile(dir / "targets.ini",
              "[targets]\nMissing\nHalves\nDamaged\n"
              "[Missing]\niconFile = none.ico\n"
              "[Halves]\niconFile = halves.ico\n"
              "[Damaged]\niconFile = damaged.ico\n");
    WriteFile(dir / "halves.ico", IconFileOf(HalvesIcon(24)));
    WriteFile(dir / "damaged.ico", IconFileBytes(2));
    CCodeGenerator generator;
    generator.SetErrorSink([](const std::string&) {});
    ASSERT_EQ(generator.LoadTargetsFile(dir / "targets.ini"), 1);

    ui::ScriptedUi person;
    bool walked = false;
    // Lives outside the script because the lambda looks into its image list while the dialog is
    // open.
    CCodeGenerationDialog dialog(nullptr, generator);
    person.OnModal("C-Code Generation", [&](ui::DialogDriver& d) {
        walked = true;
        ui::CListCtrl* list = dynamic_cast<ui::CListCtrl*>(d.Control(CCodeGenerationDialog::kTargetListId));
        ASSERT_EQ(list->GetImageList(ui::LVSIL_SMALL), &dialog.Images());
        EXPECT_EQ(dialog.Images().GetImageWidth(), size);
        // There is one image per row, even though two of the rows show the same default icon.
        EXPECT_EQ(dialog.Images().GetImageCount(), 3);
        const std::string png = plottest::PictureDir() + "/ccode_dialog_icons" + std::to_string(size) + ".png";
        EXPECT_TRUE(ui::SaveWindowPng(d.Dialog(), png));
        EXPECT_EQ(ui::CutListTexts(d.Dialog()), std::vector<std::string>{});
        const ui::WindowPicture picture = ui::PictureOfWindow(d.Dialog());
        const ui::Rect r = list->GetWindowRect();
        const int rowHeight = list->GetRowHeight();
        // 32-pixel icons keep 2 pixels off the frame and off each other.
        const int margin = size == 32 ? 2 : 0;
        EXPECT_EQ(list->GetImageMargin(), margin);
        EXPECT_EQ(rowHeight, size == 32 ? size + 2 * margin : ui::CListCtrl::kRowHeight);
        // The pictures keep off the list's frame: 32-pixel ones by their
        // margin, 16-pixel ones start where the column's title does (the
        // 16-pixel ones stood on the frame).
        const int pictureLeft = list->GetLabelIndent() - 1 - size;
        // For 32 pixels the picture starts at 3: one pixel of frame and two of margin. For 16
        // pixels it starts at 4.
        EXPECT_EQ(pictureLeft, size == 32 ? 1 + margin : 4);
        // A pixel of a row's picture, in picture coordinates of that icon.
        const auto at = [&](int row, int x, int y) {
            // Steps down past the frame and the title to the row, then to the picture centred in
            // it. A 32-pixel icon in a 36-pixel row starts 2 pixels below the row's top.
            const int top = r.top + 1 + ui::kTitleHeight + row * rowHeight + (rowHeight - size) / 2;
            return picture.Pixel(r.left + pictureLeft + x, top + y);
        };
        const ui::BitmapResource* fallback = ui::FindIconResource(CCodeGenerationDialog::kDefaultIconId, size);
        ASSERT_NE(fallback, nullptr);
        // Rows 0 and 2 are the missing and the damaged file. Both must show the default icon,
        // first in the image list and then on the drawn window.
        for (int row : {0, 2})
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    // Kept transparent, so that a chosen row's highlight shows
                    // around the picture rather than a white square.
                    ASSERT_EQ(dialog.Images().GetPixel(row, x, y), fallback->Pixel(x, y))
                        << "row " << row << " at " << x << "," << y;
                    const ui::COLORREF expected = fallback->Pixel(x, y) == ui::CLR_NONE ? ui::RGB(255, 255, 255)
                                                                                         : fallback->Pixel(x, y);
                    ASSERT_EQ(at(row, x, y), expected) << "row " << row << " at " << x << "," << y;
                }
        // The halves icon, its left-out quarter in the list's white.
        const int q = size / 4;
        // At 32 pixels q is 8, so this looks at (4, 4), inside the left-out corner. The points
        // below take the red under it, the columns on both sides of the colour boundary, 15 and
        // 16, and the far corner. At 16 pixels the same places hold for the 32-pixel file scaled
        // down.
        EXPECT_EQ(at(1, q / 2, q / 2), ui::RGB(255, 255, 255));
        EXPECT_EQ(at(1, q / 2, size - 2), kIconRed);
        EXPECT_EQ(at(1, size / 2 - 1, q / 2), kIconRed);
        EXPECT_EQ(at(1, size / 2, q / 2), kIconGreen);
        EXPECT_EQ(at(1, size - 1, size - 1), kIconGreen);
        d.PressEscape();
    });
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    ASSERT_TRUE(walked);
    // Only the damaged file gives a message; the missing one is not looked for.
    ASSERT_EQ(person.Messages().size(), 1u);
    // The reader's message, then where the header went wrong.
    EXPECT_EQ(person.Messages()[0].text.rfind("Error Reading File Header (byte 0: ", 0), 0u) << person.Messages()[0].text;
    // The caption is the path as found (the working folder, then the name).
    EXPECT_EQ(std::filesystem::path(person.Messages()[0].caption).lexically_normal(),
              std::filesystem::path(dir / "damaged.ico").lexically_normal());
}

INSTANTIATE_TEST_SUITE_P(Sizes, CCodeDialogPictureTest, ::testing::Values(16, 32),
                         [](const ::testing::TestParamInfo<int>& info) { return "Pixels" + std::to_string(info.param); });

}  // namespace
