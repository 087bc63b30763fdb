// File types as a desktop shows them, against a MIME database and an icon
// theme written here: types by name (weights, case) and by content, their
// descriptions, the theme's pictures (the size asked for, else the nearest,
// shrunk, transparency kept or blended with the window) and the layer's own
// document picture where no theme has one.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ui/bitmaps.h"
#include "platform/ui/filetypes.h"
#include "platform/ui/palette.h"

namespace {

namespace fs = std::filesystem;
using namespace ui;

void Write(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A PNG of 8-bit RGBA pixels (0xAARRGGBB) in stored (uncompressed) zlib
// blocks, as the format's specification lays them out.
std::string Png(int width, int height, const std::vector<std::uint32_t>& argb)
{
    const auto crc = [](const std::string& data) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (unsigned char byte : data) {
            c ^= byte;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    const auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
    };
    const auto chunk = [&](const std::string& type, const std::string& data) {
        return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc(type + data));
    };
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // no filter
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = argb[static_cast<std::size_t>(y) * width + x];
            raw += {char((p >> 16) & 0xFF), char((p >> 8) & 0xFF), char(p & 0xFF), char(p >> 24)};
        }
    }
    std::string zlib = "\x78\x01";
    for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        const bool last = at + n >= raw.size();
        zlib += {char(last ? 1 : 0), char(n & 0xFF), char(n >> 8), char(~n & 0xFF), char((~n >> 8) & 0xFF)};
        zlib += raw.substr(at, n);
        if (last) break;
    }
    std::uint32_t a = 1, b = 0;
    for (unsigned char byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    zlib += be32(b << 16 | a);
    const std::string header = be32(static_cast<std::uint32_t>(width)) + be32(static_cast<std::uint32_t>(height)) +
                               std::string{8, 6, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) + chunk("IEND", "");
}

std::vector<std::uint32_t> Solid(int size, std::uint32_t argb) { return std::vector<std::uint32_t>(size * size, argb); }

constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kBlue = RGB(0, 0, 200);

class FileTypesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("filetypes_" + std::to_string(::getpid()));
        fs::remove_all(root);
        Save("XDG_DATA_HOME", (root / "home").string());
        Save("XDG_DATA_DIRS", (root / "system").string());
        Save("XDG_CONFIG_HOME", (root / "config").string());
        Save("HOME", (root / "user").string());
        const fs::path mime = root / "system/mime";
        Write(mime / "globs2",
              "# weight:type:glob\n"
              "50:text/csv:*.csv\n"
              "50:text/plain:*.txt\n"
              "50:text/x-makefile:Makefile:cs\n"
              "40:application/x-trash:*~\n"
              "60:text/x-lex-report:*.lex.txt\n"
              "50:application/x-sheetish:*.sht\n"
              "50:application/x-korvex-model:*.kv\n");
        Write(mime / "text/csv.xml",
              "<?xml version=\"1.0\"?>\n<mime-type type=\"text/csv\">\n"
              "  <comment xml:lang=\"de\">CSV-Dokument</comment>\n  <comment>CSV document</comment>\n</mime-type>\n");
        Write(mime / "text/plain.xml", "<mime-type type=\"text/plain\"><comment>plain text &amp; more</comment></mime-type>");
        Write(mime / "application/octet-stream.xml", "<mime-type><comment>unknown</comment></mime-type>");
        Write(mime / "generic-icons", "text/csv:x-office-spreadsheet\napplication/x-sheetish:x-office-spreadsheet\n");
        // The theme: spreadsheets at 16 pixels, generic text only at 32.
        const fs::path theme = root / "system/icons/hicolor";
        Write(theme / "index.theme",
              "[Icon Theme]\nName=Hicolor\nDirectories=16x16/mimetypes,32x32/mimetypes\n\n"
              "[16x16/mimetypes]\nSize=16\nType=Threshold\n\n[32x32/mimetypes]\nSize=32\nType=Threshold\n");
        // Green with a clear top row and a half-clear second row.
        std::vector<std::uint32_t> sheet = Solid(16, 0xFF00A000u);
        for (int x = 0; x < 16; ++x) {
            sheet[static_cast<std::size_t>(x)] = 0x00000000u;
            sheet[static_cast<std::size_t>(16 + x)] = 0x8000A000u;
        }
        Write(theme / "16x16/mimetypes/x-office-spreadsheet.png", Png(16, 16, sheet));
        Write(theme / "32x32/mimetypes/text-x-generic.png", Png(32, 32, Solid(32, 0xFF0000C8u)));
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved)
            if (value.second)
                setenv(name.c_str(), value.first.c_str(), 1);
            else
                unsetenv(name.c_str());
        fs::remove_all(root);
    }
    void Save(const std::string& name, const std::string& value)
    {
        const char* old = std::getenv(name.c_str());
        saved.push_back({name, {old ? old : "", old != nullptr}});
        setenv(name.c_str(), value.c_str(), 1);
    }
    std::string File(const std::string& name, const std::string& bytes)
    {
        const fs::path path = root / "files" / name;
        Write(path, bytes);
        return path.string();
    }

    fs::path root;
    std::vector<std::pair<std::string, std::pair<std::string, bool>>> saved;
};

struct TypeCase {
    const char* file;
    const char* bytes;
    const char* type;
    const char* description;
    COLORREF middle;  // the picture's middle pixel; CLR_NONE: the layer's document
};

TEST_F(FileTypesTest, TypesDescriptionsAndPictures)
{
    const TypeCase cases[] = {
        {"table.csv", "a,b\n1,2\n", "text/csv", "CSV document", kGreen},
        {"TABLE.CSV", "a,b\n", "text/csv", "CSV document", kGreen},  // globs without "cs" ignore case
        {"notes.txt", "notes\n", "text/plain", "plain text & more", kBlue},
        {"scanner.l", "%%\n[0-9]+ return 1;\n", "text/plain", "plain text & more", kBlue},  // text by its bytes
        {"plant.exp", "experiment\r\n\xc3\xa9t\xc3\xa9\n", "text/plain", "plain text & more", kBlue},
        {"dump.zzq", "\x01\x02\x00\xff", "application/octet-stream", "unknown", CLR_NONE},
        {"half.zzq", "caf\xc3", "text/plain", "plain text & more", kBlue},  // a character cut at the end
        {"broken.zzq", "caf\xc3(", "application/octet-stream", "unknown", CLR_NONE},
        {"makefile", "all:\n", "text/plain", "plain text & more", kBlue},  // "cs": case counts
        {"Makefile", "all:\n", "text/x-makefile", "text/x-makefile", kBlue},  // no description: the type; text's picture
        {"run.lex.txt", "x\n", "text/x-lex-report", "text/x-lex-report", kBlue},  // the higher weight wins
        {"plant.kv", "model\n", "application/x-korvex-model", "application/x-korvex-model", CLR_NONE},  // no picture
    };
    const BitmapResource document = DocumentPicture(16);
    for (const TypeCase& c : cases) {
        FileTypeInfo info;
        ASSERT_TRUE(GetFileTypeInfo(File(c.file, c.bytes), 16, info)) << c.file;
        EXPECT_EQ(info.mimeType, c.type) << c.file;
        EXPECT_EQ(info.typeName, c.description) << c.file;
        ASSERT_EQ(info.picture.width, 16) << c.file;
        ASSERT_EQ(info.picture.height, 16) << c.file;
        EXPECT_EQ(info.themePicture, c.middle != CLR_NONE) << c.file;
        if (c.middle == CLR_NONE)
            EXPECT_EQ(info.picture.pixels, document.pixels) << c.file;
        else
            EXPECT_EQ(info.picture.Pixel(8, 8), c.middle) << c.file;
    }
}

TEST_F(FileTypesTest, ClearPixelsStayTransparentAndHalfClearOnesTakeTheWindow)
{
    FileTypeInfo info;
    ASSERT_TRUE(GetFileTypeInfo(File("sheet.csv", "1\n"), 16, info));
    EXPECT_EQ(info.picture.Pixel(3, 0), CLR_NONE);
    // 0x80 of green over white: 128/255 of each channel plus 127/255 of 255.
    const int green = static_cast<int>(0xA0 * 128.0 / 255 + 127.0 / 255 * 255 + 0.5);
    const int other = static_cast<int>(127.0 / 255 * 255 + 0.5);
    EXPECT_EQ(info.picture.Pixel(3, 1), RGB(other, green, other));
    EXPECT_EQ(info.picture.Pixel(3, 2), kGreen);
    // Asked at 32 pixels, a picture of that size comes first, even of a
    // name further down the type's list (text's generic one) ...
    ASSERT_TRUE(GetFileTypeInfo(File("sheet.csv", "1\n"), 32, info));
    EXPECT_EQ(info.picture.Pixel(5, 20), kBlue);
    // ... and without one, the nearest size grows.
    ASSERT_TRUE(GetFileTypeInfo(File("sheet.sht", "1\n"), 32, info));
    EXPECT_EQ(info.picture.width, 32);
    EXPECT_EQ(info.picture.Pixel(5, 1), CLR_NONE);
    EXPECT_EQ(info.picture.Pixel(5, 20), kGreen);
}

TEST_F(FileTypesTest, TheDesktopsThemeComesFirstAndMissingFilesHaveNoType)
{
    // A theme named by the toolkit's setting, inheriting hicolor, with its
    // own text picture.
    Write(root / "config/gtk-3.0/settings.ini", "[Settings]\ngtk-icon-theme-name = Plain\n");
    const fs::path plain = root / "home/icons/Plain";
    Write(plain / "index.theme", "[Icon Theme]\nInherits=hicolor\nDirectories=mime\n\n[mime]\nSize=48\nType=Scalable\nMinSize=8\nMaxSize=64\n");
    Write(plain / "mime/text-x-generic.png", Png(4, 4, Solid(4, 0xFFC80000u)));
    FileTypeInfo info;
    ASSERT_TRUE(GetFileTypeInfo(File("notes.txt", "x"), 16, info));
    EXPECT_EQ(info.picture.Pixel(8, 8), RGB(200, 0, 0));
    ASSERT_TRUE(GetFileTypeInfo(File("table.csv", "x"), 16, info));
    EXPECT_EQ(info.picture.Pixel(8, 8), RGB(200, 0, 0));  // the theme's own names first, generic text among them
    ASSERT_TRUE(GetFileTypeInfo(File("table.sht", "x"), 16, info));
    EXPECT_EQ(info.picture.Pixel(8, 8), kGreen);  // from the inherited theme

    // A damaged picture is no picture.
    Write(plain / "mime/text-x-generic.png", "\x89PNG\r\n\x1a\n broken");
    ASSERT_TRUE(GetFileTypeInfo(File("notes.txt", "x"), 16, info));
    EXPECT_FALSE(info.themePicture);
    EXPECT_EQ(info.picture.pixels, DocumentPicture(16).pixels);

    EXPECT_FALSE(GetFileTypeInfo((root / "files/none.txt").string(), 16, info));
    EXPECT_FALSE(GetFileTypeInfo((root / "files").string(), 16, info));
    EXPECT_TRUE(info.typeName.empty());
    EXPECT_EQ(info.picture.width, 0);
}

}  // namespace
